// The dialogs of a job of many files as a user and a screen reader meet them: the progress
// display's figures and its Skip and Cancel (buttons, Esc, Alt+S, the close box), the question
// about a file that is there already (which answers it offers, its keys, the check box), and
// the list of what was not copied (its rows, Ctrl+C). Each is also drawn to a picture
// (VR_SCREENSHOTS=folder keeps them).

#include "ftp/ExistingTargetQuestion.h"
#include "ftp/JobErrorList.h"
#include "ftp/JobProgress.h"
#include "ftp/core/TransferMeter.h"
#include "support/TestMain.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <memory>

namespace {

QAccessibleInterface* describe(QObject* object)
{
    return QAccessible::queryAccessibleInterface(object);
}

// What a screen reader is told of the dialog's controls: role and name of each, in order.
QStringList accessibleChildren(QWidget* dialog)
{
    QStringList seen;
    QAccessibleInterface* top = describe(dialog);
    for (int i = 0; i < top->childCount(); ++i) {
        QAccessibleInterface* child = top->child(i);
        if (child->state().invisible)
            continue;
        QString role;
        switch (child->role()) {
        case QAccessible::StaticText: role = QStringLiteral("label"); break;
        case QAccessible::PushButton: role = QStringLiteral("button"); break;
        case QAccessible::CheckBox: role = QStringLiteral("check box"); break;
        case QAccessible::ProgressBar: role = QStringLiteral("progress bar"); break;
        case QAccessible::Tree:
        case QAccessible::Table:
        case QAccessible::List: role = QStringLiteral("list"); break;
        default: role = QString::number(int(child->role())); break;
        }
        seen.append(role + QStringLiteral(": ") + child->text(QAccessible::Name));
    }
    return seen;
}

void keepPicture(QWidget* dialog, const QString& name)
{
    const QImage picture = dialog->grab().toImage();
    QVERIFY(!picture.isNull());
    const QString folder = qEnvironmentVariable("VR_SCREENSHOTS");
    if (!folder.isEmpty())
        QVERIFY(picture.save(QDir(folder).filePath(name)));
}

// A button's key (Alt+letter) presses it the way a click looks: down for a moment, then the
// click. Waits for that.
void pressedByKey(QWidget* dialog)
{
    const QList<QAbstractButton*> buttons = dialog->findChildren<QAbstractButton*>();
    QTRY_VERIFY(std::none_of(buttons.cbegin(), buttons.cend(), [](const QAbstractButton* button) { return button->isDown(); }));
}

void showActive(QWidget* dialog)
{
    dialog->show();
    dialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dialog));
}

TransferMeter meterPartWay()
{
    TransferMeter meter;
    const qint64 mib = 1024 * 1024;
    meter.start(12, 30 * mib, 0);
    for (int i = 0; i < 3; ++i)
        meter.fileStarted(QStringLiteral("Game Tree/Media/Música/Canción 01.wma"));
    meter.bytesDone(6 * mib, 2000);
    return meter; // 3 MiB/s, 24 MiB to go: 8 s
}

} // namespace

class TestTransferDialogs : public QObject {
    Q_OBJECT

private slots:
    void progressShowsTheJobsFigures();
    void progressWaitsAMomentBeforeShowing();
    void progressSaysWhenNothingMovesAndWhenItTriesAgain();
    void progressSkipAndCancel();
    void progressWhileTheFoldersAreRead();
    void progressToAScreenReader();
    void existingTargetOnThePc();
    void existingTargetOnTheXboxWithoutResume();
    void existingTargetAnsweredFromTheKeyboard_data();
    void existingTargetAnsweredFromTheKeyboard();
    void resumeRefusedOffersOverwriteOrSkip();
    void existingTargetToAScreenReader();
    void errorListShowsEachFileAndWhy();
};

