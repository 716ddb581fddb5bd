// The pad reader against the fake pad, with the device search run on fixture device lists and the
// screen search on the two-screen desktop: opening and its codes, every pen action from scripted
// reports, read errors and a pad that leaves the lists.
#include "fakehid.h"
#include "fixturemount.h"
#include "requireroot.h"
#include "tst_signdeviceprobe.h"

#include <QtTest>

#include <memory>
#include <mutex>
#include <vector>

namespace {

// An exact mapping for the pen rows: the screen at (1920, 0), 1280 x 800 pixels for 2560 x 1600 pad
// units from (1000, 500), so one pixel is two pad units.
const QPoint kScreen(1920, 0);
const QRect kArea(1000, 500, 2560, 1600);

// The pad point that maps onto the desktop point (iX, iY) with the pad screen at screen.
std::string At(int iX, int iY, int iPressure, const QPoint& screen = kScreen)
{
    return QuillmereReport(kArea.left() + 2 * (iX - screen.x()), kArea.top() + 2 * (iY - screen.y()), iPressure);
}

std::string Repeat(const std::string& strStep, int iCount)
{
    std::string strScript;
    for (int i = 0; i < iCount; ++i)
        strScript += strStep;
    return strScript;
}

QVector<tagPenAction> RepeatAction(const tagPenAction& action, int iCount)
{
    return QVector<tagPenAction>(iCount, action);
}

std::mutex g_callbackMutex;
std::vector<QPoint> g_vecCallbackPoints;

void CollectCallback(int iX, int iY, int)
{
    std::lock_guard<std::mutex> lock(g_callbackMutex);
    g_vecCallbackPoints.emplace_back(iX, iY);
}

} // namespace

Q_DECLARE_METATYPE(std::string)

namespace QTest {
template <>
char* toString(const tagPenAction& action)
{
    return qstrdup(QString::asprintf("(%d, %d, p %d, action %d)", action.iX, action.iY, action.iPressure, action.iAction)
                       .toLatin1()
                       .constData());
}
} // namespace QTest

class TestSignDeviceReader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void initDeviceResult_data();
    void initDeviceResult();
    void penActionsFromReports_data();
    void penActionsFromReports();
    void callbackGetsScreenRelativePoints();
    void zeroActiveAreaMapsToScreenCorner();
    void readErrorEndsThreadAndClosesPad();
    void startSignTwiceRunsOneThread();
    void startSignWithoutPadFails();
    void vanishedPadClosedUnderRunningReader();

private:
    // Opens the fake pad 1d6a:3f8c through the real search on the desktop-with-pad lists.
    bool OpenPad(CSignDeviceProbe& device);
    QVector<tagPenAction> Replay(CSignDeviceProbe& device, const std::string& strScript);
};

void TestSignDeviceReader::initTestCase()
{
    INKVALE_REQUIRE_ROOT();
}

void TestSignDeviceReader::init()
{
    FakeHid::Reset();
}

bool TestSignDeviceReader::OpenPad(CSignDeviceProbe& device)
{
    CFixtureMount mount(QStringLiteral("desktop-with-pad"));
    if (!mount.IsMounted()) {
        qWarning() << mount.ErrorString();
        return false;
    }
    FakeHid::SetPad(0x1d6a, 0x3f8c);
    return device.InitDevice() == 0;
}

QVector<tagPenAction> TestSignDeviceReader::Replay(CSignDeviceProbe& device, const std::string& strScript)
{
    CPenReceiver receiver(&device);
    if (!FakeHid::SetScript(strScript) || device.StartSign() != 0)
        return {};
    const bool bDone = QTest::qWaitFor([] { return FakeHid::ScriptDone(); }, 20000);
    device.StopSign();
    if (!bDone)
        return {};
    QCoreApplication::sendPostedEvents();
    return receiver.m_vecActions;
}

void TestSignDeviceReader::initDeviceResult_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<bool>("bPadOpens");
    QTest::addColumn<int>("iInitResult");
    QTest::addColumn<int>("result");

    QTest::newRow("pad listed and opened") << "desktop-with-pad" << true << 0 << 0;
    QTest::newRow("no pad listed") << "laptop" << true << 0 << SD_ERR_NOT_FOUND;
    QTest::newRow("pad listed, open fails") << "desktop-with-pad" << false << 0 << SD_ERR_OPEN_FAILED;
    QTest::newRow("HID layer fails") << "desktop-with-pad" << true << -1 << SD_ERR_HID_INIT_FAILED;
}

