// The pointer guard on the two-screen desktop: a 1920x1080 main screen at (0, 0) and the 1280x800
// sign screen at (1920, 0); the guard's table also runs on mirrored, twin and stacked screens, one
// executable each. The pointer is set and read back through X; checks are driven by hand.
#include "SignMouseController.h"

#include "requireroot.h"
#include "testdesktop.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>
#include <QWeakPointer>
#include <QtTest>

namespace
{

// Rectangles of the two-screen desktop as QRect (x, y, width, height), so the main screen's last
// pixel is (1919, 1079) and the sign screen spans x 1920..3199, y 0..799; the table rows below are
// traced against these edges.
const QRect kMainScreen(0, 0, 1920, 1080);
const QRect kSignScreen(1920, 0, 1280, 800);

// Where the pointer ends after the guard saw it at each point in turn.
QPoint PointerAfter(SignMouseController& guard, const QList<QPoint>& seen)
{
    // Each point is first placed with QCursor::setPos and then checked, so the guard sees the
    // points one after another. A point can change what a later check does, as the "again after
    // being sent back" rows show.
    for (const QPoint& pos : seen) {
        QCursor::setPos(pos);
        guard.CheckMouse();
    }
    // The result is the pointer as read back through X after the last check, not the last point
    // given.
    return QCursor::pos();
}

// Returns at once when the screen count already matches, so plugging an already present screen or
// unplugging an absent one costs nothing.
bool PlugSecondScreen(bool bOn)
{
    const int iWanted = bOn ? 2 : 1;
    if (QGuiApplication::screens().size() == iWanted)
        return true;
    // The spy exists before SetSecondScreen is called, so a screenAdded or screenRemoved emitted
    // during that call is still counted.
    QSignalSpy changed(qApp, bOn ? &QGuiApplication::screenAdded : &QGuiApplication::screenRemoved);
    QString strError;
    if (!CTestDesktop::SetSecondScreen(bOn, &strError)) {
        qWarning("%s", qPrintable(strError));
        return false;
    }
    // count() covers a signal that has already arrived; otherwise wait() uses QSignalSpy's default
    // timeout. Success also needs the final screen count, so a signal for some other change is not
    // enough.
    return (changed.count() > 0 || changed.wait()) && QGuiApplication::screens().size() == iWanted;
}

} // namespace

class tst_SignMouseController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pointer_is_sent_back_data();
    void pointer_is_sent_back();
    void single_screen_is_never_guarded();
    void sign_screen_rect_data();
    void sign_screen_rect();
    void inside_sign_screen_data();
    void inside_sign_screen();
    void screens_at_a_point_data();
    void screens_at_a_point();
    void start_checks_at_once_and_on_each_tick();
    void shared_instance_guards_the_pad_screen();
    void deleted_shared_instance_starts_afresh();
};

void tst_SignMouseController::initTestCase()
{
    // The pointer and the screen layout are changed through X, which needs root.
    INKVALE_REQUIRE_ROOT();
    // QSignalSpy can only record the QScreen* argument of screenAdded and screenRemoved once the
    // type is registered.
    qRegisterMetaType<QScreen*>();
    // Guards the tables: every row assumes Qt sees exactly the outputs the test desktop
    // configured.
    QCOMPARE(QGuiApplication::screens().size(), CTestDesktop::Outputs().size());
}

void tst_SignMouseController::init()
{
    // Only the tables have rows for the other desktops.
    if (!CTestDesktop::IsTwoScreen() && QTest::currentDataTag() == nullptr)
        QSKIP("written for the two-screen desktop");
}

void tst_SignMouseController::cleanup()
{
    // Drops the shared guard so that a started timer or a remembered position never carries over
    // into the next test.
    SignMouseController::DeleteInstance();
    // A test that unplugged the sign screen gives it back even when one of its checks failed.
    if (CTestDesktop::IsTwoScreen())
        QVERIFY(PlugSecondScreen(true));
}

