// The configuration window's Find: a search of this computer's networks for consoles, shown in
// a panel that the window grows to hold under its frame. Consoles are listed as they are found;
// clicking one fills the four octet boxes, and nothing is stored until OK, as for typed
// octets. The search runs in the background (ConsoleFinder) and stops at once on Cancel,
// Escape or when the window closes.
#include "settings/ConnectionWindow.h"

#include "platform/Controls.h"
#include "platform/Fonts.h"
#include "platform/Label.h"
#include "platform/TextBox.h"
#include "platform/Twips.h"
#include "probe/core/ConsoleFinder.h"

#include <QFrame>
#include <QHostAddress>
#include <QListWidget>
#include <QPushButton>

namespace {

constexpr std::uint32_t kWhite = 0x00FFFFFF;

// The window as designed, and the panel it grows to show under the frame.
constexpr int kDesignedWidth = 3600;
constexpr int kDesignedHeight = 2805;
constexpr QRect kPanelTwips(120, 2700, 3375, 1725);
constexpr int kGrownHeight = 2700 + 1725 + 105;

QString blocksText(const QStringList& blocks)
{
    return blocks.join(QStringLiteral(", "));
}

// What the status line says of the search.
QString statusOf(const ConsoleFinder& finder)
{
    const QString where = blocksText(finder.blocks());
    const qsizetype found = finder.consoles().size();
    switch (finder.state()) {
    case ConsoleFinder::State::Idle:
        return {};
    case ConsoleFinder::State::Searching:
        // The first words are those Connect shows for the same cause.
        if (!finder.usesEchoes())
            return QStringLiteral("This computer does not let the program send an ICMP echo (a ping): "
                                  "asking every address for its page instead, which is slower.");
        return QStringLiteral("Looking for consoles on %1...").arg(where);
    case ConsoleFinder::State::Cancelled:
        return QStringLiteral("Search cancelled.");
    case ConsoleFinder::State::Finished:
        break;
    }
    if (finder.blocks().isEmpty())
        return QStringLiteral("This computer has no IPv4 network to look on.");
    if (found == 0)
        return QStringLiteral("No console answered on %1.").arg(where);
    if (found == 1)
        return QStringLiteral("Found 1 console: click it to fill in its address.");
    return QStringLiteral("Found %1 consoles: click one to fill in its address.").arg(found);
}

QString itemText(const QString& address, const QString& name)
{
    return name.isEmpty() ? address : QStringLiteral("%1 (%2)").arg(address, name);
}

} // namespace

void ConnectionWindow::createFindControls()
{
    // In the frame's free space right of the fourth octet box, level with it.
    cmdFind = placedControl<QPushButton>(QStringLiteral("cmdFind"), twipsRect(2970, 480, 375, 315),
                                         QStringLiteral("Find"), ConnectFrame);
    cmdFind->setAutoDefault(false);
    cmdFind->setToolTip(QStringLiteral("Look for consoles on this computer's networks"));

    FrmFind = placedControl<QFrame>(QStringLiteral("FrmFind"),
                                    twipsRect(kPanelTwips.x(), kPanelTwips.y(), kPanelTwips.width(), kPanelTwips.height()),
                                    this);
    FrmFind->setFrameShape(QFrame::Box);
    FrmFind->setFrameShadow(QFrame::Plain);
    QPalette framePalette = FrmFind->palette();
    framePalette.setColor(QPalette::WindowText, QColor(128, 128, 128)); // the frame's line, as ConnectFrame's
    FrmFind->setPalette(framePalette);

    LblFindStatus = placedControl<Label>(QStringLiteral("LblFindStatus"), twipsRect(120, 105, 3135, 585), QString(),
                                         FrmFind);
    LblFindStatus->setForeColour(kWhite);
    LblFindStatus->setWordWrap(true);
    LblFindStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LblFindStatus->setFocusPolicy(Qt::NoFocus);

    LstFound = placedControl<QListWidget>(QStringLiteral("LstFound"), twipsRect(120, 720, 3135, 600), FrmFind);
    LstFound->setAccessibleName(QStringLiteral("Consoles found"));
    LstFound->setFont(designFont(QStringLiteral("Arial"), 9.75));
    QPalette listPalette = LstFound->palette();
    listPalette.setColor(QPalette::Base, QColor(0xE0, 0xE0, 0xE0));
    listPalette.setColor(QPalette::Text, Qt::black);
    LstFound->setPalette(listPalette);

    cmdCancelFind = placedControl<QPushButton>(QStringLiteral("cmdCancelFind"), twipsRect(2040, 1380, 1215, 255),
                                               QStringLiteral("Cancel"), FrmFind);
    cmdCancelFind->setAutoDefault(false);

    FrmFind->hide();

    connect(cmdFind, &QPushButton::clicked, this, &ConnectionWindow::cmdFind_Click);
    connect(cmdCancelFind, &QPushButton::clicked, this, &ConnectionWindow::cmdCancelFind_Click);
    connect(LstFound, &QListWidget::itemClicked, this, &ConnectionWindow::LstFound_Click);
    connect(LstFound, &QListWidget::itemActivated, this, &ConnectionWindow::LstFound_Click);
}

