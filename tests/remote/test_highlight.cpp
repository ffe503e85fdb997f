// Button faces lighting up under the pointer, driven by real pointer moves over the expanded
// remote: which face shows which holder's picture, that a face already showing the wanted
// picture is not repainted, and which parts of the window leave the highlight alone.

#include "platform/Label.h"
#include "platform/PictureBox.h"
#include "platform/Timer.h"
#include "remote/RemoteWindow.h"
#include "skins/SkinApplier.h"
#include "skins/SkinFixture.h"
#include "support/ProgramFolder.h"
#include "support/TestMain.h"

#include <QTest>
#include <QWindow>
#include <memory>

using namespace SkinFixture;

namespace {

// In twips: at 15 to the pixel this is 238 pixels, the unrolled height at which the panel's
// buttons can be reached by the pointer.
constexpr int kExpanded = 3570;

// Counts paint events of the eight faces; a paint of `sentinel` tells that every repaint
// asked for before it has been done.
class FacePaints : public QObject {
public:
    // The sentinel must not be one of the faces, since its paints are counted apart from theirs.
    // The filter goes when this object is destroyed, so it may live on a test's stack.
    FacePaints(RemoteWindow* remote, QWidget* sentinel)
        : m_sentinel(sentinel)
    {
        for (const Face& f : kFaces)
            remote->findChild<PictureBox*>(f.face)->installEventFilter(this);
        sentinel->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++(watched == m_sentinel ? sentinelPaints : facePaints);
        // False lets the paint go on to the widget; the filter only counts.
        return false;
    }
    // Waits until everything asked to repaint so far has been painted.
    bool settle()
    {
        // The count is taken before update(), so only a paint that comes after the request ends
        // the wait. False means that none came before qWaitFor timed out.
        const int before = sentinelPaints;
        m_sentinel->update();
        return QTest::qWaitFor([&] { return sentinelPaints > before; });
    }
    int facePaints = 0;
    int sentinelPaints = 0;

private:
    QWidget* m_sentinel;
};

} // namespace

// Every test calls start() itself instead of leaving it to init(), so that it can first remove or
// replace skin files. Most checks compare picture handles, not pixels: they tell which holder a
// face took its picture from.
class Highlight : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void eachLabelLightsItsOwnFace_data();
    void eachLabelLightsItsOwnFace();
    void faceToFaceInOneMove();
    void movingWithinOneLabelRepaintsOnlyOnce();
    void whatDarkensTheFaces_data();
    void whatDarkensTheFaces();
    void newSkinShowsOnTheNextMove();
    void identicalOnAndOffFilesStillSwitchPictures();
    void missingOffPictureShowsTheOnPictureUnderThePointer();
    void missingOnPictureLeavesTheFaceEmptyUnderThePointer();

private:
    void start(const QStringList& missing = {});
    // The default (-1, -1) stands for the centre of the widget.
    void moveOver(QWidget* widget, QPoint local = {-1, -1});
    PictureBox* face(const char* name) const { return m_remote->findChild<PictureBox*>(QLatin1String(name)); }
    quintptr handleOf(const char* name) const { return face(name)->picture().handle(); }
    // Every face shows its off holder's picture except `lit`, which shows its on holder's.
    void verifyFaces(const char* lit);

    std::unique_ptr<ProgramFolder> m_program;
    std::unique_ptr<RemoteWindow> m_remote;
    // Not reset between tests; only whether it is odd or even matters.
    int m_step = 0;
};

void Highlight::init()
{
    m_program = std::make_unique<ProgramFolder>();
    writeSkin(m_program->filePath(QStringLiteral("skins/RV5")), 0);
    writeSkin(m_program->filePath(QStringLiteral("skins/Ice")), 1);
}

void Highlight::cleanup()
{
    // The window goes before the folder its skin came from.
    m_remote.reset();
    m_program.reset();
}

void Highlight::start(const QStringList& missing)
{
    if (!missing.isEmpty()) {
        // Files must be gone before the window is built below, or it would still find them.
        for (const QString& file : missing)
            QFile::remove(m_program->filePath(QStringLiteral("skins/RV5/") + file));
    }
    m_remote = std::make_unique<RemoteWindow>();
    // Stops the connection poll, so that it cannot change the window between a move and the check
    // after it.
    m_remote->TmrWait4Connection->setEnabled(false);
    // Sets the full height at once instead of waiting for the panel to unroll.
    m_remote->setHeightTwips(kExpanded);
    m_remote->move(0, 0);
    m_remote->show();
    // A failure here leaves only start(), not the test that called it. The wait also ensures the
    // native window that the pointer moves are sent to.
    QVERIFY(QTest::qWaitForWindowExposed(m_remote.get()));
}

