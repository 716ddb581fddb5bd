/*
 * Tests for CCommonTool: timestamped temporary file names, clock readings, sound playback and the
 * running-process search. The name tests pin the path layout folder/stamp_count.ext, per-object
 * counting, distinct numbers across threads and a 259-byte limit. The sound and search tests first
 * set up PATH or a spawned child, which CChild ends, and then call CCommonTool inside a scratch
 * folder entered through CWorkingFolder. They check that an odd name reaches the player or the
 * search as one literal value, and that no file from the name's shell text appears in that folder.
 */
#include "commontool.h"
#include "scopedenv.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <set>
#include <thread>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

// Environment handed unchanged to the spawned child.
extern char** environ;

namespace
{

// Ends and reaps a child process when the test leaves.
class CChild
{
public:
    // Holds the pid of a child spawned by the test.
    explicit CChild(pid_t pid) : m_pid(pid) {}
    ~CChild()
    {
        // Kill first, then wait, so the child neither outlives the test nor is left unreaped.
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    CChild(const CChild&) = delete;
    CChild& operator=(const CChild&) = delete;

private:
    pid_t m_pid;
};

// Runs the scope in another working folder, where a name that ran as a command would leave its file.
class CWorkingFolder
{
public:
    // The old folder is recorded before switching. If setCurrent fails, isEntered() is false and
    // the destructor still restores the old folder.
    explicit CWorkingFolder(const QString& strFolder) : m_strOld(QDir::currentPath())
    {
        m_bEntered = QDir::setCurrent(strFolder);
    }
    ~CWorkingFolder() { QDir::setCurrent(m_strOld); }
    CWorkingFolder(const CWorkingFolder&) = delete;
    CWorkingFolder& operator=(const CWorkingFolder&) = delete;
    bool isEntered() const { return m_bEntered; }

private:
    QString m_strOld;
    bool m_bEntered = false;
};

// Last path component, or the whole string when it holds no slash.
QString FileNameOf(const std::string& strPath)
{
    return QString::fromStdString(strPath).section('/', -1);
}

} // namespace

class TestCommonTool : public QObject
{
    Q_OBJECT

private slots:
    void tempName_extensionGetsOneLeadingDot_data();
    void tempName_extensionGetsOneLeadingDot();
    void tempName_stampIsLocalTimeInFixedWidths();
    void tempName_countsPerObject();
    void tempName_concurrentCallsTakeDistinctNumbers();
    void tempName_tooLongIsRefused();
    void clock_readingsAgree();
    void playSound_handsTheExactNameToThePlayer_data();
    void playSound_handsTheExactNameToThePlayer();
    void playSound_missingPlayerReturns();
    void searchRunningApp_nameIsLiteral_data();
    void searchRunningApp_nameIsLiteral();
    void searchRunningApp_absentNameRunsNothing();
};

void TestCommonTool::tempName_extensionGetsOneLeadingDot_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("suffix");

    QTest::newRow("dotted extension stays") << "/tmp" << ".log" << "/tmp/" << "_0.log";
    QTest::newRow("bare extension gets its dot") << "/tmp" << "log" << "/tmp/" << "_0.log";
    QTest::newRow("double extension") << "/tmp" << "tar.gz" << "/tmp/" << "_0.tar.gz";
    // An empty extension leaves a dot alone at the end.
    QTest::newRow("empty extension ends in a dot") << "/tmp" << "" << "/tmp/" << "_0.";
    // A trailing slash in the folder is kept and one more is added.
    QTest::newRow("folder with slash gets another") << "/tmp/" << "wav" << "/tmp//" << "_0.wav";
    QTest::newRow("relative folder unchanged") << "a/b" << "wav" << "a/b/" << "_0.wav";
}

void TestCommonTool::tempName_extensionGetsOneLeadingDot()
{
    QFETCH(QString, folder);
    QFETCH(QString, extension);
    QFETCH(QString, prefix);
    QFETCH(QString, suffix);

    CCommonTool tool;
    const QString strPath =
        QString::fromStdString(tool.GenerateTempFilePathWithTimestamp(folder.toStdString(), extension.toStdString()));
    QVERIFY2(strPath.startsWith(prefix), qPrintable(strPath));
    QVERIFY2(strPath.endsWith(suffix), qPrintable(strPath));
    // Pins the stamp to 17 characters: for /tmp and log, 5 + 17 + 6 = 28.
    QCOMPARE(strPath.size(), prefix.size() + 17 + suffix.size());
}