bool ConnectionWindow::searching() const
{
    return m_finder && m_finder->state() == ConsoleFinder::State::Searching;
}

void ConnectionWindow::showFindPanel(bool shown)
{
    FrmFind->setVisible(shown);
    setFixedSize(twipsToPixels(kDesignedWidth), twipsToPixels(shown ? kGrownHeight : kDesignedHeight));
}

void ConnectionWindow::cmdFind_Click()
{
    if (!m_finder) {
        m_finder = new ConsoleFinder(this);
        connect(m_finder, &ConsoleFinder::consoleFound, this, &ConnectionWindow::listConsole);
        connect(m_finder, &ConsoleFinder::nameFound, this, [this](const QString& address, const QString& name) {
            for (int row = 0; row < LstFound->count(); ++row) {
                QListWidgetItem* item = LstFound->item(row);
                if (item->data(Qt::UserRole).toString() == address)
                    item->setText(itemText(address, name));
            }
        });
        connect(m_finder, &ConsoleFinder::finished, this, &ConnectionWindow::showFindStatus);
    }
    LstFound->clear();
    showFindPanel(true);
    cmdFind->setEnabled(false);
    cmdCancelFind->setText(QStringLiteral("Cancel"));
    m_finder->start();
    showFindStatus();
}

void ConnectionWindow::cmdCancelFind_Click()
{
    if (searching()) {
        m_finder->cancel();
        showFindStatus();
        return;
    }
    showFindPanel(false);
}

void ConnectionWindow::showFindStatus()
{
    LblFindStatus->setCaption(statusOf(*m_finder));
    const bool running = searching();
    cmdFind->setEnabled(!running);
    cmdCancelFind->setText(running ? QStringLiteral("Cancel") : QStringLiteral("Close"));
}

void ConnectionWindow::listConsole(const QString& address)
{
    // Listed in the order of their addresses, wherever each comes in.
    const quint32 value = QHostAddress(address).toIPv4Address();
    int row = 0;
    while (row < LstFound->count()
           && QHostAddress(LstFound->item(row)->data(Qt::UserRole).toString()).toIPv4Address() < value)
        ++row;
    auto* item = new QListWidgetItem(itemText(address, {}));
    item->setData(Qt::UserRole, address);
    LstFound->insertItem(row, item);
}

void ConnectionWindow::LstFound_Click(QListWidgetItem* item)
{
    if (!item)
        return;
    const QStringList octets = item->data(Qt::UserRole).toString().split(QLatin1Char('.'));
    if (octets.size() != 4)
        return;
    IP1->setText(octets[0]);
    IP2->setText(octets[1]);
    IP3->setText(octets[2]);
    IP4->setText(octets[3]);
}
