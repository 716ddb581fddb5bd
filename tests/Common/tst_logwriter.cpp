/*
 * Tests the singleton CLogWriter in direct mode and in thread mode. The cases cover nested start
 * and stop counting, forced stops, file naming and line format, cutting of long lines and of
 * formatted or wide messages, UTF-8 output, echoing to standard output, and queued lines surviving
 * a missing folder. Concurrent writers must lose and mix nothing. Helpers replace close with a
 * version that can be slowed, capture standard output into a file, and split log files into lines
 * and messages. Every test works in a fresh temporary folder, and cleanup force-stops the shared
 * logger so that the next test starts from a stopped state.
 */
#include "LogWriter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cstdio>
#include <thread>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
// While set, every close in this process takes this long, as on a slow network file system.
std::atomic<unsigned int> s_nSlowCloseMicroseconds {0};
} // namespace

// Stands in for the C library's close for the whole test executable, the logger's included.
extern "C" int close(int iFd)
{
    // nPause is read once from the atomic; the real close is reached through syscall rather than
    // by name, because calling close here would call this function again.
    if (const unsigned int nPause = s_nSlowCloseMicroseconds)
        usleep(nPause);
    // Because close is defined in the executable, it takes the place of the C library's close for
    // every caller in the process, including CStdoutCapture and the logger.
    return static_cast<int>(syscall(SYS_close, iFd));
}