void TestTransferDialogs::progressShowsTheJobsFigures()
{
    QWidget owner;
    JobProgress progress(QStringLiteral("Copying 12 files and 3 folders to the PC"), &owner);
    progress.showFigures(meterPartWay());
    QCOMPARE(progress.captionText(), QStringLiteral("Copying 12 files and 3 folders to the PC"));
    QCOMPARE(progress.fileText(), QStringLiteral("File 3 of 12"));
    QCOMPARE(progress.nameText(), QStringLiteral("Game Tree/Media/Música/Canción 01.wma"));
    QCOMPARE(progress.bytesText(), QStringLiteral("6.0 MiB of 30.0 MiB"));
    QCOMPARE(progress.rateText(), QStringLiteral("3.0 MiB/s"));
    QCOMPARE(progress.timeLeftText(), QStringLiteral("0:08 left"));
    auto* bar = progress.findChild<QProgressBar*>(QStringLiteral("Progress"));
    QCOMPARE(bar->value(), 200);
    showActive(&progress);
    keepPicture(&progress, QStringLiteral("job-progress.png"));
}

void TestTransferDialogs::progressWaitsAMomentBeforeShowing()
{
    QWidget owner;
    JobProgress progress(QStringLiteral("Copying 2 files to the Xbox"), &owner);
    TransferMeter meter;
    meter.start(2, 10, 0);
    progress.showFigures(meter);
    QVERIFY(!progress.isVisible()); // a job over in a blink shows nothing
    QTest::qWait(int(JobProgress::kShowAfterMs) + 50);
    progress.showFigures(meter);
    QVERIFY(progress.isVisible());
    QCOMPARE(progress.rateText(), QStringLiteral("-"));
    QCOMPARE(progress.timeLeftText(), QStringLiteral("-"));
    QCOMPARE(progress.bytesText(), QStringLiteral("0 bytes of 10 bytes"));
}

void TestTransferDialogs::progressSaysWhenNothingMovesAndWhenItTriesAgain()
{
    QWidget owner;
    JobProgress progress(QStringLiteral("Copying 12 files to the PC"), &owner);
    TransferMeter meter = meterPartWay();
    for (int ms = 3000; ms <= 6000; ms += 1000)
        meter.bytesDone(6 * 1024 * 1024, ms); // nothing for four seconds
    progress.showFigures(meter);
    QCOMPARE(progress.rateText(), QStringLiteral("waiting for the console..."));
    QCOMPARE(progress.timeLeftText(), QStringLiteral("-"));
    progress.showRetrying(2, 3);
    progress.showFigures(meter);
    QCOMPARE(progress.rateText(), QStringLiteral("connection lost, trying again (2 of 3)..."));
    progress.showRetrying(0, 3);
    meter.bytesDone(9 * 1024 * 1024, 7000);
    progress.showFigures(meter);
    QCOMPARE(progress.rateText(), QStringLiteral("1.0 MiB/s"));
}

void TestTransferDialogs::progressSkipAndCancel()
{
    QWidget owner;
    JobProgress progress(QStringLiteral("Copying 12 files to the PC"), &owner);
    QSignalSpy skips(&progress, &JobProgress::skipClicked);
    QSignalSpy cancels(&progress, &JobProgress::cancelClicked);
    showActive(&progress);
    QTest::keyClick(&progress, Qt::Key_S, Qt::AltModifier);
    QTRY_COMPARE(skips.count(), 1);
    QTest::mouseClick(progress.findChild<QPushButton*>(QStringLiteral("cmdSkip")), Qt::LeftButton);
    QCOMPARE(skips.count(), 2);
    // Enter presses neither: a long job does not end by a key pressed for something else.
    QTest::keyClick(&progress, Qt::Key_Return);
    QCOMPARE(skips.count(), 2);
    QCOMPARE(cancels.count(), 0);
    QTest::keyClick(&progress, Qt::Key_Escape);
    QCOMPARE(cancels.count(), 1);
    QVERIFY(progress.cancelRequested());
    QVERIFY(progress.isVisible()); // the job closes it once the file under way is cleaned up
    QCOMPARE(progress.captionText(), QStringLiteral("Copying 12 files to the PC - cancelling"));
    QVERIFY(!progress.findChild<QPushButton*>(QStringLiteral("cmdSkip"))->isEnabled());
    QTest::keyClick(&progress, Qt::Key_Escape);
    QCOMPARE(cancels.count(), 1);
}

