#include "skins/SkinWindow.h"

#include "platform/core/AppPaths.h"
#include "platform/Colours.h"
#include "platform/FolderList.h"
#include "platform/Controls.h"
#include "platform/Fonts.h"
#include "platform/Label.h"
#include "platform/Timer.h"
#include "platform/Twips.h"
#include "platform/WindowRegistry.h"
#include "settings/core/SettingsFile.h"
#include "settings/core/SettingsRecord.h"
#include "skins/ReadmeBox.h"
#include "skins/core/ReadmeText.h"
#include "skins/SkinApplier.h"
#include "skins/core/SkinFolder.h"
#include "skins/TextColourLabels.h"
#include "skins/core/TextColourTable.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QKeySequence>
#include <QListWidget>
#include <QShortcut>

namespace {

constexpr std::uint32_t kBlack = 0x00000000;
constexpr std::uint32_t kWhite = 0x00FFFFFF;
constexpr std::uint32_t kListGrey = 0x00E0E0E0;

void setBackground(QWidget* widget, QPalette::ColorRole role, std::uint32_t bgr)
{
    QPalette pal = widget->palette();
    pal.setColor(role, colourFromBgr(bgr));
    widget->setPalette(pal);
    widget->setAutoFillBackground(true);
}

} // namespace

SkinWindow::SkinWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(ProgramWindows::kSkinChooser.name);
    setWindowTitle(QStringLiteral("RV5 Vimbra Remote v2.0: Skin"));
    setFont(designFont(QStringLiteral("MS Sans Serif"), 8.25));
    setBackground(this, QPalette::Window, kBlack);
    setFixedSize(twipsToPixels(3135), twipsToPixels(2295));
    buildControls();
    connectHandlers();
    Form_Load();
}

SkinWindow::~SkinWindow() = default;

void SkinWindow::buildControls()
{
    // Created first so that it comes first in the tab order and holds the focus.
    Dir = placedControl<FolderList>(QStringLiteral("Dir"), twipsRect(4320, 2520, 1800, 1215), this);

    SkinsFrame = placedControl<QFrame>(QStringLiteral("SkinsFrame"), twipsRect(120, 120, 2895, 2010), this);
    SkinsFrame->setFrameShape(QFrame::NoFrame);
    setBackground(SkinsFrame, QPalette::Window, kBlack);

    auto label = [this](const QString& name, const QString& caption, QRect twips) {
        auto* l = placedControl<Label>(name, twips, caption, SkinsFrame);
        l->setForeColour(kWhite);
        return l;
    };
    LblChangeSkin = label(QStringLiteral("LblChangeSkin"), QStringLiteral("Available Skins:"), twipsRect(120, 240, 1575, 255));

    SkinBrowser = placedControl<QListWidget>(QStringLiteral("SkinBrowser"), twipsRect(120, 480, 2655, 645), SkinsFrame);
    SkinBrowser->setSelectionMode(QAbstractItemView::SingleSelection);
    setBackground(SkinBrowser, QPalette::Base, kListGrey);

    LblTextColour = label(QStringLiteral("LblTextColour"), QStringLiteral("Text Colour:"), twipsRect(120, 1280, 1575, 255));

    CmbTextColour = placedControl<QComboBox>(QStringLiteral("CmbTextColour"), twipsRect(120, 1515, 2655, 315),
                                             SkinsFrame);
    CmbTextColour->setEditable(false);
    CmbTextColour->addItems(TextColourTable::chooserNames());
    CmbTextColour->setCurrentIndex(-1);
    setBackground(CmbTextColour, QPalette::Base, kListGrey);
    setBackground(CmbTextColour, QPalette::Button, kListGrey);

    // Below the frame's visible area: the readme is kept, not shown, at the window's size.
    Description = placedControl<ReadmeBox>(QStringLiteral("Description"), twipsRect(150, 3075, 3915, 1095), SkinsFrame);
    setBackground(Description, QPalette::Base, kSystemMenu);

    TmrSetTextColour = new Timer(QStringLiteral("TmrSetTextColour"), 100, true, this);

    for (QWidget* w : {static_cast<QWidget*>(SkinsFrame), static_cast<QWidget*>(LblChangeSkin),
                       static_cast<QWidget*>(LblTextColour)})
        w->setFocusPolicy(Qt::NoFocus);
    // What assistive technology calls the controls: the two lists by the captions above them
    // (which also label them), the two never seen by what they hold.
    LblChangeSkin->setBuddy(SkinBrowser);
    LblTextColour->setBuddy(CmbTextColour);
    SkinBrowser->setAccessibleName(QStringLiteral("Available Skins"));
    CmbTextColour->setAccessibleName(QStringLiteral("Text Colour"));
    Dir->setAccessibleName(QStringLiteral("Skin folders"));
    Description->setAccessibleName(QStringLiteral("Skin description"));
    setTabOrder(Dir, SkinBrowser);
    setTabOrder(SkinBrowser, Description);
    setTabOrder(Description, CmbTextColour);
    Dir->setFocus();
}

