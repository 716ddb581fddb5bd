/*
 * Tests CSharedMemory end to end. A key and size are set, then Create or Open makes a key file
 * under /tmp and obtains a System V segment. Attach, Read, Write, Detach, Reset and Close are then
 * checked, along with refusal of missing input, planted links, keys that leave /tmp, and key files
 * or segments of another user. Every test uses a CScratchKey, whose unique name keeps runs apart
 * and whose constructor and destructor clear what the key left behind. Cross-process cases run
 * code in a child through RunInChild and compare its printed line, or as another user through
 * AsOther, which is skipped unless the test runs as root. After each call the tests check both the
 * returned code and GetStatus.
 */
#include "asuser.h"
#include "forkedchild.h"
#include "sharedmemory.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtTest>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// A key name of its own for each use, so parallel runs never meet, and whatever the test left under
// it (segment, key file, planted link and its target) removed however the test ends.
class CScratchKey
{
public:
    // The name joins pid, a per-process serial, a random number and the tag: the third key of pid
    // 4321 tagged "open" ends in "-4321-3-<random>-open".
    explicit CScratchKey(const char* pszTag)
    {
        // Counts keys made in this process, so two keys of one test differ even if the random
        // numbers repeat.
        static int s_iSerial = 0;
        m_strKey = "inkvale-tst-" + std::to_string(getpid()) + "-" + std::to_string(++s_iSerial) + "-" +
                   std::to_string(QRandomGenerator::global()->generate()) + "-" + pszTag;
        // Clears anything a reused pid left under the same name, so each test starts with nothing
        // there.
        Remove();
    }
    // Runs even when a failed QCOMPARE returns early, so a failing test leaves no segment or file
    // behind.
    ~CScratchKey() { Remove(); }
    // Not copyable, so only one object removes the key's paths.
    CScratchKey(const CScratchKey&) = delete;
    CScratchKey& operator=(const CScratchKey&) = delete;

    const std::string& Key() const { return m_strKey; }
    // The path the tests expect CSharedMemory to use for a key: "/tmp/<key>.shm".
    std::string KeyFile() const { return "/tmp/" + m_strKey + ".shm"; }
    // A file a planted link may lead to.
    std::string Target() const { return "/tmp/" + m_strKey + ".target"; }
    // A folder the key may name, and a folder of ours outside /tmp a planted link may lead to.
    std::string Folder() const { return "/tmp/" + m_strKey + ".dir"; }
    // Only a base name: callers add ".victim" for a folder and ".shm" for a key file that escaped
    // /tmp.
    std::string Outside() const { return "/var/tmp/" + m_strKey; }

    // The id of the segment now under the key, -1 when there is none; nothing is created.
    int SegmentId() const
    {
        // lstat reports a link at the key file as no segment instead of following it to somewhere
        // else.
        struct stat statKey {};
        if (lstat(KeyFile().c_str(), &statKey) != 0 || S_ISLNK(statKey.st_mode))
            return -1;
        // Project id 1, the one the planted-segment test also uses, so the ids it plants are the
        // ones found here.
        const key_t key = ftok(KeyFile().c_str(), 1);
        // Size 0 and no flags only look up an existing segment; shmget gives -1 when none exists.
        return key == -1 ? -1 : shmget(key, 0, 0);
    }

private:
    // The segment goes first: ftok needs the key file, so unlinking it first would lose the way to
    // the segment.
    void Remove() const
    {
        const int iId = SegmentId();
        if (iId != -1)
            shmctl(iId, IPC_RMID, nullptr);
        unlink(KeyFile().c_str());
        unlink(Target().c_str());
        // Each path may be a link, which unlink removes, or a real folder, where unlink fails and
        // the folder is removed with its contents.
        for (const std::string& strFolder : {Folder(), Outside() + ".victim"}) {
            if (unlink(strFolder.c_str()) != 0)
                QDir(QString::fromStdString(strFolder)).removeRecursively();
        }
        // The key file a '..' key would have made outside /tmp.
        unlink((Outside() + ".shm").c_str());
    }

    std::string m_strKey;
};

