// The fake pad answers hidapi's calls the way the capture relies on: scripted reports through
// non-blocking reads, 0 while the script waits, -1 at an error, the ids checked, every call counted
// and logged; a blocking read waits for a step as the real device does.
#include "fakehid.h"
#include "fakepadprocess.h"

#include <hidapi/hidapi.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace {

// The ids the fake pad is given. Other tests open with changed ids to see the open refused.
const unsigned short kVid = 0x1d6a;
const unsigned short kPid = 0x3f8c;

// One read as text: the bytes in hex, "none" for 0, "error" for -1.
QString ReadOnce(hid_device* pDev, size_t uLength = 64)
{
    // One guard byte past the caller's length, filled with 0xee, shows whether the read wrote
    // beyond the length it was given.
    std::vector<unsigned char> vecBuf(uLength + 1, 0xee);
    const int iRead = hid_read(pDev, vecBuf.data(), uLength);
    if (iRead < 0)
        return QStringLiteral("error");
    if (iRead == 0)
        return QStringLiteral("none");
    // If the guard byte changed, "overrun" is returned instead of the data.
    if (vecBuf[uLength] != 0xee)
        return QStringLiteral("overrun");
    // Only the iRead bytes returned are shown: a report of 01 02 03 gives "010203".
    return QByteArray(reinterpret_cast<const char*>(vecBuf.data()), iRead).toHex();
}

// Opened as hidapi opens it: blocking.
hid_device* OpenBlockingPad()
{
    // The pad is declared before hid_init, so the open below can find it.
    FakeHid::SetPad(kVid, kPid);
    hid_init();
    return hid_open(kVid, kPid, nullptr);
}

// Opened as the capture opens it: non-blocking.
hid_device* OpenPad()
{
    hid_device* pDev = OpenBlockingPad();
    // A failed open returns null and skips the mode change; callers check the pointer.
    if (pDev)
        hid_set_nonblocking(pDev, 1);
    return pDev;
}

QStringList ReadTimes(hid_device* pDev, int iReads, size_t uLength = 64)
{
    QStringList reads;
    for (int i = 0; i < iReads; ++i)
        reads << ReadOnce(pDev, uLength);
    return reads;
}

void AppendToFile(const QString& strPath, const QByteArray& text)
{
    QFile file(strPath);
    // QVERIFY and QCOMPARE return only from this helper. A failed write marks the test failed, but
    // the caller carries on.
    QVERIFY(file.open(QIODevice::Append));
    QCOMPARE(file.write(text), text.size());
}

// A read on a thread of its own, so the test can see it wait and end the wait.
class CReaderThread
{
public:
    // The thread starts in the constructor, so the read begins at once. m_strResult and m_bDone
    // are written from that thread.
    explicit CReaderThread(std::function<QString()> fnRead)
        : m_thread([this, fnRead] {
            m_strResult = fnRead();
            m_bDone = true;
        })
    {
    }
    // Joining in the destructor keeps a QVERIFY's early return from destroying a joinable
    // std::thread, which would call std::terminate.
    ~CReaderThread() { Join(); }

    // Atomic because the test thread polls it while the reader still runs.
    bool Done() const { return m_bDone; }
    QString Join()
    {
        // joinable() makes a second call return the stored result without joining again.
        if (m_thread.joinable())
            m_thread.join();
        return m_strResult;
    }

private:
    QString m_strResult;
    std::atomic<bool> m_bDone{false};
    // Declared last, so the result and the flag already exist when the thread, started in the
    // constructor's initialiser list, writes to them.
    std::thread m_thread;
};

// The functions of the call log, space-separated.
QString LoggedFunctions()
{
    QStringList functions;
    for (const FakeHid::Call& call : FakeHid::CallLog())
        functions << QString::fromStdString(call.strFunction);
    return functions.join(QLatin1Char(' '));
}

// One step of a call sequence: init, init-fails, open, open-other, read, close, exit.
void RunStep(const QString& strStep, hid_device*& pDev)
{
    // A small buffer is enough: misuse_follows_the_call_order scripts only one-byte reports.
    unsigned char buf[8];
    if (strStep == QLatin1String("init")) {
        FakeHid::SetInitResult(0);
        hid_init();
    } else if (strStep == QLatin1String("init-fails")) {
        // The fake is told to fail hid_init. The call is still logged under hid_init, which
        // misuse_follows_the_call_order relies on when it builds its expected log.
        FakeHid::SetInitResult(-1);
        hid_init();
    } else if (strStep == QLatin1String("open")) {
        pDev = hid_open(kVid, kPid, nullptr);
    } else if (strStep == QLatin1String("open-other")) {
        // The pad's vendor with another product, so the open fails and pDev keeps its value.
        hid_open(kVid, 0x3f81, nullptr);
    } else if (strStep == QLatin1String("read")) {
        hid_read(pDev, buf, sizeof buf);
    } else if (strStep == QLatin1String("close")) {
        hid_close(pDev);
    } else if (strStep == QLatin1String("exit")) {
        hid_exit();
    } else {
        // QFAIL returns only from this helper; the caller then runs the remaining steps.
        QFAIL(qPrintable(QStringLiteral("unknown step ") + strStep));
    }
}

} // namespace

class tst_FakeHid : public QObject
{
    Q_OBJECT

private slots:
    // Every test starts from a reset fake. calls_are_counted_and_state_is_seen checks that this
    // means zero calls and an unknown non-blocking mode, and the "no pad" row of
    // open_checks_vendor_and_product relies on no pad being set.
    void init() { FakeHid::Reset(); }

