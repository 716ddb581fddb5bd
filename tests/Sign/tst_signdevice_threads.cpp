// The reader thread against the GUI thread: the pad handle is never used after it was closed, however
// closing, a vanished pad and read errors meet reading; ThreadSanitizer still reports a race on the
// mapping; the singleton and the order in which the statics go at exit.
#include "fakehid.h"
#include "signlock.h"
#include "tst_signdeviceprobe.h"

#include <QProcess>
#include <QtTest>

#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Each race several thousand times: the windows are a few instructions wide.
constexpr int kRounds = 2000;

std::string Samples(int iCount)
{
    std::string strScript;
    for (int i = 0; i < iCount; ++i)
        strScript += QuillmereReport(1000 + i, 2000 + i, 100);
    return strScript;
}

// A writer that forgets the lock: what the planted race is made of.
class CUnlockedWriter : public CSignDeviceProbe
{
public:
    void WriteAreaUnlocked(int iWidth) { m_iAreaWidth = iWidth; }
};

// Stands in for the facade's static pointer: defined after the device's header, like the facade's.
bool g_bReportExitOrder = false;
struct CFacadeStandIn
{
    ~CFacadeStandIn()
    {
        if (g_bReportExitOrder)
            std::printf("device at facade exit: %s\n", CSignDevice::GetInstance() ? "alive" : "gone");
    }
} g_facadeStandIn;

// Child modes, run by the tests below in a process of their own.
int RunMappingWriter(int argc, char** argv, bool bLocked)
{
    QGuiApplication app(argc, argv);
    CUnlockedWriter device;
    device.m_bStandInSearch = true;
    FakeHid::SetPad(0x1d6a, 0x3f8c);
    FakeHid::SetScript(Samples(5000));
    if (device.InitDevice() != 0 || device.StartSign() != 0)
        return 2;
    for (int i = 0; !FakeHid::ScriptDone(); ++i) {
        if (bLocked)
            device.SetResolution(1280 + i % 2, 800);
        else
            device.WriteAreaUnlocked(21400 + i % 2);
    }
    device.CloseDevice();
    return 0;
}

int RunExitOrder(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    g_bReportExitOrder = CSignDevice::GetInstance() != nullptr;
    return 0;
}

struct tagChildResult
{
    int iExitCode = -1;
    QString strOut;
    QString strErr;
};

tagChildResult RunChild(const QString& strMode)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {strMode});
    tagChildResult result;
    if (!child.waitForFinished(120000))
        return result;
    result.iExitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    result.strOut = QString::fromLocal8Bit(child.readAllStandardOutput());
    result.strErr = QString::fromLocal8Bit(child.readAllStandardError());
    return result;
}

} // namespace

class TestSignDeviceThreads : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void closeWhileReading();
    void vanishedPadWhileReading();
    void readErrorMeetsInitAndClose();
    void unlockedMappingWriteIsReported_data();
    void unlockedMappingWriteIsReported();
    void facadeGoesBeforeDeviceAtExit();
    void instanceIsOneObjectUntilDestroyed();

private:
    void CheckPadUse();
};

void TestSignDeviceThreads::init()
{
    FakeHid::Reset();
    FakeHid::SetPad(0x1d6a, 0x3f8c);
}

void TestSignDeviceThreads::CheckPadUse()
{
    QCOMPARE(FakeHid::MisuseCount(), 0);
    QCOMPARE(FakeHid::IsOpen(), false);
    QCOMPARE(FakeHid::CallCount("hid_close"), FakeHid::CallCount("hid_open"));
    QCOMPARE(FakeHid::CallCount("hid_exit"), FakeHid::CallCount("hid_close"));
}

void TestSignDeviceThreads::closeWhileReading()
{
    CSignDeviceProbe device;
    device.m_bStandInSearch = true;
    const std::string strScript = Samples(50);
    for (int i = 0; i < kRounds; ++i) {
        FakeHid::SetScript(strScript);
        QCOMPARE(device.InitDevice(), 0);
        QCOMPARE(device.StartSign(), 0);
        device.CloseDevice();
    }
    CheckPadUse();
}

