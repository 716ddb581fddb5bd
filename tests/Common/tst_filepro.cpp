/*
 * Runs the file helper CFilePro through data-driven Qt Test slots, each on a fresh temporary
 * folder that init makes before every test function and every data row. path() builds names inside
 * that folder. Small helpers write and read bytes through QFile, convert names to the local file
 * name encoding, and bind a Unix socket to make an entry that cannot be opened. One helper repeats
 * EnumFiles' expected walk with an independent QDir listing so order can be compared. The tests
 * fix result codes, buffer limits, positions and what is left on disk for path splitting, type
 * codes, folder making, open modes, reads, load and save, sizes, removal, times, enumeration, and
 * environment edits.
 */
#include "filepro.h"
#include "scopedenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <csignal>
#include <cstring>
#include <future>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utime.h>

namespace
{

// True only when the open succeeds and every byte is written. Truncate replaces old content, and
// an empty array still creates an empty file, which the "<empty>" setups rely on.
bool WriteBytes(const QString& strPath, const QByteArray& bytes)
{
    QFile file(strPath);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A failed open yields a marker text instead of an empty array, so a missing file can never pass
// as one that exists and is empty.
QByteArray ReadBytes(const QString& strPath)
{
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// encodeName gives the bytes the file system sees, not a UTF-8 copy, so names that CFilePro
// receives match the ones QFile and QDir use.
std::string Std(const QString& strText)
{
    return QFile::encodeName(strText).toStdString();
}

// A Unix socket exists in the file system but cannot be opened as a file.
class CSocketFile
{
public:
    // bind creates the socket entry at the path. The zero-initialised address plus a copy of at
    // most size-1 bytes keeps sun_path terminated, and longer paths are cut.
    explicit CSocketFile(const QString& strPath) : m_iFd(socket(AF_UNIX, SOCK_STREAM, 0))
    {
        sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        const QByteArray strName = QFile::encodeName(strPath);
        strncpy(addr.sun_path, strName.constData(), sizeof(addr.sun_path) - 1);
        // False when socket() failed (fd below zero) or bind failed, for example because the name
        // already exists.
        m_bBound = m_iFd >= 0 && bind(m_iFd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    }
    // Closing the descriptor does not unlink the entry, which stays in the temporary folder until
    // that folder is deleted.
    ~CSocketFile()
    {
        if (m_iFd >= 0)
            ::close(m_iFd);
    }
    bool isBound() const { return m_bBound; }

private:
    // Descriptor from socket(), or negative on failure, which the destructor checks before
    // closing.
    int m_iFd;
    bool m_bBound = false;
};

// The entries of a folder in the order the file system lists them, walked the way EnumFiles promises.
void ListUnsorted(const QString& strFolder, QStringList& listOut, int nKinds, bool bRecursive)
{
    // strFolder must end with "/" because names are appended to it directly. System is included so
    // that fifos, devices, sockets and broken links such as sub/deeplink are listed too.
    const QDir dir(strFolder);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& info : entries) {
        // Links are tested first, so a link to a folder counts only under bit 4 and is never
        // descended into.
        if (info.isSymLink()) {
            if (nKinds & 4)
                listOut << strFolder + info.fileName();
        } else if (info.isDir()) {
            // Folders are listed with a trailing slash under bit 2. The descent below runs whether
            // or not bit 2 is set, and it puts the folder's contents right after it.
            if (nKinds & 2)
                listOut << strFolder + info.fileName() + "/";
            if (bRecursive)
                ListUnsorted(strFolder + info.fileName() + "/", listOut, nKinds, bRecursive);
        } else if (nKinds & 1) {
            listOut << strFolder + info.fileName();
        }
    }
}

// decodeName reverses Std, so the returned names compare directly with paths built from QString.
QStringList ToList(const std::vector<std::string>& vecItems)
{
    QStringList list;
    for (const std::string& strItem : vecItems)
        list << QFile::decodeName(strItem.c_str());
    return list;
}

} // namespace

// Qt Test pairs each slot ending in _data with the slot of the same stem and runs that slot once
// per row, fetching the row's columns by name.
class TestFilePro : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void pathParts_data();
    void pathParts();
    void setFile_leavesOpenFileAlone();

    void fileType_data();
    void fileType();

    void mkdir_data();
    void mkdir();
    void mkdir_stopsAtAFileInTheWay();

    void open_modes_data();
    void open_modes();
    void open_refusedWhenOpenOrWithoutPath();

    void readLine_data();
    void readLine();
    void seekAndPos();

    void loadFile_data();
    void loadFile();

    void saveFile_data();
    void saveFile();
    void saveFile_keepsWhatTheNameLeadsTo();
    void saveFile_shortWriteKeepsTheOldContent();

    void size_data();
    void size();
    void size_ofAFifoDoesNotWait();
    void remove_data();
    void remove();
    void times();

    void enumFiles_data();
    void enumFiles();
    void enumFiles_badFolder_data();
    void enumFiles_badFolder();
    void enumFiles_characterDevicesCountAsFiles();

    void addToEnv_data();
    void addToEnv();
    void addToPath_prependsOnce();
    void fixedFolders();

private:
    // Replaced for every run in init. The previous QTemporaryDir is destroyed there, which removes
    // its folder and whatever a test left in it.
    std::unique_ptr<QTemporaryDir> m_pDir;
    // Joins with "/" without cleaning, so relative texts like "a/b" or "blocker/out" stay below
    // the temporary folder.
    QString path(const QString& strName) const { return m_pDir->path() + "/" + strName; }
};

void TestFilePro::init()
{
    m_pDir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_pDir->isValid());
}

