#pragma once

#include <QApplication>
#include <QTest>

// QTEST_MAIN for the program's GUI tests: geometry is exact at 96 dots per inch, and the
// program's application name is set so per-user folders resolve as they do for users.
#define VR_TEST_MAIN(TestClass)                                                                    \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        QApplication::setAttribute(Qt::AA_Use96Dpi, true);                                         \
        QApplication app(argc, argv);                                                              \
        QApplication::setApplicationName(QStringLiteral("vimbra-remote-tests"));                   \
        QApplication::setQuitOnLastWindowClosed(false);                                            \
        TestClass tc;                                                                              \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
