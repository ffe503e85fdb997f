// How long a search for consoles takes, from Find to the finished list: one search of this
// computer's networks by the configuration window's finder, on the PC of the test network
// (tests/support/console-lan.sh), which bench/find/run.sh builds around it.
//
//   bench_find EXPECTED_CONSOLES
//
// Prints "search: MS ms, N consoles, echoes|pages" and exits 1 when it found another number
// of consoles than expected.
#include "probe/core/ConsoleFinder.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int expected = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 2;
    ConsoleFinder finder;
    QElapsedTimer clock;
    QObject::connect(&finder, &ConsoleFinder::finished, &app, [&] {
        const double ms = clock.nsecsElapsed() / 1e6;
        const auto found = finder.consoles().size();
        std::printf("search: %.1f ms, %d consoles, %s\n", ms, int(found), finder.usesEchoes() ? "echoes" : "pages");
        app.exit(found == expected ? 0 : 1);
    });
    clock.start();
    finder.start();
    return app.exec();
}