void tst_SignMouseController::pointer_is_sent_back_data()
{
    QTest::addColumn<QSize>("guarded");
    QTest::addColumn<QList<QPoint>>("seen");
    QTest::addColumn<QPoint>("end");

    const QSize sign(1280, 800);
    const QString strLayout = CTestDesktop::LayoutName();
    if (strLayout == QLatin1String("mirror-sign")) {
        // Two 1024x768 screens at the origin, the sign screen right of them.
        QTest::newRow("from mirrored screens: back to where it was")
            << sign << QList<QPoint>{{500, 300}, {1100, 400}} << QPoint(500, 300);
        QTest::newRow("from mirrored screens, again")
            << sign << QList<QPoint>{{500, 300}, {1100, 400}, {2000, 700}} << QPoint(500, 300);
        return;
    }
    if (strLayout == QLatin1String("two-sign")) {
        // Two 1280x800 screens side by side: the first in Qt's order, at the origin, is guarded.
        QTest::newRow("two of the guarded size: the first is guarded")
            << sign << QList<QPoint>{{1500, 400}, {100, 300}} << QPoint(1280, 300);
        QTest::newRow("two of the guarded size: the second is free")
            << sign << QList<QPoint>{{100, 300}, {2000, 500}} << QPoint(2000, 500);
        return;
    }
    if (strLayout == QLatin1String("stacked")) {
        // The sign screen below the main screen, at its left edge.
        QTest::newRow("down across the bottom edge")
            << sign << QList<QPoint>{{500, 1000}, {600, 1200}} << QPoint(600, 1079);
        QTest::newRow("main screen guarded, back onto the sign screen's top edge")
            << QSize(1920, 1080) << QList<QPoint>{{600, 1200}, {500, 500}} << QPoint(500, 1080);
        return;
    }
    // Worked case: the guard sees (1900, 500), then (2000, 300) on the guarded 1280x800 screen.
    // The expected end (1919, 300) keeps y and puts x on the main screen's last column.
    QTest::newRow("across the right edge") << sign << QList<QPoint>{{1900, 500}, {2000, 300}} << QPoint(1919, 300);
    QTest::newRow("to the sign screen's far corner")
        << sign << QList<QPoint>{{1900, 500}, {3199, 799}} << QPoint(1919, 799);
    QTest::newRow("from below the sign screen's bottom")
        << sign << QList<QPoint>{{1000, 1000}, {2500, 700}} << QPoint(1919, 700);
    QTest::newRow("again after being sent back")
        << sign << QList<QPoint>{{1900, 500}, {2000, 300}, {2600, 650}} << QPoint(1919, 650);
    QTest::newRow("moving about the main screen")
        << sign << QList<QPoint>{{100, 100}, {1919, 1079}} << QPoint(1919, 1079);
    QTest::newRow("first seen on the sign screen")
        << sign << QList<QPoint>{{2000, 300}, {2100, 400}} << QPoint(2100, 400);
    // Paired with the "origin counts as none" row below: a previous sighting at (0, 0) leaves no
    // screen to send the pointer back onto.
    QTest::newRow("resting at the origin before") << sign << QList<QPoint>{{0, 0}, {2000, 300}} << QPoint(2000, 300);
    // When no screen has the guarded size, no move is undone.
    QTest::newRow("no screen of the guarded size")
        << QSize(1000, 1000) << QList<QPoint>{{1900, 500}, {2000, 300}} << QPoint(2000, 300);
    QTest::newRow("main screen guarded, back onto the sign screen's left edge")
        << QSize(1920, 1080) << QList<QPoint>{{2000, 300}, {500, 600}} << QPoint(1920, 600);
}

void tst_SignMouseController::pointer_is_sent_back()
{
    QFETCH(QSize, guarded);
    QFETCH(QList<QPoint>, seen);
    QFETCH(QPoint, end);

    // The 1500 ms interval does not matter here: the timer is never started, and each check is
    // made by hand.
    SignMouseController guard(guarded.width(), guarded.height(), 1500);
    QCOMPARE(PointerAfter(guard, seen), end);
}

void tst_SignMouseController::single_screen_is_never_guarded()
{
    QVERIFY(PlugSecondScreen(false));
    // The main screen is the only one, and the guard's: with two screens these moves would be undone.
    SignMouseController guard(1920, 1080, 1500);
    QCOMPARE(PointerAfter(guard, {{100, 100}, {500, 600}}), QPoint(500, 600));
    QCOMPARE(PointerAfter(guard, {{1919, 1079}}), QPoint(1919, 1079));

    QVERIFY(PlugSecondScreen(true));
    // The same guard object, built with one screen, undoes the move once the second screen is
    // back. (500, 600) is sent to the sign screen's left column, x 1920.
    QCOMPARE(PointerAfter(guard, {{2000, 300}, {500, 600}}), QPoint(1920, 600));
}