// A file that can't be read yields a marker instead of an empty array, so a missing file never
// equals real contents.
QByteArray FileBytes(const std::string& strPath)
{
    QFile file(QString::fromStdString(strPath));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Only sets key and size; nothing is created or opened.
void SetUp(CSharedMemory& shm, const CScratchKey& key, int iSize)
{
    shm.SetKey(key.Key());
    shm.SetSize(iSize);
}

// Sets the key and size and creates the segment.
bool MakeSegment(CSharedMemory& shm, const CScratchKey& key, int iSize)
{
    SetUp(shm, key, iSize);
    // Create returns 0 on success and an error code otherwise.
    return shm.Create() == 0;
}

// Another user: the ids need no account.
constexpr uid_t kOther = 4102;
// "nobody" on Debian.
constexpr uid_t kNobody = 65534;

// Runs piece with the uid, the gid and the one supplementary group all set to nUid, and returns
// what piece returns.
int AsOther(uid_t nUid, const std::function<int()>& piece)
{
    return RunAsUser(nUid, nUid, {nUid}, piece);
}

// A file or folder made as another user would have made it. Made by root and given away, as the
// other user may be unable to reach /tmp itself (a chroot whose root folder is closed to others).
bool GiveToOther(const std::string& strPath)
{
    // lchown changes the owner of a link itself, not of what it leads to.
    return lchown(strPath.c_str(), kOther, kOther) == 0;
}

} // namespace

class tst_SharedMemory : public QObject
{
    Q_OBJECT

private slots:
    void missing_input_is_refused_data();
    void missing_input_is_refused();
    void two_processes_share_one_segment();
    void copies_are_bounded_data();
    void copies_are_bounded();
    void copies_never_pass_the_segment_end();
    void detach_keeps_the_status_but_not_the_memory();
    void attach_without_segment_data();
    void attach_without_segment();
    void second_attach_keeps_one_mapping();
    void second_create_makes_no_new_request();
    void open_reaches_only_an_existing_segment_data();
    void open_reaches_only_an_existing_segment();
    void destructor_removes_the_segment();
    void close_without_segment_changes_nothing();
    void reset_clears_the_segment();
    void key_file_is_made_private_and_reused();
    void key_file_cannot_be_made_data();
    void key_file_cannot_be_made();
    void planted_link_is_refused_data();
    void planted_link_is_refused();
    void key_stays_in_tmp_data();
    void key_stays_in_tmp();
    void planted_segment_is_refused_data();
    void planted_segment_is_refused();
    void segment_is_the_owners_alone();
};

// Size problems are checked only for Create; Open without a key is the one open row. The status
// each row expects is the step that was refused.
void tst_SharedMemory::missing_input_is_refused_data()
{
    QTest::addColumn<bool>("bOpen");
    QTest::addColumn<bool>("bKey");
    QTest::addColumn<int>("iSize");
    QTest::addColumn<int>("iStatus");

    QTest::newRow("create without size") << false << true << 0 << SHM_CREATING;
    QTest::newRow("create with a negative size") << false << true << -4 << SHM_CREATING;
    QTest::newRow("create without key") << false << false << 16 << SHM_CREATING;
    QTest::newRow("open without key") << true << false << 16 << SHM_OPENING;
}

void tst_SharedMemory::missing_input_is_refused()
{
    QFETCH(bool, bOpen);
    QFETCH(bool, bKey);
    QFETCH(int, iSize);
    QFETCH(int, iStatus);

    CScratchKey key("input");
    CSharedMemory shm;
    if (bKey)
        shm.SetKey(key.Key());
    shm.SetSize(iSize);
    // Refusal must come before anything touches the file system, as the next checks show.
    QCOMPARE(bOpen ? shm.Open() : shm.Create(), SHM_ERR_MISSING_INPUT);
    QCOMPARE(shm.GetStatus(), iStatus);
    // No key file may be made for refused input.
    QVERIFY(!QFile::exists(QString::fromStdString(key.KeyFile())));
}

void tst_SharedMemory::two_processes_share_one_segment()
{
    CScratchKey key("share");
    const QByteArray sent("written by the creator");
    const QByteArray reply("answered by the opener!");
    constexpr int kSize = 64;

    CSharedMemory creator;
    QVERIFY(MakeSegment(creator, key, kSize));
    QCOMPARE(creator.GetStatus(), SHM_CREATED);
    QCOMPARE(creator.Attach(), 0);
    // Zero-padded to the full 64 bytes so the child can compare the whole segment, not just the
    // text.
    QByteArray block(kSize, '\0');
    std::memcpy(block.data(), sent.constData(), sent.size());
    QCOMPARE(creator.Write(block.data(), kSize), 0);

    // The child can't use QCOMPARE for the parent, so it prints one number per step and the parent
    // compares the line. "same 1" means the child read exactly the creator's block.
    const tagChildRun run = RunInChild([&]() {
        CSharedMemory opener;
        SetUp(opener, key, kSize);
        const int iOpened = opener.Open();
        const int iStatus = opener.GetStatus();
        const int iAttached = opener.Attach();
        QByteArray seen(kSize, 'x');
        const int iRead = opener.Read(seen.data(), kSize);
        QByteArray answer(reply);
        // The reply is 23 bytes, shorter than the segment, so only its length is read back below.
        const int iWritten = opener.Write(answer.data(), answer.size());
        std::printf("open %d status %d attach %d read %d same %d write %d\n", iOpened, iStatus, iAttached,
                    iRead, seen == block, iWritten);
    });
    QVERIFY(run.bExited);
    QCOMPARE(run.strOutput, QByteArray("open 0 status 4 attach 0 read 0 same 1 write 0\n"));

    QByteArray seen(reply.size(), '\0');
    // Reading the reply through the creator's own mapping shows the child wrote to the same
    // memory.
    QCOMPARE(creator.Read(seen.data(), seen.size()), 0);
    QCOMPARE(seen, reply);
    // The opener's end removed the segment for everyone, though it lives on while the creator holds it.
    QCOMPARE(key.SegmentId(), -1);
}

