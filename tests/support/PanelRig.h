#pragma once

#include "remote/BrowserControl.h"
#include "support/ConsoleSimulator.h"
#include "support/ProgramFolder.h"
#include "support/SettingsFixture.h"
#include "support/TestWindows.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTest>

#include <memory>

// The program's windows as the program registers them, in a fresh program folder whose
// settings name a simulated console on `address`: the tests of the remote's panel and its log
// window. Header-only: only tests that link the program's windows use it. Ending it closes
// every window, forgets the registrations and stops the console.
class PanelRig {
public:
    explicit PanelRig(const QString& address)
        : m_folder(std::make_unique<ProgramFolder>())
    {
        writeConsoleAddress(address);
        m_sim = std::make_unique<ConsoleSimulator>(address);
    }

    ~PanelRig()
    {
        TestWindows::closeAndForgetAll();
        m_sim.reset();
        // A request the closed windows abandoned ends once the console is gone; one still
        // under way when the test program ends leaves the network library's thread with
        // objects it never frees, which the leak checker reports.
        QTest::qWaitFor([] { return BrowserControl::requestsUnderWay() == 0; }, 20000);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_folder.reset();
    }

    PanelRig(const PanelRig&) = delete;
    PanelRig& operator=(const PanelRig&) = delete;

    // Starts the console and registers the program's windows; false (see the simulator's
    // standard error) when the console did not come up.
    bool start()
    {
        if (!m_sim->start())
            return false;
        registerProgramWindows();
        return true;
    }

    ConsoleSimulator& simulator() { return *m_sim; }

private:
    std::unique_ptr<ProgramFolder> m_folder;
    std::unique_ptr<ConsoleSimulator> m_sim;
};