void TestFilePro::pathParts_data()
{
    // Each row holds one input and seven expected parts, in the order the comment below gives.
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("parts");

    // filePath, absolutePath, fileName, baseName, completeBaseName, suffix, completeSuffix
    QTest::newRow("two suffixes") << "/var/log/app.tar.gz"
                                  << QStringList {"/var/log/app.tar.gz", "/var/log", "app.tar.gz", "app", "app.tar",
                                                  "gz", "tar.gz"};
    // A backslash is treated as a separator and turned into "/" in filePath.
    QTest::newRow("backslash") << "share\\a.txt"
                               << QStringList {"share/a.txt", "share", "a.txt", "a", "a", "txt", "txt"};
    QTest::newRow("no suffix") << "/etc/hostname"
                               << QStringList {"/etc/hostname", "/etc", "hostname", "hostname", "hostname", "", ""};
    QTest::newRow("trailing slash") << "/tmp/dir/" << QStringList {"/tmp/dir/", "/tmp/dir", "", "", "", "", ""};
    // A name starting with a dot has an empty base name and the rest as suffix. Directly under the
    // root, absolutePath is empty.
    QTest::newRow("leading dot") << "/.profile"
                                 << QStringList {"/.profile", "", ".profile", "", "", "profile", "profile"};
    // A name with no separator at all yields no parts, not even filePath.
    QTest::newRow("bare name") << "notes.txt" << QStringList {"", "", "", "", "", "", ""};
    // Dots in folder names never count, and the last separator here is a backslash.
    QTest::newRow("dots in folders only") << "/a.b/c.d\\e"
                                          << QStringList {"/a.b/c.d/e", "/a.b/c.d", "e", "e", "e", "", ""};
    QTest::newRow("mixed separators") << "C:\\dir/sub\\x.y.z"
                                      << QStringList {"C:/dir/sub/x.y.z", "C:/dir/sub", "x.y.z", "x", "x.y", "z",
                                                      "y.z"};
    QTest::newRow("empty") << "" << QStringList {"", "", "", "", "", "", ""};
}

// Each row also checks that setFile forgets the parts of an earlier path and that the constructor
// splits the same way.
void TestFilePro::pathParts()
{
    QFETCH(QString, input);
    QFETCH(QStringList, parts);

    // Reused object: earlier parts must not survive a new path.
    CFilePro file("/old/stale.name.ext");
    // Replaces the path of an object that was built with a different one holding two suffixes.
    file.setFile(input.toStdString());
    const QStringList actual {QString::fromStdString(file.filePath()),     QString::fromStdString(file.absolutePath()),
                              QString::fromStdString(file.fileName()),     QString::fromStdString(file.baseName()),
                              QString::fromStdString(file.completeBaseName()), QString::fromStdString(file.suffix()),
                              QString::fromStdString(file.completeSuffix())};
    QCOMPARE(actual, parts);
    // For every row, including relative and empty inputs, absoluteFilePath gives the same text as
    // filePath.
    QCOMPARE(file.absoluteFilePath(), file.filePath());

    CFilePro fresh(input.toStdString());
    QCOMPARE(QString::fromStdString(fresh.completeSuffix()), parts.last());
}

// Mode 6 appends and, as the check below shows, creates "first". Renaming the object afterwards
// must not move the open handle, so the bytes go to "first" and "second" is never made.
void TestFilePro::setFile_leavesOpenFileAlone()
{
    CFilePro file(Std(path("first")));
    QVERIFY(file.open(6));
    file.setFileName(Std(path("second")));
    char szText[] = "abc";
    QCOMPARE(file.write(szText, 3), 3L);
    file.close();
    QCOMPARE(ReadBytes(path("first")), QByteArray("abc"));
    QVERIFY(!QFile::exists(path("second")));
}

void TestFilePro::fileType_data()
{
    // Suffixes are compared without regard to case (JPG, TIFF, Docx). In these rows only jpeg
    // variants get a MIME text.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("mime");

    QTest::newRow("JPG upper") << "/x/a.JPG" << 0 << "image/jpeg";
    QTest::newRow("JPEG upper") << "/x/a.JPEG" << 0 << "image/jpeg";
    QTest::newRow("jpeg") << "/x/a.jpeg" << 0 << "image/jpeg";
    QTest::newRow("bmp") << "/x/a.bmp" << 1 << "";
    QTest::newRow("png") << "/x/a.png" << 2 << "";
    QTest::newRow("gif") << "/x/a.gif" << 3 << "";
    QTest::newRow("tga") << "/x/a.tga" << 4 << "";
    QTest::newRow("ras") << "/x/a.ras" << 5 << "";
    QTest::newRow("pcx") << "/x/a.pcx" << 6 << "";
    QTest::newRow("TIFF") << "/x/a.TIFF" << 7 << "";
    QTest::newRow("tif") << "/x/a.tif" << 7 << "";
    QTest::newRow("raw") << "/x/a.raw" << 9 << "";
    QTest::newRow("pdf") << "/x/a.pdf" << 100 << "";
    QTest::newRow("asf") << "/x/a.asf" << 200 << "";
    QTest::newRow("avi") << "/x/a.avi" << 201 << "";
    QTest::newRow("mp4") << "/x/a.mp4" << 202 << "";
    QTest::newRow("wmv") << "/x/a.wmv" << 203 << "";
    QTest::newRow("txt") << "/x/a.txt" << 300 << "";
    QTest::newRow("Docx") << "/x/a.Docx" << 400 << "";
    QTest::newRow("doc") << "/x/a.doc" << 400 << "";
    QTest::newRow("xls") << "/x/a.xls" << 401 << "";
    QTest::newRow("xlsx") << "/x/a.xlsx" << 401 << "";
    QTest::newRow("rar") << "/x/a.rar" << 500 << "";
    QTest::newRow("zip") << "/x/a.zip" << 500 << "";
    QTest::newRow("exe") << "/x/a.exe" << 501 << "";
    // -2 marks a suffix that is present but not known, and -1 marks no usable suffix.
    QTest::newRow("mp3 unknown") << "/x/a.mp3" << -2 << "";
    // Only the part after the last dot is looked at, so "gz" decides, not "jpg".
    QTest::newRow("only last suffix counts") << "/x/a.jpg.gz" << -2 << "";
    QTest::newRow("no suffix") << "/x/README" << -1 << "";
    QTest::newRow("trailing dot") << "/x/a." << -1 << "";
    // A name without a separator has no parts, so even a known suffix gives -1.
    QTest::newRow("bare name has no parts") << "a.jpg" << -1 << "";
}