void TestSignDeviceReader::initDeviceResult()
{
    QFETCH(QString, fixture);
    QFETCH(bool, bPadOpens);
    QFETCH(int, iInitResult);
    QFETCH(int, result);

    CFixtureMount mount(fixture);
    QVERIFY2(mount.IsMounted(), qPrintable(mount.ErrorString()));
    if (bPadOpens)
        FakeHid::SetPad(0x1d6a, 0x3f8c);
    FakeHid::SetInitResult(iInitResult);

    CSignDeviceProbe device;
    CLogCapture log;
    QCOMPARE(device.InitDevice(), result);
    const QStringList expectedLog = result == 0 ? QStringList()
                                                : QStringList{QStringLiteral("CHIDSignDevice::InitDevice() result = %1").arg(result)};
    QCOMPARE(log.Lines().filter(QStringLiteral("InitDevice")), expectedLog);
    QCOMPARE(device.HasHandle(), result == 0);
    if (result == 0) {
        QCOMPARE(FakeHid::LastNonblocking(), 1);
        QCOMPARE(device.GetDeviceType(), 5);
        // Open already: no second search or open.
        QCOMPARE(device.InitDevice(), 0);
        QCOMPARE(FakeHid::CallCount("hid_open"), 1);
    }
    device.CloseDevice();
    QCOMPARE(FakeHid::IsOpen(), false);
    QCOMPARE(FakeHid::MisuseCount(), 0);
}

