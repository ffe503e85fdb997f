#pragma once

#include <QCoreApplication>
#include <QTest>

// QTEST_MAIN for the tests of the logic libraries: no window system, and the program's
// application name set so per-user folders resolve as they do for users.
#define VR_CORE_TEST_MAIN(TestClass)                                                               \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        QCoreApplication app(argc, argv);                                                          \
        QCoreApplication::setApplicationName(QStringLiteral("vimbra-remote-tests"));               \
        TestClass tc;                                                                              \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