void TestCommonTool::tempName_stampIsLocalTimeInFixedWidths()
{
    CCommonTool tool;
    // The milliseconds come from a later clock read than the seconds, so the stamp may lag by up to a second.
    const QDateTime dtBefore = QDateTime::currentDateTime().addMSecs(-1000);
    const std::string strPath = tool.GenerateTempFilePathWithTimestamp("/tmp", "wav");
    const QDateTime dtAfter = QDateTime::currentDateTime().addMSecs(1000);

    const QRegularExpressionMatch match =
        QRegularExpression("^/tmp/([0-9]{17})_0\\.wav$").match(QString::fromStdString(strPath));
    QVERIFY2(match.hasMatch(), strPath.c_str());
    // Year, month, day, hour, minute, second and millisecond, each zero-padded to a fixed width.
    const QDateTime dtStamp = QDateTime::fromString(match.captured(1), "yyyyMMddhhmmsszzz");
    QVERIFY(dtStamp.isValid());
    // The window is widened by a second on each side to allow for that lag.
    QVERIFY2(dtStamp >= dtBefore && dtStamp <= dtAfter, qPrintable(dtStamp.toString(Qt::ISODateWithMs)));
}

void TestCommonTool::tempName_countsPerObject()
{
    CCommonTool first;
    CCommonTool second;
    // Each object keeps its own counter from 0: first gives 0, 1, 2, while second starts its own
    // 0.
    QVERIFY(FileNameOf(first.GenerateTempFilePathWithTimestamp("/tmp", "wav")).endsWith("_0.wav"));
    QVERIFY(FileNameOf(first.GenerateTempFilePathWithTimestamp("/tmp", "wav")).endsWith("_1.wav"));
    QVERIFY(FileNameOf(second.GenerateTempFilePathWithTimestamp("/tmp", "wav")).endsWith("_0.wav"));
    QVERIFY(FileNameOf(first.GenerateTempFilePathWithTimestamp("/tmp", "wav")).endsWith("_2.wav"));
}

void TestCommonTool::tempName_concurrentCallsTakeDistinctNumbers()
{
    constexpr int nThreads = 8;
    constexpr int nCallsEach = 500;
    CCommonTool tool;
    std::vector<std::vector<std::string>> vecNames(nThreads);
    std::vector<std::thread> vecThreads;
    for (int i = 0; i < nThreads; ++i) {
        // Each thread pushes only to its own inner vector, which was sized up front, so vecNames
        // needs no lock.
        vecThreads.emplace_back([&tool, &vecNames, i] {
            for (int n = 0; n < nCallsEach; ++n)
                vecNames[i].push_back(tool.GenerateTempFilePathWithTimestamp("/tmp", ".x"));
        });
    }
    for (auto& thread : vecThreads)
        thread.join();

    std::set<int> setNumbers;
    for (const auto& vecOne : vecNames) {
        for (const std::string& strName : vecOne) {
            const QString strFile = FileNameOf(strName);
            // The number lies between the first '_' and the next '.': for STAMP_42.x, section('_',
            // 1) is "42.x" and section('.', 0, 0) is "42".
            setNumbers.insert(strFile.section('_', 1).section('.', 0, 0).toInt());
        }
    }
    // 4000 distinct numbers running from 0 to 3999 mean that every call took its own number and
    // none was skipped.
    QCOMPARE(setNumbers.size(), size_t(nThreads * nCallsEach));
    QCOMPARE(*setNumbers.begin(), 0);
    QCOMPARE(*setNumbers.rbegin(), nThreads * nCallsEach - 1);
}

void TestCommonTool::tempName_tooLongIsRefused()
{
    CCommonTool tool;
    // 259 bytes fit: folder + "/" + 17 digits + "_0" + ".x" = folder + 22.
    const std::string strFits(259 - 22, 'f');
    QCOMPARE(tool.GenerateTempFilePathWithTimestamp(strFits, ".x").size(), size_t(259));
    // Two more bytes make 261, which gives an empty string instead of a path.
    QCOMPARE(tool.GenerateTempFilePathWithTimestamp(strFits + "ff", ".x"), std::string());
    // An over-long extension is refused the same way.
    QCOMPARE(tool.GenerateTempFilePathWithTimestamp("/tmp", std::string(300, 'e')), std::string());
}