    void reads_follow_the_script_data();
    void reads_follow_the_script();
    void bad_script_is_refused_whole_data();
    void bad_script_is_refused_whole();
    void open_checks_vendor_and_product_data();
    void open_checks_vendor_and_product();
    void error_text_follows_the_read();
    void unplug_while_open_fails_reads();
    void calls_are_counted_and_state_is_seen();
    void use_after_close_is_caught();
    void blocking_read_waits_until_something_ends_it_data();
    void blocking_read_waits_until_something_ends_it();
    void wait_steps_do_not_block();
    void read_timeout_waits_its_time_data();
    void read_timeout_waits_its_time();
    void appended_steps_follow_the_last();
    void misuse_follows_the_call_order_data();
    void misuse_follows_the_call_order();
    void log_holds_the_arguments();
    void log_finds_first_and_last_calls();
    void log_past_its_limit_still_orders_the_other_calls();
    void read_log_limit_drops_only_reads();
    void script_file_loads();
    void followed_file_gives_appended_lines_data();
    void followed_file_gives_appended_lines();
    void followed_file_wakes_a_blocking_read();
    void new_script_stops_following();
    void counters_file_holds_the_counters();
    void counters_file_must_be_whole_data();
    void counters_file_must_be_whole();
    void reader_thread_gets_every_report_in_order_data();
    void reader_thread_gets_every_report_in_order();
};

void tst_FakeHid::reads_follow_the_script_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("length");
    QTest::addColumn<QStringList>("reads");

    // Each row gives a script, the length passed to every read, and the reads expected in order.
    QTest::newRow("reports in order, then nothing")
        << QString("01 02 03\n0a0b") << 64 << QStringList{"010203", "0a0b", "none", "none"};
    // "wait 2" turns into two empty reads before the next report.
    QTest::newRow("wait gives zeros before the next report")
        << QString("wait 2\n01") << 64 << QStringList{"none", "none", "01", "none"};
    QTest::newRow("wait 0 is no pause") << QString("wait 0\n01") << 64 << QStringList{"01", "none"};
    QTest::newRow("error is one read, the script goes on")
        << QString("01\nerror\n02") << 64 << QStringList{"01", "error", "02"};
    QTest::newRow("comments, blank lines and spaces")
        << QString("# pen down\n\n  01 02   # tip\n\t0304\n") << 64 << QStringList{"0102", "0304", "none"};
    QTest::newRow("hex in either case") << QString("A1b2 C3") << 64 << QStringList{"a1b2c3"};
    // A report longer than the read is cut, and its remaining bytes are not given on a later read:
    // 01 02 03 04 read with length 2 gives 0102, then 05.
    QTest::newRow("report cut to the caller's length")
        << QString("01 02 03 04\n05") << 2 << QStringList{"0102", "05"};
    QTest::newRow("empty script") << QString("") << 64 << QStringList{"none"};
}

void tst_FakeHid::reads_follow_the_script()
{
    QFETCH(QString, script);
    QFETCH(int, length);
    QFETCH(QStringList, reads);

    // The script is set before the open, so it is already waiting when the reads begin.
    QVERIFY(FakeHid::SetScript(script.toStdString()));
    hid_device* pDev = OpenPad();
    QVERIFY(pDev);
    // Setting non-blocking again is expected to return 0, even though OpenPad already did it.
    QCOMPARE(hid_set_nonblocking(pDev, 1), 0);
    QCOMPARE(ReadTimes(pDev, reads.size(), static_cast<size_t>(length)), reads);
    // Reading exactly the expected number of times must use up the script.
    QVERIFY(FakeHid::ScriptDone());
    hid_close(pDev);
}

void tst_FakeHid::bad_script_is_refused_whole_data()
{
    QTest::addColumn<QString>("script");

    QTest::newRow("odd hex digits") << QString("01\n01 0");
    QTest::newRow("not hex") << QString("01\nzz");
    QTest::newRow("wait without count") << QString("wait");
    QTest::newRow("negative wait") << QString("wait -1");
    QTest::newRow("wait with two counts") << QString("wait 2 3");
    QTest::newRow("error with words") << QString("error now");
}

void tst_FakeHid::bad_script_is_refused_whole()
{
    QFETCH(QString, script);

    // A good script is set first, so the check below shows that a refused script clears the old
    // one as well.
    QVERIFY(FakeHid::SetScript("ff"));
    QVERIFY(!FakeHid::SetScript(script.toStdString()));
    hid_device* pDev = OpenPad();
    QVERIFY(pDev);
    // Neither the good lines of the bad script nor the previous script remain.
    QCOMPARE(ReadOnce(pDev), QStringLiteral("none"));
    hid_close(pDev);
}

void tst_FakeHid::open_checks_vendor_and_product_data()
{
    QTest::addColumn<bool>("pad");
    QTest::addColumn<bool>("removed");
    QTest::addColumn<int>("vid");
    QTest::addColumn<int>("pid");
    QTest::addColumn<bool>("opens");

    QTest::newRow("the pad's ids") << true << false << int(kVid) << int(kPid) << true;
    QTest::newRow("other product") << true << false << int(kVid) << 0x3f81 << false;
    QTest::newRow("other vendor") << true << false << 0x1d6b << int(kPid) << false;
    QTest::newRow("no pad") << false << false << int(kVid) << int(kPid) << false;
    // A pad that was set and then removed cannot be opened.
    QTest::newRow("pad removed") << true << true << int(kVid) << int(kPid) << false;
}

void tst_FakeHid::open_checks_vendor_and_product()
{
    QFETCH(bool, pad);
    QFETCH(bool, removed);
    QFETCH(int, vid);
    QFETCH(int, pid);
    QFETCH(bool, opens);

    if (pad)
        FakeHid::SetPad(kVid, kPid);
    if (removed)
        FakeHid::RemovePad();
    QCOMPARE(hid_init(), 0);
    hid_device* pDev = hid_open(static_cast<unsigned short>(vid), static_cast<unsigned short>(pid), nullptr);
    QCOMPARE(pDev != nullptr, opens);
    QCOMPARE(FakeHid::IsOpen(), opens);
    // After a failed open, the error text for a null handle must be something other than
    // "Success".
    if (!opens)
        QVERIFY(QString::fromWCharArray(hid_error(nullptr)) != QLatin1String("Success"));
    // Close is called even when the open failed. With a null handle it must not count as misuse,
    // which the last check confirms.
    hid_close(pDev);
    QVERIFY(!FakeHid::IsOpen());
    QCOMPARE(FakeHid::MisuseCount(), 0);
}

