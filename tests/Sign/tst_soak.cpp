// The whole capture road under a long load: a million scripted pen reports from the fake pad through the
// reader thread, the queued connection, the facade and the signing window into its ink, in cycles of
// start, ink, confirm, stop and release, with a read error after every 100,000th report and the pad
// brought back as a user would. Every sample that falls on the window must be recorded, in order; each
// confirmation gives one image; the pad is never misused; resident memory does not grow.
#include "tst_signmanager_support.h"

#include <QElapsedTimer>

#include <cstdint>
#include <cstdio>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#define INKVALE_SANITIZER_HEAP 1
#endif

using namespace FacadeTest;

namespace {

constexpr int kSegments = 10;          // each ends in a read error
constexpr int kCyclesPerSegment = 10;  // the last of them is the one the error cuts short
constexpr int kReportsPerCycle = 10000;
constexpr int kReadErrorEvery = kCyclesPerSegment * kReportsPerCycle;
static_assert(kSegments * kReadErrorEvery == 1000000, "a million reports, a read error every 100,000");

// Long enough for a cycle under ThreadSanitizer on a busy machine.
constexpr int kWaitMs = 180000;

// Pressures and the width the window gives each with its default widths (3 to 10) and the pad's
// pressure maximum (2048): width = 3 + 7 * pressure / 2048, truncated.
struct tagPressure
{
    int iPressure;
    int iWidth;
};
const tagPressure kPressures[] = {{1, 3}, {1024, 6}, {1536, 8}, {2048, 10}};

// The pen wanders over the window's canvas above the button row and up to 80 px left and right of the
// window and 40 px above it, where the facade drops the samples.
const QRect kWalk(kWindow.left() - 80, kWindow.top() - 40, kWindow.width() + 160, 40 + 380);
const QRect kCanvas(kWindow.left() + 1, kWindow.top() + 1, kWindow.width() - 2, 380);

// What the facade forwards: its left column and top row do not count.
bool OnWindow(const QPoint& point)
{
    return kWindow.x() < point.x() && point.x() < kWindow.x() + kWindow.width() && kWindow.y() < point.y()
        && point.y() < kWindow.y() + kWindow.height();
}

// A fixed-seed generator, so that every run replays the same strokes.
class CRandom
{
public:
    explicit CRandom(std::uint32_t uSeed) : m_uState(uSeed) {}
    int Below(int iBound)
    {
        m_uState ^= m_uState << 13;
        m_uState ^= m_uState >> 17;
        m_uState ^= m_uState << 5;
        return static_cast<int>(m_uState % static_cast<std::uint32_t>(iBound));
    }
    int Between(int iLow, int iHigh) { return iLow + Below(iHigh - iLow + 1); }

private:
    std::uint32_t m_uState;
};

enum class EEnd { Confirm, ConfirmThenStop, StopUnconfirmed, ConfirmThenRelease, ReadError };

bool Confirms(EEnd eEnd)
{
    return eEnd == EEnd::Confirm || eEnd == EEnd::ConfirmThenStop || eEnd == EEnd::ConfirmThenRelease;
}

// One cycle's reports and what the window must record of them.
class CCycleScript
{
public:
    CCycleScript(CRandom& random, EEnd eEnd)
    {
        // The OK tap: three samples on the button and the lift; the first confirms and hides the window.
        const int iEnding = Confirms(eEnd) ? 4 : 0;
        const int iFinal = 3;
        int iLeft = kReportsPerCycle - iEnding - iFinal;
        int iStroke = 0;
        while (iLeft > 0) {
            for (int i = random.Below(4); i > 0 && iLeft > 1; --i, --iLeft)
                Report(RandomPoint(random, kWalk), 0);
            if (iLeft == 1) {
                Report(RandomPoint(random, kWalk), 0);
                break;
            }
            // Every 16th stroke is held still past the 200 samples that make a long press.
            const bool bStill = ++iStroke % 16 == 0;
            const int iLength = std::min(bStill ? 230 : random.Between(1, 300), iLeft - 1);
            QPoint point = RandomPoint(random, random.Below(8) == 0 ? kWalk : kCanvas);
            for (int i = 0; i < iLength; ++i) {
                if (!bStill) {
                    point += QPoint(random.Between(-5, 5), random.Between(-5, 5));
                    point.setX(qBound(kWalk.left(), point.x(), kWalk.right()));
                    point.setY(qBound(kWalk.top(), point.y(), kWalk.bottom()));
                }
                Report(point, kPressures[random.Below(4)].iPressure);
            }
            Report(point, 0);
            iLeft -= iLength + 1;
        }
        // The last stroke lifts on the canvas, so that the window sees the pen up before an OK tap.
        Report(kCanvasMiddle, 1024);
        Report(kCanvasMiddle + QPoint(3, 2), 2048);
        Report(kCanvasMiddle + QPoint(3, 2), 0);
        if (Confirms(eEnd)) {
            for (int i = 0; i < 3; ++i)
                m_strScript += ReportAt(kOnOk.x(), kOnOk.y(), 1024);
            m_strScript += ReportAt(kOnOk.x(), kOnOk.y(), 0);
            m_iReports += 4;
        }
        if (eEnd == EEnd::ReadError)
            m_strScript += "error\n";
    }

