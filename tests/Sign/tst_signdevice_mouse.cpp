// Mouse mode: the pen drives the pointer and the first mouse's left button, on fixture machines at the
// real kernel paths. The node search happens once per process, so each case runs the reader in a
// process of its own and this one reads back what it wrote into the event nodes.
#include "evdevrecords.h"
#include "fakehid.h"
#include "fixturemount.h"
#include "requireroot.h"
#include "tst_signdeviceprobe.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryFile>
#include <QtTest>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One pixel is two pad units; the screen at the desktop origin.
const QRect kArea(0, 0, 2560, 1600);

std::string At(int iX, int iY, int iPressure)
{
    return QuillmereReport(2 * iX, 2 * iY, iPressure);
}

std::mutex g_mutex;
std::vector<QPoint> g_vecPointerSeen;

// Runs before each sample's action: where the pointer was when the sample arrived.
void NotePointer(int, int, int)
{
    const QPoint pos = QCursor::pos();
    std::lock_guard<std::mutex> lock(g_mutex);
    g_vecPointerSeen.push_back(pos);
}

// Child: strokes in mouse mode; prints the pointer seen at each sample and where it ends.
int RunStrokes(int argc, char** argv, bool bRealSearch, bool bAddMouseBetween)
{
    QGuiApplication app(argc, argv);
    CSignDeviceProbe device;
    device.m_bStandInSearch = !bRealSearch;
    FakeHid::SetPad(0x1d6a, 0x3f8c);
    if (device.InitDevice() != 0)
        return 2;
    device.SetMapping(QPoint(0, 0), kArea, 2);
    device.SetCallback(&NotePointer);
    device.m_bMouseMode = true;
    QCursor::setPos(5, 5);

    std::string strStill;
    for (int i = 0; i < 202; ++i)
        strStill += At(600, 600, 300);
    const std::string strStrokes[] = {At(100, 200, 300) + At(110, 220, 300) + At(130, 240, 300) + At(140, 250, 0),
                                      strStill + At(600, 600, 0)};
    for (const std::string& strStroke : strStrokes) {
        FakeHid::SetScript(strStroke);
        if (device.StartSign() != 0)
            return 3;
        while (!FakeHid::ScriptDone())
            QThread::msleep(1);
        device.StopSign();
        // A mouse that appears after the first search is not looked for again.
        if (bAddMouseBetween) {
            QFile list(QStringLiteral("/proc/bus/input/devices"));
            if (!list.open(QIODevice::WriteOnly | QIODevice::Truncate)
                || list.write("N: Name=\"USB Optical Mouse\"\nH: Handlers=mouse0 event3\n\n") <= 0)
                return 4;
        }
    }
    device.CloseDevice();
    std::lock_guard<std::mutex> lock(g_mutex);
    QStringList seen;
    for (std::size_t i = 0; i < 5 && i < g_vecPointerSeen.size(); ++i)
        seen << QStringLiteral("%1,%2").arg(g_vecPointerSeen[i].x()).arg(g_vecPointerSeen[i].y());
    std::printf("seen %s\nend %d,%d\n", qPrintable(seen.join(QLatin1Char(' '))), QCursor::pos().x(), QCursor::pos().y());
    return 0;
}

QString RunChild(const QString& strMode, int& iExitCode)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {strMode});
    iExitCode = child.waitForFinished(120000) && child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    // The device enumeration prints its own lines too.
    const QStringList lines = QString::fromLocal8Bit(child.readAllStandardOutput()).split(QLatin1Char('\n'));
    QString strResult;
    for (const QString& strLine : lines) {
        if (strLine.startsWith(QLatin1String("seen ")) || strLine.startsWith(QLatin1String("end ")))
            strResult += strLine + QLatin1Char('\n');
    }
    return strResult;
}