void TestFilePro::fileType()
{
    QFETCH(QString, name);
    QFETCH(int, type);
    QFETCH(QString, mime);

    const CFilePro file(name.toStdString());
    QCOMPARE(file.GetFileType(), type);
    QCOMPARE(QString::fromStdString(file.mimeType()), mime);
}

void TestFilePro::mkdir_data()
{
    // Expected folders are relative to the temporary folder, and "<pad>" stands for the generated
    // long name.
    QTest::addColumn<QString>("relative");
    QTest::addColumn<int>("totalLength");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("made");
    QTest::addColumn<QStringList>("notMade");

    // An empty relative text pads the path with one long folder name up to the total length.
    QTest::newRow("file path makes its folders only")
        << "a/b/c.txt" << 0 << 0 << QStringList {"a", "a/b"} << QStringList {"a/b/c.txt"};
    QTest::newRow("trailing slash makes the last") << "a/b/" << 0 << 0 << QStringList {"a", "a/b"} << QStringList {};
    QTest::newRow("backslash separates") << "a\\b\\c" << 0 << 0 << QStringList {"a", "a\\b"} << QStringList {"a\\b\\c"};
    QTest::newRow("doubled separator") << "a//b/" << 0 << 0 << QStringList {"a", "a/b"} << QStringList {};
    // 260 bytes is the longest path accepted. One byte more returns -999 and makes nothing, not
    // even the pad folder.
    QTest::newRow("260 bytes") << "" << 260 << 0 << QStringList {"<pad>"} << QStringList {};
    QTest::newRow("261 bytes") << "" << 261 << -999 << QStringList {} << QStringList {"<pad>"};
}

// Calls the static and the member form on the same path. The second call meets folders the first
// one made, so an existing folder must still give the same result.
void TestFilePro::mkdir()
{
    QFETCH(QString, relative);
    QFETCH(int, totalLength);
    QFETCH(int, result);
    QFETCH(QStringList, made);
    QFETCH(QStringList, notMade);

    QString strPath = path(relative);
    QString strPad;
    if (totalLength > 0) {
        // base + "/" + pad + "/" + "x" comes to totalLength bytes; the pad folder is what a good run makes.
        strPad = QString(totalLength - m_pDir->path().size() - 3, 'p');
        strPath = path(strPad + "/x");
        // The length is checked in encoded bytes, since the base folder could hold characters that
        // take more than one byte.
        QCOMPARE(QFile::encodeName(strPath).size(), totalLength);
    }
    QCOMPARE(CFilePro::mkdir(Std(strPath)), result);
    QCOMPARE(CFilePro(Std(strPath)).mkdir(), result);
    for (QString strMade : made) {
        // The data slot cannot know the pad length, which depends on the temporary folder, so the
        // placeholder is filled in here.
        strMade.replace("<pad>", strPad);
        QVERIFY2(QFileInfo(path(strMade)).isDir(), qPrintable(strMade));
    }
    for (QString strNot : notMade) {
        strNot.replace("<pad>", strPad);
        QVERIFY2(!QFileInfo::exists(path(strNot)), qPrintable(strNot));
    }
}

void TestFilePro::mkdir_stopsAtAFileInTheWay()
{
    QVERIFY(QDir(m_pDir->path()).mkpath("a"));
    QVERIFY(WriteBytes(path("a/blocker"), "x"));
    // Under the not-yet-existing "n", "blocker" is just a new folder name, so this succeeds.
    QCOMPARE(CFilePro::mkdir(Std(path("n/blocker/c/d"))), 0);
    // Under "a", "blocker" is a regular file, so making a folder through it fails with -998 and
    // nothing below it is created.
    QCOMPARE(CFilePro::mkdir(Std(path("a/blocker/c/d"))), -998);
    QVERIFY(!QFileInfo::exists(path("a/blocker/c")));
    // The root, an empty text and a bare name without a separator all return 0.
    QCOMPARE(CFilePro::mkdir("/"), 0);
    QCOMPARE(CFilePro::mkdir(""), 0);
    QCOMPARE(CFilePro::mkdir("x"), 0);
}

void TestFilePro::open_modes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("canRead");
    QTest::addColumn<bool>("canWrite");
    QTest::addColumn<QByteArray>("afterWrite");

    // The file holds "0123456789" before each row; "AB" is written at the start position.
    QTest::newRow("0 reads") << 0 << true << false << QByteArray("0123456789");
    // Modes 0 and 1 both read only and leave the content untouched.
    QTest::newRow("1 reads") << 1 << true << false << QByteArray("0123456789");
    QTest::newRow("2 writes over") << 2 << false << true << QByteArray("AB23456789");
    QTest::newRow("3 reads and writes") << 3 << true << true << QByteArray("AB23456789");
    QTest::newRow("6 appends") << 6 << false << true << QByteArray("0123456789AB");
    QTest::newRow("10 truncates") << 10 << false << true << QByteArray("AB");
    // Mode 9 empties the file on open yet gives a read-only handle, so the write of "AB" fails.
    QTest::newRow("9 truncates read-only") << 9 << true << false << QByteArray("");
}

