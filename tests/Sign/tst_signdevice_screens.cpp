// The pad screen among the desktop's screens on the two-screen desktop: found by its size, followed
// when it is unplugged and plugged back, and grabbed with the cursor painted where the pointer is.
#include "fakehid.h"
#include "fixturemount.h"
#include "requireroot.h"
#include "testdesktop.h"
#include "tst_signdeviceprobe.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <QtTest>

namespace {

const QRect kPadScreen(1920, 0, 1280, 800);

struct tagMapping
{
    QPoint pos;
    QSize resolution;
    QSize sizeDefault;
    QVector<int> area;
    bool operator==(const tagMapping& other) const
    {
        return pos == other.pos && resolution == other.resolution && sizeDefault == other.sizeDefault
            && area == other.area;
    }
};

tagMapping MappingOf(CSignDeviceProbe& device)
{
    tagMapping mapping;
    int iA = 0;
    int iB = 0;
    device.GetScreenPos(iA, iB);
    mapping.pos = QPoint(iA, iB);
    device.GetResolution(iA, iB);
    mapping.resolution = QSize(iA, iB);
    device.GetDefaultResolution(iA, iB);
    mapping.sizeDefault = QSize(iA, iB);
    mapping.area = device.Area();
    return mapping;
}

// The pad 1d6a:3f8c (type 5, 21400 x 13000, default 800 x 400) on the pad screen: the whole pad.
const tagMapping kOnPadScreen{kPadScreen.topLeft(), kPadScreen.size(), QSize(1280, 800),
                              {0, 0, 21400, 13000, 21400, 13000}};

bool WaitForScreenChange(bool bOn)
{
    QSignalSpy spy(qGuiApp, bOn ? &QGuiApplication::screenAdded : &QGuiApplication::screenRemoved);
    QString strError;
    if (!CTestDesktop::SetSecondScreen(bOn, &strError)) {
        qWarning() << strError;
        return false;
    }
    return spy.count() > 0 || spy.wait(5000);
}

} // namespace

namespace QTest {
template <>
char* toString(const tagMapping& mapping)
{
    QStringList area;
    for (int i : mapping.area)
        area << QString::number(i);
    return qstrdup(QStringLiteral("pos %1,%2 resolution %3x%4 default %5x%6 area %7")
                       .arg(mapping.pos.x())
                       .arg(mapping.pos.y())
                       .arg(mapping.resolution.width())
                       .arg(mapping.resolution.height())
                       .arg(mapping.sizeDefault.width())
                       .arg(mapping.sizeDefault.height())
                       .arg(area.join(QLatin1Char(' ')))
                       .toLatin1()
                       .constData());
}
} // namespace QTest

class TestSignDeviceScreens : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void padScreenFoundBySize();
    void mappingFollowsScreenChanges();
    void grabHoldsCursorWherePointerIs();
    void grabNeedsOpenPad();

private:
    std::unique_ptr<CFixtureMount> m_pMount;
};

void TestSignDeviceScreens::initTestCase()
{
    INKVALE_REQUIRE_ROOT();
    qRegisterMetaType<QScreen*>();
    m_pMount = std::make_unique<CFixtureMount>(QStringLiteral("desktop-with-pad"));
    QVERIFY2(m_pMount->IsMounted(), qPrintable(m_pMount->ErrorString()));
}

void TestSignDeviceScreens::init()
{
    FakeHid::Reset();
    FakeHid::SetPad(0x1d6a, 0x3f8c);
}

void TestSignDeviceScreens::cleanup()
{
    if (QGuiApplication::screens().size() < 2)
        QVERIFY(WaitForScreenChange(true));
}

void TestSignDeviceScreens::padScreenFoundBySize()
{
    CSignDeviceProbe device;
    CLogCapture log;
    QCOMPARE(device.InitDevice(), 0);
    QCOMPARE(MappingOf(device), kOnPadScreen);
    QVERIFY(device.SignScreen());
    QCOMPARE(device.SignScreen()->geometry(), kPadScreen);
    // Found by its known size: nothing logged.
    QCOMPARE(log.Lines(), QStringList());

    // The pad's corners land on the screen's corners.
    CPenReceiver receiver(&device);
    FakeHid::SetScript(QuillmereReport(0, 0, 10) + QuillmereReport(21400, 13000, 10));
    QCOMPARE(device.StartSign(), 0);
    QTRY_VERIFY(FakeHid::ScriptDone());
    device.CloseDevice();
    QCoreApplication::sendPostedEvents();
    QCOMPARE(receiver.m_vecActions.size(), 2);
    QCOMPARE(QPoint(receiver.m_vecActions[0].iX, receiver.m_vecActions[0].iY), kPadScreen.topLeft());
    const QPoint far(receiver.m_vecActions[1].iX, receiver.m_vecActions[1].iY);
    QVERIFY2((far - kPadScreen.bottomRight()).manhattanLength() <= 2, qPrintable(QStringLiteral("%1,%2").arg(far.x()).arg(far.y())));
}