void tst_FakeHid::error_text_follows_the_read()
{
    QVERIFY(FakeHid::SetScript("01\nerror"));
    hid_device* pDev = OpenPad();
    QVERIFY(pDev);
    QCOMPARE(ReadOnce(pDev), QStringLiteral("01"));
    // After a good read the error text is "Success"; after a scripted error it must change to a
    // non-empty message.
    QCOMPARE(QString::fromWCharArray(hid_error(pDev)), QStringLiteral("Success"));
    QCOMPARE(ReadOnce(pDev), QStringLiteral("error"));
    const QString strError = QString::fromWCharArray(hid_error(pDev));
    QVERIFY(!strError.isEmpty());
    QVERIFY(strError != QLatin1String("Success"));
    hid_close(pDev);
}

void tst_FakeHid::unplug_while_open_fails_reads()
{
    QVERIFY(FakeHid::SetScript("01\n02"));
    hid_device* pDev = OpenPad();
    QVERIFY(pDev);
    QCOMPARE(ReadOnce(pDev), QStringLiteral("01"));
    // Removing the pad while the handle is open makes the next read fail, and any new open fails
    // too.
    FakeHid::RemovePad();
    QCOMPARE(ReadOnce(pDev), QStringLiteral("error"));
    QCOMPARE(hid_open(kVid, kPid, nullptr), nullptr);
    // Closing the stale handle is still the right thing to do, not a misuse.
    hid_close(pDev);
    QCOMPARE(FakeHid::MisuseCount(), 0);
}

void tst_FakeHid::calls_are_counted_and_state_is_seen()
{
    QCOMPARE(FakeHid::TotalCalls(), 0);
    QCOMPARE(FakeHid::LastNonblocking(), -1);
    QVERIFY(!FakeHid::IsOpen());

    // SetInitResult decides what hid_init returns; failed calls are counted like any other.
    FakeHid::SetInitResult(-1);
    QCOMPARE(hid_init(), -1);
    FakeHid::SetInitResult(0);
    QCOMPARE(hid_init(), 0);
    FakeHid::SetPad(kVid, kPid);
    hid_device* pDev = hid_open(kVid, kPid, nullptr);
    QVERIFY(pDev);
    QVERIFY(FakeHid::IsOpen());
    QCOMPARE(hid_set_nonblocking(pDev, 1), 0);
    QCOMPARE(FakeHid::LastNonblocking(), 1);
    unsigned char buf[8];
    // With no script, every read gives 0.
    QCOMPARE(hid_read(pDev, buf, sizeof buf), 0);
    QCOMPARE(hid_read(pDev, buf, sizeof buf), 0);
    QCOMPARE(hid_read_timeout(pDev, buf, sizeof buf, 10), 0);
    hid_error(pDev);
    hid_close(pDev);
    QVERIFY(!FakeHid::IsOpen());
    QCOMPARE(hid_exit(), 0);

    QCOMPARE(FakeHid::CallCount("hid_init"), 2);
    QCOMPARE(FakeHid::CallCount("hid_open"), 1);
    QCOMPARE(FakeHid::CallCount("hid_set_nonblocking"), 1);
    QCOMPARE(FakeHid::CallCount("hid_read"), 2);
    QCOMPARE(FakeHid::CallCount("hid_read_timeout"), 1);
    QCOMPARE(FakeHid::CallCount("hid_error"), 1);
    QCOMPARE(FakeHid::CallCount("hid_close"), 1);
    QCOMPARE(FakeHid::CallCount("hid_exit"), 1);
    QCOMPARE(FakeHid::CallCount("hid_enumerate"), 0);
    // The ten calls are 2 init, open, set_nonblocking, 2 read, read_timeout, error, close and
    // exit; hid_enumerate was never called.
    QCOMPARE(FakeHid::TotalCalls(), 10);

    FakeHid::Reset();
    QCOMPARE(FakeHid::TotalCalls(), 0);
    QCOMPARE(FakeHid::LastNonblocking(), -1);
}

void tst_FakeHid::use_after_close_is_caught()
{
    hid_device* pDev = OpenPad();
    QVERIFY(pDev);
    hid_close(pDev);
    unsigned char buf[8];
    // Each use of the closed handle adds one misuse and returns -1 where the call has a result: 1
    // after the read, 2 after the second close, 3 after set_nonblocking.
    QCOMPARE(hid_read(pDev, buf, sizeof buf), -1);
    QCOMPARE(FakeHid::MisuseCount(), 1);
    hid_close(pDev);
    QCOMPARE(FakeHid::MisuseCount(), 2);
    QCOMPARE(hid_set_nonblocking(pDev, 1), -1);
    QCOMPARE(FakeHid::MisuseCount(), 3);

    // Reset closes what a previous test left open; its handles stay stale, not reused.
    hid_device* pLeft = OpenPad();
    QVERIFY(pLeft);
    FakeHid::Reset();
    QVERIFY(!FakeHid::IsOpen());
    // Reset also clears the misuse count, so this one stale read makes it 1.
    QCOMPARE(hid_read(pLeft, buf, sizeof buf), -1);
    QCOMPARE(FakeHid::MisuseCount(), 1);
}

void tst_FakeHid::misuse_follows_the_call_order_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<int>("misuse");

    // Each row is a space-separated call sequence and the misuse count it must give.
    QTest::newRow("init, open, read, close, exit") << QString("init open read close exit") << 0;
    QTest::newRow("init twice is fine") << QString("init init open close exit") << 0;
    QTest::newRow("exit with nothing open") << QString("init exit exit") << 0;
    QTest::newRow("a failed open leaves nothing open") << QString("init open-other exit") << 0;
    QTest::newRow("open before init") << QString("open close") << 1;
    QTest::newRow("open after a failed init") << QString("init-fails open close") << 1;
    QTest::newRow("open after exit") << QString("init exit open close") << 1;
    // Exiting with a handle open is the misuse; the close that follows the exit is not counted.
    QTest::newRow("exit with a handle open") << QString("init open exit close") << 1;
    QTest::newRow("read after close") << QString("init open close read exit") << 1;
    QTest::newRow("close twice") << QString("init open close close exit") << 1;
    // Two misuses: the exit with the handle open, and the later open without a new init. The
    // closes add none.
    QTest::newRow("exit before close and reopen without init") << QString("init open exit close open close") << 2;
}

