/*
 * Mounts a machine fixture over the real kernel paths by building a tmpfs copy of each target
 * folder a graft applies to. In each copy the fixture's entries are copied in and the machine's
 * other entries are bind-mounted, and then the copy is bound over the target. Mount checks for
 * root and a private mount namespace, makes all mounts private, builds the copies in a staging
 * tmpfs under /tmp and detaches that staging afterwards. Unmount lazily detaches the covered
 * targets, newest first. A file-wide flag lets only one CFixtureMount hold mounts at a time.
 */
#include "fixturemount.h"

#include <QDir>
#include <QFileInfo>
#include <QtGlobal>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Each covered folder is rebuilt as a tmpfs copy: the machine's entries bound in, the fixture's
// entries copied over them. The "owned" entries come only from the fixture, so a part the fixture
// lacks is absent rather than the machine's.
struct tagGraft
{
    // The real path that the finished copy is bound over.
    const char* szTarget;
    // Path inside the fixture folder whose entries are copied in; if the fixture lacks it, Names
    // gives an empty set and only machine entries appear.
    const char* szFixturePart;
    // Names directly under the target that never come from the machine: for /dev, "input" exists
    // in the copy only if the fixture has dev/input.
    std::set<std::string> setOwned;
    // When true the graft is skipped entirely unless the fixture holds this part as a folder, so
    // /sys/devices stays the machine's own.
    bool bOnlyWhenInFixture;
};

// Applied in this order; each applied graft takes the next numbered folder in the staging tmpfs,
// and a skipped /sys/devices takes no number.
const tagGraft kGrafts[] = {
    {"/proc/bus/input", "proc/bus/input", {"devices"}, false},
    {"/sys/bus", "sys/bus", {"usb"}, false},
    {"/sys/devices", "sys/devices", {}, true},
    {"/dev", "dev", {"input"}, false},
    {"/tmp", "tmp", {"Wexmoor"}, false},
};

// Shared by every CFixtureMount in the process; only the instance that set it clears it.
bool s_bMountActive = false;

// Reads errno, so it must be called straight after the failing system call, before anything else
// can change errno.
std::string SysError(const std::string& strWhat, const fs::path& path)
{
    return strWhat + " " + path.string() + ": " + std::strerror(errno);
}

// symlink_status does not follow links, so a link reports as symlink; a missing path gives
// not_found.
fs::file_type TypeOf(const fs::path& path)
{
    std::error_code ec;
    return fs::symlink_status(path, ec).type();
}

// Copies the permission bits (07777 keeps setuid, setgid and sticky) and the owner onto the copy,
// so a copied /tmp keeps its sticky mode rather than the mode create_directory gave it; lchown
// acts on the copy itself.
bool CopyMode(const fs::path& from, const fs::path& to, std::string& strError)
{
    struct stat st {};
    if (::lstat(from.c_str(), &st) != 0 || ::chmod(to.c_str(), st.st_mode & 07777) != 0
        || ::lchown(to.c_str(), st.st_uid, st.st_gid) != 0) {
        strError = SysError("cannot copy the mode of", from);
        return false;
    }
    return true;
}

// O_EXCL fails if the name exists; the empty file only serves as the mount point for binding a
// non-folder entry.
bool MakeEmptyFile(const fs::path& path, std::string& strError)
{
    const int iFd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
    if (iFd < 0) {
        strError = SysError("cannot create", path);
        return false;
    }
    ::close(iFd);
    return true;
}