    const std::string& Script() const { return m_strScript; }
    int Reports() const { return m_iReports; }
    const QVector<tagRecord>& Expected() const { return m_expected; }
    // The recorded ink's box in window pixels.
    const QRect& InkBox() const { return m_inkBox; }

private:
    static QPoint RandomPoint(CRandom& random, const QRect& area)
    {
        return QPoint(random.Between(area.left(), area.right()), random.Between(area.top(), area.bottom()));
    }

    // The reader emits every touching sample and the first untouching one after them (the pen up); the
    // facade forwards those on the window; the window records ink with its width and a pen up as
    // (-1, -1, 0).
    void Report(const QPoint& point, int iPressure)
    {
        m_strScript += ReportAt(point.x(), point.y(), iPressure);
        ++m_iReports;
        const bool bEmitted = iPressure > 0 || m_bDown;
        m_bDown = iPressure > 0;
        if (!bEmitted || !OnWindow(point))
            return;
        if (iPressure == 0) {
            m_expected.append({-1, -1, 0});
            return;
        }
        const QPoint inWindow = point - kWindow.topLeft();
        int iWidth = 0;
        for (const tagPressure& pressure : kPressures) {
            if (pressure.iPressure == iPressure)
                iWidth = pressure.iWidth;
        }
        m_expected.append({inWindow.x(), inWindow.y(), iWidth});
        m_inkBox |= QRect(inWindow, QSize(1, 1));
    }