void TestSignDeviceReader::penActionsFromReports_data()
{
    QTest::addColumn<std::string>("script");
    QTest::addColumn<QVector<tagPenAction>>("actions");
    QTest::addColumn<QPoint>("screen"); // where the mapping puts the pad screen

    const int x = 2000;
    const int y = 300;
    QTest::newRow("down, moves, up") << At(x, y, 0) + At(x, y, 100) + At(x + 20, y + 1, 300) + At(x + 40, y + 2, 2048)
                                            + At(x + 41, y + 3, 0)
                                     << QVector<tagPenAction>{{x, y, 100, SIGN_ACTION_DOWN},
                                                              {x + 20, y + 1, 300, SIGN_ACTION_MOVE},
                                                              {x + 40, y + 2, 2048, SIGN_ACTION_MOVE},
                                                              {x + 41, y + 3, 0, SIGN_ACTION_UP}} << kScreen;
    QTest::newRow("hovering emits nothing") << Repeat(At(x, y, 0), 5) << QVector<tagPenAction>{} << kScreen;
    QTest::newRow("first touch after start is a pen down")
        << At(x, y, 5) << QVector<tagPenAction>{{x, y, 5, SIGN_ACTION_DOWN}} << kScreen;

    // Pad points left of and above the active area, and beyond it: passed on unclamped.
    const std::string strOutside = QuillmereReport(0, 0, 50) + QuillmereReport(65535, 65535, 50) + QuillmereReport(0, 0, 0);
    QTest::newRow("outside the active area") << strOutside
                                             << QVector<tagPenAction>{{kScreen.x() - 500, -250, 50, SIGN_ACTION_DOWN},
                                                                      {kScreen.x() + 32267, 32517, 50, SIGN_ACTION_MOVE},
                                                                      {kScreen.x() - 500, -250, 0, SIGN_ACTION_UP}} << kScreen;

    // Half a pixel left of and above the active area: the offset truncates toward zero, onto the edge.
    QTest::newRow("half a pixel outside the active area")
        << QuillmereReport(kArea.left() - 1, kArea.top() - 1, 50)
        << QVector<tagPenAction>{{kScreen.x(), kScreen.y(), 50, SIGN_ACTION_DOWN}} << kScreen;

    // 250 touching samples within one pixel: the 201st is the long press, once, instead of a move.
    std::string strStill;
    for (int i = 0; i < 250; ++i)
        strStill += At(x + i % 2, y, 400);
    QVector<tagPenAction> stillActions{{x, y, 400, SIGN_ACTION_DOWN}};
    for (int i = 1; i < 250; ++i)
        stillActions.push_back({x + i % 2, y, 400, i == 200 ? SIGN_ACTION_LONG_PRESS : SIGN_ACTION_MOVE});
    strStill += At(x, y, 0);
    stillActions.push_back({x, y, 0, SIGN_ACTION_UP});
    QTest::newRow("long press on the 201st still sample") << strStill << stillActions << kScreen;

    // The same after the lift: a new stroke has its own long press.
    QTest::newRow("each stroke its own long press") << strStill + strStill << stillActions + stillActions << kScreen;

    // A box exactly 9 wide still counts as still; 10 never does, even when the pen then stays.
    std::string strNine = At(x, y, 400) + At(x + 9, y + 9, 400) + Repeat(At(x, y, 400), 199) + At(x, y, 0);
    QVector<tagPenAction> nineActions{{x, y, 400, SIGN_ACTION_DOWN}, {x + 9, y + 9, 400, SIGN_ACTION_MOVE}};
    nineActions += RepeatAction({x, y, 400, SIGN_ACTION_MOVE}, 198);
    nineActions.push_back({x, y, 400, SIGN_ACTION_LONG_PRESS});
    nineActions.push_back({x, y, 0, SIGN_ACTION_UP});
    QTest::newRow("9 pixels of spread is still") << strNine << nineActions << kScreen;

    std::string strSpread = At(x, y, 400) + At(x, y + 10, 400) + Repeat(At(x, y, 400), 300) + At(x, y, 0);
    QVector<tagPenAction> spreadActions{{x, y, 400, SIGN_ACTION_DOWN}, {x, y + 10, 400, SIGN_ACTION_MOVE}};
    spreadActions += RepeatAction({x, y, 400, SIGN_ACTION_MOVE}, 300);
    spreadActions.push_back({x, y, 0, SIGN_ACTION_UP});
    QTest::newRow("10 pixels of spread: no long press") << strSpread << spreadActions << kScreen;

    // A stroke left of a screen at the desktop's left edge, from x = -1, which holds no bound, through
    // -2 and -12, spread 10, then held at -7 inside that box: never a long press.
    const QPoint origin(0, 0);
    std::string strLeftOfOrigin = At(-1, y, 400, origin) + At(-2, y, 400, origin) + At(-12, y, 400, origin)
                                  + Repeat(At(-7, y, 400, origin), 250) + At(-7, y, 0, origin);
    QVector<tagPenAction> leftOfOriginActions{{-1, y, 400, SIGN_ACTION_DOWN},
                                              {-2, y, 400, SIGN_ACTION_MOVE},
                                              {-12, y, 400, SIGN_ACTION_MOVE}};
    leftOfOriginActions += RepeatAction({-7, y, 400, SIGN_ACTION_MOVE}, 250);
    leftOfOriginActions.push_back({-7, y, 0, SIGN_ACTION_UP});
    QTest::newRow("stroke from x = -1 leftwards: no long press") << strLeftOfOrigin << leftOfOriginActions << origin;

    // Reports that are no pen sample, and pauses, give nothing; status 3 means no contact.
    QTest::newRow("other reports and pauses ignored")
        << At(x, y, 70) + "03 00 01 00 01 00 00 01\n" + "wait 3\n" + "02 00 01\n" + At(x + 2, y, 70)
               + "02 d0 07 bc 02 03 ff 00\n"
        << QVector<tagPenAction>{{x, y, 70, SIGN_ACTION_DOWN},
                                 {x + 2, y, 70, SIGN_ACTION_MOVE},
                                 {kScreen.x() + 500, 100, 0, SIGN_ACTION_UP}} << kScreen;
}

void TestSignDeviceReader::penActionsFromReports()
{
    QFETCH(std::string, script);
    QFETCH(QVector<tagPenAction>, actions);
    QFETCH(QPoint, screen);

    CSignDeviceProbe device;
    QVERIFY(OpenPad(device));
    device.SetMapping(screen, kArea, 2);
    const QVector<tagPenAction> received = Replay(device, script);
    QCOMPARE(received.size(), actions.size());
    QCOMPARE(received, actions);
    device.CloseDevice();
    QCOMPARE(FakeHid::MisuseCount(), 0);
}

void TestSignDeviceReader::callbackGetsScreenRelativePoints()
{
    CSignDeviceProbe device;
    QVERIFY(OpenPad(device));
    device.SetMapping(kScreen, kArea, 2);
    g_vecCallbackPoints.clear();
    QCOMPARE(device.SetCallback(&CollectCallback), 0);
    Replay(device, At(2000, 300, 10) + At(2010, 310, 0));
    QCOMPARE(g_vecCallbackPoints, (std::vector<QPoint>{{80, 300}, {90, 310}}));

    QCOMPARE(device.SetCallback(nullptr), 0);
    Replay(device, At(2000, 300, 10));
    QCOMPARE(g_vecCallbackPoints.size(), size_t(2));
    device.CloseDevice();
}