QString AllRecords(const QString& strFolder)
{
    QStringList records;
    const QStringList nodes = QDir(strFolder).entryList({QStringLiteral("event*")}, QDir::Files, QDir::Name);
    for (const QString& strNode : nodes) {
        const QString strText = EvdevRecordText(ReadEvdevRecords(strFolder + QLatin1Char('/') + strNode));
        if (!strText.isEmpty())
            records << strNode + QStringLiteral(": ") + strText;
    }
    return records.join(QLatin1Char('\n'));
}

} // namespace

class TestSignDeviceMouse : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void penDrivesPointerAndLeftButton();
    void noMouseListedWritesNothing();
};

void TestSignDeviceMouse::initTestCase()
{
    INKVALE_REQUIRE_ROOT();
}

void TestSignDeviceMouse::penDrivesPointerAndLeftButton()
{
    CFixtureMount mount(QStringLiteral("desktop-with-pad"));
    QVERIFY2(mount.IsMounted(), qPrintable(mount.ErrorString()));
    // Each button event opens the node anew; a plain file would be written over from its start each
    // time, so the node becomes a fifo that keeps every record in order.
    const char* const szNode = "/dev/input/event3";
    QVERIFY(::unlink(szNode) == 0 && ::mkfifo(szNode, 0600) == 0);
    const int iFifo = ::open(szNode, O_RDONLY | O_NONBLOCK);
    QVERIFY(iFifo >= 0);
    int iExitCode = -1;
    const QString strOut = RunChild(QStringLiteral("--strokes"), iExitCode);
    QByteArray records;
    char acBuffer[4096];
    for (ssize_t iRead; (iRead = ::read(iFifo, acBuffer, sizeof acBuffer)) > 0;)
        records.append(acBuffer, int(iRead));
    ::close(iFifo);
    QCOMPARE(iExitCode, 0);
    // The press where the pointer is, moves warp it, the lift releases where it is; the 201st still
    // sample of the second stroke is a long press, which neither moves nor clicks.
    QCOMPARE(strOut, QStringLiteral("seen 5,5 5,5 110,220 130,240 130,240\nend 600,600\n"));
    QTemporaryFile copy;
    QVERIFY(copy.open() && copy.write(records) == records.size() && copy.flush());
    const std::vector<tagEvdevRecord> written = ReadEvdevRecords(copy.fileName());
    QCOMPARE(EvdevRecordText(written),
             QStringLiteral("1 272 1 | 0 0 0 | 1 272 0 | 0 0 0 | 1 272 1 | 0 0 0 | 1 272 0 | 0 0 0"));
    // One time stamp per button event: the press and its report share it.
    QCOMPARE(EvdevRecordMicroseconds(written[0]), EvdevRecordMicroseconds(written[1]));
    QVERIFY(EvdevRecordMicroseconds(written[0]) > 0);
    // No other node was written.
    QCOMPARE(AllRecords(QStringLiteral("/dev/input")), QString());
}

void TestSignDeviceMouse::noMouseListedWritesNothing()
{
    CFixtureMount mount(QStringLiteral("no-mouse"));
    QVERIFY2(mount.IsMounted(), qPrintable(mount.ErrorString()));
    int iExitCode = -1;
    const QString strOut = RunChild(QStringLiteral("--strokes-no-mouse"), iExitCode);
    QCOMPARE(iExitCode, 0);
    // The pointer still follows the pen; no button event reaches any node, not even after a mouse
    // appears in the list, since the list was searched once.
    QVERIFY2(strOut.endsWith(QStringLiteral("end 600,600\n")), qPrintable(strOut));
    QCOMPARE(AllRecords(QStringLiteral("/dev/input")), QString());
}

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--strokes") == 0)
        return RunStrokes(argc, argv, true, false);
    if (argc == 2 && std::strcmp(argv[1], "--strokes-no-mouse") == 0)
        return RunStrokes(argc, argv, false, true);
    QGuiApplication app(argc, argv);
    TestSignDeviceMouse test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_signdevice_mouse.moc"
