// How long the remote takes from a click on "Connect" to "Connected" against the simulated
// console, next to the least its timers allow: the 250 ms wait before the echo, the echo's
// round trip, the status page's load, and then at most one 100 ms status poll.
//
//   bench_connect [RUNS [ADDRESS]]      (bench/connect/run.sh builds and runs it)
//
// Without ADDRESS it starts a simulated console of its own on 127.0.0.55; with one it uses the
// console already serving there (bench/run's console host at the end of its shaped link).
//
// Each run opens a fresh remote, unrolls it and clicks "Connect" as a user would. The echo's
// round trip is measured on its own beforehand, the page's load inside each run.

#include "platform/core/AppPaths.h"
#include "platform/Label.h"
#include "platform/Timer.h"
#include "platform/WindowRegistry.h"
#include "probe/core/Ping.h"
#include "remote/BrowserControl.h"
#include "remote/RemoteWindow.h"
#include "settings/core/SettingsFile.h"
#include "settings/core/SettingsRecord.h"
#include "support/ConsoleSimulator.h"
#include "support/ProgramFolder.h"
#include "support/TestWindows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QString consoleAddress = QStringLiteral("127.0.0.55");
constexpr double kProbeTimerMs = 250;
constexpr double kPollMs = 100;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

bool writeAddress()
{
    SettingsFile file(AppPaths::settingsFile());
    if (!file.Open())
        return false;
    const QStringList octets = consoleAddress.split(QLatin1Char('.'));
    for (int i = 0; i < 4; ++i)
        file.WriteText(SettingsRecords::Octet1 + i, octets[i]);
    return file.Close();
}

double echoRoundTrip()
{
    std::vector<double> times;
    QElapsedTimer clock;
    for (int i = 0; i < 21; ++i) {
        EchoReplyRecord record{};
        if (!NetStartup())
            return -1;
        clock.start();
        EchoProbe(consoleAddress, QStringLiteral("Xbox, Are You There?"), record);
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
        NetCleanup();
        if (record.data[0] == '\0')
            return -1;
    }
    return median(times);
}

struct Run {
    double total = 0, page = 0, pollWait = 0, untilPage = 0;
};

bool measureOnce(Run& run)
{
    WindowRegistry& windows = WindowRegistry::instance();
    auto* window = TestWindows::load<RemoteWindow>(ProgramWindows::kRemote);
    if (!window)
        return false;
    window->show();
    QTest::mouseClick(window->BtnDown, Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return window->ExpandState == 1 && !window->TmrExpand->isEnabled(); }, 5000))
        return false;
    // A user's click falls anywhere between two status polls.
    QTest::qWait(150 + int(QRandomGenerator::global()->bounded(100)));

    QElapsedTimer clock;
    clock.start();
    qint64 probeEnd = -1, pageLoaded = -1, connected = -1;
    QObject hooks;
    // Connected after the window's own handlers, so each runs once the handler has finished.
    QObject::connect(window->TmrTestIP, &Timer::timeout, &hooks, [&] { probeEnd = clock.nsecsElapsed(); });
    QObject::connect(window->XboxControl, &BrowserControl::navigationFinished, &hooks,
                     [&] { pageLoaded = clock.nsecsElapsed(); });
    QObject::connect(window->TmrWait4Connection, &Timer::timeout, &hooks, [&] {
        if (connected < 0 && window->LblConnectionStatus->caption() == QLatin1String("Connected"))
            connected = clock.nsecsElapsed();
    });

    const qint64 click = clock.nsecsElapsed();
    QTest::mouseClick(window->findChild<Label*>(QStringLiteral("LblConnect")), Qt::LeftButton);
    const bool ok = QTest::qWaitFor([&] { return connected >= 0; }, 5000) && probeEnd >= 0 && pageLoaded >= 0;
    windows.close(ProgramWindows::kRemote);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!ok)
        return false;
    run.total = double(connected - click) / 1e6;
    run.untilPage = double(probeEnd - click) / 1e6;
    run.page = double(pageLoaded - probeEnd) / 1e6;
    run.pollWait = double(connected - pageLoaded) / 1e6;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication::setAttribute(Qt::AA_Use96Dpi, true);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    const bool ownConsole = argc <= 2;
    if (!ownConsole)
        consoleAddress = QString::fromLatin1(argv[2]);

    ProgramFolder folder(ProgramFolder::Skins::Shipped);
    if (!writeAddress()) {
        std::fprintf(stderr, "bench_connect: cannot write the settings file\n");
        return 1;
    }
    ConsoleSimulator console(consoleAddress);
    if (ownConsole && !console.start()) {
        std::fprintf(stderr, "bench_connect: the simulated console did not start on %s:80\n", qPrintable(consoleAddress));
        return 1;
    }
    WindowRegistry::instance().registerWindow(ProgramWindows::kRemote, [] { return new RemoteWindow; });

    const double echo = echoRoundTrip();
    if (echo < 0) {
        std::fprintf(stderr, "bench_connect: no echo from %s (see the README on allowing ICMP)\n", qPrintable(consoleAddress));
        return 1;
    }

    std::vector<double> totals, pages, waits, untilPage;
    std::printf("run  click-to-Connected  click-to-probe-end  page-load  poll-wait   (ms)\n");
    for (int i = 0; i < runs; ++i) {
        Run run;
        if (!measureOnce(run)) {
            std::fprintf(stderr, "bench_connect: run %d never showed \"Connected\"\n", i + 1);
            return 1;
        }
        std::printf("%3d  %18.1f  %18.1f  %9.1f  %9.1f\n", i + 1, run.total, run.untilPage, run.page, run.pollWait);
        totals.push_back(run.total);
        pages.push_back(run.page);
        waits.push_back(run.pollWait);
        untilPage.push_back(run.untilPage);
    }

    const double total = median(totals);
    const double page = median(pages);
    const double least = kProbeTimerMs + echo + page;
    std::printf("\nmedians over %d runs: click to \"Connected\" %.1f ms (click to end of probe %.1f, page %.1f, "
                "poll wait %.1f)\n",
                runs, total, median(untilPage), page, median(waits));
    std::printf("least allowed: 250 ms timer + %.2f ms echo + %.1f ms page = %.1f ms, "
                "plus up to one %.0f ms poll = %.1f ms at most\n",
                echo, page, least, kPollMs, least + kPollMs);
    std::printf("ratio measured / least: %.3f  (1.000 is the floor; up to %.3f lies within one poll)\n", total / least,
                (least + kPollMs) / least);
    return 0;
}