void TestCommonTool::clock_readingsAgree()
{
    const long nSecondBefore = CCommonTool::GetCurrentTimestampSecond();
    const long nMillisecond = CCommonTool::GetCurrentTimestampMillisecond();
    timeval tvNow {};
    QCOMPARE(CCommonTool::gettimeofday(&tvNow, nullptr), 0);
    const long nSecondAfter = CCommonTool::GetCurrentTimestampSecond();
    // The millisecond reading divided by 1000 must fall between the two second readings, so all
    // three share one epoch.
    QVERIFY(nMillisecond / 1000 >= nSecondBefore && nMillisecond / 1000 <= nSecondAfter);
    QVERIFY(tvNow.tv_sec >= nSecondBefore && tvNow.tv_sec <= nSecondAfter);
    QVERIFY(nMillisecond > 1600000000000L);

    const QDateTime dtBefore = QDateTime::currentDateTime();
    int iYear = 0, iMonth = 0, iDay = 0, iHour = 0, iMinute = 0, iSecond = 0, iMillisecond = -1;
    // iMillisecond starts at -1, so a value that was never written fails the 0..999 check.
    CCommonTool::GetCurrentTimeEx(iYear, iMonth, iDay, iHour, iMinute, iSecond, iMillisecond);
    int iDateYear = 0, iDateMonth = 0, iDateDay = 0;
    CCommonTool::GetCurrentDate(iDateYear, iDateMonth, iDateDay);
    const QDateTime dtAfter = QDateTime::currentDateTime();

    QVERIFY(iMillisecond >= 0 && iMillisecond <= 999);
    // Milliseconds are dropped, so the reading may lie up to a second before dtBefore; hence
    // addSecs(-1).
    const QDateTime dtRead(QDate(iYear, iMonth, iDay), QTime(iHour, iMinute, iSecond));
    QVERIFY2(dtRead >= dtBefore.addSecs(-1) && dtRead <= dtAfter, qPrintable(dtRead.toString(Qt::ISODate)));
    const QDate dateRead(iDateYear, iDateMonth, iDateDay);
    // Either date is accepted in case midnight passes between the reads.
    QVERIFY(dateRead == dtBefore.date() || dateRead == dtAfter.date());
}

void TestCommonTool::playSound_handsTheExactNameToThePlayer_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("plain") << QByteArray("/tmp/ding.wav");
    QTest::newRow("blanks") << QByteArray("my sounds/two  blanks.wav");
    QTest::newRow("quotes") << QByteArray("it's \"loud\".wav");
    // If a shell ran this name, its touch commands would leave extra files that the final folder
    // listing would show.
    QTest::newRow("shell syntax") << QByteArray("a;touch pwned;$(touch pwned2)`touch pwned3`|x&y>z.wav");
    // A leading dash must still arrive as the one argument, not as an option.
    QTest::newRow("leading dash") << QByteArray("-n");
    QTest::newRow("empty") << QByteArray("");
}