void Highlight::moveOver(QWidget* widget, QPoint local)
{
    if (local == QPoint(-1, -1))
        local = widget->rect().center();
    // Never the same spot twice in a row, so every move is a real move.
    local += QPoint(0, (m_step++ % 2) ? 1 : 0);
    // The move goes to the native window in the remote's coordinates, so Qt itself picks the child
    // under the pointer, as for a real mouse. Sending it straight to the widget would hide a wrong
    // stacking of labels and faces.
    QTest::mouseMove(m_remote->windowHandle(), widget->mapTo(m_remote.get(), local));
}

// With nullptr no face is lit, and all must show their off pictures. An empty face matches an
// empty holder, so tests that need a picture to be there check that separately.
void Highlight::verifyFaces(const char* lit)
{
    for (const Face& f : kFaces) {
        const bool on = lit && qstrcmp(f.face, lit) == 0;
        const quintptr wanted = handleOf(on ? f.on : f.off);
        QVERIFY2(handleOf(f.face) == wanted, f.face);
    }
}

void Highlight::eachLabelLightsItsOwnFace_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("lit");
    for (const Face& f : kFaces)
        QTest::newRow(f.label) << QString::fromLatin1(f.label) << QString::fromLatin1(f.face);
}

void Highlight::eachLabelLightsItsOwnFace()
{
    QFETCH(QString, label);
    QFETCH(QString, lit);
    start();
    verifyFaces(nullptr);

    moveOver(m_remote->findChild<Label*>(label));

    verifyFaces(lit.toLatin1().constData());
    // Without this, an empty face and an empty on holder would pass as equal.
    QVERIFY(handleOf(lit.toLatin1().constData()) != 0);
}

void Highlight::faceToFaceInOneMove()
{
    start();
    moveOver(m_remote->LblOpenTray);
    verifyFaces("PicOpenTray");

    moveOver(m_remote->LblCloseTray, {20, 5}); // the one move from one label onto the next

    verifyFaces("PicCloseTray");
}

void Highlight::movingWithinOneLabelRepaintsOnlyOnce()
{
    start();
    FacePaints paints(m_remote.get(), m_remote->LblVShadow);
    // Paints left over from showing the window are let through first, then the count starts from
    // zero.
    QVERIFY(paints.settle());
    paints.facePaints = 0;

    moveOver(m_remote->LblSkin, {5, 5});
    QVERIFY(paints.settle());
    // Shows that the filter does see face paints, so the zero below means something.
    QVERIFY(paints.facePaints > 0);
    paints.facePaints = 0;
    // Thirteen moves, x from 6 to 42 and y between 4 and 11, all on the label that is already lit.
    for (int x = 6; x < 45; x += 3)
        moveOver(m_remote->LblSkin, {x, 4 + x % 7});
    QVERIFY(paints.settle());

    QCOMPARE(paints.facePaints, 0);
    verifyFaces("PicSkin");
}

void Highlight::whatDarkensTheFaces_data()
{
    QTest::addColumn<QString>("over");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<bool>("darkens");
    // This name is the remote's own: the point lies where no child covers the window.
    QTest::newRow("background") << QStringLiteral("vimbra_remote") << QPoint(100, 40) << true;
    QTest::newRow("status line") << QStringLiteral("LblConnectionStatus") << QPoint(10, 5) << true;
    QTest::newRow("title label") << QStringLiteral("v") << QPoint(20, 8) << false;
    QTest::newRow("expand button") << QStringLiteral("BtnDown") << QPoint(10, 8) << false;
    QTest::newRow("close button") << QStringLiteral("BtnClose") << QPoint(10, 8) << false;
    QTest::newRow("edge strip of the lit face") << QStringLiteral("PicSkin") << QPoint(0, 8) << false;
    QTest::newRow("edge strip of another face") << QStringLiteral("PicOpenTray") << QPoint(40, 0) << false;
}