namespace
{

// The stamp is 23 characters (for example "2024-01-02 03:04:05:678"), which is the 23 used in the
// line-length arithmetic below.
const QString kStampPattern = "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}:[0-9]{3}";

// Sends standard output to a file for one scope, so that what the logger prints can be read back.
class CStdoutCapture
{
public:
    // stdout is flushed first so that buffered earlier output does not land in the capture file,
    // and the real stdout is kept in m_iSaved for Finish.
    explicit CStdoutCapture(const QString& strPath) : m_strPath(strPath)
    {
        fflush(stdout);
        m_iSaved = dup(STDOUT_FILENO);
        const int iFd = ::open(QFile::encodeName(strPath).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(iFd, STDOUT_FILENO);
        ::close(iFd);
    }
    ~CStdoutCapture() { Finish(); }
    // Finish restores stdout only once; later calls, including the one from the destructor, just
    // read the file again. The flush before dup2 pushes output that printf still buffers into the
    // capture file.
    QByteArray Finish()
    {
        if (m_iSaved >= 0) {
            fflush(stdout);
            dup2(m_iSaved, STDOUT_FILENO);
            ::close(m_iSaved);
            m_iSaved = -1;
        }
        QFile file(m_strPath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QString m_strPath;
    int m_iSaved = -1;
};

QStringList LogFiles(const QString& strFolder)
{
    // Sorting by name puts files named by their start stamp in start order.
    return QDir(strFolder).entryList({"*.log"}, QDir::Files, QDir::Name);
}

QByteArray ReadAll(const QString& strPath)
{
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The lines of a log file without their CR LF; a last piece without CR LF is kept as it is.
QList<QByteArray> Lines(const QByteArray& bytes)
{
    QList<QByteArray> lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray& line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    return lines;
}

QByteArray MessageOf(const QByteArray& line)
{
    // The message starts after the first "): ", so a message that itself contains "): " stays
    // whole; "stamp - L(0): " gives an empty message.
    return line.mid(line.indexOf("): ") + 3);
}

} // namespace

class TestLogWriter : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void stopped_dropsLinesAndPrintsNothing();
    void startsAndStopsAreCounted();
    void forcedStopEndsAtOnce();
    void laterStartKeepsFileAndMode();
    void restartNamesAFileByItsStart();
    void lineFormat_data();
    void lineFormat();
    void longLinesStayInTheirBuffer_data();
    void longLinesStayInTheirBuffer();
    void formattedMessagesAreCut();
    void wideMessagesBecomeUtf8_data();
    void wideMessagesBecomeUtf8();
    void printEchoesVerbatim();
    void threadMode_fileExistsBeforeAnyLine();
    void threadMode_missingFolderKeepsLinesForTheNextFile();
    void threadMode_strayWriterThreadIsReaped();
    void threadMode_lineBeforeStopReachesItsFileDespiteSlowClose();
    void concurrentWritersLoseAndMixNothing_data();
    void concurrentWritersLoseAndMixNothing();

private:
    std::unique_ptr<QTemporaryDir> m_pDir;
    // All tests share the one logger instance, so its state carries over; init checks it is
    // stopped and cleanup forces a stop.
    CLogWriter* m_pLog = CLogWriter::GetInstance();
    QByteArray folder() const { return QFile::encodeName(m_pDir->path()); }
    QString onlyLogFile() const;
};

void TestLogWriter::init()
{
    m_pDir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_pDir->isValid());
    QVERIFY(!m_pLog->IsLogStarted());
}

void TestLogWriter::cleanup()
{
    // The slow close is reset before the forced stop so that cleanup does not pay the delay.
    s_nSlowCloseMicroseconds = 0;
    m_pLog->StopLog(true);
    m_pLog->EnablePrintLog(false);
}

QString TestLogWriter::onlyLogFile() const
{
    const QStringList files = LogFiles(m_pDir->path());
    // Anything other than exactly one log file gives an empty path, whose read is empty, so
    // line-count checks then fail.
    return files.size() == 1 ? m_pDir->filePath(files.first()) : QString();
}

void TestLogWriter::stopped_dropsLinesAndPrintsNothing()
{
    // Printing is enabled on purpose: a stopped log must neither print nor make a file through any
    // of the three write calls.
    m_pLog->EnablePrintLog(true);
    CStdoutCapture capture(m_pDir->filePath("stdout.txt"));
    m_pLog->WriteLogWithFuncNameA("Test::Dropped", 1, "never");
    m_pLog->WriteLogWithFuncNameExA("Test::Dropped", 2, "%s", "never");
    m_pLog->WriteLogWithFuncNameW("Test::Dropped", 3, L"never");
    QCOMPARE(capture.Finish(), QByteArray());
    QCOMPARE(LogFiles(m_pDir->path()), QStringList());
}

void TestLogWriter::startsAndStopsAreCounted()
{
    // Two starts need two stops: after the first stop the log still runs, and after the second the
    // third line is dropped. A further stop still returns true.
    QVERIFY(m_pLog->StartLog(folder().constData(), false));
    QVERIFY(m_pLog->StartLog(folder().constData(), false));
    m_pLog->WriteLogWithFuncNameA("Test::Count", 1, "first");
    QVERIFY(m_pLog->StopLog(false));
    QVERIFY(m_pLog->IsLogStarted());
    m_pLog->WriteLogWithFuncNameA("Test::Count", 2, "second");
    QVERIFY(m_pLog->StopLog(false));
    QVERIFY(!m_pLog->IsLogStarted());
    m_pLog->WriteLogWithFuncNameA("Test::Count", 3, "dropped");
    QVERIFY(m_pLog->StopLog(false));
    QVERIFY(!m_pLog->IsLogStarted());

    const QList<QByteArray> lines = Lines(ReadAll(onlyLogFile()));
    QCOMPARE(lines.size(), 2);
    QCOMPARE(MessageOf(lines[0]), QByteArray("first"));
    QCOMPARE(MessageOf(lines[1]), QByteArray("second"));

    // Stops below zero must not leave a debt that swallows the next start.
    QVERIFY(m_pLog->StartLog(folder().constData(), false));
    QVERIFY(m_pLog->IsLogStarted());
}

void TestLogWriter::forcedStopEndsAtOnce()
{
    // The thread-mode starts raise the count to three; one forced stop ends the log however many
    // starts are open, and a plain start afterwards again needs only one stop.
    for (int i = 0; i < 3; ++i)
        QVERIFY(m_pLog->StartLog(folder().constData(), true));
    QVERIFY(m_pLog->StopLog(true));
    QVERIFY(!m_pLog->IsLogStarted());
    QVERIFY(m_pLog->StopLog(false));
    QVERIFY(!m_pLog->IsLogStarted());
    QVERIFY(m_pLog->StartLog(folder().constData(), false));
    QVERIFY(m_pLog->StopLog(false));
    QVERIFY(!m_pLog->IsLogStarted());
}

void TestLogWriter::laterStartKeepsFileAndMode()
{
    QTemporaryDir other;
    QVERIFY(other.isValid());
    QVERIFY(m_pLog->StartLog(folder().constData(), false));
    // The second start neither moves the log to the other folder nor switches it to thread mode.
    QVERIFY(m_pLog->StartLog(QFile::encodeName(other.path()).constData(), true));
    // Direct mode makes the file with its first line, not before.
    QCOMPARE(LogFiles(m_pDir->path()), QStringList());
    m_pLog->WriteLogWithFuncNameA("Test::Keep", 7, "here");
    QCOMPARE(Lines(ReadAll(onlyLogFile())).size(), 1);
    QCOMPARE(LogFiles(other.path()), QStringList());
}

void TestLogWriter::restartNamesAFileByItsStart()
{
    // The one-millisecond margins let stamps taken at the very edges of the window still pass the
    // range check.
    const QDateTime dtBefore = QDateTime::currentDateTime().addMSecs(-1);
    QVERIFY(m_pLog->StartLog(folder().constData(), false));
    m_pLog->WriteLogWithFuncNameA("Test::Restart", 1, "one");
    QVERIFY(m_pLog->StopLog(false));
    // The pause keeps the second start's millisecond stamp from matching the first, so two
    // separate files appear.
    QTest::qSleep(5);
    QVERIFY(m_pLog->StartLog(folder().constData(), false));
    m_pLog->WriteLogWithFuncNameA("Test::Restart", 2, "two");
    QVERIFY(m_pLog->StopLog(false));
    const QDateTime dtAfter = QDateTime::currentDateTime().addMSecs(1);

    const QStringList files = LogFiles(m_pDir->path());
    QCOMPARE(files.size(), 2);
    // 17 digits are yyyyMMddhhmmsszzz, as parsed below.
    const QRegularExpression reName("^([0-9]{17})\\.log$");
    QList<QByteArray> messages;
    for (const QString& strFile : files) {
        const QRegularExpressionMatch match = reName.match(strFile);
        QVERIFY2(match.hasMatch(), qPrintable(strFile));
        const QDateTime dtStamp = QDateTime::fromString(match.captured(1), "yyyyMMddhhmmsszzz");
        QVERIFY2(dtStamp >= dtBefore && dtStamp <= dtAfter, qPrintable(strFile));
        const QList<QByteArray> lines = Lines(ReadAll(m_pDir->filePath(strFile)));
        QCOMPARE(lines.size(), 1);
        messages << MessageOf(lines[0]);
    }
    QCOMPARE(messages, (QList<QByteArray> {"one", "two"}));
}

void TestLogWriter::lineFormat_data()
{
    QTest::addColumn<bool>("threadMode");
    QTest::newRow("direct") << false;
    QTest::newRow("thread") << true;
}

void TestLogWriter::lineFormat()
{
    QFETCH(bool, threadMode);

    QVERIFY(m_pLog->StartLog(folder().constData(), threadMode));
    m_pLog->WriteLogWithFuncNameA("CommonDevice::EnumDevices", 187, "result -988");
    // An empty label gives " - (-5): ", and "%s" in a plain message is written as is, not used as
    // a format.
    m_pLog->WriteLogWithFuncNameA("", -5, "100% done %s");
    m_pLog->WriteLogWithFuncNameA("L", 0, "");
    QVERIFY(m_pLog->StopLog(false));

    const QByteArray bytes = ReadAll(onlyLogFile());
    const QRegularExpression reLines(QString("^%1 - CommonDevice::EnumDevices\\(187\\): result -988\\r\\n"
                                             "%1 - \\(-5\\): 100% done %s\\r\\n"
                                             "%1 - L\\(0\\): \\r\\n$")
                                         .arg(kStampPattern));
    QVERIFY2(reLines.match(QString::fromUtf8(bytes)).hasMatch(), bytes.constData());
}

void TestLogWriter::longLinesStayInTheirBuffer_data()
{
    QTest::addColumn<int>("labelLength");
    QTest::addColumn<int>("messageLength");

    // The head is 23 + 3 + label + "(1): " = label + 31 bytes, the tail CR LF.
    QTest::newRow("short") << 4 << 10;
    // Label 10 gives a 41-byte head; a 980-byte message plus CR LF makes exactly 1023 bytes, the
    // most a line may hold.
    QTest::newRow("exactly 1023") << 10 << 1023 - 41 - 2;
    // With a 981-byte message the line would be 1024 bytes, one over the limit, so it must be cut
    // to 1023.
    QTest::newRow("one over") << 10 << 1023 - 41 - 1;
    QTest::newRow("long message") << 10 << 5000;
    QTest::newRow("long label") << 3000 << 10;
    QTest::newRow("both long") << 2000 << 2000;
}

void TestLogWriter::longLinesStayInTheirBuffer()
{
    QFETCH(int, labelLength);
    QFETCH(int, messageLength);

    const QByteArray strLabel(labelLength, 'L');
    const QByteArray strMessage(messageLength, 'm');
    QVERIFY(m_pLog->StartLog(folder().constData(), false));
    m_pLog->WriteLogWithFuncNameA(strLabel.constData(), 1, strMessage.constData());
    m_pLog->WriteLogWithFuncNameA("Next", 2, "line");
    QVERIFY(m_pLog->StopLog(false));

    const QByteArray bytes = ReadAll(onlyLogFile());
    const int nFirstEnd = bytes.indexOf("\r\n") + 2;
    const int nFull = 23 + 3 + labelLength + 5 + messageLength + 2;
    // The first CR LF ends the first line, so even a cut line must still end in CR LF and hold
    // exactly min(nFull, 1023) bytes.
    QCOMPARE(nFirstEnd, qMin(nFull, 1023));
    const QByteArray strFirst = bytes.left(nFirstEnd);
    // bytes.left(23) is the stamp, and the 26 bytes of stamp plus " - " leave 974 label bytes that
    // must appear whole; a shorter label is compared in full.
    QVERIFY(strFirst.startsWith(bytes.left(23) + " - " + strLabel.left(1000 - 26)));
    if (nFull <= 1023)
        QVERIFY(strFirst.endsWith(strMessage + "\r\n"));
    // The next line follows intact, so an overlong line spills nothing into it.
    QVERIFY(bytes.mid(nFirstEnd).endsWith(" - Next(2): line\r\n"));
    QCOMPARE(Lines(bytes).size(), 2);
}

void TestLogWriter::formattedMessagesAreCut()
{
    QVERIFY(m_pLog->StartLog(folder().constData(), false));
    m_pLog->WriteLogWithFuncNameExA("Test::Ex", 1, "%s=%d", "count", 42);
    const QByteArray strLong(600, 'n');
    m_pLog->WriteLogWithFuncNameExA("Test::Ex", 2, "%s", strLong.constData());
    m_pLog->WriteLogWithFuncNameExW("Test::Ex", 3, L"%ls=%d", L"wide", -7);
    const std::wstring strWideLong = std::wstring(300, L'a') + std::wstring(300, L'\u00e9');
    m_pLog->WriteLogWithFuncNameExW("Test::Ex", 4, L"%ls", strWideLong.c_str());
    QVERIFY(m_pLog->StopLog(false));

    const QList<QByteArray> lines = Lines(ReadAll(onlyLogFile()));
    QCOMPARE(lines.size(), 4);
    QCOMPARE(MessageOf(lines[0]), QByteArray("count=42"));
    // A 600-byte formatted message is cut to 511 bytes.
    QCOMPARE(MessageOf(lines[1]), QByteArray(511, 'n'));
    QCOMPARE(MessageOf(lines[2]), QByteArray("wide=-7"));
    // The wide message is cut to 511 characters (300 'a' plus 211 'é') before conversion, which
    // gives 722 UTF-8 bytes rather than 511.
    QCOMPARE(QString::fromUtf8(MessageOf(lines[3])), QString(300, 'a') + QString(211, QChar(0xe9)));
}

void TestLogWriter::wideMessagesBecomeUtf8_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");

