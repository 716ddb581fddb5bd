/*
 * Tests the file helpers of CCommonToolQTWithoutGUI: UUID creation, building task paths under the
 * temporary folder named by TMPDIR, whole-file writing and reading, and turning files into JSON
 * objects and back. Every test works inside one QTemporaryDir, which init empties before each test
 * function, and entries() lets a test require that nothing beyond the expected files was left
 * behind. Content and Put read and write through QFile directly, so the expectations never depend
 * on the code under test. CFileSizeLimit lowers the process file-size limit for one scope to make
 * writes fail on purpose, and the path tests set or unset TMPDIR while a CScopedEnv for it is
 * alive.
 */
#include "commontoolqtwithoutgui.h"
#include "scopedenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Gives a marker text when the file cannot be opened, so a comparison against an expected empty
// content still fails for a missing file.
QByteArray Content(const QString& strPath)
{
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Creates or truncates the file; a failed open or short write is recorded as a test failure here,
// and the macros return from this helper at that point.
void Put(const QString& strPath, const QByteArray& bytes)
{
    QFile file(strPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// Files cannot grow past nBytes in this process while the scope lasts; the write past it fails
// (EFBIG) instead of raising SIGXFSZ.
class CFileSizeLimit
{
public:
    // The old limit is saved before anything changes so the destructor can put it back. SIGXFSZ is
    // ignored before the limit drops, so an oversized write returns an error instead of ending the
    // test process. Only rlim_cur is lowered and the hard limit is kept, and m_bSet records
    // whether setrlimit accepted the change; with nBytes 4096, a 64 KiB write cannot complete.
    explicit CFileSizeLimit(rlim_t nBytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_limitOld);
        m_pOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_limitOld;
        limit.rlim_cur = nBytes;
        m_bSet = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    // Restores both the old limit and the old SIGXFSZ disposition even when the constructor's
    // setrlimit failed, since both were captured before that attempt.
    ~CFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_limitOld);
        std::signal(SIGXFSZ, m_pOldHandler);
    }
    // Copying is deleted so exactly one object restores the saved limit and handler.
    CFileSizeLimit(const CFileSizeLimit&) = delete;
    CFileSizeLimit& operator=(const CFileSizeLimit&) = delete;
    bool isSet() const { return m_bSet; }

private:
    rlimit m_limitOld {};
    // Holds SIG_DFL until the constructor stores the disposition that std::signal returned.
    void (*m_pOldHandler)(int) = SIG_DFL;
    bool m_bSet = false;
};

} // namespace

// QtTest runs each private slot as a test function and calls init before each one; a slot ending
// in _data supplies the rows for the slot of the same name without that suffix.
class TestCommonToolQtFiles : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void uuid_isBracedRandomVersion4();
    void taskPath_joinsTempFolderFolderUuidAndSuffix_data();
    void taskPath_joinsTempFolderFolderUuidAndSuffix();
    void taskPath_emptyUuidGivesNull_data();
    void taskPath_emptyUuidGivesNull();

    void writeRead_roundTrip_data();
    void writeRead_roundTrip();
    void write_missingFolderCreatesNothing();
    void write_failedWriteKeepsTheOldContent_data();
    void write_failedWriteKeepsTheOldContent();
    void write_deviceFailureIsReported();
    void write_keepsLinksAndMode();
    void read_failureKeepsTheBuffer_data();
    void read_failureKeepsTheBuffer();

    void fileToJson_onlyAnObjectComesBack_data();
    void fileToJson_onlyAnObjectComesBack();
    void jsonToFile_writesCompactJson();
    void jsonToFile_emptyObjectLeavesTheFileAlone();

private:
    // A name containing a slash yields a path into a subfolder that need not exist, which the
    // missing-folder test relies on.
    QString path(const QString& strName) const { return m_dir.filePath(strName); }
    QStringList entries() const
    {
        // Hidden entries are listed too, so a stray temporary or backup file beside the target
        // still makes the tests' entry comparisons fail.
        return QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    // Created once for the whole test object, so its contents are cleared by init rather than by
    // making a new folder.
    QTemporaryDir m_dir;
};

void TestCommonToolQtFiles::init()
{
    // If the temporary folder could not be created, each test stops here.
    QVERIFY(m_dir.isValid());
    // QFile::remove fails on a folder, so folders such as the one made in
    // write_missingFolderCreatesNothing fall through to removeRecursively.
    for (const QString& strName : entries())
        QVERIFY(QFile::remove(path(strName)) || QDir(path(strName)).removeRecursively());
}