// Each row writes "AB" at the start position, checks the bytes on disk, then reopens to see
// whether reading is allowed.
void TestFilePro::open_modes()
{
    QFETCH(int, mode);
    QFETCH(bool, canRead);
    QFETCH(bool, canWrite);
    QFETCH(QByteArray, afterWrite);

    QVERIFY(WriteBytes(path("f"), "0123456789"));
    CFilePro file(Std(path("f")));
    QVERIFY(file.open(mode));
    char szWrite[] = "AB";
    // A write that is not allowed must not return 2, and where it is allowed both bytes must be
    // taken.
    QCOMPARE(file.write(szWrite, 2) == 2, canWrite);
    file.close();
    QCOMPARE(ReadBytes(path("f")), afterWrite);

    QVERIFY(file.open(mode));
    char szRead[4] = {};
    // Reading at the end returns 0, which still counts as readable. That is how mode 9 passes
    // after emptying the file, while a write-only handle must give a negative result.
    QCOMPARE(file.read(szRead, 1) >= 0, canRead);
}

void TestFilePro::open_refusedWhenOpenOrWithoutPath()
{
    CFilePro file(Std(path("created")));
    // Mode 1 creates a missing file, with zero bytes.
    QVERIFY(file.open(1));
    QVERIFY(QFile::exists(path("created")));
    QCOMPARE(QFileInfo(path("created")).size(), 0);
    // A second open on an object that is already open is refused.
    QVERIFY(!file.open(3));
    char szByte[] = "x";
    // Writing through the read-only handle gives -1, unlike the 0 given below when there is no
    // handle at all.
    QCOMPARE(file.write(szByte, 1), -1L);

    // A name without a separator has no path parts, so nothing exists, open fails, and read and
    // write return 0.
    CFilePro bare("bare.txt");
    QVERIFY(!bare.exists());
    QVERIFY(!bare.open(3));
    QCOMPARE(bare.read(szByte, 1), 0L);
    QCOMPARE(bare.write(szByte, 1), 0L);
}

void TestFilePro::readLine_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("skip");
    // capacity counts the terminating zero, so 5 bytes of room hold at most 4 text bytes. result
    // is the text length, and position is where the file stands afterwards.
    QTest::addColumn<int>("capacity");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<long>("position");

    QTest::newRow("cut by capacity") << QByteArray("abcdefgh") << 0 << 5 << 4 << QByteArray("abcd") << 4L;
    QTest::newRow("line feed kept") << QByteArray("ab\ncd") << 0 << 10 << 3 << QByteArray("ab\n") << 3L;
    QTest::newRow("second line") << QByteArray("ab\ncd") << 3 << 10 << 2 << QByteArray("cd") << 5L;
    // The carriage return stays in the stored line along with the line feed.
    QTest::newRow("CR LF") << QByteArray("ab\r\ncd") << 0 << 10 << 4 << QByteArray("ab\r\n") << 4L;
    QTest::newRow("line fills capacity") << QByteArray("abc\nd") << 0 << 5 << 4 << QByteArray("abc\n") << 4L;
    QTest::newRow("empty line") << QByteArray("\nx") << 0 << 10 << 1 << QByteArray("\n") << 1L;
    QTest::newRow("capacity one") << QByteArray("abc") << 0 << 1 << 1 << QByteArray("a") << 1L;
    // These two rows fix the byte counts for a room of one and of two bytes.
    QTest::newRow("capacity two") << QByteArray("abc") << 0 << 2 << 1 << QByteArray("a") << 1L;
    // With no room nothing is read and the position stays at 0.
    QTest::newRow("capacity zero") << QByteArray("abc") << 0 << 0 << 0 << QByteArray() << 0L;
    QTest::newRow("at end") << QByteArray("abc") << 3 << 10 << 0 << QByteArray() << 3L;
    QTest::newRow("empty file") << QByteArray() << 0 << 10 << 0 << QByteArray() << 0L;
}

void TestFilePro::readLine()
{
    QFETCH(QByteArray, content);
    QFETCH(int, skip);
    QFETCH(int, capacity);
    QFETCH(int, result);
    QFETCH(QByteArray, stored);
    QFETCH(long, position);

    // Every row starts from a new file and skips "skip" bytes before reading one line.
    QVERIFY(WriteBytes(path("lines"), content));
    CFilePro file(Std(path("lines")));
    char szClosed[4] = {};
    // On a file that is not open, readLine returns 0.
    QCOMPARE(file.readLine(szClosed, sizeof(szClosed)), 0);
    QVERIFY(file.open(1));
    QVERIFY(file.seek(skip));

    // A guard region behind the capacity must stay untouched; the capacity itself is zeroed beyond the line.
    QByteArray buffer(capacity + 8, '#');
    // On the check below, position equals skip plus result in every row: "second line" gives 3 + 2
    // = 5.
    QCOMPARE(file.readLine(buffer.data(), static_cast<unsigned int>(capacity)), result);
    QCOMPARE(buffer.left(result), stored);
    // Everything from the end of the line up to capacity must be zero, and the eight guard bytes
    // beyond it must still hold '#'.
    QCOMPARE(buffer.mid(result, capacity - result), QByteArray(capacity - result, '\0'));
    QCOMPARE(buffer.mid(capacity), QByteArray(8, '#'));
    QCOMPARE(file.pos(), position);
}