// The rows fix the order of checks. Missing input (a length of 0 or less, or a null buffer) comes
// first, then attachment, then the length bound: "too long, not attached" gives NOT_ATTACHED.
void tst_SharedMemory::copies_are_bounded_data()
{
    QTest::addColumn<bool>("bAttach");
    QTest::addColumn<bool>("bBuffer");
    QTest::addColumn<int>("iLength");
    QTest::addColumn<int>("iResult");

    constexpr int kSize = 32;
    QTest::newRow("the whole segment") << true << true << kSize << 0;
    QTest::newRow("one byte") << true << true << 1 << 0;
    QTest::newRow("one byte more than the segment") << true << true << kSize + 1 << SHM_ERR_TOO_LONG;
    QTest::newRow("length 0") << true << true << 0 << SHM_ERR_MISSING_INPUT;
    QTest::newRow("negative length") << true << true << -1 << SHM_ERR_MISSING_INPUT;
    QTest::newRow("null buffer") << true << false << 4 << SHM_ERR_MISSING_INPUT;
    QTest::newRow("not attached") << false << true << 4 << SHM_ERR_NOT_ATTACHED;
    QTest::newRow("null buffer, not attached") << false << false << 4 << SHM_ERR_MISSING_INPUT;
    QTest::newRow("too long, not attached") << false << true << kSize + 1 << SHM_ERR_NOT_ATTACHED;
}

void tst_SharedMemory::copies_are_bounded()
{
    QFETCH(bool, bAttach);
    QFETCH(bool, bBuffer);
    QFETCH(int, iLength);
    QFETCH(int, iResult);

    CScratchKey key("bounds");
    CSharedMemory shm;
    QVERIFY(MakeSegment(shm, key, 32));
    if (bAttach)
        QCOMPARE(shm.Attach(), 0);

    // 64 bytes, so the 33-byte row never runs past the test's own buffer.
    QByteArray buffer(64, 'b');
    void* pBuffer = bBuffer ? buffer.data() : nullptr;
    QCOMPARE(shm.Write(pBuffer, iLength), iResult);
    // Read takes the same arguments and must give the same code as Write.
    QCOMPARE(shm.Read(pBuffer, iLength), iResult);
}

void tst_SharedMemory::copies_never_pass_the_segment_end()
{
    CScratchKey key("grown");
    CSharedMemory shm;
    QVERIFY(MakeSegment(shm, key, 16));
    QCOMPARE(shm.Attach(), 0);

    // A size set after the segment was made is larger than the segment itself.
    constexpr int kGrown = 1 << 20;
    // The bound is the segment's real size of 16, not the size last set: 1 << 20 = 1048576 bytes
    // is refused.
    shm.SetSize(kGrown);
    QByteArray buffer(kGrown, 'g');
    QCOMPARE(shm.Write(buffer.data(), kGrown), SHM_ERR_TOO_LONG);
    QCOMPARE(shm.Read(buffer.data(), kGrown), SHM_ERR_TOO_LONG);
    // Reset leaves the mapping in place, so a 16-byte write still succeeds afterwards.
    shm.Reset();
    QCOMPARE(shm.Write(buffer.data(), 16), 0);
}

void tst_SharedMemory::detach_keeps_the_status_but_not_the_memory()
{
    CScratchKey key("detach");
    CSharedMemory shm;
    QVERIFY(MakeSegment(shm, key, 8));
    QCOMPARE(shm.Attach(), 0);
    QVERIFY(shm.bIsAttached());

    // After Detach the flag and status still report attached, yet copies are refused as not
    // attached.
    QVERIFY(shm.Detach());
    QVERIFY(shm.bIsAttached());
    QCOMPARE(shm.GetStatus(), SHM_ATTACHED);
    char buffer[8] = {};
    QCOMPARE(shm.Read(buffer, 8), SHM_ERR_NOT_ATTACHED);
    QCOMPARE(shm.Write(buffer, 8), SHM_ERR_NOT_ATTACHED);
    // Reset and a second Detach on a detached object both still work.
    shm.Reset();
    QVERIFY(shm.Detach());

    // The segment is still held: it can be attached again.
    QCOMPARE(shm.Attach(), 0);
    QCOMPARE(shm.Write(buffer, 8), 0);
}