void tst_FakeHid::misuse_follows_the_call_order()
{
    QFETCH(QString, steps);
    QFETCH(int, misuse);

    // The pad and a script are set once, so the log holds only the calls the steps make.
    FakeHid::SetPad(kVid, kPid);
    QVERIFY(FakeHid::SetScript("01\n02"));
    hid_device* pDev = nullptr;
    for (const QString& strStep : steps.split(QLatin1Char(' ')))
        RunStep(strStep, pDev);
    QCOMPARE(FakeHid::MisuseCount(), misuse);
    QString strExpected = steps;
    // The suffixed steps must be mapped first, because \w does not match '-' and "init-fails"
    // would otherwise become "hid_init-hid_fails". After that, "init-fails open" gives "hid_init
    // hid_open".
    strExpected.replace(QLatin1String("init-fails"), QLatin1String("init"));
    strExpected.replace(QLatin1String("open-other"), QLatin1String("open"));
    strExpected.replace(QRegularExpression(QStringLiteral("(\\w+)")), QStringLiteral("hid_\\1"));
    QCOMPARE(LoggedFunctions(), strExpected);
}

void tst_FakeHid::log_holds_the_arguments()
{
    QVERIFY(FakeHid::SetScript("01 02 03\nerror"));
    FakeHid::SetPad(kVid, kPid);
    QCOMPARE(hid_init(), 0);
    // A failed open with a serial. The log must keep both ids, the serial text, a null handle and
    // -1.
    QCOMPARE(hid_open(kVid, 0x3f81, L"A7-0042"), nullptr);
    hid_device* pDev = hid_open(kVid, kPid, nullptr);
    QVERIFY(pDev);
    QCOMPARE(hid_set_nonblocking(pDev, 1), 0);
    unsigned char buf[16];
    // A read of length 2 against the three-byte report returns 2.
    QCOMPARE(hid_read(pDev, buf, 2), 2);
    // The script's error line answers this read_timeout with -1.
    QCOMPARE(hid_read_timeout(pDev, buf, sizeof buf, 25), -1);
    hid_error(pDev);
    hid_close(pDev);
    hid_exit();

    const std::vector<FakeHid::Call> vecLog = FakeHid::CallLog();
    QCOMPARE(LoggedFunctions(), QStringLiteral("hid_init hid_open hid_open hid_set_nonblocking hid_read "
                                               "hid_read_timeout hid_error hid_close hid_exit"));
    const FakeHid::Call& failedOpen = vecLog[1];
    QCOMPARE(failedOpen.usVid, kVid);
    QCOMPARE(failedOpen.usPid, 0x3f81);
    QVERIFY(failedOpen.bSerial);
    QCOMPARE(QString::fromStdWString(failedOpen.strSerial), QStringLiteral("A7-0042"));
    QCOMPARE(failedOpen.pHandle, nullptr);
    QCOMPARE(failedOpen.iResult, -1);
    const FakeHid::Call& open = vecLog[2];
    QCOMPARE(open.usPid, kPid);
    QVERIFY(!open.bSerial);
    QCOMPARE(open.pHandle, static_cast<const void*>(pDev));
    QCOMPARE(open.iResult, 0);
    QCOMPARE(vecLog[3].iNonblocking, 1);
    QCOMPARE(vecLog[3].pHandle, static_cast<const void*>(pDev));
    QCOMPARE(vecLog[4].uLength, size_t(2));
    QCOMPARE(vecLog[4].iResult, 2);
    QCOMPARE(vecLog[5].uLength, sizeof buf);
    QCOMPARE(vecLog[5].iTimeout, 25);
    QCOMPARE(vecLog[5].iResult, -1);
    // Entries 3 to 7 are set_nonblocking, read, read_timeout, error and close, all on the open
    // handle. hid_exit at entry 8 has none.
    for (size_t i = 3; i < 8; ++i)
        QCOMPARE(vecLog[i].pHandle, static_cast<const void*>(pDev));
    QCOMPARE(vecLog[8].pHandle, nullptr);
    QCOMPARE(FakeHid::MisuseCount(), 0);
}

void tst_FakeHid::log_finds_first_and_last_calls()
{
    // Positions are indexes into the call log. They are -1 when the function was never called or
    // the name is null.
    QCOMPARE(FakeHid::FirstCall("hid_init"), -1);
    hid_device* pDev = OpenPad();
    unsigned char buf[8];
    hid_read(pDev, buf, sizeof buf);
    hid_read(pDev, buf, sizeof buf);
    hid_close(pDev);
    hid_exit();
    QCOMPARE(FakeHid::FirstCall("hid_init"), 0);
    QCOMPARE(FakeHid::FirstCall("hid_open"), 1);
    // OpenPad logs init, open and set_nonblocking at 0 to 2, so the two reads land at 3 and 4.
    QCOMPARE(FakeHid::FirstCall("hid_read"), 3);
    QCOMPARE(FakeHid::LastCall("hid_read"), 4);
    QVERIFY(FakeHid::LastCall("hid_close") < FakeHid::FirstCall("hid_exit"));
    QCOMPARE(FakeHid::LastCall("hid_enumerate"), -1);
    QCOMPARE(FakeHid::FirstCall(nullptr), -1);

    FakeHid::Reset();
    QVERIFY(FakeHid::CallLog().empty());
    QCOMPARE(FakeHid::LastCall("hid_exit"), -1);
}