    QTest::newRow("ascii") << "plain" << true;
    QTest::newRow("latin") << QString::fromUtf8("Gr\u00fc\u00dfe") << true;
    QTest::newRow("cjk") << QString::fromUtf8("\u7b7e\u540d\u677f") << true;
    // This row's text is unused; the message becomes "bad " followed by a lone high surrogate, and
    // the expected result is that the whole line is dropped.
    QTest::newRow("lone surrogate") << QString() << false;
    QTest::newRow("null") << "(null)" << true;
}

void TestLogWriter::wideMessagesBecomeUtf8()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);

    std::wstring strWide = text.toStdWString();
    if (!valid)
        strWide = std::wstring(L"bad ") + wchar_t(0xD800);
    // A QString cannot carry a null pointer, so the "null" row is recognised by its tag; a null
    // message is expected to appear as "(null)".
    const bool bNull = QByteArray(QTest::currentDataTag()) == "null";
    // Stopped, a null message is dropped like any other.
    m_pLog->WriteLogWithFuncNameW("Test::Wide", 8, bNull ? nullptr : strWide.c_str());
    QVERIFY(m_pLog->StartLog(folder().constData(), false));
    m_pLog->WriteLogWithFuncNameW("Test::Wide", 9, bNull ? nullptr : strWide.c_str());
    m_pLog->WriteLogWithFuncNameA("Test::Wide", 10, "after");
    QVERIFY(m_pLog->StopLog(false));

    const QList<QByteArray> lines = Lines(ReadAll(onlyLogFile()));
    QList<QByteArray> expected;
    if (valid)
        expected << text.toUtf8();
    expected << "after";
    QList<QByteArray> messages;
    for (const QByteArray& line : lines)
        messages << MessageOf(line);
    QCOMPARE(messages, expected);
}