void tst_SharedMemory::attach_without_segment_data()
{
    QTest::addColumn<bool>("bObtained");
    QTest::addColumn<int>("iResult");
    QTest::addColumn<int>("iStatus");

    // Never obtained: Attach gives NO_SEGMENT and the status reads OPENING. Removed after Create:
    // shmat fails, giving NOT_ATTACHED and ATTACH_FAILED.
    QTest::newRow("none obtained") << false << SHM_ERR_NO_SEGMENT << SHM_OPENING;
    QTest::newRow("removed since it was obtained") << true << SHM_ERR_NOT_ATTACHED << SHM_ATTACH_FAILED;
}

void tst_SharedMemory::attach_without_segment()
{
    QFETCH(bool, bObtained);
    QFETCH(int, iResult);
    QFETCH(int, iStatus);

    CScratchKey key("attach");
    CSharedMemory shm;
    if (bObtained) {
        QVERIFY(MakeSegment(shm, key, 8));
        // Another process of the key ended the segment: the id leads nowhere now.
        QCOMPARE(shmctl(key.SegmentId(), IPC_RMID, nullptr), 0);
    }
    QCOMPARE(shm.Attach(), iResult);
    QCOMPARE(shm.GetStatus(), iStatus);
    QVERIFY(!shm.bIsAttached());
    char buffer[8] = {};
    QCOMPARE(shm.Write(buffer, 8), SHM_ERR_NOT_ATTACHED);
}

void tst_SharedMemory::second_attach_keeps_one_mapping()
{
    CScratchKey key("reattach");
    CSharedMemory shm;
    QVERIFY(MakeSegment(shm, key, 8));
    QCOMPARE(shm.Attach(), 0);
    // The second Attach returns 0 without mapping again: the count stays at 1, and one Detach
    // brings it to 0.
    QCOMPARE(shm.Attach(), 0);

    shmid_ds info {};
    QCOMPARE(shmctl(key.SegmentId(), IPC_STAT, &info), 0);
    QCOMPARE(info.shm_nattch, shmatt_t(1));
    QVERIFY(shm.Detach());
    QCOMPARE(shmctl(key.SegmentId(), IPC_STAT, &info), 0);
    QCOMPARE(info.shm_nattch, shmatt_t(0));
}

void tst_SharedMemory::second_create_makes_no_new_request()
{
    CScratchKey key("again");
    CSharedMemory shm;
    QVERIFY(MakeSegment(shm, key, 8));
    const int iId = key.SegmentId();
    QVERIFY(iId != -1);

    // A new request of this size would be refused: the segment under the key is smaller.
    shm.SetSize(4096);
    QCOMPARE(shm.Create(), 0);
    QCOMPARE(shm.GetStatus(), SHM_CREATED);
    // The same id shows the segment already held was kept.
    QCOMPARE(key.SegmentId(), iId);
}

void tst_SharedMemory::open_reaches_only_an_existing_segment_data()
{
    QTest::addColumn<int>("iCreated");
    QTest::addColumn<int>("iOpenSize");
    QTest::addColumn<int>("iResult");
    QTest::addColumn<int>("iStatus");

    // A size of 0 or less opens the segment at whatever size it has. One byte more than the
    // segment, 33 against 32, is refused the same way as no segment at all.
    QTest::newRow("no size given") << 32 << 0 << 0 << SHM_OPENED;
    QTest::newRow("negative size") << 32 << -3 << 0 << SHM_OPENED;
    QTest::newRow("the segment's size") << 32 << 32 << 0 << SHM_OPENED;
    QTest::newRow("larger than the segment") << 32 << 33 << SHM_ERR_NO_KEY << SHM_OPENING;
    QTest::newRow("no segment under the key") << 0 << 32 << SHM_ERR_NO_KEY << SHM_OPENING;
}

void tst_SharedMemory::open_reaches_only_an_existing_segment()
{
    QFETCH(int, iCreated);
    QFETCH(int, iOpenSize);
    QFETCH(int, iResult);
    QFETCH(int, iStatus);

    CScratchKey key("open");
    CSharedMemory creator;
    if (iCreated > 0) {
        QVERIFY(MakeSegment(creator, key, iCreated));
    }

    CSharedMemory opener;
    SetUp(opener, key, iOpenSize);
    QCOMPARE(opener.Open(), iResult);
    QCOMPARE(opener.GetStatus(), iStatus);
    // Open makes the key file even where it finds no segment.
    QCOMPARE(FileBytes(key.KeyFile()), QByteArray(1, '\0'));
    if (iResult != 0) {
        // A failed Open leaves nothing to attach.
        QCOMPARE(opener.Attach(), SHM_ERR_NO_SEGMENT);
        return;
    }
    QCOMPARE(opener.Attach(), 0);
    QVERIFY(key.SegmentId() != -1);
}