void tst_FakeHid::log_past_its_limit_still_orders_the_other_calls()
{
    // The log limit the test assumes. Setup takes 3 entries and reads fill the log up to kLimit
    // entries. Reads and hid_error past that point are counted but not logged, while close and
    // exit still are, so the log ends with kLimit + 2 entries.
    const int kLimit = 250000;
    hid_device* pDev = OpenPad();
    QVERIFY(pDev);
    unsigned char buf[8];
    const int kReads = kLimit + 10;
    for (int i = 0; i < kReads; ++i)
        hid_read(pDev, buf, sizeof buf);
    // Past the limit a read still answers from the script.
    QVERIFY(FakeHid::AppendScript("0a 0b"));
    QCOMPARE(ReadOnce(pDev), QStringLiteral("0a0b"));
    hid_error(pDev);
    hid_close(pDev);
    hid_exit();

    // kReads plus the ReadOnce read: counts stay exact even where the log dropped entries.
    QCOMPARE(FakeHid::CallCount("hid_read"), kReads + 1);
    QCOMPARE(FakeHid::CallCount("hid_error"), 1);
    const std::vector<FakeHid::Call> vecLog = FakeHid::CallLog();
    QCOMPARE(int(vecLog.size()), kLimit + 2);
    QCOMPARE(FakeHid::LastCall("hid_read"), kLimit - 1);
    QCOMPARE(FakeHid::FirstCall("hid_close"), kLimit);
    QCOMPARE(FakeHid::FirstCall("hid_exit"), kLimit + 1);
    QCOMPARE(vecLog[size_t(kLimit)].pHandle, static_cast<const void*>(pDev));
    QCOMPARE(FakeHid::MisuseCount(), 0);

    // Reset starts the log again, reads logged as before.
    FakeHid::Reset();
    pDev = OpenPad();
    QCOMPARE(hid_read(pDev, buf, sizeof buf), 0);
    // After Reset the log starts again: init, open and set_nonblocking, then the read at index 3.
    QCOMPARE(FakeHid::LastCall("hid_read"), 3);
    QCOMPARE(FakeHid::CallLog()[3].uLength, sizeof buf);
    hid_close(pDev);
}

void tst_FakeHid::read_log_limit_drops_only_reads()
{
    // A limit of 3 is filled by OpenPad's three calls. Both reads and hid_error then stay out of
    // the log but are still counted, while close is logged.
    FakeHid::SetReadLogLimit(3);
    hid_device* pDev = OpenPad();
    unsigned char buf[8];
    hid_read(pDev, buf, sizeof buf);
    hid_read(pDev, buf, sizeof buf);
    hid_error(pDev);
    hid_close(pDev);
    QCOMPARE(LoggedFunctions(), QStringLiteral("hid_init hid_open hid_set_nonblocking hid_close"));
    QCOMPARE(FakeHid::CallCount("hid_read"), 2);
    QCOMPARE(FakeHid::CallCount("hid_error"), 1);

    // Reset() brings the usual limit back.
    FakeHid::Reset();
    pDev = OpenPad();
    hid_read(pDev, buf, sizeof buf);
    QCOMPARE(LoggedFunctions(), QStringLiteral("hid_init hid_open hid_set_nonblocking hid_read"));
    hid_close(pDev);
    hid_exit();
}

void tst_FakeHid::blocking_read_waits_until_something_ends_it_data()
{
    QTest::addColumn<QList<int>>("modes"); // hid_set_nonblocking values, in order
    QTest::addColumn<QString>("end");       // what the test does while the read waits
    QTest::addColumn<QString>("read");
    QTest::addColumn<int>("misuse");

    // The mode hidapi opens with, or a last value of 0, makes reads wait. Every row except the
    // last two ends the wait by the action in the end column.
    QTest::newRow("mode never set, a step appended") << QList<int>{} << QString("append") << QString("02") << 0;
    QTest::newRow("mode set to 0, a step appended") << QList<int>{0} << QString("append") << QString("02") << 0;
    QTest::newRow("mode set to 1 then 0, a step appended") << QList<int>{1, 0} << QString("append") << QString("02") << 0;
    QTest::newRow("a new script") << QList<int>{} << QString("script") << QString("03") << 0;
    QTest::newRow("the pad removed") << QList<int>{} << QString("remove") << QString("error") << 0;
    // Closing the handle under a waiting read ends the read with an error and counts one misuse.
    QTest::newRow("the handle closed under the read") << QList<int>{} << QString("close") << QString("error") << 1;
    QTest::newRow("the test's reset") << QList<int>{} << QString("reset") << QString("error") << 0;
    QTest::newRow("non-blocking does not wait") << QList<int>{1} << QString("") << QString("none") << 0;
    QTest::newRow("mode set to 0 then 1 does not wait") << QList<int>{0, 1} << QString("") << QString("none") << 0;
}

void tst_FakeHid::blocking_read_waits_until_something_ends_it()
{
    QFETCH(QList<int>, modes);
    QFETCH(QString, end);
    QFETCH(QString, read);
    QFETCH(int, misuse);

    // One report waits before the reader starts. The first read therefore shows that a waiting
    // step is taken at once, even in blocking mode.
    QVERIFY(FakeHid::SetScript("01"));
    hid_device* pDev = OpenBlockingPad();
    QVERIFY(pDev);
    for (int iMode : modes)
        hid_set_nonblocking(pDev, iMode);
    // A step waiting is read at once in either mode.
    QCOMPARE(ReadOnce(pDev), QStringLiteral("01"));

    // The script is now used up, so in blocking mode this read waits on its own thread.
    CReaderThread reader([pDev] { return ReadOnce(pDev); });
    // Rows with no end action are non-blocking: the read returns "none" at once and no read was
    // ever counted as blocked.
    if (end.isEmpty()) {
        QCOMPARE(reader.Join(), read);
        QCOMPARE(FakeHid::BlockedReads(), 0);
        hid_close(pDev);
        return;
    }
    // QTRY_COMPARE polls until the fake reports the read as blocked. The 20 ms pause then shows it
    // stays blocked until the test ends it.
    QTRY_COMPARE(FakeHid::BlockedReads(), 1);
    QTest::qWait(20);
    QVERIFY(!reader.Done());
    if (end == QLatin1String("append"))
        QVERIFY(FakeHid::AppendScript("02"));
    else if (end == QLatin1String("script"))
        QVERIFY(FakeHid::SetScript("03"));
    else if (end == QLatin1String("remove"))
        FakeHid::RemovePad();
    else if (end == QLatin1String("close"))
        hid_close(pDev);
    else if (end == QLatin1String("reset"))
        FakeHid::Reset();
    QCOMPARE(reader.Join(), read);
    QCOMPARE(FakeHid::BlockedReads(), 0);
    QCOMPARE(FakeHid::MisuseCount(), misuse);
    // After a close or a reset the handle is already gone, and closing it again would count as
    // misuse.
    if (end != QLatin1String("close") && end != QLatin1String("reset"))
        hid_close(pDev);
}