void TestSignDeviceScreens::mappingFollowsScreenChanges()
{
    QVERIFY(WaitForScreenChange(false));
    CSignDeviceProbe device;
    // One screen on the first search: the mirror test takes it; the default stays unset, so the whole
    // pad width maps onto it.
    QCOMPARE(device.InitDevice(), 0);
    const tagMapping onPrimary{QPoint(0, 0), QSize(1920, 1080), QSize(0, 0), {0, 481, 21400, 12037, 21400, 12518}};
    QCOMPARE(MappingOf(device), onPrimary);

    QVERIFY(WaitForScreenChange(true));
    QCOMPARE(MappingOf(device), kOnPadScreen);
    QCOMPARE(device.SignScreen()->geometry(), kPadScreen);

    // Unplugged again: the one screen left is taken as on the first search, the pad's default kept;
    // the sign screen was the pad's, which is gone.
    CLogCapture log;
    QVERIFY(WaitForScreenChange(false));
    QCOMPARE(log.Lines(), QStringList());
    const tagMapping onPrimaryAgain{QPoint(0, 0), QSize(1920, 1080), QSize(1280, 800), {0, 481, 21400, 12037, 21400, 12518}};
    QCOMPARE(MappingOf(device), onPrimaryAgain);
    QVERIFY(!device.SignScreen());
    device.CloseDevice();
}

void TestSignDeviceScreens::grabHoldsCursorWherePointerIs()
{
    const QPixmap cursor(QStringLiteral(":/sign_resource/default_sign_screen_cursor.png"));
    QVERIFY(!cursor.isNull());
    CSignDeviceProbe device;
    QCOMPARE(device.InitDevice(), 0);

    // A white backdrop on the pad screen, so that the dark arrow shows, and a black one on the main
    // screen, so that a grab of the wrong screen shows.
    QWidget backdrop;
    backdrop.setWindowFlags(Qt::FramelessWindowHint);
    backdrop.setStyleSheet(QStringLiteral("background: white"));
    backdrop.setGeometry(kPadScreen);
    backdrop.show();
    QWidget mainBackdrop;
    mainBackdrop.setWindowFlags(Qt::FramelessWindowHint);
    mainBackdrop.setStyleSheet(QStringLiteral("background: black"));
    mainBackdrop.setGeometry(QGuiApplication::primaryScreen()->geometry());
    mainBackdrop.show();
    QVERIFY(QTest::qWaitForWindowExposed(&backdrop));
    QVERIFY(QTest::qWaitForWindowExposed(&mainBackdrop));
    QTest::qWait(200);

    const QPoint pointer(300, 200);
    QCursor::setPos(kPadScreen.topLeft() + pointer);
    QTRY_COMPARE(QCursor::pos(), kPadScreen.topLeft() + pointer);
    const QImage plain = device.GrabScreen(false).toImage();
    const QImage withCursor = device.GrabScreen(true).toImage();
    QCOMPARE(plain.size(), kPadScreen.size());
    QImage white(plain.size(), plain.format());
    white.fill(Qt::white);
    QCOMPARE(plain, white);
    QImage expected = plain;
    {
        QPainter painter(&expected);
        painter.drawPixmap(pointer, cursor);
    }
    QVERIFY(withCursor != plain);
    QCOMPARE(withCursor, expected);

    // The pointer on the other screen: nothing painted.
    QCursor::setPos(100, 100);
    QTRY_COMPARE(QCursor::pos(), QPoint(100, 100));
    QCOMPARE(device.GrabScreen(true).toImage(), plain);
    device.CloseDevice();
}

void TestSignDeviceScreens::grabNeedsOpenPad()
{
    CSignDeviceProbe device;
    QVERIFY(device.GrabScreen(true).isNull());
    QCOMPARE(device.InitDevice(), 0);
    device.CloseDevice();
    QVERIFY(device.GrabScreen(false).isNull());
}

QTEST_MAIN(TestSignDeviceScreens)
#include "tst_signdevice_screens.moc"