void TestCommonToolQtFiles::uuid_isBracedRandomVersion4()
{
    // Requires lower-case hex inside braces, version digit 4 at the start of the third group, and
    // a variant digit of 8, 9, a or b at the start of the fourth.
    const QRegularExpression reUuid(
        "^\\{[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\\}$");
    QSet<QString> setSeen;
    for (int i = 0; i < 100; ++i) {
        const QString strUuid = CCommonToolQTWithoutGUI::CreateUUID();
        QVERIFY2(reUuid.match(strUuid).hasMatch(), qPrintable(strUuid));
        setSeen.insert(strUuid);
    }
    // All 100 results went into a set, so a size of 100 shows no value repeated.
    QCOMPARE(setSeen.size(), 100);
}

void TestCommonToolQtFiles::taskPath_joinsTempFolderFolderUuidAndSuffix_data()
{
    QTest::addColumn<QByteArray>("tmpdir"); // a null array: TMPDIR unset
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("expected");

    // Default-constructed so isNull is true; the last row's QByteArray("") is empty but not null
    // and therefore sets TMPDIR to an empty value.
    const QByteArray unset;
    // With TMPDIR unset the expected base is /tmp, joined to the folder, the uuid and a dot plus
    // the suffix.
    QTest::newRow("image") << unset << "{u}" << "png" << "grab_tmp" << "/tmp/grab_tmp/{u}.png";
    QTest::newRow("status") << unset << "{u}" << "status" << "grab_tmp" << "/tmp/grab_tmp/{u}.status";
    QTest::newRow("empty suffix has no dot") << unset << "{u}" << "" << "grab_tmp" << "/tmp/grab_tmp/{u}";
    QTest::newRow("empty folder") << unset << "{u}" << "png" << "" << "/tmp/{u}.png";
    // The C++ literal holds one backslash, which must turn into a folder separator.
    QTest::newRow("backslash becomes a slash") << unset << "{u}" << "png" << "a\\b" << "/tmp/a/b/{u}.png";
    // This literal holds two backslashes, which must end up as one slash, while three or four
    // slashes in the rows below must leave exactly two.
    QTest::newRow("two backslashes fold") << unset << "{u}" << "png" << "a\\\\b" << "/tmp/a/b/{u}.png";
    QTest::newRow("folder with trailing slash") << unset << "{u}" << "png" << "grab_tmp/"
                                                << "/tmp/grab_tmp/{u}.png";
    QTest::newRow("absolute folder") << unset << "{u}" << "png" << "/abs" << "/tmp/abs/{u}.png";
    QTest::newRow("three slashes leave two") << unset << "{u}" << "png" << "a///b" << "/tmp/a//b/{u}.png";
    QTest::newRow("four slashes leave two") << unset << "{u}" << "png" << "a////b" << "/tmp/a//b/{u}.png";
    // The suffix follows one added dot exactly as given, so a suffix that already starts with a
    // dot gives two dots.
    QTest::newRow("dotted suffix keeps its dot") << unset << "{u}" << ".png" << "grab_tmp" << "/tmp/grab_tmp/{u}..png";
    QTest::newRow("double suffix") << unset << "{u}" << "tar.gz" << "grab_tmp" << "/tmp/grab_tmp/{u}.tar.gz";
    // Percent markers must come out unchanged; a join through QString::arg would replace them.
    QTest::newRow("markers in the uuid stay") << unset << "{a%3%1}" << "png" << "grab_tmp"
                                              << "/tmp/grab_tmp/{a%3%1}.png";
    QTest::newRow("markers in the folder stay") << unset << "{u}" << "png" << "%2%3" << "/tmp/%2%3/{u}.png";

    // A set TMPDIR replaces /tmp; a root of / with a folder gives a single slash, but with an
    // empty folder the expected result keeps the doubled slash.
    QTest::newRow("TMPDIR /") << QByteArray("/") << "{u}" << "png" << "grab_tmp" << "/grab_tmp/{u}.png";
    QTest::newRow("TMPDIR / and empty folder") << QByteArray("/") << "{u}" << "png" << "" << "//{u}.png";
    QTest::newRow("TMPDIR without slash") << QByteArray("/var/tmp") << "{u}" << "png" << "grab_tmp"
                                          << "/var/tmp/grab_tmp/{u}.png";
    QTest::newRow("TMPDIR with slash") << QByteArray("/var/tmp/") << "{u}" << "png" << "grab_tmp"
                                       << "/var/tmp/grab_tmp/{u}.png";
    // Doubled and trailing slashes inside TMPDIR are folded, unlike slashes inside the folder
    // argument.
    QTest::newRow("TMPDIR with doubled slashes") << QByteArray("/var//tmp//") << "{u}" << "png" << "grab_tmp"
                                                 << "/var/tmp/grab_tmp/{u}.png";
    // An empty TMPDIR must be treated like an unset one.
    QTest::newRow("TMPDIR empty") << QByteArray("") << "{u}" << "png" << "grab_tmp" << "/tmp/grab_tmp/{u}.png";
}

