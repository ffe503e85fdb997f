#pragma once

#include "ftp/CancelDialog.h"

#include <QElapsedTimer>

class QLabel;
class QProgressBar;
class QPushButton;
class TransferMeter;

// The progress of a job of many files: which file of how many ("File 3 of 12"), the name of the
// file under way, the bytes copied of the whole job, the rate and the time left, with Skip
// (leave out the file under way and go on with the next) and Cancel (stop after cleaning up the
// file under way). The job runs off the user-interface thread, so the display is fed its
// figures now and then and never holds anything up; it shows itself only once a job has taken
// a moment, so a job over in a blink flashes nothing. Esc, or the window's close box, means
// Cancel; Alt+S means Skip. Every figure is a label that a screen reader reads by its text;
// the display itself is named after what it copies.
class JobProgress : public CancelDialog {
    Q_OBJECT
public:
    // `caption` says what is copied ("Copying 12 files to the PC").
    JobProgress(const QString& caption, QWidget* parent);

    // A job over in less than this shows no display at all.
    static constexpr qint64 kShowAfterMs = 400;

    // Takes the meter's figures (cheap; call it a few times a second) and shows the display
    // once the job has run for kShowAfterMs.
    void showFigures(const TransferMeter& meter);
    // Before the copy: the folders being read to learn what is in them, `folders` of them so
    // far, the one being read named.
    void showReading(int folders, const QString& folder);
    // A connection lost under a file: the job logs in again and goes on where it stopped. The
    // rate line says so until a retry of 0 (the file moves again).
    void showRetrying(int retry, int of);
    bool cancelRequested() const { return m_cancelled; }
    // The job's caption once it is known what it copies.
    void setCaption(const QString& caption);

    QString captionText() const;
    QString fileText() const;
    QString nameText() const;
    QString bytesText() const;
    QString rateText() const;
    QString timeLeftText() const;

Q_SIGNALS:
    void cancelClicked();
    void skipClicked();

private:
    void showOnceItTakesAMoment();

    QLabel* m_caption;
    QLabel* m_file;
    QLabel* m_name;
    QProgressBar* m_bar;
    QLabel* m_bytes;
    QLabel* m_rate;
    QLabel* m_timeLeft;
    QPushButton* m_skip;
    QPushButton* m_cancel;
    QElapsedTimer m_started;
    QString m_retrying;
    bool m_cancelled = false;
};
