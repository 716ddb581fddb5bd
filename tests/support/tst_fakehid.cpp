// The fake pad answers hidapi's calls the way the capture relies on: scripted reports through
// non-blocking reads, 0 while the script waits, -1 at an error, the ids checked, every call counted.
#include "fakehid.h"

#include <hidapi/hidapi.h>

#include <QTemporaryFile>
#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

namespace {

const unsigned short kVid = 0x1d6a;
const unsigned short kPid = 0x3f8c;

// One read as text: the bytes in hex, "none" for 0, "error" for -1.
QString ReadOnce(hid_device* pDev, size_t uLength = 64)
{
    std::vector<unsigned char> vecBuf(uLength + 1, 0xee);
    const int iRead = hid_read(pDev, vecBuf.data(), uLength);
    if (iRead < 0)
        return QStringLiteral("error");
    if (iRead == 0)
        return QStringLiteral("none");
    if (vecBuf[uLength] != 0xee)
        return QStringLiteral("overrun");
    return QByteArray(reinterpret_cast<const char*>(vecBuf.data()), iRead).toHex();
}

hid_device* OpenPad()
{
    FakeHid::SetPad(kVid, kPid);
    return hid_open(kVid, kPid, nullptr);
}

} // namespace

class tst_FakeHid : public QObject
{
    Q_OBJECT

private slots:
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
    void script_file_loads();
    void reader_thread_gets_every_report_in_order();
};

void tst_FakeHid::reads_follow_the_script_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("length");
    QTest::addColumn<QStringList>("reads");

    QTest::newRow("reports in order, then nothing")
        << QString("01 02 03\n0a0b") << 64 << QStringList{"010203", "0a0b", "none", "none"};
    QTest::newRow("wait gives zeros before the next report")
        << QString("wait 2\n01") << 64 << QStringList{"none", "none", "01", "none"};
    QTest::newRow("wait 0 is no pause") << QString("wait 0\n01") << 64 << QStringList{"01", "none"};
    QTest::newRow("error is one read, the script goes on")
        << QString("01\nerror\n02") << 64 << QStringList{"01", "error", "02"};
    QTest::newRow("comments, blank lines and spaces")
        << QString("# pen down\n\n  01 02   # tip\n\t0304\n") << 64 << QStringList{"0102", "0304", "none"};
    QTest::newRow("hex in either case") << QString("A1b2 C3") << 64 << QStringList{"a1b2c3"};
    QTest::newRow("report cut to the caller's length")
        << QString("01 02 03 04\n05") << 2 << QStringList{"0102", "05"};
    QTest::newRow("empty script") << QString("") << 64 << QStringList{"none"};
}

void tst_FakeHid::reads_follow_the_script()
{
    QFETCH(QString, script);
    QFETCH(int, length);
    QFETCH(QStringList, reads);

    QVERIFY(FakeHid::SetScript(script.toStdString()));
    hid_device* pDev = OpenPad();
    QVERIFY(pDev);
    QCOMPARE(hid_set_nonblocking(pDev, 1), 0);
    QStringList got;
    for (int i = 0; i < reads.size(); ++i)
        got << ReadOnce(pDev, static_cast<size_t>(length));
    QCOMPARE(got, reads);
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
    hid_device* pDev = hid_open(static_cast<unsigned short>(vid), static_cast<unsigned short>(pid), nullptr);
    QCOMPARE(pDev != nullptr, opens);
    QCOMPARE(FakeHid::IsOpen(), opens);
    if (!opens)
        QVERIFY(QString::fromWCharArray(hid_error(nullptr)) != QLatin1String("Success"));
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

    FakeHid::SetInitResult(-1);
    QCOMPARE(hid_init(), -1);
    FakeHid::SetInitResult(0);
    QCOMPARE(hid_init(), 0);
    hid_device* pDev = OpenPad();
    QVERIFY(pDev);
    QVERIFY(FakeHid::IsOpen());
    QCOMPARE(hid_set_nonblocking(pDev, 1), 0);
    QCOMPARE(FakeHid::LastNonblocking(), 1);
    unsigned char buf[8];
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
    QCOMPARE(hid_read(pLeft, buf, sizeof buf), -1);
    QCOMPARE(FakeHid::MisuseCount(), 1);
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
    QCOMPARE(ReadOnce(pDev), QStringLiteral("none"));
    hid_close(pDev);
}

void tst_FakeHid::reader_thread_gets_every_report_in_order()
{
    const int kReports = 2000;
    std::string strScript;
    for (int i = 0; i < kReports; ++i) {
        strScript += QString::asprintf("%02x %02x\n", i >> 8, i & 0xff).toStdString();
        if (i % 7 == 0)
            strScript += "wait 3\n";
    }
    QVERIFY(FakeHid::SetScript(strScript));
    hid_device* pDev = OpenPad();
    QVERIFY(pDev);
    hid_set_nonblocking(pDev, 1);

    std::vector<int> vecGot;
    std::atomic<bool> bReaderDone{false};
    std::thread reader([&] {
        unsigned char buf[2];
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
    while (!bReaderDone) {
        FakeHid::CallCount("hid_read");
        FakeHid::IsOpen();
    }
    reader.join();
    hid_close(pDev);

    QCOMPARE(static_cast<int>(vecGot.size()), kReports);
    for (int i = 0; i < kReports; ++i)
        QCOMPARE(vecGot[static_cast<size_t>(i)], i);
}

QTEST_APPLESS_MAIN(tst_FakeHid)
#include "tst_fakehid.moc"