void TestCommonToolQtFiles::taskPath_joinsTempFolderFolderUuidAndSuffix()
{
    QFETCH(QByteArray, tmpdir);
    QFETCH(QString, uuid);
    QFETCH(QString, suffix);
    QFETCH(QString, folder);
    QFETCH(QString, expected);

    CScopedEnv env("TMPDIR");
    // A null tmpdir means the row wants TMPDIR absent, not set to an empty value.
    if (tmpdir.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", tmpdir);
    QCOMPARE(CCommonToolQTWithoutGUI::MakePathStringByUUID(uuid, suffix, folder), expected);
}

void TestCommonToolQtFiles::taskPath_emptyUuidGivesNull_data()
{
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("folder");
    // QString() is null while "" is only empty; both must give a null path whatever the suffix and
    // folder.
    QTest::newRow("null uuid") << QString() << "png" << "grab_tmp";
    QTest::newRow("empty uuid") << "" << "status" << "grab_tmp";
    QTest::newRow("all empty") << "" << "" << "";
}

void TestCommonToolQtFiles::taskPath_emptyUuidGivesNull()
{
    QFETCH(QString, uuid);
    QFETCH(QString, suffix);
    QFETCH(QString, folder);
    // isNull is checked rather than isEmpty, so an empty but non-null result fails.
    QVERIFY(CCommonToolQTWithoutGUI::MakePathStringByUUID(uuid, suffix, folder).isNull());
}

void TestCommonToolQtFiles::writeRead_roundTrip_data()
{
    QTest::addColumn<QByteArray>("before"); // a null array: no file yet
    QTest::addColumn<QByteArray>("data");

    QTest::newRow("new file") << QByteArray() << QByteArray("2");
    QTest::newRow("new empty file") << QByteArray() << QByteArray("");
    QTest::newRow("shorter content truncates") << QByteArray("0123456789") << QByteArray("ab");
    QTest::newRow("empty content empties") << QByteArray("0123456789") << QByteArray("");
    // The length 6 is passed so the embedded zero bytes are kept; without it the array would stop
    // at the first zero.
    QTest::newRow("zero bytes inside") << QByteArray() << QByteArray("a\0b\0\n\xff", 6);
    // 3 MiB plus 7 bytes over a one-byte old file, so the file must grow and the uneven tail must
    // survive the round trip.
    QTest::newRow("a few megabytes") << QByteArray("x") << QByteArray(3 * 1024 * 1024 + 7, 'z');
}

void TestCommonToolQtFiles::writeRead_roundTrip()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, data);

    const QString strPath = path("task.status");
    // Only rows with earlier content get a file first, so the new-file rows start with no file at
    // all.
    if (!before.isNull())
        Put(strPath, before);
    QVERIFY(CCommonToolQTWithoutGUI::WriteFile(strPath, data));
    // The buffer starts non-empty to show that ReadFile replaces it rather than appending; the
    // empty rows must end with an empty buffer.
    QByteArray read("old");
    QVERIFY(CCommonToolQTWithoutGUI::ReadFile(strPath, read));
    QCOMPARE(read, data);
    // Only task.status may exist afterwards, so any helper file left beside it fails the test.
    QCOMPARE(entries(), QStringList {"task.status"});
}

void TestCommonToolQtFiles::write_missingFolderCreatesNothing()
{
    // The grab_tmp folder does not exist, and neither WriteFile nor JsonToFile may create it or
    // any file.
    QVERIFY(!CCommonToolQTWithoutGUI::WriteFile(path("grab_tmp/task.status"), "2"));
    QVERIFY(!CCommonToolQTWithoutGUI::JsonToFile(QJsonObject {{"a", 1}}, path("grab_tmp/task.json")));
    QVERIFY(entries().isEmpty());
    // A folder in the file's place is not a file to write.
    QVERIFY(QDir(m_dir.path()).mkdir("folder"));
    // Writing to a path that is a folder must fail and leave the folder in place.
    QVERIFY(!CCommonToolQTWithoutGUI::WriteFile(path("folder"), "2"));
    QVERIFY(QFileInfo(path("folder")).isDir());
}