// The checks show seek moves relative to the current position: 0 + 10 = 10, 10 - 1 = 9. A move
// before the start fails and leaves the position unchanged.
void TestFilePro::seekAndPos()
{
    QVERIFY(WriteBytes(path("f"), "0123456789ABC"));
    CFilePro file(Std(path("f")));
    // Before open, seek fails and pos reports -1.
    QVERIFY(!file.seek(1));
    QCOMPARE(file.pos(), -1L);

    QVERIFY(file.open(1));
    QCOMPARE(file.pos(), 0L);
    QVERIFY(file.seek(10));
    QVERIFY(file.seek(-1));
    QCOMPARE(file.pos(), 9L);
    char szByte[2] = {};
    QCOMPARE(file.read(szByte, 1), 1L);
    QCOMPARE(szByte[0], '9');
    // 10 - 100 would go before the start, so it fails and the position stays 10 after the one-byte
    // read.
    QVERIFY(!file.seek(-100));
    QCOMPARE(file.pos(), 10L);
    // 10 + 10 lands past the 13-byte end. The seek still succeeds, and the read there returns 0.
    QVERIFY(file.seek(10));
    QCOMPARE(file.read(szByte, 1), 0L);
    file.close();
    QCOMPARE(file.pos(), -1L);
    // A second close on a closed object is allowed.
    file.close();
}

void TestFilePro::loadFile_data()
{
    // kind is either a placeholder for a special entry or the text content to write.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("loaded");

    QTest::newRow("whole file") << "hello" << 16 << 0 << QByteArray("hello");
    QTest::newRow("cut at capacity") << "hello" << 3 << 0 << QByteArray("hel");
    // An empty file, no room, and a folder that can be opened but reads nothing all give -994. A
    // missing file gives -990, and an entry that cannot be opened gives -995.
    QTest::newRow("empty file") << "<empty>" << 16 << -994 << QByteArray();
    QTest::newRow("zero capacity") << "hello" << 0 << -994 << QByteArray();
    QTest::newRow("missing") << "<missing>" << 16 << -990 << QByteArray();
    QTest::newRow("folder reads nothing") << "<folder>" << 16 << -994 << QByteArray();
    QTest::newRow("socket cannot be opened") << "<socket>" << 16 << -995 << QByteArray();
}

// The four guard bytes after capacity must stay '#', so LoadFile writes at most capacity bytes,
// with no terminating zero beyond them.
void TestFilePro::loadFile()
{
    QFETCH(QString, kind);
    QFETCH(int, capacity);
    QFETCH(int, result);
    QFETCH(QByteArray, loaded);

    const QString strPath = path("in");
    std::unique_ptr<CSocketFile> pSocket;
    if (kind == "<empty>")
        QVERIFY(WriteBytes(strPath, ""));
    else if (kind == "<folder>")
        QVERIFY(QDir(m_pDir->path()).mkdir("in"));
    else if (kind == "<socket>") {
        // The socket object lives until the end of the function, keeping its descriptor open
        // through LoadFile.
        pSocket = std::make_unique<CSocketFile>(strPath);
        QVERIFY(pSocket->isBound());
    } else if (kind != "<missing>")
        QVERIFY(WriteBytes(strPath, kind.toUtf8()));

    QByteArray buffer(capacity + 4, '#');
    QCOMPARE(CFilePro::LoadFile(Std(strPath), buffer.data(), static_cast<unsigned long>(capacity)), result);
    QCOMPARE(buffer.left(loaded.size()), loaded);
    QCOMPARE(buffer.mid(capacity), QByteArray(4, '#'));
}

void TestFilePro::saveFile_data()
{
    // A file named "blocker" exists in every run. target is relative, or is a placeholder for a
    // folder or an over-long path.
    QTest::addColumn<QString>("target");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("new file in new folders") << "n/m/out" << QByteArray() << QByteArray("abc") << 0 << QByteArray("abc");
    QTest::newRow("shorter over longer") << "out" << QByteArray("0123456789") << QByteArray("abc") << 0
                                         << QByteArray("abc");
    QTest::newRow("binary bytes") << "out" << QByteArray() << QByteArray("a\0b\r\n", 5) << 0
                                  << QByteArray("a\0b\r\n", 5);
    // An empty write is refused with -994. An existing file keeps its content, and no new file is
    // made.
    QTest::newRow("nothing to write keeps the old content")
        << "out" << QByteArray("keep") << QByteArray() << -994 << QByteArray("keep");
    QTest::newRow("nothing to write makes no file") << "out" << QByteArray() << QByteArray() << -994 << QByteArray();
    QTest::newRow("folder in the way") << "<folder>" << QByteArray() << QByteArray("abc") << -995 << QByteArray();
    // A regular file where a folder is needed gives -998, as in mkdir. A file in the place of the
    // target's own folder gives -995.
    QTest::newRow("file in the way of a folder")
        << "blocker/sub/out" << QByteArray() << QByteArray("abc") << -998 << QByteArray();
    QTest::newRow("file in the way of the file's folder")
        << "blocker/out" << QByteArray() << QByteArray("abc") << -995 << QByteArray();
    QTest::newRow("path over 260 bytes") << "<long>" << QByteArray() << QByteArray("abc") << -999 << QByteArray();
}

