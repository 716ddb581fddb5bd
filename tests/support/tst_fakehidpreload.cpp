// The preloaded fake pad takes the real hidapi's place in a program linked against the real library,
// follows its script file as the test appends to it, and leaves its counters in a file at exit.
#include "fakepadprocess.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

namespace {

// Succeeds only if the file opens and every byte is written; the default WriteOnly mode truncates,
// so this starts a script afresh.
bool WriteFile(const QString& strPath, const QByteArray& text, QIODevice::OpenMode mode = QIODevice::WriteOnly)
{
    QFile file(strPath);
    return file.open(mode) && file.write(text) == text.size();
}

// Append mode is how the tests grow a script under a probe that is already running.
bool AppendFile(const QString& strPath, const QByteArray& text)
{
    return WriteFile(strPath, text, QIODevice::Append);
}

// Waits until the process has printed exactly strOutput so far (or more, which fails the compare).
bool WaitForOutput(QProcess& process, QByteArray& output, const QByteArray& expected)
{
    QElapsedTimer timer;
    timer.start();
    // Output accumulates across calls because it is passed by reference, so each expected value
    // repeats what came before, e.g. "01\n" and then "01\n02\n"; the loop stops once output is as
    // long as that, or after 10 s in 100 ms waits.
    while (output.size() < expected.size() && timer.elapsed() < 10000) {
        process.waitForReadyRead(100);
        output += process.readAllStandardOutput();
    }
    return output == expected;
}

} // namespace

// Runs the probe program named by INKVALE_FAKEHID_PROBE with the fake pad preloaded and checks its
// printed reads, its stderr and the counters file it leaves behind.
class tst_FakeHidPreload : public QObject
{
    Q_OBJECT

private slots:
    void probe_meets_the_fake_pad_data();
    void probe_meets_the_fake_pad();
    void probe_reads_what_is_appended_while_it_runs_data();
    void probe_reads_what_is_appended_while_it_runs();
    void counters_file_after_exit_data();
    void counters_file_after_exit();
};

void tst_FakeHidPreload::probe_meets_the_fake_pad_data()
{
    QTest::addColumn<bool>("preload");
    QTest::addColumn<QString>("pad");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("output");

    // The comment line prints nothing, so four reads give four lines: a report, "none" for "wait
    // 1", the second report, then the scripted error.
    const QString strScript = QStringLiteral("# pen sample\n02 e1 10 00 20 00 40\nwait 1\n02 e0 11 00 21 00 00\nerror\n");
    QTest::newRow("scripted reports arrive")
        << true << QString("1d6a:3f8c") << strScript
        << QString("02 e1 10 00 20 00 40\nnone\n02 e0 11 00 21 00 00\nerror fake pad: scripted read error\n");
    QTest::newRow("end of script reads nothing")
        << true << QString("1d6a:3f8c") << QString("01\n") << QString("01\nnone\nnone\nnone\n");
    QTest::newRow("other pad ids do not open")
        << true << QString("1d6a:3f81") << strScript << QString("open failed\n");
    QTest::newRow("no pad set does not open")
        << true << QString() << strScript << QString("open failed\n");
    QTest::newRow("without the preload the real library finds no pad")
        << false << QString("1d6a:3f8c") << strScript << QString("open failed\n");
}

void tst_FakeHidPreload::probe_meets_the_fake_pad()
{
    QFETCH(bool, preload);
    QFETCH(QString, pad);
    QFETCH(QString, script);
    QFETCH(QString, output);

    QTemporaryFile scriptFile;
    QVERIFY(scriptFile.open());
    scriptFile.write(script.toUtf8());
    scriptFile.close();

    // The environment carries LD_PRELOAD; removing it leaves the probe on the real hidapi, which
    // is expected to find no pad.
    QProcessEnvironment env = FakePadProcessEnvironment(scriptFile.fileName(), pad);
    if (!preload)
        env.remove(QStringLiteral("LD_PRELOAD"));
    QProcess probe;
    probe.setProcessEnvironment(env);
    // The arguments are vendor, product and the number of reads; each read prints one line, which
    // is why "4" yields four lines here.
    probe.start(qEnvironmentVariable("INKVALE_FAKEHID_PROBE"), {"1d6a", "3f8c", "4"});
    QVERIFY2(probe.waitForFinished(), qPrintable(probe.errorString()));
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    QCOMPARE(QString::fromUtf8(probe.readAllStandardOutput()), output);
    // Any stderr text fails the row, even when stdout matches.
    QCOMPARE(QString::fromUtf8(probe.readAllStandardError()), QString());
}

void tst_FakeHidPreload::probe_reads_what_is_appended_while_it_runs_data()
{
    QTest::addColumn<QString>("flags");
    QTest::addColumn<int>("nonblockingCalls");

    // The flag decides whether the probe turns on non-blocking mode, so hid_set_nonblocking is
    // expected once with "reports" and never with "blocking".
    QTest::newRow("non-blocking reads") << QString("reports") << 1;
    QTest::newRow("blocking reads") << QString("blocking") << 0;
}