void tst_SignMouseController::sign_screen_rect_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("bFound");
    QTest::addColumn<QRect>("rect");

    // The sentinel (1, 2, 3, 4) shows that a failed lookup leaves the caller's rect as it was
    // passed in.
    const QRect untouched(1, 2, 3, 4);
    if (CTestDesktop::LayoutName() == QLatin1String("two-sign")) {
        QTest::newRow("two of that size: the first") << QSize(1280, 800) << true << QRect(0, 0, 1280, 800);
        return;
    }
    if (!CTestDesktop::IsTwoScreen())
        QSKIP("written for the two-screen desktop");
    QTest::newRow("sign screen") << QSize(1280, 800) << true << kSignScreen;
    QTest::newRow("main screen") << QSize(1920, 1080) << true << kMainScreen;
    QTest::newRow("no such screen") << QSize(800, 600) << false << untouched;
    // Width and height must match on the same screen: 1280 belongs to the sign screen and 1080 to
    // the main screen, so no screen is found.
    QTest::newRow("one screen's width, another's height") << QSize(1280, 1080) << false << untouched;
}

void tst_SignMouseController::sign_screen_rect()
{
    QFETCH(QSize, size);
    QFETCH(bool, bFound);
    QFETCH(QRect, rect);

    QRect found(1, 2, 3, 4);
    // The rect is an out-parameter, filled only when the bool result is true.
    QCOMPARE(SignMouseController::GetSignScreenRect(found, size.width(), size.height()), bFound);
    QCOMPARE(found, rect);
}

void tst_SignMouseController::inside_sign_screen_data()
{
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<bool>("bInside");

    if (!CTestDesktop::IsTwoScreen())
        QSKIP("written for the two-screen desktop");
    QTest::newRow("top-left corner") << QPoint(1920, 0) << true;
    QTest::newRow("bottom-right corner") << QPoint(3199, 799) << true;
    QTest::newRow("left of it") << QPoint(1919, 0) << false;
    QTest::newRow("right of it") << QPoint(3200, 0) << false;
    QTest::newRow("below it") << QPoint(1920, 800) << false;
    QTest::newRow("origin") << QPoint(0, 0) << false;
}

void tst_SignMouseController::inside_sign_screen()
{
    QFETCH(QPoint, pos);
    QFETCH(bool, bInside);

    SignMouseController guard(1280, 800, 1500);
    QCOMPARE(guard.InsideScreenDevice(pos), bInside);
    // A 640x480 guard matches no screen on this desktop, so no point counts as inside it.
    SignMouseController unmatched(640, 480, 1500);
    QVERIFY(!unmatched.InsideScreenDevice(pos));
}

void tst_SignMouseController::screens_at_a_point_data()
{
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<QList<QRect>>("rects");

    if (!CTestDesktop::IsTwoScreen())
        QSKIP("written for the two-screen desktop");
    // (0, 0) lies on the main screen, yet the expected list is empty; the pointer-sent-back rows
    // rely on this.
    QTest::newRow("origin counts as none") << QPoint(0, 0) << QList<QRect>{};
    QTest::newRow("next to the origin") << QPoint(1, 0) << QList<QRect>{kMainScreen};
    QTest::newRow("main screen's bottom-right corner") << QPoint(1919, 1079) << QList<QRect>{kMainScreen};
    QTest::newRow("sign screen's top-left corner") << QPoint(1920, 0) << QList<QRect>{kSignScreen};
    // (2000, 900) is within the sign screen's columns but below its 800 rows, and the main screen
    // ends at x 1919, so no screen contains it.
    QTest::newRow("below the sign screen") << QPoint(2000, 900) << QList<QRect>{};
    QTest::newRow("off the desktop") << QPoint(-1, -1) << QList<QRect>{};
}

