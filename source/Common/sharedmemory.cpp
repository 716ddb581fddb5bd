#include "sharedmemory.h"

#include "filepro.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

constexpr int kOk = 0;
// The key-file codes of CFilePro::SaveFile, and its bound on a path.
constexpr int kPathTooLong = -999;
constexpr int kFolderNotMade = -998;
constexpr int kCannotOpen = -995;
constexpr int kNothingWritten = -994;
constexpr size_t kMaxPathBytes = 260;

// Owner read and write only: another user may neither read nor change the shared bytes.
constexpr int kSegmentMode = 0600;

class CFolder
{
public:
    explicit CFolder(int iFd = -1) : m_iFd(iFd) {}
    ~CFolder()
    {
        if (m_iFd >= 0)
            ::close(m_iFd);
    }
    CFolder(const CFolder&) = delete;
    CFolder& operator=(const CFolder&) = delete;
    CFolder& operator=(CFolder&& other) noexcept
    {
        std::swap(m_iFd, other.m_iFd);
        return *this;
    }
    int Fd() const { return m_iFd; }

private:
    int m_iFd;
};

bool IsLinkAt(int iFolder, const std::string& strName)
{
    struct stat statName {};
    return fstatat(iFolder, strName.c_str(), &statName, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(statName.st_mode);
}

// Opens the folder strName inside iParent, making it when missing. A link is never followed and a
// folder of another user is refused: whoever owns a folder can swap what lies in it. A file in the
// way fails as the plain path would: no folder under it, no key file in it (bLast).
int EnterFolder(int iParent, const std::string& strName, bool bLast, CFolder& folder)
{
    struct stat statName {};
    if (fstatat(iParent, strName.c_str(), &statName, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT || (mkdirat(iParent, strName.c_str(), 0755) != 0 && errno != EEXIST) ||
            fstatat(iParent, strName.c_str(), &statName, AT_SYMLINK_NOFOLLOW) != 0)
            return kFolderNotMade;
    }
    if (S_ISLNK(statName.st_mode))
        return SHM_ERR_BAD_KEY;
    if (!S_ISDIR(statName.st_mode))
        return bLast ? kCannotOpen : kFolderNotMade;
    folder = CFolder(openat(iParent, strName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.Fd() < 0 || fstat(folder.Fd(), &statName) != 0)
        return kFolderNotMade;
    return statName.st_uid == geteuid() ? kOk : SHM_ERR_BAD_KEY;
}

// Only a segment this user made serves: one planted under the key by another user, even one handed
// over to us since, would be read and written by that user too.
bool IsOurOwn(int iShmID)
{
    shmid_ds info {};
    return shmctl(iShmID, IPC_STAT, &info) == 0 && info.shm_perm.cuid == geteuid() &&
           info.shm_perm.uid == geteuid();
}

} // namespace

CSharedMemory::CSharedMemory()
    : m_iShmID(-1), m_iSize(0), m_pData(nullptr), m_iStatus(SHM_NONE), m_nAttachedSize(0)
{
}

CSharedMemory::~CSharedMemory()
{
    Detach();
    Close();
}

void CSharedMemory::SetKey(std::string strKey)
{
    m_strKey = std::move(strKey);
}

std::string CSharedMemory::GetKey() const
{
    return m_strKey;
}

void CSharedMemory::SetSize(int iSize)
{
    m_iSize = iSize;
}

int CSharedMemory::GetSize() const
{
    return m_iSize;
}

int CSharedMemory::Create()
{
    m_iStatus = SHM_CREATING;
    if (m_iSize <= 0 || m_strKey.empty())
        return SHM_ERR_MISSING_INPUT;
    return Obtain(SHM_CREATED, true);
}

int CSharedMemory::Open()
{
    m_iStatus = SHM_OPENING;
    if (m_strKey.empty())
        return SHM_ERR_MISSING_INPUT;
    return Obtain(SHM_OPENED, false);
}

int CSharedMemory::Obtain(int iDone, bool bMake)
{
    if (m_iShmID != -1) {
        m_iStatus = iDone;
        return kOk;
    }

    const std::string strKeyFile = CFilePro::tempPath() + m_strKey + ".shm";
    const int iMade = MakeKeyFile(strKeyFile);
    if (iMade != kOk)
        return iMade;

    const key_t key = ftok(strKeyFile.c_str(), 1);
    if (key == -1)
        return SHM_ERR_NO_KEY;
    // A segment smaller than m_iSize is refused, so the copies never reach past its end; an Open that
    // sets no size reaches any segment of the key.
    const size_t nSize = static_cast<size_t>(std::max(m_iSize, 0));
    const int iId = shmget(key, nSize, bMake ? (IPC_CREAT | kSegmentMode) : kSegmentMode);
    if (iId == -1 || !IsOurOwn(iId))
        return SHM_ERR_NO_KEY;

    m_iShmID = iId;
    m_iStatus = iDone;
    return kOk;
}

// The key file lies in the shared /tmp: it is reached folder by folder from /tmp, never through a
// link or a folder of another user, so no one can make us create or reuse a file elsewhere.
int CSharedMemory::MakeKeyFile(const std::string& strPath) const
{
    if (strPath.size() > kMaxPathBytes)
        return kPathTooLong;
    if (m_strKey.find('\0') != std::string::npos)
        return SHM_ERR_BAD_KEY;
    std::vector<std::string> vecFolders;
    for (size_t nStart = 0;;) {
        const size_t nSlash = m_strKey.find('/', nStart);
        if (nSlash == std::string::npos)
            break;
        std::string strPart = m_strKey.substr(nStart, nSlash - nStart);
        if (strPart == "..")
            return SHM_ERR_BAD_KEY;
        if (!strPart.empty() && strPart != ".")
            vecFolders.push_back(std::move(strPart));
        nStart = nSlash + 1;
    }
    const std::string strName = strPath.substr(strPath.rfind('/') + 1);

    const std::string strTemp = CFilePro::tempPath();
    if (access(strTemp.c_str(), F_OK) != 0 && ::mkdir(strTemp.c_str(), 0755) != 0)
        return kFolderNotMade;
    CFolder folder(::open(strTemp.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Fd() < 0)
        return kFolderNotMade;
    for (size_t i = 0; i < vecFolders.size(); ++i) {
        CFolder inner;
        const int iEntered = EnterFolder(folder.Fd(), vecFolders[i], i + 1 == vecFolders.size(), inner);
        if (iEntered != kOk)
            return iEntered;
        folder = std::move(inner);
    }

    // An existing key file is reused whatever it holds; a link planted at its name is refused.
    struct stat statKey {};
    if (fstatat(folder.Fd(), strName.c_str(), &statKey, AT_SYMLINK_NOFOLLOW) == 0)
        return S_ISLNK(statKey.st_mode) ? kCannotOpen : kOk;
    int iFd = -1;
    do {
        iFd = openat(folder.Fd(), strName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    } while (iFd < 0 && errno == EINTR);
    if (iFd < 0) {
        // Another process of the key may have made it in the meantime; a link planted since is refused.
        if (errno == EEXIST && !IsLinkAt(folder.Fd(), strName))
            return kOk;
        return kCannotOpen;
    }

    const char cZero = 0;
    ssize_t nWritten = -1;
    do {
        nWritten = ::write(iFd, &cZero, 1);
    } while (nWritten < 0 && errno == EINTR);
    if (::close(iFd) != 0 || nWritten != 1) {
        unlinkat(folder.Fd(), strName.c_str(), 0);
        return kNothingWritten;
    }
    return kOk;
}

int CSharedMemory::Attach()
{
    if (m_iShmID == -1) {
        m_iStatus = SHM_OPENING;
        return SHM_ERR_NO_SEGMENT;
    }

    void* pData = shmat(m_iShmID, nullptr, 0);
    shmid_ds info {};
    if (pData != reinterpret_cast<void*>(-1) && shmctl(m_iShmID, IPC_STAT, &info) != 0) {
        shmdt(pData);
        pData = reinterpret_cast<void*>(-1);
    }
    if (pData == reinterpret_cast<void*>(-1)) {
        m_iStatus = SHM_ATTACH_FAILED;
        return SHM_ERR_NOT_ATTACHED;
    }

    // A second Attach maps the segment once more; the earlier mapping goes so that none is lost.
    Detach();
    m_pData = pData;
    m_nAttachedSize = static_cast<long>(info.shm_segsz);
    m_iStatus = SHM_ATTACHED;
    return kOk;
}

bool CSharedMemory::Detach()
{
    if (!m_pData)
        return true;
    const bool bDetached = shmdt(m_pData) == 0;
    m_pData = nullptr;
    m_nAttachedSize = 0;
    return bDetached;
}

bool CSharedMemory::Close()
{
    if (m_iShmID == -1)
        return true;
    if (shmctl(m_iShmID, IPC_RMID, nullptr) != 0)
        return false;
    m_iShmID = -1;
    m_iStatus = SHM_CLOSED;
    return true;
}

bool CSharedMemory::bIsAttached() const
{
    return m_iStatus == SHM_ATTACHED;
}

int CSharedMemory::GetStatus() const
{
    return m_iStatus;
}

int CSharedMemory::CheckCopy(const void* pBuffer, int iLength) const
{
    if (!pBuffer || iLength <= 0)
        return SHM_ERR_MISSING_INPUT;
    if (!m_pData)
        return SHM_ERR_NOT_ATTACHED;
    if (iLength > m_iSize || iLength > m_nAttachedSize)
        return SHM_ERR_TOO_LONG;
    return kOk;
}

int CSharedMemory::Read(void* pBuffer, int iLength)
{
    const int iChecked = CheckCopy(pBuffer, iLength);
    if (iChecked == kOk)
        std::memcpy(pBuffer, m_pData, static_cast<size_t>(iLength));
    return iChecked;
}

int CSharedMemory::Write(void* pBuffer, int iLength)
{
    const int iChecked = CheckCopy(pBuffer, iLength);
    if (iChecked == kOk)
        std::memcpy(m_pData, pBuffer, static_cast<size_t>(iLength));
    return iChecked;
}

void CSharedMemory::Reset()
{
    if (m_pData && m_iSize > 0)
        std::memset(m_pData, 0, static_cast<size_t>(std::min<long>(m_iSize, m_nAttachedSize)));
}