    std::string m_strScript;
    int m_iReports = 0;
    bool m_bDown = false;
    QVector<tagRecord> m_expected;
    QRect m_inkBox;
};

// Where two record lists first part, or an empty text when they are the same.
QString FirstDifference(const QVector<tagRecord>& actual, const QVector<tagRecord>& expected)
{
    const int iCommon = std::min(actual.size(), expected.size());
    for (int i = 0; i < iCommon; ++i) {
        if (!(actual.at(i) == expected.at(i))) {
            return QString::asprintf("record %d of %d: (%d, %d, width %d), expected (%d, %d, width %d)", i,
                                     expected.size(), actual.at(i).x, actual.at(i).y, actual.at(i).penWidth,
                                     expected.at(i).x, expected.at(i).y, expected.at(i).penWidth);
        }
    }
    if (actual.size() != expected.size())
        return QString::asprintf("%d records, expected %d", actual.size(), expected.size());
    return QString();
}

// Resident memory in kB, from the kernel's own account.
long ResidentKB()
{
    // A file of /proc has no size: read it whole rather than line by line up to an end it never reports.
    const QByteArray status = ReadAll(QStringLiteral("/proc/self/status"));
    for (const QByteArray& line : status.split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// The memory that must not grow. Under a sanitizer resident memory grows with the tool's own shadow and
// allocator bookkeeping while the program's heap stays flat (AddressSanitizer: 406 MB resident after the
// first cycle, 530 to 670 MB later, with 3 to 6 MB in use throughout); there the bytes the program holds
// are what is compared.
long FootprintKB()
{
#ifdef INKVALE_SANITIZER_HEAP
    return static_cast<long>(__sanitizer_get_current_allocated_bytes() / 1024);
#else
    return ResidentKB();
#endif
}

const char* const kFootprintName =
#ifdef INKVALE_SANITIZER_HEAP
    "heap in use";
#else
    "resident memory";
#endif

// Waits until the reader has taken every step and read once more (so it has emitted all it read), or has
// ended, then delivers what it queued.
bool DrainReader()
{
    int iReadsAtDone = -1;
    const bool bDrained = QTest::qWaitFor(
        [&] {
            if (!CSignDevice::GetInstance()->isRunning())
                return true;
            if (!FakeHid::ScriptDone())
                return false;
            const int iReads = FakeHid::CallCount("hid_read");
            if (iReadsAtDone < 0)
                iReadsAtDone = iReads;
            return iReads > iReadsAtDone;
        },
        kWaitMs);
    QCoreApplication::sendPostedEvents();
    return bDrained;
}

} // namespace

class TestSoak : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void millionSamplesThroughTheRoad();

private:
    void RunCycle(const CCycleScript& cycle, EEnd eEnd, bool bInitializeFirst);
    void CheckConfirmedImage(const CCycleScript& cycle);

    std::unique_ptr<CFixtureMount> m_pMount;
    std::unique_ptr<CScratchTemp> m_pTemp;
    std::unique_ptr<CSignManager> m_pManager;
    QString m_strTask;
};

void TestSoak::initTestCase()
{
    INKVALE_REQUIRE_ROOT();
    m_pMount = std::make_unique<CFixtureMount>(QStringLiteral("desktop-with-pad"));
    QVERIFY2(m_pMount->IsMounted(), qPrintable(m_pMount->ErrorString()));
    QCOMPARE(QGuiApplication::screens().size(), 2);
    BeginFacadeTest(m_pTemp, m_pManager);
    QVERIFY(m_pTemp->IsValid());
    // A million reads in the fake's log would be the test's own growth.
    FakeHid::SetReadLogLimit(0);
}

void TestSoak::cleanupTestCase()
{
    EndFacadeTest(m_pTemp, m_pManager);
    QCOMPARE(FakeHid::MisuseCount(), 0);
    QVERIFY(!FakeHid::IsOpen());
}

void TestSoak::millionSamplesThroughTheRoad()
{
    QElapsedTimer timer;
    timer.start();
    m_strTask = m_pManager->StartTask(QStringLiteral("soak"));
    CRandom random(20261216u);
    long iFirstKB = -1;
    long iLastKB = -1;
    int iReports = 0;
    int iConfirmations = 0;
    int iRecords = 0;
    bool bInitializeFirst = false;
    for (int iSegment = 0; iSegment < kSegments; ++iSegment) {
        for (int iCycle = 0; iCycle < kCyclesPerSegment; ++iCycle) {
            const EEnd eEnd = iCycle == kCyclesPerSegment - 1
                ? EEnd::ReadError
                : static_cast<EEnd>(iCycle % 4); // confirm, confirm and stop, stop unconfirmed, confirm and release
            const CCycleScript cycle(random, eEnd);
            QCOMPARE(cycle.Reports(), kReportsPerCycle);
            RunCycle(cycle, eEnd, bInitializeFirst);
            if (QTest::currentTestFailed()) {
                qWarning("in segment %d, cycle %d", iSegment, iCycle);
                return;
            }
            iReports += cycle.Reports();
            iRecords += cycle.Expected().size();
            iConfirmations += Confirms(eEnd) ? 1 : 0;
            // After a release the next start initialises the pad itself, or the user initialises first.
            bInitializeFirst = eEnd == EEnd::ConfirmThenRelease && iCycle / 4 % 2 == 0;
            if (iFirstKB < 0)
                iFirstKB = FootprintKB();
        }
        QCOMPARE(iReports, (iSegment + 1) * kReadErrorEvery);
        // Back from the read error the three ways a user would: start again, initialise and start, or
        // release everything, initialise and start.
        bInitializeFirst = iSegment % 3 != 0;
        if (iSegment % 3 == 2) {
            m_pManager->Release();
            QCOMPARE(m_pManager->GetStatus(), SD_NODEVICE);
            QVERIFY(!m_pManager->GetSignWindow());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        std::printf("soak: %d reports, %d records, %d confirmations, after %lld ms: resident %ld kB", iReports, iRecords,
                    iConfirmations, static_cast<long long>(timer.elapsed()), ResidentKB());
#ifdef INKVALE_SANITIZER_HEAP
        std::printf(", heap in use %ld kB", FootprintKB());
#endif
        std::printf("\n");
    }
    iLastKB = FootprintKB();
    std::printf("soak: %s %ld kB after the first cycle, %ld kB after the last\n", kFootprintName, iFirstKB, iLastKB);
    std::fflush(stdout);
    QCOMPARE(iReports, 1000000);
    QCOMPARE(FakeHid::MisuseCount(), 0);
    QVERIFY(iFirstKB > 0);
    QVERIFY2(iLastKB <= iFirstKB + iFirstKB / 10,
             qPrintable(QStringLiteral("%1 grew from %2 kB to %3 kB").arg(QLatin1String(kFootprintName)).arg(iFirstKB).arg(iLastKB)));
}

void TestSoak::RunCycle(const CCycleScript& cycle, EEnd eEnd, bool bInitializeFirst)
{
    if (bInitializeFirst) {
        QCOMPARE(m_pManager->Initialize(), 0);
        QCOMPARE(m_pManager->GetStatus(), SD_READY);
    }
    QCOMPARE(m_pManager->StartSign(350, 50, 640, 480), 0);
    QCOMPARE(m_pManager->GetStatus(), SD_SIGNING);
    QVERIFY(m_pManager->IsSignWindowVisable());
    QCOMPARE(m_pManager->GetSignWindow()->geometry(), kWindow);
    QVERIFY(FakeHid::IsOpen());

    QSignalSpy finished(m_pManager.get(), &CSignManager::sg_signFinished);
    if (eEnd == EEnd::ReadError)
        QTest::ignoreMessage(QtDebugMsg, "hid_error(): fake pad: scripted read error");
    // The previous cycle's steps are all taken: a new script goes on from here, and the fake holds one
    // cycle's steps at a time.
    QVERIFY(FakeHid::SetScript(cycle.Script()));
    QVERIFY2(DrainReader(), "the reader did not take the cycle's reports");

    const QString strDifference = FirstDifference(RecordsOf(m_pManager->GetSignRawData()), cycle.Expected());
    QVERIFY2(strDifference.isEmpty(), qPrintable(strDifference));
    QCOMPARE(finished.count(), Confirms(eEnd) ? 1 : 0);
    QCOMPARE(FakeHid::MisuseCount(), 0);

    switch (eEnd) {
    case EEnd::Confirm:
        CheckConfirmedImage(cycle);
        break;
    case EEnd::ConfirmThenStop:
        CheckConfirmedImage(cycle);
        if (QTest::currentTestFailed())
            return;
        m_pManager->StopSignWin();
        QCOMPARE(m_pManager->GetStatus(), SD_SIGNED);
        CheckConfirmedImage(cycle);
        break;
    case EEnd::ConfirmThenRelease:
        CheckConfirmedImage(cycle);
        if (QTest::currentTestFailed())
            return;
        m_pManager->Release();
        QCOMPARE(m_pManager->GetStatus(), SD_NODEVICE);
        QCOMPARE(m_pManager->GetStatus(m_strTask), SD_NODEVICE);
        QVERIFY(!m_pManager->GetSignWindow());
        QVERIFY(m_pManager->GetSignImage().isNull());
        QVERIFY(!FakeHid::IsOpen());
        // The window goes through the event loop, as it would under the console.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        break;
    case EEnd::StopUnconfirmed:
        QVERIFY(m_pManager->GetSignImage().isNull());
        m_pManager->StopSignWin();
        QCOMPARE(m_pManager->GetStatus(), SD_READY);
        QVERIFY(!m_pManager->IsSignWindowVisable());
        QVERIFY(m_pManager->GetSignImage().isNull());
        break;
    case EEnd::ReadError:
        // The reader let the pad go; the facade still shows the window until the user starts again.
        QVERIFY(!FakeHid::IsOpen());
        QVERIFY(!CSignDevice::GetInstance()->isRunning());
        QCOMPARE(m_pManager->GetStatus(), SD_SIGNING);
        QVERIFY(m_pManager->IsSignWindowVisable());
        QVERIFY(m_pManager->GetSignImage().isNull());
        break;
    }
    if (!QTest::currentTestFailed())
        QCOMPARE(FakeHid::MisuseCount(), 0);
}

// One image, cropped to the ink the cycle recorded widened by the widest pen (10), in the task's file too.
void TestSoak::CheckConfirmedImage(const CCycleScript& cycle)
{
    QCOMPARE(m_pManager->GetStatus(), SD_SIGNED);
    QVERIFY(!m_pManager->IsSignWindowVisable());
    const QImage image = m_pManager->GetSignImage();
    QVERIFY(!image.isNull());
    const QRect crop = cycle.InkBox().adjusted(-10, -10, 10, 10) & QRect(QPoint(0, 0), kWindow.size());
    QCOMPARE(image.size(), crop.size());
    const tagRecord& first = cycle.Expected().first();
    QCOMPARE(image.pixelColor(QPoint(first.x, first.y) - crop.topLeft()), QColor(Qt::black));
    const QImage fromFile = QImage::fromData(m_pManager->GetSignImageData(m_strTask, QStringLiteral("png")), "PNG");
    QCOMPARE(fromFile.convertToFormat(image.format()), image);
    QCOMPARE(m_pManager->GetStatus(m_strTask), SD_SIGNED);
}

QTEST_MAIN(TestSoak)
#include "tst_soak.moc"