void tst_FakeHid::wait_steps_do_not_block()
{
    // Wait steps give 0 even on a blocking handle; the closing "wait 1" is the fourth "none". Only
    // a used-up script makes a blocking read wait.
    QVERIFY(FakeHid::SetScript("wait 2\n01\nwait 1"));
    hid_device* pDev = OpenBlockingPad();
    QVERIFY(pDev);
    QCOMPARE(ReadTimes(pDev, 4), QStringList({"none", "none", "01", "none"}));
    QVERIFY(FakeHid::ScriptDone());
    hid_close(pDev);
}

void tst_FakeHid::read_timeout_waits_its_time_data()
{
    QTest::addColumn<int>("nonblocking");
    QTest::addColumn<int>("timeout");
    QTest::addColumn<bool>("append"); // a step appended while the read waits
    QTest::addColumn<QString>("read");
    QTest::addColumn<int>("minMs");

    // minMs is the least time the read must take. hid_read_timeout waits its full time even on a
    // non-blocking handle, and an appended step ends even a 60 s wait or an unbounded one (-1).
    QTest::newRow("0 returns at once") << 0 << 0 << false << QString("none") << 0;
    QTest::newRow("60 ms waited out") << 0 << 60 << false << QString("none") << 60;
    QTest::newRow("60 ms waited out on a non-blocking handle") << 1 << 60 << false << QString("none") << 60;
    QTest::newRow("a step ends a long timeout") << 0 << 60000 << true << QString("02") << 0;
    QTest::newRow("-1 waits for a step") << 1 << -1 << true << QString("02") << 0;
}

void tst_FakeHid::read_timeout_waits_its_time()
{
    QFETCH(int, nonblocking);
    QFETCH(int, timeout);
    QFETCH(bool, append);
    QFETCH(QString, read);
    QFETCH(int, minMs);

    hid_device* pDev = OpenPad();
    QVERIFY(pDev);
    hid_set_nonblocking(pDev, nonblocking);
    qint64 llElapsed = -1;
    // llElapsed is written on the reader thread and read only after Join, which orders the two
    // accesses.
    CReaderThread reader([pDev, timeout, &llElapsed] {
        QElapsedTimer timer;
        timer.start();
        unsigned char buf[8];
        const int iRead = hid_read_timeout(pDev, buf, sizeof buf, timeout);
        llElapsed = timer.elapsed();
        return iRead < 0 ? QStringLiteral("error") : iRead == 0 ? QStringLiteral("none")
                                                                : QByteArray(reinterpret_cast<char*>(buf), iRead).toHex();
    });
    if (append) {
        // The step is appended only once the read is seen blocked, so the row tests waking the
        // read, not finding a step already there.
        QTRY_COMPARE(FakeHid::BlockedReads(), 1);
        QVERIFY(FakeHid::AppendScript("02"));
    }
    QCOMPARE(reader.Join(), read);
    QVERIFY2(llElapsed >= minMs, qPrintable(QString::number(llElapsed)));
    // The timeout is logged unchanged; read_timeout is still the last call because close comes
    // after this check.
    QCOMPARE(FakeHid::CallLog().back().iTimeout, timeout);
    hid_close(pDev);
}

void tst_FakeHid::appended_steps_follow_the_last()
{
    hid_device* pDev = OpenPad();
    QVERIFY(pDev);
    // An empty script gives none. Appending then makes the script pending again.
    QCOMPARE(ReadOnce(pDev), QStringLiteral("none"));
    QVERIFY(FakeHid::AppendScript("01\nwait 1\n02"));
    QVERIFY(!FakeHid::ScriptDone());
    QCOMPARE(ReadOnce(pDev), QStringLiteral("01"));
    QVERIFY(FakeHid::AppendScript("# more\n03\n"));
    // A bad chunk is refused whole: its 04 never appears among the reads below.
    QVERIFY(!FakeHid::AppendScript("04\nzz"));
    // The leftover "wait 1" gives none before 02, then 03 from the second append is read.
    QCOMPARE(ReadTimes(pDev, 4), QStringList({"none", "02", "03", "none"}));
    QVERIFY(FakeHid::ScriptDone());
    hid_close(pDev);
}

void tst_FakeHid::script_file_loads()
{
    QTemporaryFile file;
    QVERIFY(file.open());
    file.write("# two samples\n02 01\nwait 1\n02 02\n");
    file.close();
    QVERIFY(FakeHid::LoadScriptFile(file.fileName().toStdString()));
    hid_device* pDev = OpenPad();
    QVERIFY(pDev);
    QCOMPARE(ReadOnce(pDev), QStringLiteral("0201"));
    QVERIFY(!FakeHid::ScriptDone());
    QCOMPARE(ReadOnce(pDev), QStringLiteral("none"));
    QCOMPARE(ReadOnce(pDev), QStringLiteral("0202"));
    QVERIFY(FakeHid::ScriptDone());

    QVERIFY(!FakeHid::LoadScriptFile("/nonexistent/pad.script"));
    // Loading a missing file is refused and leaves the finished script as it was, so reads still
    // give none.
    QCOMPARE(ReadOnce(pDev), QStringLiteral("none"));
    hid_close(pDev);
}