void TestCommonTool::playSound_handsTheExactNameToThePlayer()
{
    QFETCH(QByteArray, name);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The stand-in player writes its arguments only after a pause, so an early return would find no record.
    const QString strPlayer = dir.filePath("play");
    {
        QFile fileScript(strPlayer);
        QVERIFY(fileScript.open(QIODevice::WriteOnly));
        // Records the argument count, then the first argument byte for byte. The rename makes the
        // record appear only once it is complete.
        fileScript.write("#!/bin/sh\nsleep 0.2\n{ echo \"$#\"; printf '%s' \"$1\"; } > \"$PLAY_RECORD.part\"\n"
                         "mv \"$PLAY_RECORD.part\" \"$PLAY_RECORD\"\n");
    }
    QVERIFY(QFile::setPermissions(strPlayer, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString strRecord = dir.filePath("record");
    // The temp folder goes first in PATH, so the play script there is found first.
    const CScopedEnv envPath("PATH", QFile::encodeName(dir.path()) + ":" + qgetenv("PATH"));
    const CScopedEnv envRecord("PLAY_RECORD", QFile::encodeName(strRecord));
    {
        // Run inside the temp folder, so a name run as a command would leave its files where the
        // listing below looks.
        const CWorkingFolder working(dir.path());
        QVERIFY(working.isEntered());
        CCommonTool::PlaySoundEx(name.constData());
    }

    QFile fileRecord(strRecord);
    // The record exists only after the script's 0.2-second pause, so opening it shows the call
    // waited for the player.
    QVERIFY2(fileRecord.open(QIODevice::ReadOnly), "PlaySoundEx returned before the player ended");
    // Exactly one argument equal to the name: "1", a newline, then the name's bytes.
    QCOMPARE(fileRecord.readAll(), QByteArray("1\n") + name);
    QDir folder(dir.path());
    // Only the script and its record may exist; entryList sorts by name, giving "play record".
    QCOMPARE(folder.entryList(QDir::Files).join(' '), QString("play record"));
}

void TestCommonTool::playSound_missingPlayerReturns()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // PATH names only an empty folder, so no player is found; the test passes if the call returns.
    const CScopedEnv envPath("PATH", QFile::encodeName(dir.path()));
    CCommonTool::PlaySoundEx("/tmp/ding.wav");
}

void TestCommonTool::searchRunningApp_nameIsLiteral_data()
{
    // Process names are cut to 15 bytes by the kernel; these stay within that.
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "inkvsleeper";
    QTest::newRow("blanks") << "ink v sleeper";
    QTest::newRow("quotes") << "ink'v\"slp";
    QTest::newRow("semicolon") << "ink;touch M";
    QTest::newRow("substitution") << "ink$(touch M)";
    QTest::newRow("backquotes") << "ink`touch M`";
}

void TestCommonTool::searchRunningApp_nameIsLiteral()
{
    QFETCH(QString, name);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString strProgram = dir.filePath(name);
    // A symlink carrying the case's name, so the process started through it takes that name.
    QVERIFY(QFile::link("/bin/sleep", strProgram));
    // glibc's posix_spawn returns only once the child has run exec, so its new name is visible at once.
    const QByteArray strProgramBytes = QFile::encodeName(strProgram);
    char szSeconds[] = "60";
    char* argv[] = {const_cast<char*>(strProgramBytes.constData()), szSeconds, nullptr};
    pid_t pid = 0;
    // Spawned directly without a shell, so the odd name is never parsed by one.
    QCOMPARE(posix_spawn(&pid, strProgramBytes.constData(), nullptr, nullptr, argv, environ), 0);
    // From here on, the child is killed and reaped however the test ends.
    const CChild child(pid);
    const auto nPid = static_cast<unsigned long>(pid);

    const CWorkingFolder working(dir.path());
    QVERIFY(working.isEntered());
    // Starts with an entry that must not survive the call.
    std::vector<unsigned long> vecPids {12345};
    const int iFound = CCommonTool::SearchRunningApp(QFile::encodeName(name).constData(), vecPids);

    // The return value is the found pid, and the list holds that pid alone.
    QCOMPARE(static_cast<unsigned long>(iFound), nPid);
    QCOMPARE(vecPids, std::vector<unsigned long> {nPid});
    QVERIFY2(!QFile::exists(dir.filePath("M")), "the name ran as a command");
}

void TestCommonTool::searchRunningApp_absentNameRunsNothing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const CWorkingFolder working(dir.path());
    QVERIFY(working.isEntered());
    std::vector<unsigned long> vecPids {1, 2};
    // A name that reads as shell commands, and an empty name: both must find nothing and return 0.
    const int iFound = CCommonTool::SearchRunningApp("none' ; touch M ; echo 7 '", vecPids);
    const int iFoundEmpty = CCommonTool::SearchRunningApp("", vecPids);

    QCOMPARE(iFound, 0);
    QCOMPARE(iFoundEmpty, 0);
    // The earlier list is cleared even though nothing is found.
    QVERIFY(vecPids.empty());
    QVERIFY2(!QFile::exists(dir.filePath("M")), "the name ran as a command");
}

QTEST_GUILESS_MAIN(TestCommonTool)
#include "tst_commontool.moc"
