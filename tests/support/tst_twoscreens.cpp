// The two-screen desktop shows Qt the screens the pad tests need, side by side with their own
// physical sizes, and the second one can be unplugged and plugged back while the test runs.
#include "requireroot.h"
#include "testdesktop.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Matches by top-left corner so the order of QGuiApplication::screens() does not matter; null when
// no screen starts there.
QScreen* ScreenAt(const QPoint& point)
{
    for (QScreen* pScreen : QGuiApplication::screens())
        if (pScreen->geometry().topLeft() == point)
            return pScreen;
    return nullptr;
}

} // namespace

class tst_TwoScreens : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void screens_side_by_side_data();
    void screens_side_by_side();
    void second_screen_unplugs_and_comes_back();
};

void tst_TwoScreens::initTestCase()
{
    INKVALE_REQUIRE_ROOT();
    // QSignalSpy can only store and give back QScreen* arguments once the type is registered.
    qRegisterMetaType<QScreen*>();
    // The screens come from an X server, so the xcb platform is required.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY(CTestDesktop::IsTwoScreen());
}

void tst_TwoScreens::screens_side_by_side_data()
{
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QSizeF>("millimetres");

    // The main screen is 1920 wide, so the pad screen starts at x = 1920.
    QTest::newRow("main screen") << QRect(0, 0, 1920, 1080) << QSizeF(520, 290);
    QTest::newRow("pad screen, to its right") << QRect(1920, 0, 1280, 800) << QSizeF(216, 135);
}

void tst_TwoScreens::screens_side_by_side()
{
    QFETCH(QRect, geometry);
    QFETCH(QSizeF, millimetres);

    // Both rows need exactly two screens present.
    QCOMPARE(QGuiApplication::screens().size(), 2);
    const QScreen* pScreen = ScreenAt(geometry.topLeft());
    QVERIFY(pScreen);
    QCOMPARE(pScreen->geometry(), geometry);
    QCOMPARE(pScreen->physicalSize(), millimetres);
}

void tst_TwoScreens::second_screen_unplugs_and_comes_back()
{
    QSignalSpy removed(qApp, &QGuiApplication::screenRemoved);
    QSignalSpy added(qApp, &QGuiApplication::screenAdded);
    QString strError;

    QVERIFY2(CTestDesktop::SetSecondScreen(false, &strError), qPrintable(strError));
    // The signal may already have arrived during SetSecondScreen; otherwise wait, by default up to
    // five seconds.
    QVERIFY(removed.count() == 1 || removed.wait());
    QCOMPARE(removed.count(), 1);
    QCOMPARE(QGuiApplication::screens().size(), 1);
    // The remaining screen is the main one, still at the origin.
    QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1920, 1080));

    QVERIFY2(CTestDesktop::SetSecondScreen(true, &strError), qPrintable(strError));
    QVERIFY(added.count() == 1 || added.wait());
    QCOMPARE(added.count(), 1);
    QCOMPARE(QGuiApplication::screens().size(), 2);
    // The spy's first record holds the new QScreen*; it must come back at x = 1920 with its own
    // physical size.
    const QScreen* pBack = added.first().first().value<QScreen*>();
    QVERIFY(pBack);
    QCOMPARE(pBack->geometry(), QRect(1920, 0, 1280, 800));
    QCOMPARE(pBack->physicalSize(), QSizeF(216, 135));
    // Plugging back must not cause another removal.
    QCOMPARE(removed.count(), 1);
}

QTEST_MAIN(tst_TwoScreens)
#include "tst_twoscreens.moc"