void TestTransferDialogs::progressWhileTheFoldersAreRead()
{
    QWidget owner;
    JobProgress progress(QStringLiteral("Copying to the PC"), &owner);
    progress.showReading(12, QStringLiteral("/F/Game Tree/Data/Levels"));
    QCOMPARE(progress.fileText(), QStringLiteral("Reading the folders: 12 so far"));
    QCOMPARE(progress.nameText(), QStringLiteral("/F/Game Tree/Data/Levels"));
    QCOMPARE(progress.bytesText(), QStringLiteral("-"));
    // Nothing is copied yet, so nothing to skip; Cancel stops the reading.
    QVERIFY(!progress.findChild<QPushButton*>(QStringLiteral("cmdSkip"))->isEnabled());
    QVERIFY(progress.findChild<QPushButton*>(QStringLiteral("cmdCancel"))->isEnabled());
    progress.showFigures(meterPartWay());
    QVERIFY(progress.findChild<QPushButton*>(QStringLiteral("cmdSkip"))->isEnabled());

    // Copying while the rest of the folders is read: the count says so, and no time left is
    // promised for a total that still grows.
    TransferMeter counting = meterPartWay();
    counting.setCounting(true);
    progress.showFigures(counting);
    QCOMPARE(progress.fileText(), QStringLiteral("File 3 of 12 found so far"));
    QCOMPARE(progress.timeLeftText(), QStringLiteral("-"));
    QVERIFY(progress.rateText().endsWith(QStringLiteral("/s")));
    showActive(&progress);
    keepPicture(&progress, QStringLiteral("job-progress-counting.png"));
}

void TestTransferDialogs::progressToAScreenReader()
{
    QWidget owner;
    JobProgress progress(QStringLiteral("Copying 12 files to the PC"), &owner);
    progress.showFigures(meterPartWay());
    showActive(&progress);
    QCOMPARE(describe(&progress)->text(QAccessible::Name), QStringLiteral("Copying 12 files to the PC"));
    QCOMPARE(accessibleChildren(&progress), (QStringList{
                                                QStringLiteral("label: Copying 12 files to the PC"),
                                                QStringLiteral("label: File 3 of 12"),
                                                QStringLiteral("label: Game Tree/Media/Música/Canción 01.wma"),
                                                QStringLiteral("progress bar: Bytes copied"),
                                                QStringLiteral("label: 6.0 MiB of 30.0 MiB"),
                                                QStringLiteral("label: 3.0 MiB/s"),
                                                QStringLiteral("label: 0:08 left"),
                                                QStringLiteral("button: Skip"),
                                                QStringLiteral("button: Cancel"),
                                            }));
    // Tab goes round the two buttons.
    auto* skip = progress.findChild<QPushButton*>(QStringLiteral("cmdSkip"));
    auto* cancel = progress.findChild<QPushButton*>(QStringLiteral("cmdCancel"));
    skip->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), cancel);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), skip);
}

void TestTransferDialogs::existingTargetOnThePc()
{
    QWidget owner;
    ExistingTargetQuestion question(ExistingTarget{QStringLiteral("Game Tree/Data/big.bin"), 1048576, 3145733},
                                    TransferDirection::ToPc, true, &owner);
    QCOMPARE(question.questionText(), QStringLiteral("\"Game Tree/Data/big.bin\" is on the PC already.\n"
                                                     "There: 1.0 MiB. The copy: 3.0 MiB.\n"
                                                     "Resume copies only the missing 2.0 MiB."));
    showActive(&question);
    QVERIFY(question.findChild<QPushButton*>(QStringLiteral("cmdResume"))->isVisible());
    // Enter takes the answer that loses nothing.
    QTest::keyClick(&question, Qt::Key_Return);
    QCOMPARE(question.result(), int(QDialog::Accepted));
    QCOMPARE(question.reply().answer, ExistingAnswer::Resume);
    QCOMPARE(question.reply().forTheRest, false);
}

