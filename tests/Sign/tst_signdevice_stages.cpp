// The pad-screen search on real X desktops laid out as data: each layout's executable runs the rows
// written for it, so every stage is reached on the screens a new Qt client sees.
#include "fakehid.h"
#include "requireroot.h"
#include "testdesktop.h"
#include "tst_signdeviceprobe.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

namespace {

struct tagPad
{
    unsigned short usPID;
    int iType;
};

// One pad of each default resolution.
constexpr tagPad kFullHd{0x3F95, 10};  // 1920 x 1080, extent 47611 x 26784
constexpr tagPad kWide{0x3F81, 1};     // 1280 x 800, extent 43600 x 27400
constexpr tagPad kNarrow{0x3F8C, 5};   // 800 x 400, extent 21400 x 13000
constexpr tagPad kNoDefault{0x3F8B, 9}; // 0 x 0, extent 37597 x 30112

// Position and resolution of the pad screen as the device holds them.
QRect ScreenTaken(CSignDevice& device)
{
    int iX = 0;
    int iY = 0;
    int iWidth = 0;
    int iHeight = 0;
    device.GetScreenPos(iX, iY);
    device.GetResolution(iWidth, iHeight);
    return QRect(iX, iY, iWidth, iHeight);
}

} // namespace

class TestSignDeviceStages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void searchReachesStage_data();
    void searchReachesStage();
    void oneGeometryTakenAtEverySearch_data();
    void oneGeometryTakenAtEverySearch();

private:
    QString m_strLayoutToRestore;
};

void TestSignDeviceStages::initTestCase()
{
    INKVALE_REQUIRE_ROOT();
}

void TestSignDeviceStages::init()
{
    FakeHid::Reset();
}

void TestSignDeviceStages::cleanup()
{
    // A test that changed the screens' mode lays the desktop out as registered again.
    const QString strLayout = m_strLayoutToRestore;
    if (strLayout.isEmpty())
        return;
    m_strLayoutToRestore.clear();
    QString strError;
    QVERIFY2(CTestDesktop::ApplyLayout(strLayout, &strError), qPrintable(strError));
    const QRect first = CTestDesktop::Outputs().value(0).rectGeometry;
    QTRY_COMPARE(QGuiApplication::primaryScreen()->geometry(), first);
}