void tst_SharedMemory::destructor_removes_the_segment()
{
    CScratchKey key("end");
    {
        CSharedMemory shm;
        QVERIFY(MakeSegment(shm, key, 8));
        QCOMPARE(shm.Attach(), 0);
        QVERIFY(key.SegmentId() != -1);
    }
    // The destructor removes the segment even though it is still attached.
    QCOMPARE(key.SegmentId(), -1);
    // The key file stays for the next user of the key.
    QCOMPARE(FileBytes(key.KeyFile()), QByteArray(1, '\0'));
}

void tst_SharedMemory::close_without_segment_changes_nothing()
{
    CSharedMemory idle;
    // Close on an object with no key or segment succeeds, and the status stays NONE.
    QVERIFY(idle.Close());
    QCOMPARE(idle.GetStatus(), SHM_NONE);

    CScratchKey key("close");
    CSharedMemory shm;
    QVERIFY(MakeSegment(shm, key, 8));
    // Close removes the segment, so no id is found and a later Attach has nothing to reach.
    QVERIFY(shm.Close());
    QCOMPARE(shm.GetStatus(), SHM_CLOSED);
    QCOMPARE(key.SegmentId(), -1);
    QCOMPARE(shm.Attach(), SHM_ERR_NO_SEGMENT);
}

void tst_SharedMemory::reset_clears_the_segment()
{
    CScratchKey key("reset");
    CSharedMemory shm;
    QVERIFY(MakeSegment(shm, key, 16));
    QCOMPARE(shm.Attach(), 0);
    QByteArray bytes(16, 'r');
    QCOMPARE(shm.Write(bytes.data(), 16), 0);

    // Reset zeroes all 16 bytes; the read checks every one.
    shm.Reset();
    QCOMPARE(shm.Read(bytes.data(), 16), 0);
    QCOMPARE(bytes, QByteArray(16, '\0'));
}

void tst_SharedMemory::key_file_is_made_private_and_reused()
{
    CScratchKey key("keyfile");
    // No umask narrows what the file is made with.
    const mode_t nOldMask = umask(0);
    CSharedMemory shm;
    SetUp(shm, key, 8);
    const int iCreated = shm.Create();
    // Restored before any QCOMPARE can return early and leave the process with umask 0.
    umask(nOldMask);
    QCOMPARE(iCreated, 0);

    struct stat statKey {};
    QCOMPARE(lstat(key.KeyFile().c_str(), &statKey), 0);
    QVERIFY(S_ISREG(statKey.st_mode));
    // 07777 also keeps the setuid, setgid and sticky bits, so none of them may be set.
    QCOMPARE(statKey.st_mode & 07777, mode_t(0600));
    QCOMPARE(FileBytes(key.KeyFile()), QByteArray(1, '\0'));
    QVERIFY(shm.Close());

    // An existing key file keeps whatever it holds.
    QFile file(QString::fromStdString(key.KeyFile()));
    // Rewritten with other contents: the second Create must reuse the file without truncating or
    // rewriting it.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write("held"), qint64(4));
    file.close();
    CSharedMemory again;
    QVERIFY(MakeSegment(again, key, 8));
    QCOMPARE(FileBytes(key.KeyFile()), QByteArray("held"));
}

void tst_SharedMemory::key_file_cannot_be_made_data()
{
    QTest::addColumn<QByteArray>("suffix");
    QTest::addColumn<int>("iResult");

    // The scratch key's target is a plain file here; the key names a path through it.
    QTest::newRow("key file path over 260 bytes") << QByteArray(260, 'k') << -999;
    // Folder "a" would have to be made inside the plain target file.
    QTest::newRow("a folder to make lies under a file") << QByteArray(".target/a/x") << -998;
    // The folder the key file would go in is the plain target file.
    QTest::newRow("the key file's folder is a file") << QByteArray(".target/x") << -995;
}