void TestTransferDialogs::existingTargetOnTheXboxWithoutResume()
{
    QWidget owner;
    ExistingTargetQuestion question(ExistingTarget{QStringLiteral("Game/default.xbe"), 300000, 200000},
                                    TransferDirection::ToXbox, false, &owner);
    QCOMPARE(question.questionText(), QStringLiteral("\"Game/default.xbe\" is on the Xbox already.\n"
                                                     "There: 293.0 KiB. The copy: 195.3 KiB."));
    showActive(&question);
    QVERIFY(!question.findChild<QPushButton*>(QStringLiteral("cmdResume"))->isVisible());
    keepPicture(&question, QStringLiteral("existing-target.png"));
    QTest::keyClick(&question, Qt::Key_Return);
    QCOMPARE(question.reply().answer, ExistingAnswer::Skip);
}

void TestTransferDialogs::existingTargetAnsweredFromTheKeyboard_data()
{
    QTest::addColumn<QList<QKeyCombination>>("keys");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("forTheRest");
    const auto alt = [](Qt::Key key) { return QKeyCombination(Qt::AltModifier, key); };
    QTest::newRow("Alt+O") << QList<QKeyCombination>{alt(Qt::Key_O)} << int(ExistingAnswer::Overwrite) << false;
    QTest::newRow("Alt+R") << QList<QKeyCombination>{alt(Qt::Key_R)} << int(ExistingAnswer::Resume) << false;
    QTest::newRow("Alt+S") << QList<QKeyCombination>{alt(Qt::Key_S)} << int(ExistingAnswer::Skip) << false;
    QTest::newRow("Alt+D, then Alt+O") << QList<QKeyCombination>{alt(Qt::Key_D), alt(Qt::Key_O)}
                                       << int(ExistingAnswer::Overwrite) << true;
    QTest::newRow("Alt+D twice, then Alt+S") << QList<QKeyCombination>{alt(Qt::Key_D), alt(Qt::Key_D), alt(Qt::Key_S)}
                                             << int(ExistingAnswer::Skip) << false;
    QTest::newRow("Esc is Skip") << QList<QKeyCombination>{QKeyCombination(Qt::Key_Escape)} << int(ExistingAnswer::Skip)
                                 << false;
    QTest::newRow("Alt+D, then Esc: Skip for the rest")
        << QList<QKeyCombination>{alt(Qt::Key_D), QKeyCombination(Qt::Key_Escape)} << int(ExistingAnswer::Skip) << true;
    QTest::newRow("Enter") << QList<QKeyCombination>{QKeyCombination(Qt::Key_Return)} << int(ExistingAnswer::Resume) << false;
    // The focus starts on Resume; Shift+Tab goes back to Overwrite.
    QTest::newRow("Shift+Tab to Overwrite, Space")
        << QList<QKeyCombination>{QKeyCombination(Qt::ShiftModifier, Qt::Key_Backtab), QKeyCombination(Qt::Key_Space)}
        << int(ExistingAnswer::Overwrite) << false;
    QTest::newRow("Shift+Tab to Overwrite, Enter still resumes")
        << QList<QKeyCombination>{QKeyCombination(Qt::ShiftModifier, Qt::Key_Backtab), QKeyCombination(Qt::Key_Return)}
        << int(ExistingAnswer::Resume) << false;
}

void TestTransferDialogs::existingTargetAnsweredFromTheKeyboard()
{
    QFETCH(QList<QKeyCombination>, keys);
    QWidget owner;
    ExistingTargetQuestion question(ExistingTarget{QStringLiteral("a.bin"), 1, 5}, TransferDirection::ToPc, true, &owner);
    showActive(&question);
    for (const QKeyCombination key : keys) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &question;
        QTest::keyClick(target, key.key(), key.keyboardModifiers());
        pressedByKey(&question);
    }
    QTRY_VERIFY(!question.isVisible());
    QTEST(int(question.reply().answer), "answer");
    QTEST(question.reply().forTheRest, "forTheRest");
}