void TestSignDeviceStages::searchReachesStage_data()
{
    QTest::addColumn<int>("pid");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("result");
    QTest::addColumn<QRect>("screen");      // position and resolution taken; unchanged (-1,-1, 0x0) after a failure
    QTest::addColumn<QSize>("sizeDefault");
    QTest::addColumn<QVector<int>>("area"); // left, top, width, height, right, bottom
    QTest::addColumn<QRect>("signScreen");  // geometry of the screen kept as the sign screen, null for none
    QTest::addColumn<QStringList>("log");

    const QString strLayout = CTestDesktop::LayoutName();
    const QRect unchanged(-1, -1, 0, 0);
    const QVector<int> noArea{0, 0, 0, 0, 0, 0};
    const QStringList failed{QStringLiteral("!bIsExtandMode && !bIsCopyMode"),
                             QStringLiteral("CHIDSignDevice::InitDevice() result = -1999")};
    auto row = [&](const char* szName, const tagPad& pad) -> QTestData& {
        return QTest::newRow(szName) << int(pad.usPID) << pad.iType;
    };

    if (strLayout == QLatin1String("pad-410mm")) {
        // Stage 1 beats the primary's exact 1920 x 1080 that stage 2 would take for this pad.
        const QRect pad(1920, 0, 1920, 1200);
        row("known size, not primary, 1920x1080 pad", kFullHd)
            << 0 << pad << QSize(1280, 800) << QVector<int>{0, 0, 47611, 26784, 47611, 26784} << pad << QStringList();
        row("known size, pad without default", kNoDefault)
            << 0 << pad << QSize(1280, 800) << QVector<int>{0, 0, 37597, 30112, 37597, 30112} << pad << QStringList();
    } else if (strLayout == QLatin1String("full-hd-right")) {
        const QRect fullHd(1280, 0, 1920, 1080);
        row("same size as the default", kFullHd)
            << 0 << fullHd << QSize(1920, 1080) << QVector<int>{0, 0, 47611, 26784, 47611, 26784} << fullHd
            << QStringList{QStringLiteral("width and height fixed, Physical size: 477 x 268 mm")};
        // An extended desktop with no pad screen for this pad: the first differing screen is kept.
        row("extended, nothing for a 1280x800 pad", kWide)
            << SD_ERR_NOT_FOUND << unchanged << QSize(0, 0) << noArea << fullHd << failed;
    } else if (strLayout == QLatin1String("ratio-16-10")) {
        const QRect screen(1280, 0, 1680, 1050);
        row("1280x800's ratio", kWide) << 0 << screen << QSize(1280, 800)
                                       << QVector<int>{0, 0, 43600, 27400, 43600, 27400} << screen
                                       << QStringList{QStringLiteral("ratio fixed, Physical size: 474 x 296 mm")};
    } else if (strLayout == QLatin1String("ratio-16-9")) {
        const QRect screen(1280, 0, 1600, 900);
        row("1920x1080's ratio", kFullHd) << 0 << screen << QSize(1920, 1080)
                                          << QVector<int>{0, 0, 47611, 26784, 47611, 26784} << screen
                                          << QStringList{QStringLiteral("ratio fixed, Physical size: 344 x 194 mm")};
    } else if (strLayout == QLatin1String("ratio-near-16-10")) {
        // 1600 x 1010 is 0.63125 against 1280 x 800's 0.625: near enough for the whole pad once taken,
        // too far for the ratio stage.
        row("near 1280x800's ratio, not within the ratio stage's bound", kWide)
            << SD_ERR_NOT_FOUND << unchanged << QSize(0, 0) << noArea << QRect(1280, 0, 1600, 1010) << failed;
    } else if (strLayout == QLatin1String("ratio-2-1")) {
        const QRect screen(1280, 0, 1600, 800);
        row("800x400's ratio", kNarrow) << 0 << screen << QSize(800, 400)
                                        << QVector<int>{0, 0, 21400, 13000, 21400, 13000} << screen
                                        << QStringList{QStringLiteral("ratio fixed, Physical size: 344 x 172 mm")};
        // Without a default the ratio stage never matches: the mirror test fails on two screens.
        row("no default: no ratio match", kNoDefault)
            << SD_ERR_NOT_FOUND << unchanged << QSize(0, 0) << noArea << screen << failed;
    } else if (strLayout == QLatin1String("single") || strLayout == QLatin1String("mirror")) {
        // The mirror test takes the one geometry; the default stays unset, so the full pad width.
        const QRect screen(0, 0, 1024, 768);
        row("one geometry, 800x400 pad", kNarrow) << 0 << screen << QSize(0, 0)
                                                  << QVector<int>{0, -1525, 21400, 16050, 21400, 14525} << QRect()
                                                  << QStringList();
        row("one geometry, pad without default", kNoDefault)
            << 0 << screen << QSize(0, 0) << QVector<int>{0, 957, 37597, 28197, 37597, 29154} << QRect()
            << QStringList();
    } else if (strLayout == QLatin1String("primary-right")) {
        // The first screen is away from the origin: it becomes the test rectangle, the second differs.
        row("first screen away from the origin", kNarrow)
            << SD_ERR_NOT_FOUND << unchanged << QSize(0, 0) << noArea << QRect(0, 0, 1024, 768) << failed;
    } else if (strLayout == QLatin1String("extended")) {
        const QRect second(1280, 0, 1024, 768);
        for (const tagPad& pad : {kFullHd, kWide, kNarrow, kNoDefault}) {
            QTest::addRow("extended, no pad screen, type %d", pad.iType)
                << int(pad.usPID) << pad.iType << SD_ERR_NOT_FOUND << unchanged << QSize(0, 0) << noArea << second
                << failed;
        }
    }
}

void TestSignDeviceStages::searchReachesStage()
{
    QFETCH(int, pid);
    QFETCH(int, type);
    QFETCH(int, result);
    QFETCH(QRect, screen);
    QFETCH(QSize, sizeDefault);
    QFETCH(QVector<int>, area);
    QFETCH(QRect, signScreen);
    QFETCH(QStringList, log);

    FakeHid::SetPad(0x1d6a, static_cast<unsigned short>(pid));
    CSignDeviceProbe device;
    device.StandInFor(static_cast<unsigned short>(pid), type);
    CLogCapture capture;
    QCOMPARE(device.InitDevice(), result);
    QCOMPARE(capture.Lines(), log);

    QCOMPARE(ScreenTaken(device), screen);
    int iWidth = 0;
    int iHeight = 0;
    device.GetDefaultResolution(iWidth, iHeight);
    QCOMPARE(QSize(iWidth, iHeight), sizeDefault);
    QCOMPARE(device.Area(), area);
    QCOMPARE(device.SignScreen() ? device.SignScreen()->geometry() : QRect(), signScreen);
    // A failed screen search leaves the pad open.
    QVERIFY(device.HasHandle());

    // Searched again: every stage decides as before, a failure keeps the mapping.
    QCOMPARE(device.GetScreenInfo(), result);
    QCOMPARE(ScreenTaken(device), screen);
    QCOMPARE(device.Area(), area);
    device.CloseDevice();
}