void TestCommonToolQtFiles::write_failedWriteKeepsTheOldContent_data()
{
    QTest::addColumn<QByteArray>("before"); // a null array: no file yet
    QTest::newRow("existing file") << QByteArray("old content");
    QTest::newRow("no file yet") << QByteArray();
}

void TestCommonToolQtFiles::write_failedWriteKeepsTheOldContent()
{
    QFETCH(QByteArray, before);

    const QString strPath = path("task.png");
    if (!before.isNull())
        Put(strPath, before);
    // 64 KiB, far past the 4096-byte limit set below.
    const QByteArray data(64 * 1024, 'n');
    {
        // The inner braces end the limit before the checks that follow.
        CFileSizeLimit limit(4096);
        // If setrlimit was refused, the test stops rather than running the writes with no limit.
        QVERIFY(limit.isSet());
        QVERIFY(!CCommonToolQTWithoutGUI::WriteFile(strPath, data));
        // The string value is 64 KiB long, so the JSON text also exceeds the limit and JsonToFile
        // must fail the same way.
        QVERIFY(!CCommonToolQTWithoutGUI::JsonToFile(QJsonObject {{"a", QString::fromLatin1(data)}}, strPath));
    }
    // Without an earlier file the failed writes must leave nothing behind; with one, its old bytes
    // must remain and no other entry may appear.
    if (before.isNull()) {
        QVERIFY(entries().isEmpty());
    } else {
        QCOMPARE(Content(strPath), before);
        QCOMPARE(entries(), QStringList {"task.png"});
    }
}

void TestCommonToolQtFiles::write_deviceFailureIsReported()
{
    // A device is written where it is, and its refusal is a failure.
    QVERIFY(!CCommonToolQTWithoutGUI::WriteFile("/dev/full", "2"));
    // /dev/null accepts the write, and afterwards it must still exist and still not be a regular
    // file, so it was written in place and not replaced.
    QVERIFY(CCommonToolQTWithoutGUI::WriteFile("/dev/null", "2"));
    QVERIFY(QFileInfo("/dev/null").exists());
    QVERIFY(!QFileInfo("/dev/null").isFile());
}