void tst_FakeHid::followed_file_gives_appended_lines_data()
{
    QTest::addColumn<QString>("initial");
    // In order: "+text" appends text to the file, "?xx" reads and expects xx, "=done"/"=pending" asks ScriptDone.
    QTest::addColumn<QStringList>("actions");

    QTest::newRow("an appended line is read when reached")
        << QString("01\n") << QStringList{"?01", "?none", "+02\n", "=pending", "?02", "?none", "=done"};
    QTest::newRow("the file's steps come before its growth")
        << QString("01\n02\n") << QStringList{"+03\n", "?01", "?02", "?03", "?none"};
    // The pieces "03 04", " 05" and "\n" join into the single report 030405. Until the newline
    // arrives, the unfinished line is not a step, and ScriptDone already reports done.
    QTest::newRow("a line waits for its newline")
        << QString("01\n") << QStringList{"?01", "+03 04", "?none", "=done", "+ 05", "?none", "+\n", "?030405"};
    QTest::newRow("several lines at once, wait and error steps kept")
        << QString() << QStringList{"+02\nwait 1\nerror\n03\n", "?02", "?none", "?error", "?03", "?none"};
    QTest::newRow("comments and blank lines appended") << QString("01\n") << QStringList{"+\n# pen up\n\n04\n", "?01", "?04"};
    // A bad line in the growth is skipped and later lines are still taken, whereas AppendScript
    // refuses a bad chunk whole.
    QTest::newRow("a bad appended line is skipped") << QString() << QStringList{"+zz\n04\n", "?04", "?none"};
    QTest::newRow("a bad appended line keeps the steps before it")
        << QString("01\n") << QStringList{"?01", "+zz\n04\n", "?04", "?none"};
    // A last line without a newline that is already in the file when following starts is read as a
    // step.
    QTest::newRow("a last line without newline is taken at the start")
        << QString("01") << QStringList{"?01", "+\n02\n", "?02", "?none"};
}

void tst_FakeHid::followed_file_gives_appended_lines()
{
    QFETCH(QString, initial);
    QFETCH(QStringList, actions);

    QTemporaryDir dir;
    const QString strPath = dir.filePath(QStringLiteral("pad.script"));
    // Opening in Append mode creates the file, so rows with empty initial text still follow an
    // existing file.
    AppendToFile(strPath, initial.toUtf8());
    QVERIFY(FakeHid::FollowScriptFile(strPath.toStdString()));
    hid_device* pDev = OpenPad();
    QVERIFY(pDev);
    for (const QString& strAction : actions) {
        const QString strArgument = strAction.mid(1);
        if (strAction.startsWith(QLatin1Char('+')))
            AppendToFile(strPath, strArgument.toUtf8());
        else if (strAction.startsWith(QLatin1Char('?')))
            QCOMPARE(ReadOnce(pDev), strArgument);
        else
            QCOMPARE(FakeHid::ScriptDone(), strArgument == QLatin1String("done"));
    }
    hid_close(pDev);
    QCOMPARE(FakeHid::MisuseCount(), 0);
}

void tst_FakeHid::followed_file_wakes_a_blocking_read()
{
    QTemporaryDir dir;
    const QString strPath = dir.filePath(QStringLiteral("pad.script"));
    AppendToFile(strPath, "01\n");
    QVERIFY(FakeHid::FollowScriptFile(strPath.toStdString()));
    hid_device* pDev = OpenPad();
    QVERIFY(pDev);
    // While the file is followed and the handle blocks, the second read must wait until a whole
    // line arrives. The half line "02 0" must not wake it.
    hid_set_nonblocking(pDev, 0);
    QCOMPARE(ReadOnce(pDev), QStringLiteral("01"));

    CReaderThread reader([pDev] { return ReadOnce(pDev); });
    QTRY_COMPARE(FakeHid::BlockedReads(), 1);
    AppendToFile(strPath, "02 0");
    QTest::qWait(30);
    QVERIFY(!reader.Done());
    AppendToFile(strPath, "3\n");
    QCOMPARE(reader.Join(), QStringLiteral("0203"));
    hid_close(pDev);
}

void tst_FakeHid::new_script_stops_following()
{
    QTemporaryDir dir;
    const QString strPath = dir.filePath(QStringLiteral("pad.script"));
    AppendToFile(strPath, "01\n");
    QVERIFY(FakeHid::FollowScriptFile(strPath.toStdString()));
    // SetScript ends the following, so the 08 appended afterwards never appears.
    QVERIFY(FakeHid::SetScript("07"));
    AppendToFile(strPath, "08\n");
    hid_device* pDev = OpenPad();
    QVERIFY(pDev);
    QCOMPARE(ReadOnce(pDev), QStringLiteral("07"));
    QCOMPARE(ReadOnce(pDev), QStringLiteral("none"));
    hid_close(pDev);

    // Following a missing file is refused.
    QVERIFY(!FakeHid::FollowScriptFile(dir.filePath(QStringLiteral("missing")).toStdString()));
}