void TestFilePro::saveFile()
{
    QFETCH(QString, target);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, data);
    QFETCH(int, result);
    QFETCH(QByteArray, after);

    QVERIFY(WriteBytes(path("blocker"), "x"));
    QString strPath = path(target);
    if (target == "<folder>") {
        strPath = path("dir");
        QVERIFY(QDir(m_pDir->path()).mkpath("dir/inner"));
    } else if (target == "<long>") {
        // Base, slash and pad come to 261, one over the limit that mkdir showed.
        strPath = path(QString(261 - m_pDir->path().size() - 1, 'p'));
    }
    if (!before.isEmpty())
        QVERIFY(WriteBytes(strPath, before));
    const QString strFolder = QFileInfo(strPath).path();
    const QString strName = QFileInfo(strPath).fileName();
    // The folder listing is sorted so that before and after can be compared regardless of order.
    const auto listFolder = [&strFolder] {
        QStringList list = QDir(strFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        list.sort();
        return list;
    };
    QStringList listExpected = listFolder();
    // A successful save adds the target's name if it was not there. Any other difference after the
    // call means a stray file was left behind.
    if (result == 0 && !listExpected.contains(strName)) {
        listExpected << strName;
        listExpected.sort();
    }

    QCOMPARE(CFilePro::SaveFile(data.data(), data.size(), Std(strPath)), result);
    // A folder in the way must survive with its content.
    if (target == "<folder>")
        QVERIFY(QFileInfo(path("dir/inner")).isDir());
    else if (result == 0 || !before.isEmpty())
        QCOMPARE(ReadBytes(strPath), after);
    else
        QVERIFY(!QFileInfo::exists(strPath));
    // No half-made file is left beside the target.
    QCOMPARE(listFolder(), listExpected);
}

// Each block checks that saving goes through the name to the existing thing it names, instead of
// putting a new regular file in its place.
void TestFilePro::saveFile_keepsWhatTheNameLeadsTo()
{
    char szData[] = "new";
    const auto save = [&szData](const QString& strPath) { return CFilePro::SaveFile(szData, 3, Std(strPath)); };

    // A relative link (through a second link) stays a link; the file it leads to gets the bytes.
    QVERIFY(QDir(m_pDir->path()).mkdir("real"));
    QVERIFY(WriteBytes(path("real/file"), "old content"));
    // Relative links chain link -> hop -> real/file. After the save, link must still point at hop,
    // and real holds nothing but file, so no temporary file is left there.
    QCOMPARE(symlink("real/file", QFile::encodeName(path("hop")).constData()), 0);
    QCOMPARE(symlink("hop", QFile::encodeName(path("link")).constData()), 0);
    QCOMPARE(save(path("link")), 0);
    QCOMPARE(QFileInfo(path("link")).symLinkTarget(), path("hop"));
    QCOMPARE(ReadBytes(path("real/file")), QByteArray("new"));
    QCOMPARE(QDir(path("real")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList {"file"});

    // A link to a file not made yet makes that file.
    QCOMPARE(symlink("real/later", QFile::encodeName(path("ahead")).constData()), 0);
    QCOMPARE(save(path("ahead")), 0);
    QVERIFY(QFileInfo(path("ahead")).isSymLink());
    QCOMPARE(ReadBytes(path("real/later")), QByteArray("new"));

    // The file keeps its permission bits.
    QVERIFY(WriteBytes(path("private"), "secret"));
    QCOMPARE(chmod(QFile::encodeName(path("private")).constData(), 0600), 0);
    QCOMPARE(save(path("private")), 0);
    struct stat statSaved {};
    QCOMPARE(stat(QFile::encodeName(path("private")).constData(), &statSaved), 0);
    QCOMPARE(statSaved.st_mode & 07777, mode_t(0600));

    // Both names of a file with two see the new content.
    QVERIFY(WriteBytes(path("first"), "old"));
    // A hard link shares one file. "first" can see the new content only if the save writes into
    // that file and does not swap the name "second" for a new file.
    QCOMPARE(link(QFile::encodeName(path("first")).constData(), QFile::encodeName(path("second")).constData()), 0);
    QCOMPARE(save(path("second")), 0);
    QCOMPARE(ReadBytes(path("first")), QByteArray("new"));

    // A fifo stays a fifo and passes the bytes to its reader.
    const QByteArray strFifo = QFile::encodeName(path("fifo"));
    QCOMPARE(mkfifo(strFifo.constData(), 0600), 0);
    // A non-blocking reader opens without waiting for a writer, and it gives the save's opening
    // for writing an end to meet.
    const int iReader = ::open(strFifo.constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(iReader >= 0);
    QCOMPARE(save(path("fifo")), 0);
    char szRead[8] = {};
    const ssize_t nRead = ::read(iReader, szRead, sizeof(szRead));
    ::close(iReader);
    QCOMPARE(QByteArray(szRead, int(nRead)), QByteArray("new"));
    // lstat confirms that the name is still a fifo and was not replaced by a regular file.
    QCOMPARE(lstat(strFifo.constData(), &statSaved), 0);
    QVERIFY(S_ISFIFO(statSaved.st_mode));
}

void TestFilePro::saveFile_shortWriteKeepsTheOldContent()
{
    QVERIFY(WriteBytes(path("out"), "0123456789"));
    rlimit limitOld {};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &limitOld), 0);
    // With a file size limit of 4 bytes the one write stores only 4 of the 8.
    void (*pOldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    const rlimit limitSmall {4, limitOld.rlim_max};
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limitSmall), 0);
    char szData[] = "abcdefgh";
    const int iResult = CFilePro::SaveFile(szData, 8, Std(path("out")));
    // The limit and handler are restored before any check, since a failing QCOMPARE returns from
    // the function at once.
    setrlimit(RLIMIT_FSIZE, &limitOld);
    signal(SIGXFSZ, pOldHandler);

    QCOMPARE(iResult, -994);
    // A short write reports -994 and leaves the old ten bytes and no extra file in the folder.
    QCOMPARE(ReadBytes(path("out")), QByteArray("0123456789"));
    QCOMPARE(QDir(m_pDir->path()).entryList(QDir::Files | QDir::Hidden), QStringList {"out"});
}

void TestFilePro::size_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qint64>("expected");

    QTest::newRow("five bytes") << "five" << qint64(5);
    QTest::newRow("empty") << "empty" << qint64(0);
    // A missing file reports size 0.
    QTest::newRow("missing") << "missing" << qint64(0);
    // 3 GiB + 7 bytes needs more than 32 bits.
    QTest::newRow("over 2 GiB") << "sparse" << qint64(3) * 1024 * 1024 * 1024 + 7;
}

