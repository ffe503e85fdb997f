#pragma once

#include "ftp/CancelDialog.h"

#include <QElapsedTimer>

class QLabel;
class QProgressBar;
class QPushButton;

// The progress of one copy between the PC and the console: how much has been copied, how fast
// and how long the rest will take, with a Cancel button; or, for any other step the window
// waits for (connecting, reading a folder), that it waits, with the same Cancel. The copy runs
// on the connection's own thread, so the display is fed its figures now and then and never
// holds anything up; it shows itself only once the step has taken a moment. It never keeps any
// of the copied data. While no byte has moved for a moment (the console is slow to answer or
// has gone silent) it says so: "waiting for the console...".
class TransferProgress : public CancelDialog {
    Q_OBJECT
public:
    // `caption` names the copy ("Copying Demo.xbe to the PC").
    TransferProgress(const QString& caption, QWidget* parent);

    // Starts the clock. The display shows itself once the step has taken a moment.
    void begin();
    // Shows `done` of `total` bytes (total 0 or less: unknown; nothing done and nothing known:
    // a step that is no copy). Cheap when called often: it repaints at most a few times a second.
    void showFigures(qint64 done, qint64 total);
    bool cancelRequested() const { return m_cancelled; }

    // The texts as shown, for a look from outside.
    QString bytesText() const;
    QString rateText() const;
    QString timeLeftText() const;

Q_SIGNALS:
    void cancelClicked();

private:
    void paintFigures(qint64 done, qint64 total);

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