// A machine entry shown in the copy: folders and files bound (device nodes keep working, and
// nothing is ever created in the machine's /dev), links copied.
bool BindEntry(const fs::path& real, const fs::path& copy, std::string& strError)
{
    std::error_code ec;
    // A bind needs a mount point of the same kind: a folder for a folder, a file for anything
    // else. A link is copied instead, because a bind would follow it.
    switch (TypeOf(real)) {
    case fs::file_type::not_found:
        return true; // gone since the listing (another test's file in /tmp)
    case fs::file_type::symlink:
        fs::copy_symlink(real, copy, ec);
        if (ec)
            strError = "cannot copy the link " + real.string() + ": " + ec.message();
        return !ec;
    case fs::file_type::directory:
        if (!fs::create_directory(copy, ec)) {
            strError = "cannot create " + copy.string() + ": " + ec.message();
            return false;
        }
        break;
    default:
        if (!MakeEmptyFile(copy, strError))
            return false;
        break;
    }
    // MS_REC carries the mounts beneath the entry along, so /dev/pts, for example, keeps working
    // inside the copy.
    if (::mount(real.c_str(), copy.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) {
        // ENOENT means the entry vanished between the listing and the bind; the unused mount point
        // is removed and the entry is treated as absent.
        if (errno == ENOENT) {
            fs::remove(copy, ec);
            return true;
        }
        strError = SysError("cannot bind", real);
        return false;
    }
    return true;
}

// Copies a fixture entry recursively: links as links, files by content, folders entry by entry;
// device nodes, sockets and pipes are refused.
bool CopyFixtureEntry(const fs::path& fixture, const fs::path& copy, std::string& strError)
{
    std::error_code ec;
    switch (TypeOf(fixture)) {
    case fs::file_type::symlink:
        fs::copy_symlink(fixture, copy, ec);
        break;
    case fs::file_type::regular:
        fs::copy_file(fixture, copy, ec);
        break;
    case fs::file_type::directory:
        // create_directory returns false without an error when the name already exists; turning
        // that into file_exists makes a clash fail instead of merging.
        if (!fs::create_directory(copy, ec) && !ec)
            ec = std::make_error_code(std::errc::file_exists);
        for (auto it = fs::directory_iterator(fixture, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
            if (!CopyFixtureEntry(it->path(), copy / it->path().filename(), strError))
                return false;
        break;
    default:
        strError = "fixture entries are folders, files and links: " + fixture.string();
        return false;
    }
    if (ec) {
        strError = "cannot copy " + fixture.string() + ": " + ec.message();
        return false;
    }
    return true;
}

// Lists the names directly in a folder; a missing path or a non-folder (a link to a folder
// included) gives an empty set, and a listing error keeps the names read so far.
std::set<std::string> Names(const fs::path& dir)
{
    std::set<std::string> setNames;
    if (TypeOf(dir) != fs::file_type::directory)
        return setNames;
    std::error_code ec;
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        setNames.insert(it->path().filename().string());
    return setNames;
}

// Fills the copy folder from the machine's folder and the fixture's; folders both hold are merged.
bool Populate(const fs::path& copy, const fs::path& real, const fs::path& fixture,
              const std::set<std::string>& setLeftOut, std::string& strError)
{
    const std::set<std::string> setReal = Names(real);
    const std::set<std::string> setFixture = Names(fixture);
    for (const std::string& strName : setFixture) {
        const fs::path fixtureEntry = fixture / strName;
        const fs::path realEntry = real / strName;
        // A name both sides hold as a real folder, and that is not left out, is merged: a fresh
        // folder with the machine's mode, filled recursively. Deeper levels pass an empty left-out
        // set, so owned names apply only at the top of a graft.
        if (!setLeftOut.count(strName) && setReal.count(strName) && TypeOf(fixtureEntry) == fs::file_type::directory
            && TypeOf(realEntry) == fs::file_type::directory) {
            std::error_code ec;
            if (!fs::create_directory(copy / strName, ec)) {
                strError = "cannot create " + (copy / strName).string();
                return false;
            }
            if (!CopyMode(realEntry, copy / strName, strError)
                || !Populate(copy / strName, realEntry, fixtureEntry, {}, strError))
                return false;
        } else if (!CopyFixtureEntry(fixtureEntry, copy / strName, strError)) {
            return false;
        }
    }
    // Machine entries the fixture lacks are bound in, except owned names and the staging folder,
    // which stay absent from the copy.
    for (const std::string& strName : setReal)
        if (!setFixture.count(strName) && !setLeftOut.count(strName)
            && !BindEntry(real / strName, copy / strName, strError))
            return false;
    return true;
}

// Two namespace links name the same namespace when their inode and device match.
bool SameMountNamespace(const char* szOther)
{
    struct stat stSelf {}, stOther {};
    return ::stat("/proc/self/ns/mnt", &stSelf) == 0 && ::stat(szOther, &stOther) == 0
           && stSelf.st_ino == stOther.st_ino && stSelf.st_dev == stOther.st_dev;
}

// The namespace wrapper names the namespace the test was started in; ours must be another one.
bool InPrivateMountNamespace()
{
    // Private means that the named outer namespace exists, that ours differs from it and that ours
    // also differs from process 1's. An unset or missing name counts as not private.
    const QByteArray outer = qgetenv("INKVALE_OUTER_MOUNT_NS");
    struct stat stOuter {};
    if (outer.isEmpty() || ::stat(outer.constData(), &stOuter) != 0)
        return false;
    return !SameMountNamespace(outer.constData()) && !SameMountNamespace("/proc/1/ns/mnt");
}

} // namespace

// m_bOwnsSlot is set only past this check, so a refused instance never clears the flag of the one
// holding it; after a failed Mount, Unmount detaches the targets already covered.
CFixtureMount::CFixtureMount(const QString& strFixture)
    : m_strFixture(FixturePath(strFixture))
{
    if (s_bMountActive) {
        m_strError = QStringLiteral("another fixture is mounted");
        return;
    }
    s_bMountActive = m_bOwnsSlot = true;
    m_bMounted = Mount();
    if (!m_bMounted)
        Unmount();
}

// Detaches what this instance mounted, then frees the slot for the next fixture.
CFixtureMount::~CFixtureMount()
{
    Unmount();
    if (m_bOwnsSlot)
        s_bMountActive = false;
}

bool CFixtureMount::IsMounted() const
{
    return m_bMounted;
}

QString CFixtureMount::ErrorString() const
{
    return m_strError;
}

// A name with a slash is a path, made absolute against the current folder; a bare name is looked
// up under INKVALE_FIXTURES, or under INKVALE_FIXTURES_DIR when that variable is unset or empty.
QString CFixtureMount::FixturePath(const QString& strFixture)
{
    if (strFixture.contains(QLatin1Char('/')))
        return QFileInfo(strFixture).absoluteFilePath();
    QString strRoot = qEnvironmentVariable("INKVALE_FIXTURES");
    if (strRoot.isEmpty())
        strRoot = QStringLiteral(INKVALE_FIXTURES_DIR);
    return QDir(strRoot).filePath(strFixture);
}

bool CFixtureMount::Mount()
{
    if (::geteuid() != 0) {
        m_strError = QStringLiteral("needs root");
        return false;
    }
    // On the machine's own namespace these mounts would cover the real /dev and /tmp for everyone.
    if (!InPrivateMountNamespace()) {
        m_strError = QStringLiteral("not in a private mount namespace (register the test with MOUNT_NAMESPACE)");
        return false;
    }
    if (!QFileInfo(m_strFixture).isDir()) {
        m_strError = QStringLiteral("no fixture folder %1").arg(m_strFixture);
        return false;
    }
    // Making every mount under / private stops the binds below from propagating back to the outer
    // namespace through shared mounts.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        m_strError = QStringLiteral("cannot make the mounts private: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }

    // The staging tmpfs needs a folder to sit on; it lives in the machine's /tmp only until the
    // copies are in place, then it is detached and the folder removed through this handle.
    const int iTmpFd = ::open("/tmp", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (iTmpFd < 0) {
        m_strError = QStringLiteral("cannot open /tmp");
        return false;
    }
    char szStage[] = "/tmp/inkvale-fixture-XXXXXX";
    if (!::mkdtemp(szStage)) {
        ::close(iTmpFd);
        m_strError = QStringLiteral("cannot make a staging folder in /tmp");
        return false;
    }
    const fs::path stage(szStage);
    const std::string strStageName = stage.filename().string();
    // Once a copy is bound over /tmp, the plain staging path names an entry of the copy; the path
    // through the descriptor on the machine's /tmp still reaches the staging mount point.
    const std::string strStageByFd = "/proc/self/fd/" + std::to_string(iTmpFd) + "/" + strStageName;

    std::string strError;
    // On failure the loop below does nothing, and the detach further on then fails with EINVAL,
    // which it tolerates.
    bool bOk = ::mount("tmpfs", szStage, "tmpfs", MS_NOSUID, "mode=0755") == 0;
    if (!bOk)
        strError = SysError("cannot mount a tmpfs on", stage);
    const fs::path fixture(m_strFixture.toStdString());
    int iCopy = 0;
    for (const tagGraft& graft : kGrafts) {
        if (!bOk)
            break;
        const fs::path fixturePart = fixture / graft.szFixturePart;
        // A skipped graft uses no copy number and covers nothing.
        if (graft.bOnlyWhenInFixture && TypeOf(fixturePart) != fs::file_type::directory)
            continue;
        const fs::path copy = stage / std::to_string(iCopy++);
        std::set<std::string> setLeftOut = graft.setOwned;
        // The staging folder itself sits in the machine's /tmp, so it is left out of the /tmp
        // copy.
        if (std::string(graft.szTarget) == "/tmp")
            setLeftOut.insert(strStageName);
        std::error_code ec;
        bOk = fs::create_directory(copy, ec) && CopyMode(graft.szTarget, copy, strError)
              && Populate(copy, graft.szTarget, fixturePart, setLeftOut, strError);
        // create_directory can fail without writing strError, for example when the name already
        // exists, so a generic message fills the gap.
        if (!bOk && strError.empty())
            strError = "cannot create " + copy.string();
        if (bOk && ::mount(copy.c_str(), graft.szTarget, nullptr, MS_BIND | MS_REC, nullptr) != 0) {
            strError = SysError("cannot mount the copy on", graft.szTarget);
            bOk = false;
        }
        // Recorded only once bound, so Unmount detaches exactly the targets covered, in reverse
        // order.
        if (bOk)
            m_vecMounted.push_back(QString::fromLatin1(graft.szTarget));
    }
    // The copies hold their own references; the staging mount and its folder can go.
    if (::umount2(strStageByFd.c_str(), MNT_DETACH) != 0 && errno != EINVAL)
        qWarning("CFixtureMount: cannot detach %s: %s", szStage, std::strerror(errno));
    // Removed relative to the descriptor for the same reason as the detach; this runs after
    // success and failure alike, so no staging folder is left in /tmp.
    if (::unlinkat(iTmpFd, strStageName.c_str(), AT_REMOVEDIR) != 0)
        qWarning("CFixtureMount: cannot remove %s: %s", szStage, std::strerror(errno));
    ::close(iTmpFd);
    // Targets bound before a failure stay in m_vecMounted for the constructor's Unmount to detach.
    if (!bOk)
        m_strError = QString::fromStdString(strError);
    return bOk;
}

void CFixtureMount::Unmount()
{
    // Each target is detached lazily, newest first; a failed detach is only warned about and the
    // entry is dropped anyway, so m_bMounted always ends false.
    while (!m_vecMounted.empty()) {
        const QByteArray target = m_vecMounted.back().toLocal8Bit();
        if (::umount2(target.constData(), MNT_DETACH) != 0)
            qWarning("CFixtureMount: cannot unmount %s: %s", target.constData(), std::strerror(errno));
        m_vecMounted.pop_back();
    }
    m_bMounted = false;
}