void TestLogWriter::printEchoesVerbatim()
{
    QVERIFY(m_pLog->StartLog(folder().constData(), false));
    m_pLog->EnablePrintLog(true);
    CStdoutCapture capture(m_pDir->filePath("stdout.txt"));
    // The format-like sequences must be echoed literally, and the printed bytes must equal the
    // file's bytes exactly.
    m_pLog->WriteLogWithFuncNameA("Test::Print", 5, "50% %s %d %n");
    const QByteArray printed = capture.Finish();
    m_pLog->EnablePrintLog(false);
    QVERIFY(m_pLog->StopLog(false));

    QVERIFY2(printed.endsWith(" - Test::Print(5): 50% %s %d %n\r\n"), printed.constData());
    QCOMPARE(printed, ReadAll(onlyLogFile()));
}

void TestLogWriter::threadMode_fileExistsBeforeAnyLine()
{
    QVERIFY(m_pLog->StartLog(folder().constData(), true));
    // The file is made by the writer thread, so the test waits for it; it must exist and be empty
    // before any line is written.
    QTRY_VERIFY_WITH_TIMEOUT(!onlyLogFile().isEmpty(), 10000);
    QCOMPARE(QFileInfo(onlyLogFile()).size(), 0);
    m_pLog->WriteLogWithFuncNameA("Test::Thread", 1, "queued");
    QVERIFY(m_pLog->StopLog(false));
    // The stop must flush the queued line into the file.
    QCOMPARE(Lines(ReadAll(onlyLogFile())).size(), 1);
}

