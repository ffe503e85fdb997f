// The toolkit layer the windows stand on: timers, the blocking-call guard, shared pictures,
// the window registry, units and colours, and the folder list.
#include "platform/BlockingInput.h"
#include "platform/core/BlockingCall.h"
#include "platform/Colours.h"
#include "platform/FolderList.h"
#include "platform/Label.h"
#include "platform/Picture.h"
#include "platform/PictureBox.h"
#include "platform/Timer.h"
#include "platform/Twips.h"
#include "platform/WindowRegistry.h"
#include "support/PipeInTheWay.h"
#include "support/TestMain.h"

#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QBuffer>
#include <QImageWriter>

#include <optional>

namespace {

// Runs a nested event loop for about ms milliseconds, so timers and input events are still
// delivered meanwhile, which a plain sleep would prevent.
void spin(int ms)
{
    QEventLoop loop;
    // A plain QTimer, not the toolkit's Timer: it has to fire even while a BlockingCall holds the
    // toolkit's timers, or the loop would never end.
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Counts how many windows were built and how many close events arrived. The counters are static
// because the registry creates the instances itself through a factory, and they outlive each
// window.
class CountingWindow : public QWidget {
public:
    static inline int created = 0;
    static inline int closed = 0;
    CountingWindow() { ++created; }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        ++closed;
        event->accept();
    }
};

// The size in pixels of the generated test pictures, and the size wholePicturesLoad() expects
// back.
QSize pictureSize()
{
    return {187, 238};
}

// Encodes the image in memory, so a test can cut or extend the bytes before they reach a file. The
// progressive flag matters only for formats that support it, such as JPEG.
QByteArray encoded(const QImage& image, const char* format, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

// A skin-sized JPEG with detail in every row, so each part of the file carries picture data.
QByteArray jpeg(bool progressive)
{
    // Both sides are below 256, so x and y fit into red and green without wrapping. Blue takes the
    // low byte of the product: x = 100, y = 5 gives 500 & 0xFF = 244.
    QImage image(pictureSize(), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x, y, (x * y) & 0xFF));
    return encoded(image, "JPEG", progressive);
}

} // namespace