void tst_SharedMemory::key_file_cannot_be_made()
{
    QFETCH(QByteArray, suffix);
    QFETCH(int, iResult);

    CScratchKey key("made");
    QFile target(QString::fromStdString(key.Target()));
    QVERIFY(target.open(QIODevice::WriteOnly));
    target.close();

    // Create and Open must fail with the same code, and each keeps its starting status.
    for (const bool bOpen : {false, true}) {
        CSharedMemory shm;
        SetUp(shm, key, 8);
        shm.SetKey(key.Key() + suffix.toStdString());
        QCOMPARE(bOpen ? shm.Open() : shm.Create(), iResult);
        QCOMPARE(shm.GetStatus(), bOpen ? SHM_OPENING : SHM_CREATING);
    }
    // The target is still a plain file: nothing was made over it or in its place.
    QVERIFY(QFileInfo(target).isFile());
}

void tst_SharedMemory::planted_link_is_refused_data()
{
    QTest::addColumn<bool>("bOpen");
    QTest::addColumn<bool>("bTargetExists");

    QTest::newRow("create, link to nowhere") << false << false;
    QTest::newRow("create, link to a file") << false << true;
    QTest::newRow("open, link to nowhere") << true << false;
    QTest::newRow("open, link to a file") << true << true;
}

void tst_SharedMemory::planted_link_is_refused()
{
    QFETCH(bool, bOpen);
    QFETCH(bool, bTargetExists);

    CScratchKey key("link");
    if (bTargetExists) {
        QFile target(QString::fromStdString(key.Target()));
        QVERIFY(target.open(QIODevice::WriteOnly));
        QCOMPARE(target.write("victim"), qint64(6));
    }
    // A link planted where the key file goes; Create and Open must refuse it rather than follow
    // it.
    QCOMPARE(symlink(key.Target().c_str(), key.KeyFile().c_str()), 0);

    CSharedMemory shm;
    SetUp(shm, key, 8);
    QCOMPARE(bOpen ? shm.Open() : shm.Create(), -995);
    QCOMPARE(shm.GetStatus(), bOpen ? SHM_OPENING : SHM_CREATING);
    QCOMPARE(shm.Attach(), SHM_ERR_NO_SEGMENT);
    // A target that exists is left unchanged, and a missing one is not created through the link.
    if (bTargetExists)
        QCOMPARE(FileBytes(key.Target()), QByteArray("victim"));
    else
        QVERIFY(!QFile::exists(QString::fromStdString(key.Target())));
}

void tst_SharedMemory::key_stays_in_tmp_data()
{
    QTest::addColumn<QByteArray>("pattern"); // the key, '@' standing for the scratch key
    QTest::addColumn<QByteArray>("folder");  // what lies at the scratch folder beforehand
    QTest::addColumn<int>("iResult");
    QTest::addColumn<QByteArray>("keyFile"); // where the key file is made, or where it must not be

    // '..' parts are refused even when they run through a folder of ours, and so are a folder or
    // folder link owned by another user, even one leading to our own folder. Dots inside a name
    // are allowed: "k.." plus ".shm" gives "k...shm".
    QTest::newRow("a '..' part leaves /tmp") << QByteArray("../var/tmp/@") << QByteArray() << SHM_ERR_BAD_KEY
                                            << QByteArray("/var/tmp/@.shm");
    QTest::newRow("a '..' part after a folder") << QByteArray("@.dir/../../var/tmp/@") << QByteArray("ours")
                                               << SHM_ERR_BAD_KEY << QByteArray("/var/tmp/@.shm");
    QTest::newRow("a folder link of another user") << QByteArray("@.dir/k") << QByteArray("their link")
                                                  << SHM_ERR_BAD_KEY << QByteArray("/var/tmp/@.victim/k.shm");
    QTest::newRow("a folder of another user") << QByteArray("@.dir/k") << QByteArray("theirs") << SHM_ERR_BAD_KEY
                                             << QByteArray("/tmp/@.dir/k.shm");
    QTest::newRow("a folder of ours") << QByteArray("@.dir/k") << QByteArray("ours") << 0
                                     << QByteArray("/tmp/@.dir/k.shm");
    QTest::newRow("folders made on the way") << QByteArray("@.dir/a/k") << QByteArray() << 0
                                            << QByteArray("/tmp/@.dir/a/k.shm");
    QTest::newRow("dots inside names") << QByteArray("@.dir/a..b/k..") << QByteArray() << 0
                                      << QByteArray("/tmp/@.dir/a..b/k...shm");
}