void tst_FakeHid::counters_file_holds_the_counters()
{
    QTemporaryDir dir;
    const QString strPath = dir.filePath(QStringLiteral("counters"));
    QVERIFY(FakeHid::SetScript("01\n02"));
    hid_device* pDev = OpenPad();
    QVERIFY(pDev);
    QCOMPARE(ReadOnce(pDev), QStringLiteral("01"));
    hid_exit(); // with the handle open: a misuse
    QVERIFY(FakeHid::WriteCounters(strPath.toStdString()));

    FakePadCounters counters = ReadFakePadCounters(strPath);
    QVERIFY(counters.bValid);
    // The file lists every hidapi function, with 0 for those never called. The five calls are
    // init, open, set_nonblocking, read and exit.
    const QMap<QString, int> mapCalls = {{"hid_init", 1},  {"hid_exit", 1},         {"hid_open", 1},  {"hid_set_nonblocking", 1},
                                         {"hid_read", 1},  {"hid_read_timeout", 0}, {"hid_close", 0}, {"hid_error", 0}};
    QCOMPARE(counters.mapCalls, mapCalls);
    QCOMPARE(counters.iTotalCalls, 5);
    // The handle left open and the exit made while it was open are both recorded.
    QCOMPARE(counters.iOpenHandles, 1);
    QCOMPARE(counters.iMisuse, 1);
    QVERIFY(!counters.bScriptDone);

    // Kept written: later calls show, the file is replaced whole and nothing is left beside it.
    QVERIFY(FakeHid::WriteCounters(strPath.toStdString(), true));
    // These calls come after WriteCounters(..., true), so the file read below must already show
    // them.
    QCOMPARE(ReadOnce(pDev), QStringLiteral("02"));
    hid_close(pDev);
    counters = ReadFakePadCounters(strPath);
    QVERIFY(counters.bValid);
    QCOMPARE(counters.CallCount("hid_read"), 2);
    QCOMPARE(counters.CallCount("hid_close"), 1);
    QCOMPARE(counters.iOpenHandles, 0);
    QVERIFY(counters.bScriptDone);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"counters"});

    // Reset stops the rewriting.
    FakeHid::Reset();
    hid_init();
    hid_init();
    // The two inits after Reset would make the count 2 if the file were still being rewritten. It
    // still holds the 1 from OpenPad before the reset.
    QCOMPARE(ReadFakePadCounters(strPath).CallCount("hid_init"), 1);

    // Writing into a folder that does not exist fails.
    QVERIFY(!FakeHid::WriteCounters(dir.filePath(QStringLiteral("no/such/folder/counters")).toStdString()));
}

void tst_FakeHid::counters_file_must_be_whole_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");

    // A whole file ends with the script_done line and its newline. Any cut or bad number makes the
    // whole file invalid, and an invalid file reads as zero counts.
    const QByteArray whole = "call hid_open 2\ncalls 2\nopen 0\nmisuse 0\nscript_done 1\n";
    QTest::newRow("whole") << whole << true;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("cut before script_done") << whole.left(whole.indexOf("script_done")) << false;
    QTest::newRow("cut inside a number") << QByteArray("call hid_open 2\ncalls 2\nopen 0\nmisuse 0\nscript_done") << false;
    QTest::newRow("not a number") << QByteArray(whole).replace("misuse 0", "misuse x") << false;
}

void tst_FakeHid::counters_file_must_be_whole()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);

    QTemporaryDir dir;
    const QString strPath = dir.filePath(QStringLiteral("counters"));
    AppendToFile(strPath, text);
    const FakePadCounters counters = ReadFakePadCounters(strPath);
    QCOMPARE(counters.bValid, valid);
    QCOMPARE(counters.CallCount("hid_open"), valid ? 2 : 0);
    // A missing file reads as invalid too.
    QVERIFY(!ReadFakePadCounters(dir.filePath(QStringLiteral("missing"))).bValid);
}

void tst_FakeHid::reader_thread_gets_every_report_in_order_data()
{
    QTest::addColumn<bool>("blocking");
    QTest::addColumn<int>("chunk"); // lines appended at a time while the reader reads, 0: all set before

    QTest::newRow("non-blocking, script set before") << false << 0;
    QTest::newRow("non-blocking, steps appended") << false << 50;
    QTest::newRow("blocking, steps appended") << true << 50;
}

void tst_FakeHid::reader_thread_gets_every_report_in_order()
{
    QFETCH(bool, blocking);
    QFETCH(int, chunk);

    // Each report is its index as two bytes, high byte first, so 300 becomes "01 2c". A "wait 3"
    // follows reports 0, 7, 14 and so on, which mixes empty reads in.
    const int kReports = 2000;
    std::vector<std::string> vecLines;
    for (int i = 0; i < kReports; ++i) {
        vecLines.push_back(QString::asprintf("%02x %02x\n", i >> 8, i & 0xff).toStdString());
        if (i % 7 == 0)
            vecLines.push_back("wait 3\n");
    }
    if (chunk == 0) {
        std::string strScript;
        for (const std::string& strLine : vecLines)
            strScript += strLine;
        QVERIFY(FakeHid::SetScript(strScript));
    }
    hid_device* pDev = OpenPad();
    QVERIFY(pDev);
    // The blocking row makes the reader wait whenever it catches up with the appended steps.
    hid_set_nonblocking(pDev, blocking ? 0 : 1);

    std::vector<int> vecGot;
    std::atomic<bool> bReaderDone{false};
    // vecGot is filled only on the reader thread and is read after join.
    std::thread reader([&] {
        unsigned char buf[2];
        // Only full two-byte reads are kept. A read of 0, from a wait or from nothing appended
        // yet, loops again, and an error ends the loop early, which the size check below then
        // catches.
        while (static_cast<int>(vecGot.size()) < kReports) {
            const int iRead = hid_read(pDev, buf, sizeof buf);
            if (iRead == 2)
                vecGot.push_back(buf[0] << 8 | buf[1]);
            else if (iRead < 0)
                break;
        }
        bReaderDone = true;
    });
    // Steering and asking from the test's thread while the reader runs.
    for (size_t uLine = 0; !bReaderDone;) {
        FakeHid::CallCount("hid_read");
        FakeHid::IsOpen();
        if (chunk > 0 && uLine < vecLines.size()) {
            std::string strChunk;
            for (int i = 0; i < chunk && uLine < vecLines.size(); ++i)
                strChunk += vecLines[uLine++];
            FakeHid::AppendScript(strChunk);
        }
    }
    reader.join();
    hid_close(pDev);

    QCOMPARE(static_cast<int>(vecGot.size()), kReports);
    // Every index must arrive exactly once and in order, with no misuse caused by the calls made
    // from both threads.
    for (int i = 0; i < kReports; ++i)
        QCOMPARE(vecGot[static_cast<size_t>(i)], i);
    QCOMPARE(FakeHid::MisuseCount(), 0);
}

// No application object is created for these tests.
QTEST_APPLESS_MAIN(tst_FakeHid)
#include "tst_fakehid.moc"
