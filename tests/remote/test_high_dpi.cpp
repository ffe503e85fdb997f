// The remote on a desktop scaled to 200 %: the same layout in device-independent pixels at
// twice the device pixels, the unroll ending at the same heights in twips, captions that still
// fit their labels, and the skin drawn with its double-size pictures where it has them and
// smoothly enlarged where it has not. Runs with QT_SCALE_FACTOR=2 (see CMakeLists.txt).
#include "platform/Label.h"
#include "platform/Timer.h"
#include "platform/Twips.h"
#include "platform/WindowRegistry.h"
#include "remote/RemoteWindow.h"
#include "settings/ConnectionWindow.h"
#include "support/ProgramFolder.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>

namespace {

constexpr int kScale = 2;
// Between the title strip and the status line only the skin's background shows (pixels of
// the remote at 96 dpi).
const QRect kBackgroundOnly(0, 18, 187, 46);

// The mean difference per colour channel (0 to 255) of two images over `area` of the first.
double meanDifference(const QImage& a, const QImage& b, const QRect& area)
{
    double total = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            total += qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q));
        }
    }
    return total / (3.0 * area.width() * area.height());
}

QRect devicePixels(const QRect& r)
{
    return QRect(r.topLeft() * kScale, r.size() * kScale);
}

void unroll(RemoteWindow& remote)
{
    remote.BtnDown_Click();
    QTRY_COMPARE_WITH_TIMEOUT(remote.ExpandState, qint16(1), 5000);
}

QImage shotOf(QWidget& window)
{
    const QPixmap shot = window.grab();
    return shot.toImage().convertToFormat(QImage::Format_RGB32);
}

void writeSkinSettings(const ProgramFolder& folder, const QString& skin)
{
    QByteArray bytes(8 * 128, '\0');
    bytes[6 * 128] = char(skin.size());
    bytes.replace(6 * 128 + 2, skin.size(), skin.toLatin1());
    folder.writeSettingsBytes(bytes);
}

} // namespace