void TestSignDeviceStages::oneGeometryTakenAtEverySearch_data()
{
    QTest::addColumn<int>("pid");
    QTest::addColumn<int>("type");
    QTest::addColumn<QVector<int>>("area");        // on 1024 x 768: left, top, width, height, right, bottom
    QTest::addColumn<QVector<int>>("areaChanged"); // on 1280 x 720

    const QString strLayout = CTestDesktop::LayoutName();
    if (strLayout != QLatin1String("single") && strLayout != QLatin1String("mirror"))
        QSKIP("written for the desktops of one geometry");
    QTest::newRow("800x400 pad") << int(kNarrow.usPID) << kNarrow.iType
                                 << QVector<int>{0, -1525, 21400, 16050, 21400, 14525}
                                 << QVector<int>{0, 481, 21400, 12037, 21400, 12518};
    QTest::newRow("pad without default") << int(kNoDefault.usPID) << kNoDefault.iType
                                         << QVector<int>{0, 957, 37597, 28197, 37597, 29154}
                                         << QVector<int>{0, 4482, 37597, 21148, 37597, 25630};
}

// The desktop's one geometry is the pad screen at every initialisation, as the facade runs them: its
// Initialize opens and starts the reader, its StartSign initialises again before it places the window.
void TestSignDeviceStages::oneGeometryTakenAtEverySearch()
{
    QFETCH(int, pid);
    QFETCH(int, type);
    QFETCH(QVector<int>, area);
    QFETCH(QVector<int>, areaChanged);

    FakeHid::SetPad(0x1d6a, static_cast<unsigned short>(pid));
    CSignDeviceProbe device;
    device.StandInFor(static_cast<unsigned short>(pid), type);
    auto initialize = [&] { return device.InitDevice() == 0 && device.StartSign() == 0; };

    CLogCapture capture;
    QVERIFY(initialize());
    QCOMPARE(ScreenTaken(device), QRect(0, 0, 1024, 768));
    QCOMPARE(device.Area(), area);
    for (int iStart = 1; iStart <= 3; ++iStart) {
        QVERIFY2(initialize() && initialize(), qPrintable(QStringLiteral("start %1").arg(iStart)));
        QCOMPARE(ScreenTaken(device), QRect(0, 0, 1024, 768));
        QCOMPARE(device.Area(), area);
    }

    // Every screen of the layout at another mode, as a resolution change in the display settings.
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("changed")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QVector<tagDesktopOutput> vecOutputs = CTestDesktop::Outputs();
    QVERIFY(!vecOutputs.isEmpty());
    for (const tagDesktopOutput& output : vecOutputs)
        file.write(QStringLiteral("%1 1280x720 0,0 %2x%3%4\n")
                       .arg(output.strName)
                       .arg(output.sizeMillimetres.width())
                       .arg(output.sizeMillimetres.height())
                       .arg(output.bPrimary ? QStringLiteral(" primary") : QString())
                       .toUtf8());
    file.close();
    m_strLayoutToRestore = CTestDesktop::LayoutName();
    QString strError;
    QVERIFY2(CTestDesktop::ApplyLayout(file.fileName(), &strError), qPrintable(strError));
    QTRY_VERIFY(std::all_of(QGuiApplication::screens().cbegin(), QGuiApplication::screens().cend(),
                            [](const QScreen* pScreen) { return pScreen->geometry() == QRect(0, 0, 1280, 720); }));
    QCOMPARE(QGuiApplication::screens().size(), vecOutputs.size());

    for (int iStart = 1; iStart <= 2; ++iStart) {
        QVERIFY2(initialize(), qPrintable(QStringLiteral("start %1 after the change").arg(iStart)));
        QCOMPARE(ScreenTaken(device), QRect(0, 0, 1280, 720));
        QCOMPARE(device.Area(), areaChanged);
    }
    int iWidth = 1;
    int iHeight = 1;
    device.GetDefaultResolution(iWidth, iHeight);
    QCOMPARE(QSize(iWidth, iHeight), QSize(0, 0));
    QVERIFY(!device.SignScreen());
    QCOMPARE(capture.Lines(), QStringList());
    device.CloseDevice();
    QCOMPARE(FakeHid::MisuseCount(), 0);
}

QTEST_MAIN(TestSignDeviceStages)
#include "tst_signdevice_stages.moc"