void TestLogWriter::threadMode_missingFolderKeepsLinesForTheNextFile()
{
    const QByteArray strMissing = folder() + "/not/there";
    // The start still succeeds with a missing folder; the lines stay queued and the folder is not
    // created.
    QVERIFY(m_pLog->StartLog(strMissing.constData(), true));
    m_pLog->WriteLogWithFuncNameA("Test::Queue", 1, "kept one");
    m_pLog->WriteLogWithFuncNameA("Test::Queue", 2, "kept two");
    QVERIFY(m_pLog->StopLog(false));
    QVERIFY(!QFileInfo::exists(QFile::decodeName(strMissing)));

    // A direct-mode log does not take them; the next thread-mode log does, oldest first.
    QVERIFY(m_pLog->StartLog(folder().constData(), false));
    m_pLog->WriteLogWithFuncNameA("Test::Queue", 3, "direct");
    QVERIFY(m_pLog->StopLog(false));
    const QString strDirectFile = onlyLogFile();
    QCOMPARE(Lines(ReadAll(strDirectFile)).size(), 1);
    // The direct file is removed so that onlyLogFile finds only the new thread-mode file.
    QVERIFY(QFile::remove(strDirectFile));

    QVERIFY(m_pLog->StartLog(folder().constData(), true));
    m_pLog->WriteLogWithFuncNameA("Test::Queue", 4, "new");
    QVERIFY(m_pLog->StopLog(false));
    QList<QByteArray> messages;
    for (const QByteArray& line : Lines(ReadAll(onlyLogFile())))
        messages << MessageOf(line);
    QCOMPARE(messages, (QList<QByteArray> {"kept one", "kept two", "new"}));
}

void TestLogWriter::threadMode_strayWriterThreadIsReaped()
{
    // Started by hand while the log is stopped, the thread ends at once; a later start must not leak it.
    m_pLog->RunWriteLogThread();
    QVERIFY(m_pLog->StartLog(folder().constData(), true));
    m_pLog->WriteLogWithFuncNameA("Test::Stray", 1, "written");
    QVERIFY(m_pLog->StopLog(false));
    QCOMPARE(Lines(ReadAll(onlyLogFile())).size(), 1);
}

