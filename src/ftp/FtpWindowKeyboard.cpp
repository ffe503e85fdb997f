// The FTP window from the keyboard and to assistive technology. Tab visits the console's tree,
// the two copy buttons and the PC's drive, folder and file lists, in the order they are read on
// the screen. Enter on a tree node does what a double-click does (opens or closes a folder);
// Enter or Space presses a focused copy button; F10 or Alt+F opens the FTP menu. In the tree F2
// renames the selected entry and Delete deletes the selection; F5 reads both panes anew
// anywhere in the window; Ctrl+Shift+N makes a new folder. The tree's context menu (the menu
// key, or Shift+F10) holds Copy To PC and the same commands. The tree and the lists are named
// for what they show, never by their control names; the arrows between the frames are
// decoration and left out.
#include "ftp/FtpWindow.h"

#include "ftp/RemoteTree.h"
#include "platform/Accessibility.h"
#include "platform/DriveList.h"
#include "platform/FileList.h"
#include "platform/FolderList.h"
#include "platform/KeyActions.h"
#include "platform/PictureBox.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>

void FtpWindow::setUpKeyboard()
{
    TreeView1->setAccessibleName(QStringLiteral("Xbox folders and files"));
    Drive1->setAccessibleName(QStringLiteral("PC drive"));
    Dir1->setAccessibleName(QStringLiteral("PC folders"));
    File1->setAccessibleName(QStringLiteral("PC files"));
    Accessibility::setRole(Arrow01, Accessibility::Role::Decoration);
    Accessibility::setRole(Arrow02, Accessibility::Role::Decoration);

    setTabOrder(TreeView1, cmdPut);
    setTabOrder(cmdPut, cmdGet);
    setTabOrder(cmdGet, Drive1);
    setTabOrder(Drive1, Dir1);
    setTabOrder(Dir1, File1);

    KeyActions::onEnter(TreeView1, [this] { TreeView1_DblClick(); });
    // Outside a dialog a push button takes Space only; Enter presses it too.
    cmdPut->setAutoDefault(true);
    cmdGet->setAutoDefault(true);

    // Keys that act on the tree's selection work only while the tree has the keyboard: Delete
    // in the PC's file list must never remove anything from the console.
    RENAME->setShortcut(QKeySequence(Qt::Key_F2));
    DELETE->setShortcut(QKeySequence(QKeySequence::Delete));
    for (QAction* action : {RENAME, DELETE})
        action->setShortcutContext(Qt::WidgetShortcut);
    REFRESH->setShortcut(QKeySequence(Qt::Key_F5));
    NEW_FOLDER->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
    auto* copyToPc = new QAction(QStringLiteral("Copy To PC"), this);
    copyToPc->setObjectName(QStringLiteral("GET_SELECTED"));
    connect(copyToPc, &QAction::triggered, this, &FtpWindow::cmdGet_Click);
    m_getSelected = copyToPc;
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    TreeView1->setContextMenuPolicy(Qt::ActionsContextMenu);
    TreeView1->addActions({copyToPc, separator, NEW_FOLDER, RENAME, DELETE, REFRESH});
    addAction(REFRESH);
    addAction(NEW_FOLDER);

    for (const QKeySequence& keys : {QKeySequence(Qt::Key_F10), QKeySequence(Qt::ALT | Qt::Key_F)}) {
        auto* openMenu = new QShortcut(keys, this);
        connect(openMenu, &QShortcut::activated, this, [this] { menuBar()->setActiveAction(FTPMENU->menuAction()); });
    }
}