void TestFilePro::size()
{
    QFETCH(QString, kind);
    QFETCH(qint64, expected);

    const QString strPath = path("s");
    if (kind == "five")
        QVERIFY(WriteBytes(strPath, "12345"));
    else if (kind == "empty")
        QVERIFY(WriteBytes(strPath, ""));
    else if (kind == "sparse") {
        QFile file(strPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // resize sets the length without writing the bytes.
        QVERIFY(file.resize(expected));
    }
    QCOMPARE(qint64(CFilePro::size(Std(strPath))), expected);
    QCOMPARE(qint64(CFilePro(Std(strPath)).size()), expected);
}

// Opening a fifo for reading waits for a writer, so the size query runs on a thread and the main
// thread waits at most five seconds.
void TestFilePro::size_ofAFifoDoesNotWait()
{
    const QByteArray strFifo = QFile::encodeName(path("fifo"));
    QCOMPARE(mkfifo(strFifo.constData(), 0600), 0);
    std::promise<long> promiseSize;
    std::future<long> futureSize = promiseSize.get_future();
    std::thread threadSize([&promiseSize, &strFifo] { promiseSize.set_value(CFilePro::size(strFifo.toStdString())); });
    const bool bAnswered = futureSize.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    if (!bAnswered) {
        // Opening both ends releases a size query stuck waiting for a writer.
        const int iBoth = ::open(strFifo.constData(), O_RDWR);
        threadSize.join();
        ::close(iBoth);
        QFAIL("the size of a fifo waited for a writer");
    }
    threadSize.join();
    // A fifo has no end to seek to.
    QCOMPARE(futureSize.get(), -1L);
}

void TestFilePro::remove_data()
{
    // removed is the expected return value. Only a folder with content must still exist
    // afterwards.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("removed");

    QTest::newRow("file") << "file" << true;
    QTest::newRow("empty folder") << "empty folder" << true;
    QTest::newRow("full folder") << "full folder" << false;
    QTest::newRow("missing") << "missing" << false;
}

void TestFilePro::remove()
{
    QFETCH(QString, kind);
    QFETCH(bool, removed);

    const QString strPath = path("r");
    if (kind == "file")
        QVERIFY(WriteBytes(strPath, "x"));
    else if (kind == "empty folder")
        QVERIFY(QDir(m_pDir->path()).mkdir("r"));
    else if (kind == "full folder")
        QVERIFY(QDir(m_pDir->path()).mkpath("r/inner"));
    QCOMPARE(CFilePro(Std(strPath)).remove(), removed);
    QCOMPARE(QFileInfo::exists(strPath), kind == "full folder");
}

void TestFilePro::times()
{
    const QString strPath = path("t");
    QVERIFY(WriteBytes(strPath, "x"));
    // Access time 1000000000 and modification time 1234567890. utime cannot set birth time, so
    // that stays at file creation, later than the modification time set here.
    const utimbuf times {1000000000, 1234567890};
    QCOMPARE(utime(QFile::encodeName(strPath).constData(), &times), 0);

    const CFilePro file(Std(strPath));
    QCOMPARE(file.lastModified(), 1234567890L);
    QVERIFY(file.birthTime() > 1234567890L);
    QVERIFY(file.exists());

    const CFilePro missing(Std(path("missing")));
    // A missing file reports -1 for both times.
    QCOMPARE(missing.lastModified(), -1L);
    QCOMPARE(missing.birthTime(), -1L);
    QVERIFY(!missing.exists());
}

void TestFilePro::enumFiles_data()
{
    // kinds is a bit set as ListUnsorted reads it: 1 for files, 2 for folders with a trailing
    // slash, 4 for links.
    QTest::addColumn<int>("kinds");
    QTest::addColumn<bool>("recursive");
    QTest::addColumn<QStringList>("expectedSet");

    QTest::newRow("files flat") << 1 << false << QStringList {"file"};
    QTest::newRow("links flat") << 4 << false << QStringList {"link"};
    QTest::newRow("folders flat") << 2 << false << QStringList {"sub/"};
    // The dangling link inside sub is listed too.
    QTest::newRow("links deep") << 4 << true << QStringList {"link", "sub/deeplink"};
    QTest::newRow("files deep") << 1 << true << QStringList {"file", "sub/inner", "sub/more/leaf"};
    QTest::newRow("everything deep") << 7 << true
                                     << QStringList {"file", "link", "sub/", "sub/inner", "sub/deeplink",
                                                     "sub/more/", "sub/more/leaf"};
    // With no bits set, nothing is listed, even when recursive.
    QTest::newRow("nothing asked") << 0 << true << QStringList {};
}

void TestFilePro::enumFiles()
{
    QFETCH(int, kinds);
    QFETCH(bool, recursive);
    QFETCH(QStringList, expectedSet);

    // A file, a link and a sub-folder that holds a file, a link and a folder of its own.
    QVERIFY(WriteBytes(path("file"), "f"));
    QVERIFY(QFile::link(path("file"), path("link")));
    QVERIFY(QDir(m_pDir->path()).mkpath("sub/more"));
    QVERIFY(WriteBytes(path("sub/inner"), "i"));
    QVERIFY(WriteBytes(path("sub/more/leaf"), "l"));
    QVERIFY(QFile::link("/nonexistent", path("sub/deeplink")));

    const QString strFolder = m_pDir->path() + "/";
    // The preset entry checks that EnumFiles appends to the vector and does not clear it.
    std::vector<std::string> vecFiles {"kept"};
    QCOMPARE(CFilePro::EnumFiles(Std(strFolder), vecFiles, kinds, recursive), 0);
    QStringList listActual = ToList(vecFiles);
    QCOMPARE(listActual.takeFirst(), QString("kept"));

    QStringList listExpectedSet;
    for (const QString& strName : expectedSet)
        listExpectedSet << strFolder + strName;
    // Comparing sorted copies first gives a readable failure for wrong content, before the
    // stricter check on order.
    QStringList listSorted = listActual;
    listSorted.sort();
    listExpectedSet.sort();
    QCOMPARE(listSorted, listExpectedSet);

    // Listing order is the file system's, and each folder's contents follow the folder at once.
    QStringList listOrdered;
    // The order must equal an unsorted QDir walk where each folder's contents directly follow the
    // folder's own entry.
    ListUnsorted(strFolder, listOrdered, kinds, recursive);
    QCOMPARE(listActual, listOrdered);
}

void TestFilePro::enumFiles_badFolder_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("empty text") << "";
    QTest::newRow("missing folder") << "/nonexistent/folder/";
    QTest::newRow("a file") << "<file>";
}