void TestCommonToolQtFiles::write_keepsLinksAndMode()
{
    const QString strTarget = path("target");
    const QString strLink = path("link");
    const QString strSecondName = path("second");
    Put(strTarget, "old");
    // ReadOwner, WriteOwner and ReadGroup together are mode 0640, which is compared bit for bit
    // after the write.
    QVERIFY(QFile::setPermissions(strTarget, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    QVERIFY(QFile::link(strTarget, strLink));

    // Writing through the symlink must keep the link itself and change the target's content.
    QVERIFY(CCommonToolQTWithoutGUI::WriteFile(strLink, "through the link"));
    QVERIFY(QFileInfo(strLink).isSymLink());
    QCOMPARE(Content(strTarget), QByteArray("through the link"));
    struct stat statTarget {};
    QCOMPARE(::stat(QFile::encodeName(strTarget).constData(), &statTarget), 0);
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the file
    // type bits.
    QCOMPARE(statTarget.st_mode & 07777, mode_t(0640));

    // A file with a second name is rewritten in place, so both names keep seeing one content.
    QCOMPARE(::link(QFile::encodeName(strTarget).constData(), QFile::encodeName(strSecondName).constData()), 0);
    QVERIFY(CCommonToolQTWithoutGUI::WriteFile(strTarget, "both names"));
    QCOMPARE(Content(strSecondName), QByteArray("both names"));
    // Exactly target, link and second may exist, so nothing else was created.
    QCOMPARE(entries().size(), 3);
}

void TestCommonToolQtFiles::read_failureKeepsTheBuffer_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("missing file") << QString("missing");
    // "." is resolved inside the temporary folder, so this names the folder itself.
    QTest::newRow("folder") << QString(".");
    // Opens, then fails at its first read.
    QTest::newRow("read error") << QString("/proc/self/mem");
}

void TestCommonToolQtFiles::read_failureKeepsTheBuffer()
{
    QFETCH(QString, file);
    // Absolute names such as /proc/self/mem are used as given; the others are placed in the
    // temporary folder.
    const QString strPath = file.startsWith('/') ? file : path(file);
    QByteArray data("kept");
    // On failure the buffer must keep its old content, not be cleared.
    QVERIFY(!CCommonToolQTWithoutGUI::ReadFile(strPath, data));
    QCOMPARE(data, QByteArray("kept"));
    // FileToJson must give an empty object for the same failures.
    QVERIFY(CCommonToolQTWithoutGUI::FileToJson(strPath).isEmpty());
}

void TestCommonToolQtFiles::fileToJson_onlyAnObjectComesBack_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("expected"); // compact JSON of the object that comes back

    // Keys come back sorted because QJsonObject keeps them in key order, and compact output has no
    // spaces.
    QTest::newRow("object") << QByteArray(R"({"b":[1,"x"],"a":{"c":null}})")
                            << QByteArray(R"({"a":{"c":null},"b":[1,"x"]})");
    QTest::newRow("white space around") << QByteArray(" \n{\"a\":1}\n ") << QByteArray(R"({"a":1})");
    QTest::newRow("empty object") << QByteArray("{}") << QByteArray("{}");
    // Any top-level value that is not an object must come back as an empty object.
    QTest::newRow("array") << QByteArray("[1,2]") << QByteArray("{}");
    QTest::newRow("array of objects") << QByteArray(R"([{"a":1}])") << QByteArray("{}");
    QTest::newRow("text") << QByteArray(R"("text")") << QByteArray("{}");
    QTest::newRow("number") << QByteArray("12") << QByteArray("{}");
    QTest::newRow("empty file") << QByteArray("") << QByteArray("{}");
    QTest::newRow("cut off") << QByteArray(R"({"a":)") << QByteArray("{}");
    // Text after the closing brace makes the whole file rejected, not just the tail.
    QTest::newRow("trailing garbage") << QByteArray(R"({"a":1} x)") << QByteArray("{}");
    // The explicit length keeps the zero bytes in the content.
    QTest::newRow("binary") << QByteArray("\xff\xfe\0{\x01", 5) << QByteArray("{}");
    QTest::newRow("zero byte inside") << QByteArray("{\"a\":\0 1}", 9) << QByteArray("{}");
    // 200000 unclosed brackets; the result must still be an empty object.
    QTest::newRow("deep arrays") << QByteArray(200000, '[') << QByteArray("{}");
    QTest::newRow("deep objects") << QByteArray(R"({"a":)").repeated(100000) << QByteArray("{}");
    // 5000 balanced array levels inside an object is well-formed text, yet the expected result is
    // still an empty object.
    QTest::newRow("deep but closed") << QByteArray("{\"a\":") + QByteArray(5000, '[') + QByteArray(5000, ']') + "}"
                                     << QByteArray("{}");
}

void TestCommonToolQtFiles::fileToJson_onlyAnObjectComesBack()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, expected);

    const QString strPath = path("layout.json");
    Put(strPath, content);
    // Comparing the compact serialization fixes key order and spacing, and an empty object prints
    // as {}.
    QCOMPARE(QJsonDocument(CCommonToolQTWithoutGUI::FileToJson(strPath)).toJson(QJsonDocument::Compact), expected);
}

void TestCommonToolQtFiles::jsonToFile_writesCompactJson()
{
    const QString strPath = path("out.json");
    // 1000 blanks beforehand, so a write that did not truncate would leave trailing blanks after
    // the shorter JSON.
    Put(strPath, QByteArray(1000, ' '));
    // Keys arrive as c, a, b with spaces around them, and the file must hold them sorted and
    // compact.
    const QJsonObject object = QJsonDocument::fromJson(R"({ "c" : "x", "a" : 1, "b" : [ true, null, 2.5 ] })").object();
    QVERIFY(CCommonToolQTWithoutGUI::JsonToFile(object, strPath));
    QCOMPARE(Content(strPath), QByteArray(R"({"a":1,"b":[true,null,2.5],"c":"x"})"));
    // Reading the file back must give an object equal to the one written.
    QCOMPARE(CCommonToolQTWithoutGUI::FileToJson(strPath), object);
}

void TestCommonToolQtFiles::jsonToFile_emptyObjectLeavesTheFileAlone()
{
    const QString strPath = path("out.json");
    // An empty object is refused whether or not the file exists; it neither creates the file nor
    // overwrites its content.
    QVERIFY(!CCommonToolQTWithoutGUI::JsonToFile(QJsonObject(), strPath));
    QVERIFY(entries().isEmpty());
    Put(strPath, "previous");
    QVERIFY(!CCommonToolQTWithoutGUI::JsonToFile(QJsonObject(), strPath));
    QCOMPARE(Content(strPath), QByteArray("previous"));
}

// QTEST_GUILESS_MAIN creates a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TestCommonToolQtFiles)
#include "tst_commontoolqt_files.moc"