void tst_SharedMemory::key_stays_in_tmp()
{
    QFETCH(QByteArray, pattern);
    QFETCH(QByteArray, folder);
    QFETCH(int, iResult);
    QFETCH(QByteArray, keyFile);

    CScratchKey key("tmp");
    const QByteArray scratch = QByteArray::fromStdString(key.Key());
    // QByteArray::replace changes keyFile in place and returns it.
    const std::string strKeyFile = keyFile.replace('@', scratch).toStdString();
    // Only the rows that hand paths to another user need root.
    if (folder.startsWith("their") && geteuid() != 0)
        QSKIP("acting as another user needs root");
    if (folder == "ours") {
        QCOMPARE(::mkdir(key.Folder().c_str(), 0755), 0);
    } else if (folder == "theirs") {
        // mkdir's mode is narrowed by the umask, so chmod is what makes the folder open to all.
        QCOMPARE(::mkdir(key.Folder().c_str(), 0777), 0);
        QCOMPARE(chmod(key.Folder().c_str(), 0777), 0);
        QVERIFY(GiveToOther(key.Folder()));
    } else if (folder == "their link") {
        // The link leads to a folder of ours outside /tmp.
        QCOMPARE(::mkdir((key.Outside() + ".victim").c_str(), 0700), 0);
        // The link leads to our folder; only the link's owner changes below.
        QCOMPARE(symlink((key.Outside() + ".victim").c_str(), key.Folder().c_str()), 0);
        QVERIFY(GiveToOther(key.Folder()));
    }

    CSharedMemory creator;
    SetUp(creator, key, 8);
    creator.SetKey(pattern.replace('@', scratch).toStdString());
    QCOMPARE(creator.Create(), iResult);
    CSharedMemory opener;
    // The opener takes the key as the creator holds it, so Open must refuse or succeed the same
    // way.
    opener.SetKey(creator.GetKey());
    opener.SetSize(8);
    QCOMPARE(opener.Open(), iResult);
    // On refusal neither object moves past its starting status, and no key file appears at the
    // expected path.
    if (iResult != 0) {
        QCOMPARE(creator.GetStatus(), SHM_CREATING);
        QCOMPARE(opener.GetStatus(), SHM_OPENING);
        QVERIFY(!QFile::exists(QString::fromStdString(strKeyFile)));
        return;
    }
    struct stat statKey {};
    QCOMPARE(lstat(strKeyFile.c_str(), &statKey), 0);
    QVERIFY(S_ISREG(statKey.st_mode));
    // The key file is a regular file owned by the user running the test.
    QCOMPARE(statKey.st_uid, geteuid());
    QCOMPARE(creator.Attach(), 0);
    QCOMPARE(opener.Attach(), 0);
    // Six characters and the terminator fit in the 8 bytes.
    char acSent[8] = "shared";
    char acSeen[8] = {};
    QCOMPARE(creator.Write(acSent, 8), 0);
    QCOMPARE(opener.Read(acSeen, 8), 0);
    QCOMPARE(QByteArray(acSeen), QByteArray(acSent));
}

void tst_SharedMemory::planted_segment_is_refused_data()
{
    QTest::addColumn<bool>("bOpen");
    QTest::addColumn<bool>("bTheirKeyFile");
    QTest::addColumn<QByteArray>("segment"); // what lies under the key beforehand
    QTest::addColumn<int>("iResult");

    // Each row runs once for Create and once for Open. The last row is for Create only: Create
    // makes a segment under a key file owned by another user.
    for (const bool bOpen : {false, true}) {
        const QByteArray op = bOpen ? "open" : "create";
        QTest::addRow("%s, their key file and their segment", op.constData())
            << bOpen << true << QByteArray("theirs") << SHM_ERR_NO_KEY;
        QTest::addRow("%s, our key file and their segment", op.constData())
            << bOpen << false << QByteArray("theirs") << SHM_ERR_NO_KEY;
        QTest::addRow("%s, their segment given to us", op.constData())
            << bOpen << false << QByteArray("given") << SHM_ERR_NO_KEY;
        QTest::addRow("%s, a segment of ours", op.constData()) << bOpen << true << QByteArray("ours") << 0;
    }
    QTest::newRow("create, their key file and no segment") << false << true << QByteArray() << 0;
}

