#pragma once

#include <QDialog>
#include <QElapsedTimer>

class QLabel;
class QProgressBar;
class QPushButton;

// The progress of one copy between the PC and the console: how much has been copied, how fast
// and how long the rest will take, with a Cancel button. A copy holds the user-interface
// thread, so the display is driven from the copy itself: update() repaints it now and then
// and lets a click on Cancel through, while every other window stays as blocked as the copy
// keeps it. It never keeps any of the copied data. While no byte has moved for a moment (the
// console is slow to answer or has gone silent) it says so: "waiting for the console...".
class TransferProgress : public QDialog {
    Q_OBJECT
public:
    // `caption` names the copy ("Copying Demo.xbe to the PC").
    TransferProgress(const QString& caption, QWidget* parent);

    // Starts the clock and lets the Cancel button take clicks while a blocking call holds the
    // thread (the caller's guard must be held already). The display shows itself once the
    // copy has taken a moment.
    void begin();
    // Reports `done` of `total` bytes (total 0 or less: unknown). Returns false once the user
    // has asked to cancel. Cheap when called often: it repaints at most a few times a second.
    bool update(qint64 done, qint64 total);
    bool cancelRequested() const { return m_cancelled; }

    // The texts as shown, for a look from outside.
    QString bytesText() const;
    QString rateText() const;
    QString timeLeftText() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showFigures(qint64 done, qint64 total);

    QLabel* m_caption;
    QProgressBar* m_bar;
    QLabel* m_bytes;
    QLabel* m_rate;
    QLabel* m_timeLeft;
    QPushButton* m_cancel;
    QElapsedTimer m_started;
    QElapsedTimer m_lastPaint;
    QElapsedTimer m_sinceBytes; // since `done` last changed
    qint64 m_lastDone = -1;
    bool m_cancelled = false;
};