void tst_FakeHidPreload::probe_reads_what_is_appended_while_it_runs()
{
    QFETCH(QString, flags);
    QFETCH(int, nonblockingCalls);

    QTemporaryDir dir;
    const QString strScript = dir.filePath(QStringLiteral("pad.script"));
    const QString strCounters = dir.filePath(QStringLiteral("counters"));
    QVERIFY(WriteFile(strScript, "01\n"));

    QProcess probe;
    probe.setProcessEnvironment(FakePadProcessEnvironment(strScript, QStringLiteral("1d6a:3f8c"), strCounters));
    probe.start(qEnvironmentVariable("INKVALE_FAKEHID_PROBE"), {"1d6a", "3f8c", "3", flags});
    QVERIFY2(probe.waitForStarted(), qPrintable(probe.errorString()));
    QByteArray output;
    QVERIFY2(WaitForOutput(probe, output, "01\n"), output.constData());
    // "wait 2" prints no line in this mode, so only "02" is added to the output.
    QVERIFY(AppendFile(strScript, "wait 2\n02\n"));
    QVERIFY2(WaitForOutput(probe, output, "01\n02\n"), output.constData());
    // Half a line is not a step yet.
    QVERIFY(AppendFile(strScript, "03 04"));
    // After 150 ms the probe must still be running with nothing new printed; an unfinished line
    // must not be read as a report.
    QTest::qWait(150);
    output += probe.readAllStandardOutput();
    QCOMPARE(output, QByteArray("01\n02\n"));
    QCOMPARE(probe.state(), QProcess::Running);
    // Completing the line releases the third and last read, after which the probe should exit.
    QVERIFY(AppendFile(strScript, " 05\n"));
    QVERIFY2(probe.waitForFinished(), qPrintable(probe.errorString()));
    output += probe.readAllStandardOutput();
    QCOMPARE(output, QByteArray("01\n02\n03 04 05\n"));
    QCOMPARE(probe.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(probe.readAllStandardError()), QString());

    const FakePadCounters counters = ReadFakePadCounters(strCounters);
    QVERIFY(counters.bValid);
    QCOMPARE(counters.CallCount("hid_set_nonblocking"), nonblockingCalls);
    // Only a lower bound is checked: three reports were printed, but reads that return no report
    // are counted too.
    QVERIFY(counters.CallCount("hid_read") >= 5);
    QCOMPARE(counters.iOpenHandles, 0);
    QCOMPARE(counters.iMisuse, 0);
    // Passes only if the probe read the whole appended script.
    QVERIFY(counters.bScriptDone);
}

void tst_FakeHidPreload::counters_file_after_exit_data()
{
    QTest::addColumn<QString>("pad");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("calls"); // init exit open set_nonblocking read close, as counted
    QTest::addColumn<int>("open");
    QTest::addColumn<int>("misuse");
    QTest::addColumn<bool>("done");

    const QString strPad = QStringLiteral("1d6a:3f8c");
    QTest::newRow("script read to its end")
        << strPad << QString("01\n") << QStringList{"2"} << QString("1 1 1 1 2 1") << 0 << 0 << true;
    QTest::newRow("script left unread")
        << strPad << QString("01\n02\n") << QStringList{"1"} << QString("1 1 1 1 1 1") << 0 << 0 << false;
    QTest::newRow("handle left open at exit")
        << strPad << QString("01\n") << QStringList{"1", "leave-open"} << QString("1 1 1 1 1 0") << 1 << 1 << true;
    QTest::newRow("no pad to open")
        << QString() << QString("01\n") << QStringList{"1"} << QString("1 1 1 0 0 0") << 0 << 0 << false;
}

void tst_FakeHidPreload::counters_file_after_exit()
{
    QFETCH(QString, pad);
    QFETCH(QString, script);
    QFETCH(QStringList, args);
    QFETCH(QString, calls);
    QFETCH(int, open);
    QFETCH(int, misuse);
    QFETCH(bool, done);

    QTemporaryDir dir;
    const QString strScript = dir.filePath(QStringLiteral("pad.script"));
    const QString strCounters = dir.filePath(QStringLiteral("counters"));
    QVERIFY(WriteFile(strScript, script.toUtf8()));

    QProcess probe;
    probe.setProcessEnvironment(FakePadProcessEnvironment(strScript, pad, strCounters));
    // Each row's args follow vendor and product: the read count, then any option such as
    // "leave-open".
    probe.start(qEnvironmentVariable("INKVALE_FAKEHID_PROBE"), QStringList{"1d6a", "3f8c"} + args);
    QVERIFY2(probe.waitForFinished(), qPrintable(probe.errorString()));
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);

    const FakePadCounters counters = ReadFakePadCounters(strCounters);
    QVERIFY(counters.bValid);
    QStringList got;
    for (const char* szFunction : {"hid_init", "hid_exit", "hid_open", "hid_set_nonblocking", "hid_read", "hid_close"})
        got << QString::number(counters.CallCount(szFunction));
    QCOMPARE(got.join(QLatin1Char(' ')), calls);
    // The probe is expected to read only through hid_read.
    QCOMPARE(counters.CallCount("hid_read_timeout"), 0);
    QCOMPARE(counters.iOpenHandles, open);
    QCOMPARE(counters.iMisuse, misuse);
    QCOMPARE(counters.bScriptDone, done);
    // Written whole through a temporary file, none left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({"counters", "pad.script"}));
}

QTEST_GUILESS_MAIN(tst_FakeHidPreload)
#include "tst_fakehidpreload.moc"