void TestFilePro::enumFiles_badFolder()
{
    QFETCH(QString, folder);
    if (folder == "<file>") {
        folder = path("plain");
        QVERIFY(WriteBytes(folder, "x"));
    }
    std::vector<std::string> vecFiles {"kept"};
    // An empty text, a missing folder and a regular file all give -988 and leave the vector as it
    // was.
    QCOMPARE(CFilePro::EnumFiles(Std(folder), vecFiles, 7, true), -988);
    QCOMPARE(vecFiles, std::vector<std::string> {"kept"});
}

void TestFilePro::enumFiles_characterDevicesCountAsFiles()
{
    std::vector<std::string> vecFiles;
    // /dev/null is a character device and is listed under bit 1, the files bit.
    QCOMPARE(CFilePro::EnumFiles("/dev/", vecFiles, 1, false), 0);
    QVERIFY(std::find(vecFiles.begin(), vecFiles.end(), "/dev/null") != vecFiles.end());
    // The folder text is used as given, without a separator of its own.
    QVERIFY(WriteBytes(path("x"), "x"));
    vecFiles.clear();
    // Without a trailing slash, names are glued straight onto the folder text, giving "<folder>x",
    // not "<folder>/x".
    QCOMPARE(CFilePro::EnumFiles(Std(m_pDir->path()), vecFiles, 1, false), 0);
    QCOMPARE(ToList(vecFiles), QStringList {m_pDir->path() + "x"});
}

void TestFilePro::addToEnv_data()
{
    QTest::addColumn<bool>("set");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");

    // Unset and empty variables both end up holding just the value, with no separator.
    QTest::newRow("unset") << false << "" << "/opt/bin" << "/opt/bin";
    QTest::newRow("empty") << true << "" << "/opt/bin" << "/opt/bin";
    QTest::newRow("prepended") << true << "/usr/bin" << "/opt/bin" << "/opt/bin:/usr/bin";
    QTest::newRow("already first") << true << "/opt/bin:/usr/bin" << "/opt/bin" << "/opt/bin:/usr/bin";
    QTest::newRow("already later") << true << "/usr/bin:/opt/bin" << "/opt/bin" << "/usr/bin:/opt/bin";
    // Presence is a plain substring test of the value in the current text: "/bin" is found inside
    // "/usr/bin".
    QTest::newRow("substring counts as present") << true << "/usr/bin" << "/bin" << "/usr/bin";
    // "/usr/bin2" is not found in "/usr/bin", so it is prepended with ':'.
    QTest::newRow("not a substring") << true << "/usr/bin" << "/usr/bin2" << "/usr/bin2:/usr/bin";
}

void TestFilePro::addToEnv()
{
    QFETCH(bool, set);
    QFETCH(QString, current);
    QFETCH(QString, value);
    QFETCH(QString, expected);

    const char* pszName = "INKVALE_FILEPRO_TEST_VAR";
    const CScopedEnv restore(pszName);
    if (set)
        qputenv(pszName, current.toUtf8());
    else
        qunsetenv(pszName);
    CFilePro::AddToEnv(pszName, value.toStdString());
    // The variable must be set afterwards even when it started unset.
    QVERIFY(qEnvironmentVariableIsSet(pszName));
    QCOMPARE(QString::fromUtf8(qgetenv(pszName)), expected);
}

void TestFilePro::addToPath_prependsOnce()
{
    const CScopedEnv restore("PATH");
    qputenv("PATH", "/usr/bin");
    // The second call finds the folder already in PATH and changes nothing.
    CFilePro::AddToPath("/opt/inkvale/bin");
    QCOMPARE(qgetenv("PATH"), QByteArray("/opt/inkvale/bin:/usr/bin"));
    CFilePro::AddToPath("/opt/inkvale/bin");
    QCOMPARE(qgetenv("PATH"), QByteArray("/opt/inkvale/bin:/usr/bin"));
}

void TestFilePro::fixedFolders()
{
    const CScopedEnv restore("TMPDIR");
    qputenv("TMPDIR", "/elsewhere");
    // tempPath ignores TMPDIR and returns "/tmp/".
    QCOMPARE(CFilePro::tempPath(), std::string("/tmp/"));

    // Expected: the running binary's folder, with links resolved and a trailing slash.
    const QString strProgramFolder = QFileInfo(QCoreApplication::applicationFilePath()).canonicalPath() + "/";
    QCOMPARE(QString::fromStdString(CFilePro::GetCurrentFolder()), strProgramFolder);
}

// Supplies main with a QCoreApplication, which applicationFilePath in fixedFolders needs.
QTEST_GUILESS_MAIN(TestFilePro)
#include "tst_filepro.moc"
