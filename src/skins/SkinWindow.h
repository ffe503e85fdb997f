#pragma once

#include <QString>
#include <QWidget>

class FolderList;
class Label;
class QComboBox;
class QFrame;
class QListWidget;
class ReadmeBox;
class RemoteControls;
class Timer;

// The skin chooser: lists the skins found in the skins folder beside the executable and
// applies the one the user selects to the remote at once, storing its name for the next
// start. Its colour list recolours the remote's title and status line live; the colour is
// stored only when the chooser closes, and only when one was chosen. Nothing it does shows a
// message: a skin that cannot be read simply does not appear or does not apply.
//
// An unseen folder list holds the keyboard focus when the chooser opens; Enter in it opens
// the highlighted folder and adds the skins found there to the list.
class SkinWindow : public QWidget {
    Q_OBJECT
public:
    explicit SkinWindow(QWidget* parent = nullptr);
    ~SkinWindow() override;

    // Controls.
    FolderList* Dir;
    QFrame* SkinsFrame;
    Label* LblChangeSkin;
    QListWidget* SkinBrowser;
    Label* LblTextColour;
    QComboBox* CmbTextColour;
    ReadmeBox* Description;
    Timer* TmrSetTextColour;

    // Routines.
    static bool FileExists(const QString& path);
    static QString GetFileName(const QString& path);
    void SaveSkinSettings();
    void LoadSkin();

public Q_SLOTS:
    void Form_Load();
    void Form_Unload();
    void Dir_Change();
    void Dir_KeyDown(int key, Qt::KeyboardModifiers shift);
    void SkinBrowser_Click();
    void TmrSetTextColour_Timer();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void connectHandlers();
    QString selectedSkin() const;
    static RemoteControls* mainWindow();

    // Fields, as the window is designed: the skin and the colour last chosen.
    QString SkinName;
    QString TextColour;

    bool m_unloaded = false;
};