void TestTransferDialogs::resumeRefusedOffersOverwriteOrSkip()
{
    QWidget owner;
    std::unique_ptr<ExistingTargetQuestion> question(
        ExistingTargetQuestion::resumeRefused(ExistingTarget{QStringLiteral("Game/big.bin"), 10, 20}, &owner));
    QCOMPARE(question->questionText(), QStringLiteral("The Xbox cannot resume \"Game/big.bin\": it does not take a copy in parts.\n"
                                                      "Overwrite it with the whole copy instead?"));
    showActive(question.get());
    QVERIFY(!question->findChild<QPushButton*>(QStringLiteral("cmdResume"))->isVisible());
    QTest::keyClick(question.get(), Qt::Key_D, Qt::AltModifier);
    pressedByKey(question.get());
    QTest::keyClick(question.get(), Qt::Key_O, Qt::AltModifier);
    QTRY_VERIFY(!question->isVisible());
    QCOMPARE(question->reply().answer, ExistingAnswer::Overwrite);
    QCOMPARE(question->reply().forTheRest, true);
}

void TestTransferDialogs::existingTargetToAScreenReader()
{
    QWidget owner;
    ExistingTargetQuestion question(ExistingTarget{QStringLiteral("a.bin"), 1024, 5120}, TransferDirection::ToPc, true, &owner);
    showActive(&question);
    QCOMPARE(describe(&question)->text(QAccessible::Name), QStringLiteral("\"a.bin\" is on the PC already."));
    QCOMPARE(accessibleChildren(&question), (QStringList{
                                                QStringLiteral("label: \"a.bin\" is on the PC already.\nThere: 1.0 KiB. "
                                                               "The copy: 5.0 KiB.\nResume copies only the missing 4.0 KiB."),
                                                QStringLiteral("check box: Do the same for the rest"),
                                                QStringLiteral("button: Overwrite"),
                                                QStringLiteral("button: Resume"),
                                                QStringLiteral("button: Skip"),
                                            }));
    keepPicture(&question, QStringLiteral("existing-target-resume.png"));
}

void TestTransferDialogs::errorListShowsEachFileAndWhy()
{
    QWidget owner;
    const QList<JobError> errors{
        {QStringLiteral("Game/pipe"), QStringLiteral("it is not a regular file")},
        {QStringLiteral("Game/Data/big.bin"), QStringLiteral("the connection was lost")},
        {QStringLiteral("Game/Latest"), QStringLiteral("it is a link, which is not followed")},
    };
    JobErrorList list(QStringLiteral("3 of 14 files were not copied:"), errors, &owner);
    QCOMPARE(list.summaryText(), QStringLiteral("3 of 14 files were not copied:"));
    QCOMPARE(list.rows(), (QStringList{QStringLiteral("Game/pipe: it is not a regular file"),
                                       QStringLiteral("Game/Data/big.bin: the connection was lost"),
                                       QStringLiteral("Game/Latest: it is a link, which is not followed")}));
    showActive(&list);
    QCOMPARE(describe(&list)->text(QAccessible::Name), QStringLiteral("3 of 14 files were not copied:"));
    QCOMPARE(accessibleChildren(&list), (QStringList{QStringLiteral("label: 3 of 14 files were not copied:"),
                                                     QStringLiteral("list: Files not copied"), QStringLiteral("button: OK")}));
    keepPicture(&list, QStringLiteral("job-errors.png"));
    // Rows selected and copied, one per line.
    auto* rows = list.findChild<QTreeWidget*>(QStringLiteral("LstErrors"));
    rows->setFocus();
    rows->topLevelItem(0)->setSelected(true);
    rows->topLevelItem(2)->setSelected(true);
    QTest::keyClick(rows, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Game/pipe: it is not a regular file\n"
                                                               "Game/Latest: it is a link, which is not followed\n"));
    // Enter closes it.
    QTest::keyClick(rows, Qt::Key_Return);
    QVERIFY(!list.isVisible());
}

VR_TEST_MAIN(TestTransferDialogs)
#include "test_transfer_dialogs.moc"
