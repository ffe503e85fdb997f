#pragma once

#include <QDialog>

class QPushButton;

// A display the user waits in while the window's work runs, with a Cancel button. Closing it by
// hand (its close box, Alt+F4) or pressing Esc means Cancel: the work decides when the display
// goes, never the user's closing of it.
class CancelDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;

protected:
    // The button that a close by hand or Esc clicks.
    void setCancelButton(QPushButton* cancel) { m_cancelButton = cancel; }

    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPushButton* m_cancelButton = nullptr;
};