void tst_SharedMemory::planted_segment_is_refused()
{
    QFETCH(bool, bOpen);
    QFETCH(bool, bTheirKeyFile);
    QFETCH(QByteArray, segment);
    QFETCH(int, iResult);
    if (geteuid() != 0)
        QSKIP("acting as another user needs root");

    CScratchKey key("planted");
    // O_EXCL fails on anything already at the path instead of reusing it; the single zero byte
    // matches what CSharedMemory writes.
    const int iKeyFile = ::open(key.KeyFile().c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    QVERIFY(iKeyFile >= 0);
    QCOMPARE(::write(iKeyFile, "", 1), ssize_t(1));
    ::close(iKeyFile);
    // ftok goes by the file's inode and device, not its owner, so the id stays the same after the
    // owner changes.
    if (bTheirKeyFile)
        QVERIFY(GiveToOther(key.KeyFile()));
    const key_t nKey = ftok(key.KeyFile().c_str(), 1);
    QVERIFY(nKey != -1);

    constexpr int kSize = 16;
    const QByteArray forged("forged by them");
    int iPlanted = -1;
    if (segment == "ours") {
        // Made by us with mode 0600, like the segments Create makes.
        iPlanted = shmget(nKey, kSize, IPC_CREAT | IPC_EXCL | 0600);
    } else if (!segment.isEmpty()) {
        // Open to all, so our process could read and write it; "given" hands it to us afterwards.
        const uid_t nGiveTo = segment == "given" ? geteuid() : kOther;
        // As the other user: make a segment open to all, write into it, detach, then set its
        // owner. IPC_SET can't change the creator id, so a "given" segment still shows the other
        // user as creator.
        iPlanted = AsOther(kOther, [&] {
            const int iId = shmget(nKey, kSize, IPC_CREAT | IPC_EXCL | 0666);
            // A failed shmget skips shmat, and either failure makes the piece return -1.
            void* pData = iId == -1 ? reinterpret_cast<void*>(-1) : shmat(iId, nullptr, 0);
            if (pData == reinterpret_cast<void*>(-1))
                return -1;
            std::memcpy(pData, forged.constData(), size_t(forged.size()));
            shmdt(pData);
            shmid_ds info {};
            info.shm_perm.uid = nGiveTo;
            info.shm_perm.gid = kOther;
            info.shm_perm.mode = 0666;
            return shmctl(iId, IPC_SET, &info) == 0 ? iId : -1;
        });
    }
    if (!segment.isEmpty())
        QVERIFY(iPlanted >= 0);

    CSharedMemory shm;
    SetUp(shm, key, kSize);
    QCOMPARE(bOpen ? shm.Open() : shm.Create(), iResult);
    // On refusal the object stays at its starting status, nothing is attached, and the planted
    // segment is still the one under the key with no process mapping it.
    if (iResult != 0) {
        QCOMPARE(shm.GetStatus(), bOpen ? SHM_OPENING : SHM_CREATING);
        QCOMPARE(shm.Attach(), SHM_ERR_NO_SEGMENT);
        // Their segment is left as they made it: nothing of ours reached it.
        QCOMPARE(key.SegmentId(), iPlanted);
        shmid_ds info {};
        QCOMPARE(shmctl(iPlanted, IPC_STAT, &info), 0);
        QCOMPARE(info.shm_nattch, shmatt_t(0));
        return;
    }
    if (!segment.isEmpty())
        QCOMPARE(key.SegmentId(), iPlanted);
    shmid_ds info {};
    QCOMPARE(shmctl(key.SegmentId(), IPC_STAT, &info), 0);
    // Whether made now or planted by us, the segment's creator must be the user running the test.
    QCOMPARE(info.shm_perm.cuid, geteuid());
    QCOMPARE(shm.Attach(), 0);
    QVERIFY(shm.Close());
    // Close removes the segment that was accepted.
    QCOMPARE(key.SegmentId(), -1);
}

void tst_SharedMemory::segment_is_the_owners_alone()
{
    CScratchKey key("private");
    CSharedMemory shm;
    QVERIFY(MakeSegment(shm, key, 24));
    const int iId = key.SegmentId();
    QVERIFY(iId != -1);

    shmid_ds info {};
    QCOMPARE(shmctl(iId, IPC_STAT, &info), 0);
    // Only the owner may read or write.
    QCOMPARE(info.shm_perm.mode & 0777, 0600u);
    QCOMPARE(info.shm_perm.uid, geteuid());
    QCOMPARE(info.shm_segsz, size_t(24));

    if (geteuid() != 0)
        QSKIP("acting as another user needs root; the segment's mode is checked above");
    // Another user may not map the segment, whatever way it found the id.
    QCOMPARE(AsOther(kNobody, [&] { return shmat(iId, nullptr, 0) == reinterpret_cast<void*>(-1) ? errno : 0; }),
             EACCES);
    // Checks whether user 65534 can reach the key file at all before trying it as a key.
    if (AsOther(kNobody, [&] { return access(key.KeyFile().c_str(), F_OK); }) != 0)
        QSKIP("user 65534 cannot reach /tmp/ on this machine (a folder above it is closed to others, as the root "
              "of a chroot made by mktemp -d), so it cannot try the key; the segment refused it above");
    // Through the key file it finds the segment but may not reach it.
    QCOMPARE(AsOther(kNobody, [&] {
                 CSharedMemory other;
                 // Size 0 lets Open take the segment at its own size, so only permissions can
                 // refuse it.
                 SetUp(other, key, 0);
                 return other.Open();
             }),
             SHM_ERR_NO_KEY);
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication.
QTEST_GUILESS_MAIN(tst_SharedMemory)
#include "tst_sharedmemory.moc"