void SkinWindow::connectHandlers()
{
    connect(Dir, &FolderList::changed, this, &SkinWindow::Dir_Change);
    connect(Dir, &FolderList::keyDown, this, &SkinWindow::Dir_KeyDown);
    // Selection, by mouse or keyboard; the view making an entry current on focus does not
    // select it, so tabbing into the list applies nothing.
    connect(SkinBrowser, &QListWidget::itemSelectionChanged, this, [this] {
        if (!SkinBrowser->selectedItems().isEmpty())
            SkinBrowser_Click();
    });
    connect(TmrSetTextColour, &Timer::timeout, this, &SkinWindow::TmrSetTextColour_Timer);
    // Escape closes the chooser as its close box does (storing the colour on the way).
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::close);
}

RemoteControls* SkinWindow::mainWindow()
{
    return WindowRegistry::instance().find(ProgramWindows::kRemote);
}

bool SkinWindow::FileExists(const QString& path)
{
    return SkinFolder::fileExists(path);
}

QString SkinWindow::GetFileName(const QString& path)
{
    return SkinFolder::fileNameOf(path);
}

QString SkinWindow::selectedSkin() const
{
    const QList<QListWidgetItem*> selected = SkinBrowser->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

void SkinWindow::Form_Load()
{
    // A missing skins folder leaves the folder list where it was, so no scan runs.
    Dir->setPath(AppPaths::skinsFolder());
}

void SkinWindow::Dir_Change()
{
    // The folder list keeps its sub-folders sorted by name, so each scan adds its finds in
    // name order after whatever earlier scans found.
    for (int i = 0; i < Dir->listCount(); ++i) {
        const QString folder = Dir->list(i);
        if (FileExists(SkinFolder::fileIn(folder, SkinFolder::kMainPicture)))
            SkinBrowser->addItem(GetFileName(folder));
    }
}

void SkinWindow::Dir_KeyDown(int key, Qt::KeyboardModifiers)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return;
    // A folder that has gone meanwhile cannot be opened; the list then stays where it was.
    Dir->setPath(Dir->list(Dir->listIndex()));
}

void SkinWindow::SkinBrowser_Click()
{
    const QString name = selectedSkin();
    const QString skinFolder = Dir->path() + QLatin1Char('/') + name;

    Description->setText(QString());
    const QString readme = SkinFolder::fileIn(skinFolder, SkinFolder::kReadme);
    if (FileExists(readme))
        Description->setText(ReadmeText::fromFile(readme));
    SkinName = name;
    SaveSkinSettings();
    LoadSkin();
}

void SkinWindow::SaveSkinSettings()
{
    SkinName = selectedSkin();
    SettingsFile file(AppPaths::settingsFile());
    // A name the record cannot hold is not stored; the skin is applied all the same.
    if (file.Open() && file.WriteText(SettingsRecords::SkinName, SkinName))
        file.Close();
}

void SkinWindow::LoadSkin()
{
    const QString name = selectedSkin();
    SkinApplier::apply(mainWindow(), Dir->path() + QLatin1Char('/') + name, SkinApplier::OnFailure::StopAtFailure);
}

void SkinWindow::TmrSetTextColour_Timer()
{
    const QString chosen = CmbTextColour->currentText();
    const auto value = TextColourTable::valueOf(chosen);
    if (!value)
        return;
    TextColour = chosen;
    // Only the title's colour is compared, so a steady choice repaints neither label.
    RemoteControls* remote = mainWindow();
    if (TextColourLabels::labelColour(remote) != *value)
        TextColourLabels::setLabelColour(remote, *value);
}

void SkinWindow::Form_Unload()
{
    TmrSetTextColour->setEnabled(false);
    SettingsFile file(AppPaths::settingsFile());
    if (!file.Open())
        return;
    // A colour chosen moments before closing may not have reached the remote yet; storing
    // the still-empty name would wipe the colour stored before, so nothing is written then.
    if (!CmbTextColour->currentText().isEmpty() && !TextColour.isEmpty())
        file.WriteText(SettingsRecords::TextColourName, TextColour);
    file.Close();
}

void SkinWindow::closeEvent(QCloseEvent* event)
{
    if (!m_unloaded) {
        m_unloaded = true;
        Form_Unload();
    }
    event->accept();
}
