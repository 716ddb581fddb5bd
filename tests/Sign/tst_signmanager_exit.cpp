// A program that ends with a capture running: at exit the facade is destroyed before the device, releases
// the pad it still finds, and nothing crashes or is left open.
#include "fakepadprocess.h"
#include "fixturemount.h"
#include "requireroot.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Runs the capture in a child process, so what is checked is the real end of a program, with its
// statics destroyed in their own order; a crash during that teardown shows here as an abnormal
// exit status rather than taking the test down.
class TestSignManagerExit : public QObject
{
    Q_OBJECT

private slots:
    void exitReleasesPadInOrder();
};

void TestSignManagerExit::exitReleasesPadInOrder()
{
    INKVALE_REQUIRE_ROOT();
    CFixtureMount mount(QStringLiteral("desktop-with-pad"));
    QVERIFY2(mount.IsMounted(), qPrintable(mount.ErrorString()));
    QTemporaryDir folder;
    // The script file is created empty before the helper starts, and its path goes into the
    // helper's environment together with the id string and the counters path.
    const QString strScript = folder.filePath(QStringLiteral("script"));
    const QString strCounters = folder.filePath(QStringLiteral("counters"));
    QFile script(strScript);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.close();

    QProcess helper;
    helper.setProcessEnvironment(FakePadProcessEnvironment(strScript, QStringLiteral("1d6a:3f8c"), strCounters));
    // The helper's errors pass straight through to this test's error output, while its standard
    // output stays captured for the check of the printed start result.
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.start(QStringLiteral(INKVALE_EXIT_HELPER), QStringList());
    // A helper that hangs while exiting fails here after sixty seconds instead of blocking the
    // run.
    QVERIFY(helper.waitForFinished(60000));
    QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
    QCOMPARE(helper.exitCode(), 0);
    // "start 0 window 1" means StartSign returned 0 and the window was shown, so a capture was
    // still running when main returned.
    QVERIFY(helper.readAllStandardOutput().contains("start 0 window 1\n"));

    const FakePadCounters counters = ReadFakePadCounters(strCounters);
    QVERIFY(counters.bValid);
    // Exactly one open and one close, with no handle left open and no misuse counted, show the
    // teardown released the pad once.
    QCOMPARE(counters.CallCount(QStringLiteral("hid_open")), 1);
    QCOMPARE(counters.CallCount(QStringLiteral("hid_close")), 1);
    QCOMPARE(counters.iOpenHandles, 0);
    QCOMPARE(counters.iMisuse, 0);
}

QTEST_MAIN(TestSignManagerExit)
#include "tst_signmanager_exit.moc"