class TestToolkit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void twipsConvertAtFifteenAPixel_data()
    {
        QTest::addColumn<int>("twips");
        QTest::addColumn<int>("pixels");
        QTest::newRow("window width") << 2805 << 187;
        QTest::newRow("collapsed strip") << 270 << 18;
        // 1000 / 15 is 66.67, which truncation would turn into 66. Fifteen is odd, so no whole
        // number of twips falls exactly on half a pixel.
        QTest::newRow("rounds half up") << 1000 << 67;
        // Divides exactly: 67 x 15 = 1005.
        QTest::newRow("rounds down") << 1005 << 67;
        QTest::newRow("negative") << -15 << -1;
    }
    void twipsConvertAtFifteenAPixel()
    {
        QFETCH(int, twips);
        QFETCH(int, pixels);
        QCOMPARE(twipsToPixels(twips), pixels);
    }

    void coloursAreBlueGreenRed_data()
    {
        QTest::addColumn<uint>("value");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("red in the low byte") << 0x000000FFu << QColor(255, 0, 0);
        // Read from the low byte up: 0x9A = 154 red, 0xC9 = 201 green, 0xFC = 252 blue. Swapping
        // red and blue would be noticed here, but not in the pink row, where they are equal.
        QTest::newRow("sky blue") << 0x00FCC99Au << QColor(154, 201, 252);
        QTest::newRow("pink") << 0x00FFC0FFu << QColor(255, 192, 255);
    }
    void coloursAreBlueGreenRed()
    {
        QFETCH(uint, value);
        QFETCH(QColor, colour);
        QCOMPARE(colourFromBgr(value), colour);
        // The way back must give the same number, with the top byte zero.
        QCOMPARE(bgrFromRgb(colour.red(), colour.green(), colour.blue()), std::uint32_t(value));
        // This value is no blue-green-red triple: it stands for a system colour and is looked up
        // in the application's palette.
        QCOMPARE(colourFromBgr(kSystemButtonText), QGuiApplication::palette().color(QPalette::ButtonText));
    }

    void enablingARunningTimerDoesNotRestartIt()
    {
        Timer timer(QStringLiteral("TmrTest"), 200, true, nullptr);
        QSignalSpy ticks(&timer, &Timer::timeout);
        // Re-enabling every 50 ms would starve a timer that restarted its count.
        QTimer poke;
        // Enabling a timer that already runs must leave its count alone. With a restart every 50
        // ms, the 200 ms interval would never complete.
        QObject::connect(&poke, &QTimer::timeout, &timer, [&] { timer.setEnabled(true); });
        poke.start(50);
        QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= 2, 3000);
    }

    // The first tick spins an event loop for 100 ms, during which the 10 ms timer falls due
    // several times. A tick delivered then would enter the handler again and raise depth to 2.
    void aTickNeverRunsInsideItself()
    {
        Timer timer(QStringLiteral("TmrNested"), 10, true, nullptr);
        int depth = 0, deepest = 0, ticks = 0;
        QObject::connect(&timer, &Timer::timeout, [&] {
            ++ticks;
            deepest = std::max(deepest, ++depth);
            if (ticks == 1)
                spin(100); // as a message box shown from a tick runs its own event loop
            --depth;
        });
        // Reaching a third tick also shows that the timer goes on after the long first one.
        QTRY_VERIFY(ticks >= 3);
        QCOMPARE(deepest, 1);
    }

    // While a guard lives, toolkit timers do not tick and clicks are dropped, except on a widget
    // that was explicitly allowed. Afterwards both work again.
    void blockingCallHoldsTimersAndInput()
    {
        Timer timer(QStringLiteral("TmrHeld"), 10, true, nullptr);
        QSignalSpy ticks(&timer, &Timer::timeout);
        QWidget window;
        auto* label = new Label(QStringLiteral("Connect"), &window);
        label->resize(80, 20);
        auto* cancel = new Label(QStringLiteral("Cancel"), &window);
        cancel->setGeometry(0, 30, 80, 20);
        window.show();
        QSignalSpy labelClicks(label, &Label::clicked);
        QSignalSpy cancelClicks(cancel, &Label::clicked);
        {
            BlockingCall guard;
            // Guards may overlap, as when one blocking call makes another; once both are gone,
            // nothing may remain held.
            BlockingCall nested;
            // Exempts this one label, so that a blocking operation can still be cancelled.
            BlockingInput::allow(cancel);
            QVERIFY(BlockingCall::active());
            // Eight intervals of the 10 ms timer pass here, so the zero ticks checked below are
            // not just a matter of timing.
            spin(80); // a progress display painting inside the call
            QTest::mouseClick(label, Qt::LeftButton);
            QTest::mouseClick(cancel, Qt::LeftButton);
            QCOMPARE(ticks.size(), 0);
        }
        QVERIFY(!BlockingCall::active());
        // The blocked click is lost, not postponed. The last check confirms it: after the event
        // loop has run and one more click was made, the count is 1, not 2.
        QCOMPARE(labelClicks.size(), 0);
        QCOMPARE(cancelClicks.size(), 1);
        QTRY_VERIFY(ticks.size() > 0);
        QTest::mouseClick(label, Qt::LeftButton);
        QCOMPARE(labelClicks.size(), 1);
    }

    void disabledLabelTakesNoClicks()
    {
        QWidget window;
        auto* label = new Label(QStringLiteral("Log"), &window);
        label->resize(60, 20);
        window.show();
        QSignalSpy clicks(label, &Label::clicked);
        label->setEnabled(false);
        QTest::mouseClick(label, Qt::LeftButton);
        QCOMPARE(clicks.size(), 0);
        // A disabled label must also look disabled, so its text colour has to differ from the
        // normal one.
        QVERIFY(label->palette().color(QPalette::Disabled, QPalette::WindowText) != colourFromBgr(label->foreColour()));
        label->setEnabled(true);
        QTest::mouseClick(label, Qt::LeftButton);
        // A count of 1 shows that the click made while disabled was not kept for later.
        QCOMPARE(clicks.size(), 1);
    }

    // A handle identifies one loaded picture: taking a picture from another box keeps the handle,
    // while loading the same file again gives a new one. Comparing handles therefore tells where a
    // picture came from, not whether two look alike.
    void picturesShareHandlesWhenTakenAndDifferWhenLoaded()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("face.jpg"));
        QImage image(53, 17, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QVERIFY(image.save(path, "JPEG"));

        const Picture first = Picture::load(path);
        const Picture second = Picture::load(path);
        QVERIFY(!first.isNull());
        QCOMPARE(first.size(), QSize(53, 17));
        QVERIFY(first.handle() != second.handle());

        PictureBox holder, face;
        holder.setPicture(first);
        face.takePicture(holder);
        QCOMPARE(face.picture().handle(), first.handle());

        PictureBox empty;
        // Taking from an empty box clears the picture held before, and a null picture has handle
        // 0.
        face.takePicture(empty);
        QVERIFY(face.picture().isNull());
        QCOMPARE(face.picture().handle(), quintptr(0));
    }

    void unusablePictureFilesLoadNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("kind"); // what stands at the picture's path
        const QString file = QStringLiteral("file");
        QTest::newRow("missing") << QByteArray() << QStringLiteral("nothing");
        QTest::newRow("not a picture") << QByteArray("hello, this is text") << file;
        // One bit per pixel and four rows keep the data tiny, so only the width of 9000 can make
        // this valid PNG unusable.
        QImage huge(9000, 4, QImage::Format_Mono);
        huge.fill(0);
        QTest::newRow("absurdly large") << encoded(huge, "PNG") << file;
        const QByteArray baseline = jpeg(false), progressive = jpeg(true);
        QTest::newRow("jpeg cut to a third") << baseline.left(baseline.size() / 3) << file;
        QTest::newRow("jpeg cut in its last row") << baseline.left(baseline.size() - 40) << file;
        // The last two bytes of a JPEG are its end marker, FF D9. All the picture data is still
        // there, yet the file counts as incomplete.
        QTest::newRow("jpeg without its end marker") << baseline.left(baseline.size() - 2) << file;
        QTest::newRow("jpeg cut in its header") << baseline.left(100) << file;
        QTest::newRow("progressive jpeg cut in half") << progressive.left(progressive.size() / 2) << file;
        // FF DA starts a scan. Cutting at the last one leaves the earlier scans whole, from which
        // a lenient decoder would build a full-sized but coarser picture.
        QTest::newRow("progressive jpeg cut before its last scan")
            << progressive.left(progressive.lastIndexOf(QByteArrayView("\xFF\xDA", 2))) << file;
        // What stands there is no regular file: never read, never waited on, however good the
        // picture a reader would get.
        QTest::newRow("a folder") << QByteArray() << QStringLiteral("folder");
        QTest::newRow("a named pipe") << baseline << QStringLiteral("pipe");
    }
    void unusablePictureFilesLoadNothing()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("main.jpg"));
        // Declared outside the branches so that the pipe still exists while Picture::load() runs;
        // in the other rows it stays empty.
        std::optional<PipeInTheWay> pipe;
        if (kind == QLatin1String("file")) {
            // Local to this branch: leaving the block closes the file and writes out its buffer
            // before the picture is loaded.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("main.jpg")));
        } else if (kind == QLatin1String("pipe")) {
            pipe.emplace(path, bytes);
            QVERIFY(pipe->made());
        }
        const Picture picture = Picture::load(path);
        QVERIFY(picture.isNull());
        QCOMPARE(picture.handle(), quintptr(0));
    }

    // A whole JPEG loads at its size whatever its kind, and also with bytes after its end
    // marker (some cameras and editors leave them).
    void wholePicturesLoad_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("baseline jpeg") << jpeg(false);
        QTest::newRow("progressive jpeg") << jpeg(true);
        // The 16 bytes are 14 of text and then FF D8, a JPEG start marker. A check that expects
        // the end marker in the file's last two bytes would wrongly refuse this picture.
        QTest::newRow("jpeg with bytes after its end") << jpeg(false) + QByteArray("trailing bytes\xFF\xD8", 16);
        QImage image(pictureSize(), QImage::Format_RGB32);
        image.fill(Qt::darkBlue);
        // Stored under the name main.jpg like the others, so the format must be recognised from
        // the content, not from the extension.
        QTest::newRow("png") << encoded(image, "PNG");
    }
    void wholePicturesLoad()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("main.jpg"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // Flushes the buffered bytes; the file object is still in scope when the picture is
        // loaded.
        file.close();
        const Picture picture = Picture::load(path);
        QVERIFY(!picture.isNull());
        QCOMPARE(picture.size(), pictureSize());
    }

    void registryKeepsOneInstanceAndForgetsOnClose()
    {
        const ProgramWindow<QWidget> counting{QStringLiteral("counting")};
        WindowRegistry& windows = WindowRegistry::instance();
        windows.registerWindow(counting, [] { return new CountingWindow; });
        // The counters are static, so they are reset here to count from zero.
        CountingWindow::created = CountingWindow::closed = 0;

        windows.close(counting); // not open: nothing happens
        QCOMPARE(CountingWindow::closed, 0);

        // Hiding a window that is not open creates it without showing it, as the next checks
        // confirm.
        windows.hide(counting);
        QWidget* first = windows.find(counting);
        QVERIFY(first);
        QVERIFY(!first->isVisible());
        QCOMPARE(windows.load(counting), first);
        QCOMPARE(CountingWindow::created, 1);

        // Closed and loaded again at once, before the old one is deleted: a new instance.
        windows.close(counting);
        QCOMPARE(CountingWindow::closed, 1);
        // The registry forgets the window during close(), without waiting for the object to be
        // deleted.
        QVERIFY(!windows.find(counting));
        QWidget* second = windows.load(counting);
        // The first window is still awaiting deletion, so its address cannot have been reused and
        // the comparison is meaningful.
        QVERIFY(second && second != first);
        QCOMPARE(CountingWindow::created, 2);

        // A close the user makes (the close box) is noticed as well.
        second->show();
        second->close();
        QVERIFY(!windows.find(counting));
        // No event loop runs in this test, so the pending deletions of both windows are carried
        // out here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The registry is shared by the whole process; the factory registered above must not stay
        // behind for other tests.
        windows.unregisterAll();
    }

    void folderListNumbersEntriesAsTheWindowsDo()
    {
        QTemporaryDir dir;
        for (const char* name : {"beta", "Alpha", "gamma"})
            QVERIFY(QDir(dir.path()).mkdir(QLatin1String(name)));
        // Only folders are listed: this file must not raise the count of 3.
        QFile(dir.filePath(QStringLiteral("file.txt"))).open(QIODevice::WriteOnly);

        FolderList list;
        QSignalSpy changes(&list, &FolderList::changed);
        QVERIFY(list.setPath(dir.path()));
        QCOMPARE(changes.size(), 1);
        QCOMPARE(list.listCount(), 3);
        QCOMPARE(list.list(0), dir.filePath(QStringLiteral("Alpha")));
        QCOMPARE(list.list(2), dir.filePath(QStringLiteral("gamma")));
        // Sub-folders count from 0, -1 is the current folder and -2 its parent. An index past the
        // end gives an empty text.
        QCOMPARE(list.list(-1), QDir::cleanPath(dir.path()));
        QCOMPARE(list.list(-2), QFileInfo(dir.path()).absolutePath());
        QCOMPARE(list.list(3), QString());

        QVERIFY(list.setPath(dir.path())); // the same folder: no change
        QCOMPARE(changes.size(), 1);
        // A failed change returns false, keeps the old path and sends no signal.
        QVERIFY(!list.setPath(dir.filePath(QStringLiteral("missing"))));
        QCOMPARE(list.path(), QDir::cleanPath(dir.path()));
        QCOMPARE(changes.size(), 1);

        // Down moves the highlight to the first sub-folder; Enter reaches the window and
        // then opens the highlighted folder.
        list.show();
        list.setFocus();
        QSignalSpy keys(&list, &FolderList::keyDown);
        QTest::keyClick(&list, Qt::Key_Down);
        QCOMPARE(list.listIndex(), 0);
        QTest::keyClick(&list, Qt::Key_Return);
        // Both keys are reported, including the Return that the list also handles itself.
        QCOMPARE(keys.size(), 2);
        QCOMPARE(keys.last().at(0).toInt(), int(Qt::Key_Return));
        QCOMPARE(list.path(), dir.filePath(QStringLiteral("Alpha")));
        QCOMPARE(changes.size(), 2);
    }
};

VR_TEST_MAIN(TestToolkit)
#include "test_toolkit.moc"