void TestLogWriter::threadMode_lineBeforeStopReachesItsFileDespiteSlowClose()
{
    // The writer thread spends most of each cycle closing the file, so the last line mostly comes
    // while it closes; it must still reach the file of that log, never a later one.
    constexpr int nRuns = 50;
    // Each close now takes 3 ms.
    s_nSlowCloseMicroseconds = 3000;
    QStringList listLost;
    for (int nRun = 0; nRun < nRuns; ++nRun) {
        const QString strFolder = m_pDir->filePath(QString::number(nRun));
        QVERIFY(QDir().mkpath(strFolder));
        QVERIFY(m_pLog->StartLog(QFile::encodeName(strFolder).constData(), true));
        // Waiting for the file makes sure the writer thread has opened it and is cycling before
        // the last line is sent.
        QTRY_VERIFY_WITH_TIMEOUT(LogFiles(strFolder).size() == 1, 10000);
        // A pause of a varying share of a cycle, so the line meets the thread at every step of it.
        usleep(static_cast<unsigned int>(nRun % 7) * 500);
        m_pLog->WriteLogWithFuncNameA("Test::Last", nRun, "last");
        QVERIFY(m_pLog->StopLog(false));
        const QStringList listFiles = LogFiles(strFolder);
        // Exactly one file means the last line did not open a second file in that folder.
        QCOMPARE(listFiles.size(), 1);
        // Lost runs are collected rather than failing at the first one, so the message lists every
        // failing run.
        if (Lines(ReadAll(strFolder + "/" + listFiles.first())).size() != 1)
            listLost << QString::number(nRun);
    }
    QVERIFY2(listLost.isEmpty(), qPrintable("lost in runs " + listLost.join(' ')));
}

void TestLogWriter::concurrentWritersLoseAndMixNothing_data()
{
    QTest::addColumn<bool>("threadMode");
    QTest::newRow("direct") << false;
    QTest::newRow("thread") << true;
}

void TestLogWriter::concurrentWritersLoseAndMixNothing()
{
    QFETCH(bool, threadMode);
    // 8 threads times 400 lines gives 3200 lines, which must all arrive.
    constexpr int nThreads = 8;
    constexpr int nLinesEach = 400;

    QVERIFY(m_pLog->StartLog(folder().constData(), threadMode));
    std::vector<std::thread> vecThreads;
    for (int t = 0; t < nThreads; ++t) {
        vecThreads.emplace_back([this, t] {
            // Start and stop of a nested user race with the writers and must not disturb them.
            m_pLog->StartLog("/nonexistent", false);
            // Each thread's padding has its own length (50 + 20t) and letter ('a' + t), so a line
            // mixed from two threads would fail the match below.
            const std::string strPad(50 + t * 20, char('a' + t));
            for (int n = 0; n < nLinesEach; ++n)
                m_pLog->WriteLogWithFuncNameExA("Test::Threads", t, "%d %d %s", t, n, strPad.c_str());
            m_pLog->StopLog(false);
        });
    }
    for (auto& thread : vecThreads)
        thread.join();
    QVERIFY(m_pLog->IsLogStarted());
    QVERIFY(m_pLog->StopLog(false));
    QVERIFY(!m_pLog->IsLogStarted());

    const QByteArray bytes = ReadAll(onlyLogFile());
    QVERIFY(bytes.endsWith("\r\n"));
    const QList<QByteArray> lines = Lines(bytes);
    QCOMPARE(lines.size(), nThreads * nLinesEach);
    // Thread numbers are below 8, so one digit is enough for the label's line number and for the
    // first number of the message.
    const QRegularExpression reLine(QString("^%1 - Test::Threads\\(([0-9])\\): ([0-9]) ([0-9]+) ([a-z]+)$")
                                        .arg(kStampPattern));
    std::vector<int> vecNext(nThreads, 0);
    for (const QByteArray& line : lines) {
        const QRegularExpressionMatch match = reLine.match(QString::fromLatin1(line));
        QVERIFY2(match.hasMatch(), line.constData());
        const int t = match.captured(2).toInt();
        QCOMPARE(match.captured(1).toInt(), t);
        // The counters must rise by one per thread, so a lost, repeated or reordered line of any
        // thread fails here.
        QCOMPARE(match.captured(3).toInt(), vecNext[t]);
        QCOMPARE(match.captured(4), QString(50 + t * 20, QChar('a' + t)));
        ++vecNext[t];
    }
}

QTEST_GUILESS_MAIN(TestLogWriter)
#include "tst_logwriter.moc"
