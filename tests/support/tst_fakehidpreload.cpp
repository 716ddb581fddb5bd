// The preloaded fake pad takes the real hidapi's place in a program linked against the real library.
#include "fakepadprocess.h"

#include <QProcess>
#include <QTemporaryFile>
#include <QtTest>

class tst_FakeHidPreload : public QObject
{
    Q_OBJECT

private slots:
    void probe_meets_the_fake_pad_data();
    void probe_meets_the_fake_pad();
};

void tst_FakeHidPreload::probe_meets_the_fake_pad_data()
{
    QTest::addColumn<bool>("preload");
    QTest::addColumn<QString>("pad");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("output");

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

    QProcessEnvironment env = FakePadProcessEnvironment(scriptFile.fileName(), pad);
    if (!preload)
        env.remove(QStringLiteral("LD_PRELOAD"));
    QProcess probe;
    probe.setProcessEnvironment(env);
    probe.start(qEnvironmentVariable("INKVALE_FAKEHID_PROBE"), {"1d6a", "3f8c", "4"});
    QVERIFY2(probe.waitForFinished(), qPrintable(probe.errorString()));
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    QCOMPARE(QString::fromUtf8(probe.readAllStandardOutput()), output);
    QCOMPARE(QString::fromUtf8(probe.readAllStandardError()), QString());
}

QTEST_GUILESS_MAIN(tst_FakeHidPreload)
#include "tst_fakehidpreload.moc"