void TestSignDeviceThreads::vanishedPadWhileReading()
{
    CSignDeviceProbe device;
    device.m_bStandInSearch = true;
    CLogCapture log;
    FakeHid::SetScript(Samples(50) + "wait 1000000000\n");
    QCOMPARE(device.InitDevice(), 0);
    QCOMPARE(device.StartSign(), 0);
    for (int i = 0; i < kRounds; ++i) {
        // The presence check closes the pad while the reader started earlier is reading.
        device.m_bPresent = false;
        QCOMPARE(device.InitDevice(), SD_ERR_NOT_FOUND);
        device.m_bPresent = true;
        QCOMPARE(device.InitDevice(), 0);
        QCOMPARE(device.StartSign(), 0);
    }
    device.CloseDevice();
    CheckPadUse();
}

void TestSignDeviceThreads::readErrorMeetsInitAndClose()
{
    CSignDeviceProbe device;
    device.m_bStandInSearch = true;
    CLogCapture log;
    const std::string strScript = Samples(2) + "error\n";
    for (int i = 0; i < kRounds; ++i) {
        // A reader the round before left running meets its error in its own time (late on a slow
        // machine); closing the pad between this round's init and start, it would fail the start.
        QTRY_VERIFY(!device.isRunning());
        FakeHid::SetScript(strScript);
        QCOMPARE(device.InitDevice(), 0);
        QCOMPARE(device.StartSign(), 0);
        // The reader closes the pad itself after the error, at about this moment.
        const int iResult = device.InitDevice();
        QVERIFY(iResult == 0);
        if (i % 2 == 0)
            device.CloseDevice();
    }
    device.CloseDevice();
    // On a fast machine the GUI thread may win every round above; here the reader surely meets the
    // error, so its own release and log line are shown whatever the timing.
    FakeHid::SetScript(strScript);
    QCOMPARE(device.InitDevice(), 0);
    QCOMPARE(device.StartSign(), 0);
    QTRY_VERIFY(device.isFinished());
    QCOMPARE(FakeHid::IsOpen(), false);
    device.CloseDevice();
    CheckPadUse();
    QVERIFY(log.Contains(QStringLiteral("hid_error(): fake pad: scripted read error")));
}

void TestSignDeviceThreads::unlockedMappingWriteIsReported_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("bRace");
    QTest::newRow("write without the lock") << "--planted-race" << true;
    QTest::newRow("write under the lock") << "--locked-writer" << false;
}

void TestSignDeviceThreads::unlockedMappingWriteIsReported()
{
#ifndef INKVALE_TSAN
    QSKIP("needs a ThreadSanitizer build (INKVALE_SANITIZE=thread)");
#endif
    QFETCH(QString, mode);
    QFETCH(bool, bRace);
    const tagChildResult result = RunChild(mode);
    const bool bReported = result.strErr.contains(QStringLiteral("WARNING: ThreadSanitizer: data race"));
    QVERIFY2(bReported == bRace, qPrintable(result.strErr));
    if (bRace) {
        QVERIFY2(result.strErr.contains(QStringLiteral("MapToScreen")), qPrintable(result.strErr));
    } else {
        QCOMPARE(result.iExitCode, 0);
    }
}

void TestSignDeviceThreads::facadeGoesBeforeDeviceAtExit()
{
    const tagChildResult result = RunChild(QStringLiteral("--exit-order"));
    QCOMPARE(result.iExitCode, 0);
    QCOMPARE(result.strOut, QStringLiteral("device at facade exit: alive\n"));
}

// Last: it destroys the singleton for the rest of the process.
void TestSignDeviceThreads::instanceIsOneObjectUntilDestroyed()
{
    QSharedPointer<CSignDevice> pFirst = CSignDevice::GetInstance();
    QVERIFY(pFirst);
    QCOMPARE(CSignDevice::GetInstance().data(), pFirst.data());
    QCOMPARE(pFirst->parent(), nullptr);
    pFirst.reset();
    QVERIFY(!CSignDevice::s_bInstanceDestroyed);
    // Destroyed the way exit destroys it: the static pointer's own destructor.
    CSignDevice::pSignDevice.~QSharedPointer<CSignDevice>();
    new (&CSignDevice::pSignDevice) QSharedPointer<CSignDevice>();
    QVERIFY(CSignDevice::s_bInstanceDestroyed);
    QVERIFY(CSignDevice::GetInstance().isNull());
}

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--planted-race") == 0)
        return RunMappingWriter(argc, argv, false);
    if (argc == 2 && std::strcmp(argv[1], "--locked-writer") == 0)
        return RunMappingWriter(argc, argv, true);
    if (argc == 2 && std::strcmp(argv[1], "--exit-order") == 0)
        return RunExitOrder(argc, argv);
    QGuiApplication app(argc, argv);
    TestSignDeviceThreads test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_signdevice_threads.moc"