void tst_SignMouseController::screens_at_a_point()
{
    QFETCH(QPoint, pos);
    QFETCH(QList<QRect>, rects);

    QCOMPARE(SignMouseController::GetScreenRectByPos(pos), rects);
}

void tst_SignMouseController::start_checks_at_once_and_on_each_tick()
{
    // A one-hour interval keeps the timer from firing by itself; every tick in this test is sent
    // by hand.
    SignMouseController guard(1280, 800, 60 * 60 * 1000);
    QTimer* pTimer = guard.findChild<QTimer*>();
    QVERIFY(pTimer);
    // Stopping a guard that was never started is checked first, so the later isActive() results
    // come from Start and Stop alone.
    guard.Stop();
    QVERIFY(!pTimer->isActive());

    // Placed before Start, so the check that Start makes at once records (1900, 500) as the last
    // position.
    QCursor::setPos(1900, 500);
    // QTest::ignoreMessage also fails the test if Start does not log this debug line.
    QTest::ignoreMessage(QtDebugMsg, "Mouse Controller Started");
    guard.Start();
    QVERIFY(pTimer->isActive());
    QCOMPARE(pTimer->interval(), 60 * 60 * 1000);

    // The check at start remembered (1900, 500); the tick finds the pointer on the sign screen.
    QCursor::setPos(2000, 300);
    // Emitting the timer's timeout signal by name runs the same slot as a real tick, without
    // waiting for the interval.
    QVERIFY(QMetaObject::invokeMethod(pTimer, "timeout"));
    QCOMPARE(QCursor::pos(), QPoint(1919, 300));

    guard.Stop();
    QVERIFY(!pTimer->isActive());
}

void tst_SignMouseController::shared_instance_guards_the_pad_screen()
{
    // With no arguments, the shared guard is built for the 1280x800 pad screen. The next lines
    // check this by its inside test and by its 1500 ms repeating timer.
    const QSharedPointer<SignMouseController> pGuard = SignMouseController::GetInstance();
    QVERIFY(pGuard);
    // A second call returns the same object while it has not been deleted.
    QCOMPARE(SignMouseController::GetInstance(), pGuard);
    QVERIFY(pGuard->InsideScreenDevice(kSignScreen.topLeft()));
    QVERIFY(!pGuard->InsideScreenDevice(kMainScreen.bottomRight()));

    QTimer* pTimer = pGuard->findChild<QTimer*>();
    QVERIFY(pTimer);
    QVERIFY(!pTimer->isActive());
    QTest::ignoreMessage(QtDebugMsg, "Mouse Controller Started");
    pGuard->Start();
    QCOMPARE(pTimer->interval(), 1500);
    QVERIFY(!pTimer->isSingleShot());

    // A holder keeps the object alive, but the shared guard stops.
    SignMouseController::DeleteInstance();
    // The local QSharedPointer keeps the object alive, so the timer can still be inspected after
    // DeleteInstance.
    QVERIFY(!pTimer->isActive());
    QVERIFY(SignMouseController::GetInstance() != pGuard);
}

void tst_SignMouseController::deleted_shared_instance_starts_afresh()
{
    // Starts from no shared guard in case an earlier test left one behind.
    SignMouseController::DeleteInstance();
    // Only a weak pointer is kept, and the strong ref made in the next line is dropped at the end
    // of that statement. After DeleteInstance, nothing else holds the object.
    QWeakPointer<SignMouseController> pOld = SignMouseController::GetInstance();
    QCOMPARE(PointerAfter(*pOld.toStrongRef(), {{1900, 500}}), QPoint(1900, 500));

    SignMouseController::DeleteInstance();
    QVERIFY(pOld.isNull());
    // A second DeleteInstance with no instance left must be harmless.
    SignMouseController::DeleteInstance();

    // The new shared guard knows no position to send the pointer back to.
    const QSharedPointer<SignMouseController> pNew = SignMouseController::GetInstance();
    // (2000, 300) would be sent back if the old guard's view of (1900, 500) had survived.
    QCOMPARE(PointerAfter(*pNew, {{2000, 300}}), QPoint(2000, 300));
}

// QTEST_MAIN builds the application object that QGuiApplication::screens, QCursor and the event
// loop need, then runs every slot above.
QTEST_MAIN(tst_SignMouseController)
#include "tst_signmousecontroller.moc"