void TestSignDeviceReader::zeroActiveAreaMapsToScreenCorner()
{
    CSignDeviceProbe device;
    QVERIFY(OpenPad(device));
    device.SetMapping(kScreen, kArea, 2);
    device.ZeroArea();
    const QVector<tagPenAction> received = Replay(device, QuillmereReport(3000, 2000, 10));
    QCOMPARE(received, (QVector<tagPenAction>{{kScreen.x(), kScreen.y(), 10, SIGN_ACTION_DOWN}}));
    device.CloseDevice();
}

void TestSignDeviceReader::readErrorEndsThreadAndClosesPad()
{
    CSignDeviceProbe device;
    QVERIFY(OpenPad(device));
    device.SetMapping(kScreen, kArea, 2);
    CPenReceiver receiver(&device);
    CLogCapture log;
    QVERIFY(FakeHid::SetScript(At(2000, 300, 10) + "error\n" + At(2000, 300, 10)));
    QCOMPARE(device.StartSign(), 0);
    QTRY_VERIFY(device.isFinished());
    device.StopSign();
    QVERIFY(log.Contains(QStringLiteral("hid_error(): fake pad: scripted read error")));
    QVERIFY(FakeHid::LastCall("hid_read") < FakeHid::FirstCall("hid_close"));
    QVERIFY(FakeHid::FirstCall("hid_close") < FakeHid::FirstCall("hid_exit"));
    QCOMPARE(FakeHid::IsOpen(), false);
    QCOMPARE(FakeHid::CallCount("hid_exit"), 1);
    QCOMPARE(device.GetDeviceStatus(), -1);
    QCOMPARE(device.StartSign(), SD_ERR_NOT_OPENED);

    // The next initialisation opens the pad again and reading goes on from the script's next step.
    QVERIFY(OpenPad(device));
    device.SetMapping(kScreen, kArea, 2);
    QCOMPARE(device.StartSign(), 0);
    QTRY_VERIFY(FakeHid::ScriptDone());
    device.CloseDevice();
    QCoreApplication::sendPostedEvents();
    QCOMPARE(receiver.m_vecActions.size(), 2);
    QCOMPARE(receiver.m_vecActions.at(1).iAction, SIGN_ACTION_MOVE);
    QCOMPARE(FakeHid::MisuseCount(), 0);
}

void TestSignDeviceReader::startSignTwiceRunsOneThread()
{
    CSignDeviceProbe device;
    QVERIFY(OpenPad(device));
    QSignalSpy started(&device, &QThread::started);
    QCOMPARE(device.StartSign(), 0);
    QCOMPARE(device.StartSign(), 0);
    QTRY_COMPARE(started.count(), 1);
    QVERIFY(device.isRunning());
    device.StopSign();
    QVERIFY(device.isFinished());
    // Nothing to stop: returns at once.
    device.StopSign();

    // After the thread has ended, a new start starts it again.
    QCOMPARE(device.StartSign(), 0);
    QTRY_COMPARE(started.count(), 2);
    device.CloseDevice();
    QVERIFY(!device.isRunning());
    QCOMPARE(FakeHid::MisuseCount(), 0);
}

void TestSignDeviceReader::startSignWithoutPadFails()
{
    CSignDeviceProbe device;
    QCOMPARE(device.StartSign(), SD_ERR_NOT_OPENED);
    QVERIFY(!device.isRunning());
}

void TestSignDeviceReader::vanishedPadClosedUnderRunningReader()
{
    CSignDeviceProbe device;
    QVERIFY(OpenPad(device));
    QVERIFY(FakeHid::SetScript("wait 100000000\n"));
    QCOMPARE(device.StartSign(), 0);
    {
        CFixtureMount mount(QStringLiteral("laptop"));
        QVERIFY2(mount.IsMounted(), qPrintable(mount.ErrorString()));
        CLogCapture log;
        QCOMPARE(device.InitDevice(), SD_ERR_NOT_FOUND);
        QVERIFY(log.Contains(QStringLiteral("CHIDSignDevice::InitDevice() result = -1999")));
    }
    QCOMPARE(FakeHid::IsOpen(), false);
    QTRY_VERIFY(device.isFinished());
    device.StopSign();
    QCOMPARE(device.StartSign(), SD_ERR_NOT_OPENED);
    QVERIFY(OpenPad(device));
    QCOMPARE(device.StartSign(), 0);
    device.CloseDevice();
    QCOMPARE(FakeHid::MisuseCount(), 0);
}

QTEST_MAIN(TestSignDeviceReader)
#include "tst_signdevice_reader.moc"
