// Draws the pictures the README shows: the expanded remote in every shipped skin
// (remote-<skin>.png) and the skin chooser (skin-chooser.png), into the folder given as the
// only argument. Run on the offscreen platform at 96 dpi.

#include "platform/Timer.h"
#include "platform/WindowRegistry.h"
#include "remote/RemoteWindow.h"
#include "settings/core/SettingsRecord.h"
#include "skins/SkinFixture.h"
#include "skins/SkinWindow.h"
#include "support/ProgramFolder.h"
#include "support/TestWindows.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QTest>
#include <cstdio>

namespace {

// Renders the widget itself through grab, so nothing else on a screen can get into the picture.
// The path goes to standard output only once the file is written; a failure goes to standard
// error.
bool save(QWidget* window, const QString& path)
{
    if (!window->grab().save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Qt reads this attribute while it builds the application object, so it must be set before
    // that line.
    QApplication::setAttribute(Qt::AA_Use96Dpi, true);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vimbra-remote-screenshots"));
    // The remote of each pass goes away at the end of the pass. By default Qt would quit once the
    // last window had closed.
    QApplication::setQuitOnLastWindowClosed(false);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    bool ok = true;

    const QStringList skins = QDir(ProgramFolder::sourceDir() + QStringLiteral("/assets/skins"))
                                  .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& skin : skins) {
        ProgramFolder program(ProgramFolder::Skins::Shipped);
        // The name is stored before the window is made, so the remote finds its skin already set
        // in a fresh program folder.
        SkinFixture::writeRecord(program.settingsFile(), SettingsRecords::SkinName, skin);
        RemoteWindow remote;
        // Stops the timer so that no tick changes the window between showing and grabbing it.
        remote.TmrWait4Connection->setEnabled(false);
        // A twip is 1/1440 inch, so at 96 dpi 15 twips make a pixel and 3570 twips are 238 pixels,
        // the height SkinFixture gives for main.jpg.
        remote.setHeightTwips(3570);
        remote.show();
        if (!QTest::qWaitForWindowExposed(&remote))
            std::fprintf(stderr, "the remote was never shown\n");
        // save stands on the left of && so that it still runs after an earlier failure; one bad
        // picture does not stop the others but does make the exit code 1.
        ok = save(&remote, out.filePath(QStringLiteral("remote-%1.png").arg(skin.toLower()))) && ok;
    }

    {
        ProgramFolder program(ProgramFolder::Skins::Shipped);
        TestWindows::ProgramWindowsForTest programWindows;
        WindowRegistry& windows = WindowRegistry::instance();
        windows.load(ProgramWindows::kRemote);
        auto* chooser = TestWindows::show<SkinWindow>(ProgramWindows::kSkinChooser);
        if (!QTest::qWaitForWindowExposed(chooser))
            std::fprintf(stderr, "the chooser was never shown\n");
        if (chooser->SkinBrowser->count() > 0)
            chooser->SkinBrowser->setCurrentRow(0);
        ok = save(chooser, out.filePath(QStringLiteral("skin-chooser.png"))) && ok;
    }
    return ok ? 0 : 1;
}
