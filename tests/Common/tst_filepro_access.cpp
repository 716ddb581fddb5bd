/*
 * Tests CFilePro::SaveFile run as root and, through RunAsUser, as other ids. Each row or case
 * builds files and folders with chosen owners, groups and modes in a fresh temporary folder and
 * then calls Save. The checks cover the return code, whether the old or new content is left, that
 * the owner, group and mode are unchanged, and that no other entry is left in the folder. Further
 * cases save through a bind-mounted name and onto a file that carries an extended attribute.
 */
#include "asuser.h"
#include "filepro.h"
#include "requireroot.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

// Ids without accounts: alice and bob, both in team.
namespace
{

constexpr uid_t kRoot = 0;
constexpr uid_t kAlice = 4101;
constexpr uid_t kBob = 4102;
// Each user's own group has the same number as its user id; kTeam is the extra group that a row
// grants to the saver when inTeam is set.
constexpr gid_t kAliceGroup = 4101;
constexpr gid_t kBobGroup = 4102;
constexpr gid_t kTeam = 4200;

// kNew is shorter than kOld, so a write that does not truncate would leave "new content";
// comparing against kNew therefore also proves the file was cut to the new length.
const QByteArray kOld = "old content";
const QByteArray kNew = "new";

QByteArray ReadBytes(const QString& strPath)
{
    QFile file(strPath);
    // The marker makes a failed open show up in the QCOMPARE output instead of looking like an
    // empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The file is created by the running user (root), then given the requested owner and group, and
// chmod runs last so that the special bits of a mode such as 02640 are what the file ends with,
// even if chown cleared them.
bool MakeFile(const QString& strPath, const QByteArray& bytes, uid_t nOwner, gid_t nGroup, mode_t nMode)
{
    QFile file(strPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    const QByteArray strName = QFile::encodeName(strPath);
    return chown(strName.constData(), nOwner, nGroup) == 0 && chmod(strName.constData(), nMode) == 0;
}

// kNew is copied into a mutable array because SaveFile takes a non-const pointer; the path is
// handed over in the file system's encoding and SaveFile's result is returned unchanged.
int Save(const QString& strPath)
{
    QByteArray bytes = kNew;
    return CFilePro::SaveFile(bytes.data(), bytes.size(), QFile::encodeName(strPath).toStdString());
}

} // namespace

class TestFileProAccess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void saveFile_asAnotherUser_data();
    void saveFile_asAnotherUser();
    void saveFile_overAMountedFile();
    void saveFile_keepsExtendedAttributes();

private:
    // A new folder is made in init for every test function and every data row, so no row sees
    // another row's files.
    std::unique_ptr<QTemporaryDir> m_pDir;
    QString path(const QString& strName) const { return m_pDir->path() + "/" + strName; }
    QStringList entries(const QString& strFolder) const
    {
        return QDir(strFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
};

void TestFileProAccess::initTestCase()
{
    // Every case needs root to chown, bind-mount, set trusted attributes and switch to the test
    // ids.
    INKVALE_REQUIRE_ROOT();
}

void TestFileProAccess::init()
{
    m_pDir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_pDir->isValid());
    // The other users must reach the folders made inside.
    QCOMPARE(chmod(QFile::encodeName(m_pDir->path()).constData(), 0755), 0);
}

void TestFileProAccess::saveFile_asAnotherUser_data()
{
    // The columns give the mode and group of the folder "box", the owner, group and mode of its
    // file, the saving uid, whether the saver also gets kTeam, and the expected return code.
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<uint>("folderGroup");
    QTest::addColumn<uint>("fileOwner");
    QTest::addColumn<uint>("fileGroup");
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<uint>("saver");
    QTest::addColumn<bool>("inTeam");
    QTest::addColumn<int>("result");

    // A plain write is refused, so the content stays.
    QTest::newRow("own read-only file") << 0777 << 0u << uint(kBob) << uint(kBobGroup) << 0444 << uint(kBob) << false
                                        << -995;
    // Bob may create and rename entries in the 0777 folder, but the save must not replace Alice's
    // 0644 file that way, so the result is -995 and the old bytes stay.
    QTest::newRow("another's file in a folder the saver may write")
        << 0777 << 0u << uint(kAlice) << uint(kAliceGroup) << 0644 << uint(kBob) << false << -995;
    // A plain write succeeds, and the file keeps its owner, group and mode.
    QTest::newRow("team file") << 0777 << 0u << uint(kAlice) << uint(kTeam) << 0660 << uint(kBob) << true << 0;
    // The file is writable by anyone, but Bob cannot add entries to the 0755 folder, so success
    // here means the file was written in place.
    QTest::newRow("another's file in a folder the saver may not write")
        << 0755 << 0u << uint(kAlice) << uint(kAliceGroup) << 0666 << uint(kBob) << false << 0;
    // The sticky bit lets Bob add entries but not remove or rename over Alice's file, and the save
    // still succeeds.
    QTest::newRow("another's file in a sticky folder")
        << 01777 << 0u << uint(kAlice) << uint(kAliceGroup) << 0666 << uint(kBob) << false << 0;
    QTest::newRow("team file in a sticky team folder")
        << 01770 << uint(kTeam) << uint(kAlice) << uint(kTeam) << 0660 << uint(kBob) << true << 0;
    QTest::newRow("own file in a sticky folder")
        << 01777 << 0u << uint(kBob) << uint(kBobGroup) << 0640 << uint(kBob) << false << 0;
    // Root saves a file with the setgid bit; 02640 must still be the mode afterwards.
    QTest::newRow("root saves another's file")
        << 0755 << 0u << uint(kAlice) << uint(kTeam) << 02640 << uint(kRoot) << false << 0;
}

void TestFileProAccess::saveFile_asAnotherUser()
{
    QFETCH(int, folderMode);
    QFETCH(uint, folderGroup);
    QFETCH(uint, fileOwner);
    QFETCH(uint, fileGroup);
    QFETCH(int, fileMode);
    QFETCH(uint, saver);
    QFETCH(bool, inTeam);
    QFETCH(int, result);

    const QString strFolder = path("box");
    QVERIFY(QDir().mkdir(strFolder));
    const QByteArray strFolderName = QFile::encodeName(strFolder);
    // The folder belongs to root with the row's group, so only its mode bits decide whether the
    // saver may write to it.
    QCOMPARE(chown(strFolderName.constData(), kRoot, folderGroup), 0);
    QCOMPARE(chmod(strFolderName.constData(), mode_t(folderMode)), 0);
    const QString strFile = strFolder + "/file";
    QVERIFY(MakeFile(strFile, kOld, fileOwner, fileGroup, mode_t(fileMode)));

    // Root runs with group 0 and Bob with his own group; kTeam is added as a supplementary group
    // only for team rows.
    const gid_t nSaverGroup = saver == kBob ? kBobGroup : 0;
    std::vector<gid_t> vecGroups {nSaverGroup};
    if (inTeam)
        vecGroups.push_back(kTeam);
    QCOMPARE(RunAsUser(saver, nSaverGroup, vecGroups, [&strFile] { return Save(strFile); }), result);

    QCOMPARE(ReadBytes(strFile), result == 0 ? kNew : kOld);
    struct stat statAfter {};
    QCOMPARE(lstat(QFile::encodeName(strFile).constData(), &statAfter), 0);
    QCOMPARE(uint(statAfter.st_uid), fileOwner);
    QCOMPARE(uint(statAfter.st_gid), fileGroup);
    // The 07777 mask keeps the setuid, setgid and sticky bits, so a lost setgid on 02640 fails
    // here.
    QCOMPARE(int(statAfter.st_mode & 07777), fileMode);
    // A single entry means the save left no temporary or backup file behind.
    QCOMPARE(entries(strFolder), QStringList {"file"});
}

void TestFileProAccess::saveFile_overAMountedFile()
{
    // As /etc/hosts is in a container: another file mounted over the name, which no rename can replace.
    QVERIFY(MakeFile(path("source"), kOld, kRoot, kRoot, 0644));
    QVERIFY(MakeFile(path("hosts"), "under the mount", kRoot, kRoot, 0644));
    const QByteArray strHosts = QFile::encodeName(path("hosts"));
    QCOMPARE(mount(QFile::encodeName(path("source")).constData(), strHosts.constData(), nullptr, MS_BIND, nullptr),
             0);

    // The content is read before unmounting because afterwards the name shows the file underneath.
    const int iResult = Save(path("hosts"));
    const QByteArray bytesSeen = ReadBytes(path("hosts"));
    // The unmount comes before the checks so that a failing QCOMPARE, which returns from the
    // function, does not leave the mount in place.
    QCOMPARE(umount2(strHosts.constData(), 0), 0);

    QCOMPARE(iResult, 0);
    QCOMPARE(bytesSeen, kNew);
    // The write went through the mount into source, while the file under the mount kept its own
    // bytes.
    QCOMPARE(ReadBytes(path("source")), kNew);
    QCOMPARE(ReadBytes(path("hosts")), QByteArray("under the mount"));
    QCOMPARE(entries(m_pDir->path()), (QStringList {"hosts", "source"}));
}

void TestFileProAccess::saveFile_keepsExtendedAttributes()
{
    // An access list is kept as one; a file replaced by a fresh one would lose it.
    QVERIFY(MakeFile(path("tagged"), kOld, kRoot, kRoot, 0644));
    const QByteArray strTagged = QFile::encodeName(path("tagged"));
    // The trusted namespace needs root; the value is 4 bytes with no terminating NUL.
    if (setxattr(strTagged.constData(), "trusted.inkvale", "kept", 4, 0) != 0)
        QSKIP("this file system takes no extended attributes");

    QCOMPARE(Save(path("tagged")), 0);
    QCOMPARE(ReadBytes(path("tagged")), kNew);
    // The buffer is zeroed and larger than the 4-byte value, so it is NUL-terminated for the
    // QByteArray comparison.
    char szValue[8] = {};
    QCOMPARE(getxattr(strTagged.constData(), "trusted.inkvale", szValue, sizeof(szValue)), ssize_t(4));
    QCOMPARE(QByteArray(szValue), QByteArray("kept"));
}

QTEST_GUILESS_MAIN(TestFileProAccess)
#include "tst_filepro_access.moc"