void Highlight::whatDarkensTheFaces()
{
    QFETCH(QString, over);
    QFETCH(QPoint, at);
    QFETCH(bool, darkens);
    start();
    moveOver(m_remote->LblSkin);
    verifyFaces("PicSkin");
    // findChild looks only among descendants, so the window itself needs its own case.
    QWidget* target = over == m_remote->objectName() ? m_remote.get() : m_remote->findChild<QWidget*>(over);
    QVERIFY(target);
    // Guards the row's point: if the layout put another widget on top there, the test would be
    // about the wrong target.
    QCOMPARE(m_remote->childAt(target->mapTo(m_remote.get(), at)), target == m_remote.get() ? nullptr : target);

    // Sent directly, because moveOver may add a row: (40, 0) could become (40, 1) and miss the
    // edge strip.
    QTest::mouseMove(m_remote->windowHandle(), target->mapTo(m_remote.get(), at));

    verifyFaces(darkens ? nullptr : "PicSkin");
}

void Highlight::newSkinShowsOnTheNextMove()
{
    start();
    moveOver(m_remote->LblSkin);
    QVERIFY(isPictureOf(m_remote->PicSkin->picture(), QStringLiteral("minibuttonon.jpg"), 0));

    // Another skin applied as the chooser applies it: new pictures, new handles.
    const auto result = SkinApplier::apply(m_remote.get(), m_program->filePath(QStringLiteral("skins/Ice")),
                                           SkinApplier::OnFailure::StopAtFailure);
    QVERIFY(result.complete);
    // The pointer still rests on the button, yet applying a skin leaves the face on its off
    // picture until the next move.
    QVERIFY(isPictureOf(m_remote->PicSkin->picture(), QStringLiteral("minibuttonoff.jpg"), 1));
    moveOver(m_remote->LblSkin);

    verifyFaces("PicSkin");
    QVERIFY(isPictureOf(m_remote->PicSkin->picture(), QStringLiteral("minibuttonon.jpg"), 1));
}

void Highlight::identicalOnAndOffFilesStillSwitchPictures()
{
    const QString folder = m_program->filePath(QStringLiteral("skins/RV5"));
    QFile::remove(folder + QStringLiteral("/minibuttonon.jpg"));
    QVERIFY(QFile::copy(folder + QStringLiteral("/minibuttonoff.jpg"), folder + QStringLiteral("/minibuttonon.jpg")));
    start();
    // The two files have the same bytes, so comparing pixels could not show a switch; the handles
    // differ because each holder has its own picture.
    const quintptr off = handleOf("PicViewLog");

    moveOver(m_remote->LblViewLog);

    QVERIFY(handleOf("PicViewLog") != off);
    verifyFaces("PicViewLog");
    moveOver(m_remote.get(), {100, 40});
    QCOMPARE(handleOf("PicViewLog"), off);
}

void Highlight::missingOffPictureShowsTheOnPictureUnderThePointer()
{
    start({QStringLiteral("buttonoff.jpg")});
    // The four wide faces share this one off file, so all of them start empty.
    for (const char* wide : {"PicOpenTray", "PicCloseTray", "PicReboot", "PicShutdown"})
        QVERIFY2(face(wide)->picture().isNull(), wide);

    moveOver(m_remote->LblReboot);
    QVERIFY(isPictureOf(m_remote->PicReboot->picture(), QStringLiteral("buttonon.jpg")));
    moveOver(m_remote->LblConnectionStatus);

    // Darkening puts the empty off picture back rather than leaving the on picture standing.
    QVERIFY(m_remote->PicReboot->picture().isNull());
    verifyFaces(nullptr);
}

void Highlight::missingOnPictureLeavesTheFaceEmptyUnderThePointer()
{
    start({QStringLiteral("connecton.jpg")});
    QVERIFY(isPictureOf(m_remote->PicConnect->picture(), QStringLiteral("connectoff.jpg")));

    moveOver(m_remote->LblConnect);
    QVERIFY(m_remote->PicConnect->picture().isNull());
    // Holds although nothing is drawn: the face and its on holder are both empty, and the other
    // faces are still off.
    verifyFaces("PicConnect");
    moveOver(m_remote.get(), {100, 40});

    QVERIFY(isPictureOf(m_remote->PicConnect->picture(), QStringLiteral("connectoff.jpg")));
}

VR_TEST_MAIN(Highlight)
#include "test_highlight.moc"