class TestHighDpi : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup()
    {
        WindowRegistry::instance().unregisterAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void theDesktopIsScaledToTwoHundredPercent()
    {
        QCOMPARE(qApp->devicePixelRatio(), qreal(kScale));
    }

    void theRemoteKeepsItsLayoutAtTwiceThePixels()
    {
        ProgramFolder folder(ProgramFolder::Skins::Shipped);
        RemoteWindow remote;
        remote.show();
        QVERIFY(QTest::qWaitForWindowExposed(&remote));
        QCOMPARE(remote.heightTwips(), 270);
        QCOMPARE(remote.size(), QSize(187, 18));
        QCOMPARE(shotOf(remote).size(), QSize(374, 36));

        // Controls sit where the layout puts them, in the remote's own pixels.
        const std::pair<const char*, QRect> places[] = {
            {"BtnDown", QRect(145, 1, 20, 16)},      {"BtnClose", QRect(166, 1, 20, 16)},
            {"PicConnect", QRect(123, 64, 56, 17)},  {"LblConnectionStatus", QRect(8, 66, 113, 17)},
            {"PicOpenTray", QRect(8, 88, 171, 25)},  {"PicShutdown", QRect(8, 184, 171, 25)},
            {"PicSkin", QRect(126, 216, 53, 17)},    {"v", QRect(2, 2, 153, 17)},
        };
        for (const auto& [name, place] : places)
            QCOMPARE(remote.findChild<QWidget*>(QLatin1String(name))->geometry(), place);

        unroll(remote);
        QCOMPARE(remote.heightTwips(), 3570);
        QCOMPARE(remote.size(), QSize(187, 238));
        QCOMPARE(shotOf(remote).size(), QSize(374, 476));
        remote.BtnDown_Click();
        QTRY_COMPARE_WITH_TIMEOUT(remote.ExpandState, qint16(0), 5000);
        QCOMPARE(remote.heightTwips(), 270);
        QCOMPARE(shotOf(remote).size(), QSize(374, 36));
    }

    // A skin with double-size pictures shows them pixel for pixel: sharper than its plain
    // pictures enlarged.
    void doubleSizePicturesAreShownPixelForPixel()
    {
        ProgramFolder folder(ProgramFolder::Skins::Shipped);
        RemoteWindow remote;
        remote.show();
        QVERIFY(QTest::qWaitForWindowExposed(&remote));
        unroll(remote);
        const QImage shot = shotOf(remote);
        const QImage sharp(folder.filePath(QStringLiteral("skins/RV5/main@2x.jpg")));
        QCOMPARE(sharp.size(), QSize(374, 476));
        const QRect area = devicePixels(kBackgroundOnly);
        const double fromSharp = meanDifference(shot, sharp.convertToFormat(QImage::Format_RGB32), area);
        const QImage enlarged = QImage(folder.filePath(QStringLiteral("skins/RV5/main.jpg")))
                                    .scaled(374, 476, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                    .convertToFormat(QImage::Format_RGB32);
        const double fromEnlarged = meanDifference(shot, enlarged, area);
        QVERIFY2(fromSharp < 1.0, qPrintable(QString::number(fromSharp)));
        QVERIFY2(fromEnlarged > 2 * fromSharp + 1.0, qPrintable(QString::number(fromEnlarged)));

        const QImage face = shotOf(*remote.PicOpenTray);
        const QImage sharpFace(folder.filePath(QStringLiteral("skins/RV5/buttonoff@2x.jpg")));
        QCOMPARE(face.size(), sharpFace.size());
        // The caption covers the middle of the face; its left end shows the picture alone.
        QVERIFY(meanDifference(face, sharpFace.convertToFormat(QImage::Format_RGB32), QRect(0, 0, 20, 50)) < 1.0);
    }

    // A skin of plain pictures only is enlarged smoothly, not in blocks of two by two pixels.
    void plainPicturesAreEnlargedSmoothly()
    {
        ProgramFolder folder(ProgramFolder::Skins::Shipped);
        QDir plain(folder.filePath(QStringLiteral("skins/RV5")));
        plain.rename(plain.path(), folder.filePath(QStringLiteral("skins/Plain")));
        plain.setPath(folder.filePath(QStringLiteral("skins/Plain")));
        for (const QString& sharp : plain.entryList({QStringLiteral("*@2x.jpg")}))
            QVERIFY(plain.remove(sharp));
        writeSkinSettings(folder, QStringLiteral("Plain"));

        RemoteWindow remote;
        // The remote wears the plain skin: its main picture, at the picture's own size.
        QCOMPARE(remote.picture().size(), QImage(plain.filePath(QStringLiteral("main.jpg"))).size());
        remote.show();
        QVERIFY(QTest::qWaitForWindowExposed(&remote));
        unroll(remote);
        const QImage shot = shotOf(remote);
        const QImage picture(plain.filePath(QStringLiteral("main.jpg")));
        const QRect area = devicePixels(kBackgroundOnly);
        const double smooth = meanDifference(
            shot, picture.scaled(374, 476, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32), area);
        const double blocky = meanDifference(
            shot, picture.scaled(374, 476, Qt::IgnoreAspectRatio, Qt::FastTransformation).convertToFormat(QImage::Format_RGB32), area);
        QVERIFY2(smooth < 1.5, qPrintable(QString::number(smooth)));
        QVERIFY2(blocky > smooth + 0.5, qPrintable(QStringLiteral("%1 %2").arg(blocky).arg(smooth)));
    }

    // Every caption of the remote and the configuration window fits the label it is laid out
    // in, so none is cut off at the right or the bottom.
    void captionsFitTheirLabels()
    {
        ProgramFolder folder(ProgramFolder::Skins::Shipped);
        RemoteWindow remote;
        ConnectionWindow configuration;
        for (QWidget* window : {static_cast<QWidget*>(&remote), static_cast<QWidget*>(&configuration)}) {
            for (const Label* label : window->findChildren<Label*>()) {
                if (label->isHidden() || label->caption().isEmpty())
                    continue;
                const QFontMetricsF metrics(label->font(), label);
                const QString what = window->objectName() + QLatin1Char('.') + label->objectName();
                QVERIFY2(metrics.horizontalAdvance(label->caption()) <= label->width(), qPrintable(what));
                QVERIFY2(metrics.height() <= label->height() + 1, qPrintable(what));
            }
        }
    }
};

VR_TEST_MAIN(TestHighDpi)
#include "test_high_dpi.moc"
