#include "filepro.h"

#include "stringpro.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace
{

constexpr size_t kMaxPathBytes = 260;

constexpr int kOk = 0;
constexpr int kPathTooLong = -999;
constexpr int kFolderNotMade = -998;
constexpr int kCannotOpen = -995;
constexpr int kNothingMoved = -994;
constexpr int kMissing = -990;
constexpr int kCannotList = -988;

struct tagSuffixType
{
    const char* pszSuffix;
    int nType;
};

constexpr tagSuffixType kSuffixTypes[] = {
    {"jpg", 0},   {"jpeg", 0},  {"bmp", 1},   {"png", 2},   {"gif", 3},   {"tga", 4},   {"ras", 5},
    {"pcx", 6},   {"tif", 7},   {"tiff", 7},  {"raw", 9},   {"pdf", 100}, {"asf", 200}, {"avi", 201},
    {"mp4", 202}, {"wmv", 203}, {"txt", 300}, {"doc", 400}, {"docx", 400}, {"xls", 401}, {"xlsx", 401},
    {"rar", 500}, {"zip", 500}, {"exe", 501},
};

struct CDirCloser
{
    void operator()(DIR* pDir) const { closedir(pDir); }
};

int OpenRetrying(const char* pszPath, int nFlags, mode_t nMode)
{
    int iFd = -1;
    do {
        iFd = ::open(pszPath, nFlags, nMode);
    } while (iFd < 0 && errno == EINTR);
    return iFd;
}

// One write of the whole buffer; a short write counts as a failure, as does a length of 0 or less.
bool WriteWhole(int iFd, const char* pBuffer, int nLength)
{
    if (nLength < 1)
        return false;
    ssize_t nWritten = 0;
    do {
        nWritten = ::write(iFd, pBuffer, static_cast<size_t>(nLength));
    } while (nWritten < 0 && errno == EINTR);
    return nWritten == nLength;
}

// The path that a chain of symbolic links ends at, also when its last link points at nothing yet. A
// chain that loops is left as it is, so that its open fails as it would through the links.
std::string FollowLinks(std::string strPath)
{
    for (int nHop = 0; nHop < 40; ++nHop) {
        struct stat statLink {};
        if (lstat(strPath.c_str(), &statLink) != 0 || !S_ISLNK(statLink.st_mode))
            return strPath;
        std::vector<char> vecTarget(PATH_MAX + 1, '\0');
        const ssize_t nTarget = readlink(strPath.c_str(), vecTarget.data(), PATH_MAX);
        if (nTarget <= 0)
            return strPath;
        std::string strTarget(vecTarget.data(), static_cast<size_t>(nTarget));
        if (strTarget[0] != '/')
            strTarget.insert(0, strPath.substr(0, strPath.rfind('/') + 1));
        strPath = strTarget;
    }
    return strPath;
}

// Opens the file for writing without changing it, creating it when missing: the save may do only
// what a plain write could.
int OpenForSave(const std::string& strTarget, bool& bCreated)
{
    bCreated = false;
    for (int nTry = 0; nTry < 2; ++nTry) {
        const int iFd = OpenRetrying(strTarget.c_str(), O_WRONLY | O_CLOEXEC, 0);
        if (iFd >= 0 || errno != ENOENT)
            return iFd;
        const int iNew = OpenRetrying(strTarget.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0777);
        if (iNew >= 0 || errno != EEXIST) {
            bCreated = iNew >= 0;
            return iNew;
        }
    }
    return -1;
}

int WriteInPlace(int iFd, const struct stat& statOld, const char* pBuffer, int nLength)
{
    if (S_ISREG(statOld.st_mode) && ftruncate(iFd, 0) != 0)
        return kNothingMoved;
    return WriteWhole(iFd, pBuffer, nLength) ? kOk : kNothingMoved;
}

// Writes the bytes to a fresh file beside the target that takes its place only once complete, so a
// failed save leaves the old content. Only where the fresh file gets the old one's owner, group and
// mode, the old one has no further names or extended attributes (an access list among them), and the
// folder lets it be replaced; otherwise nothing is changed and nullopt says to write in place.
std::optional<int> ReplaceByRename(int iFd, const struct stat& statOld, const std::string& strTarget,
                                   const char* pBuffer, int nLength)
{
    if (!S_ISREG(statOld.st_mode) || statOld.st_nlink > 1 || flistxattr(iFd, nullptr, 0) > 0)
        return std::nullopt;

    static std::atomic<unsigned int> s_nTempSerial {0};
    std::string strTemp;
    int iTemp = -1;
    for (int nTry = 0; nTry < 100 && iTemp < 0; ++nTry) {
        strTemp = strTarget + ".~" + std::to_string(getpid()) + "." + std::to_string(s_nTempSerial++);
        iTemp = OpenRetrying(strTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (iTemp < 0 && errno != EEXIST)
            break;
    }
    if (iTemp < 0)
        return std::nullopt;
    const auto discard = [&strTemp, &iTemp](std::optional<int> result) {
        if (iTemp >= 0)
            ::close(iTemp);
        unlink(strTemp.c_str());
        return result;
    };

    // Owner first, as a change of owner clears the set-id bits; the kernel drops a set-group-id bit
    // that the saver may not give, which the comparison below catches.
    struct stat statTemp {};
    if (fchown(iTemp, statOld.st_uid, statOld.st_gid) != 0 || fchmod(iTemp, statOld.st_mode & 07777) != 0 ||
        fstat(iTemp, &statTemp) != 0 || statTemp.st_uid != statOld.st_uid || statTemp.st_gid != statOld.st_gid ||
        (statTemp.st_mode & 07777) != (statOld.st_mode & 07777))
        return discard(std::nullopt);

    const bool bWritten = WriteWhole(iTemp, pBuffer, nLength);
    const int iClosed = ::close(iTemp);
    iTemp = -1;
    if (iClosed != 0 || !bWritten)
        return discard(kNothingMoved);

    // The name must still lead to the file that was opened; a sticky folder or a file mounted over the
    // name refuse the rename, and the file is then written where it is.
    struct stat statNow {};
    if (lstat(strTarget.c_str(), &statNow) != 0 || statNow.st_dev != statOld.st_dev ||
        statNow.st_ino != statOld.st_ino || rename(strTemp.c_str(), strTarget.c_str()) != 0)
        return discard(std::nullopt);
    return kOk;
}

} // namespace

CFilePro::CFilePro(std::string strPath) : m_iFd(-1)
{
    setFile(std::move(strPath));
}

CFilePro::~CFilePro()
{
    close();
}

void CFilePro::setFile(std::string strPath)
{
    m_strFilePath.clear();
    m_strAbsolutePath.clear();
    m_strFileName.clear();
    m_strBaseName.clear();
    m_strCompleteBaseName.clear();
    m_strSuffix.clear();
    m_strCompleteSuffix.clear();

    const std::string strWork = CStringPro::ReplaceFromString(strPath, "\\", "/", 4, 0);
    const size_t nLastSlash = strWork.rfind('/');
    if (nLastSlash == std::string::npos)
        return;

    m_strAbsolutePath = strWork.substr(0, nLastSlash);
    m_strFileName = strWork.substr(nLastSlash + 1);

    const size_t nLastDot = m_strFileName.rfind('.');
    const size_t nFirstDot = m_strFileName.find('.');
    if (nLastDot != std::string::npos) {
        m_strCompleteBaseName = m_strFileName.substr(0, nLastDot);
        m_strSuffix = m_strFileName.substr(nLastDot + 1);
        m_strBaseName = m_strFileName.substr(0, nFirstDot);
        m_strCompleteSuffix = m_strFileName.substr(nFirstDot + 1);
    } else {
        m_strCompleteBaseName = m_strFileName;
        m_strBaseName = m_strFileName;
    }
    m_strFilePath = strWork;
}

void CFilePro::setFileName(std::string strPath)
{
    setFile(std::move(strPath));
}

std::string CFilePro::filePath() const
{
    return m_strFilePath;
}

std::string CFilePro::absoluteFilePath() const
{
    return m_strFilePath;
}

std::string CFilePro::absolutePath() const
{
    return m_strAbsolutePath;
}

std::string CFilePro::fileName() const
{
    return m_strFileName;
}

std::string CFilePro::baseName() const
{
    return m_strBaseName;
}

std::string CFilePro::completeBaseName() const
{
    return m_strCompleteBaseName;
}

std::string CFilePro::suffix() const
{
    return m_strSuffix;
}

std::string CFilePro::completeSuffix() const
{
    return m_strCompleteSuffix;
}

bool CFilePro::exists() const
{
    return exists(m_strFilePath);
}

int CFilePro::mkdir() const
{
    return mkdir(m_strFilePath);
}

long CFilePro::size() const
{
    return size(m_strFilePath);
}

bool CFilePro::remove() const
{
    return remove(m_strFilePath);
}

long CFilePro::birthTime() const
{
    struct stat statFile {};
    if (::stat(m_strFilePath.c_str(), &statFile) != 0)
        return -1;
    return static_cast<long>(statFile.st_ctime);
}

long CFilePro::lastModified() const
{
    struct stat statFile {};
    if (::stat(m_strFilePath.c_str(), &statFile) != 0)
        return -1;
    return static_cast<long>(statFile.st_mtime);
}

std::string CFilePro::mimeType() const
{
    if (CStringPro::CompareNoCase(m_strSuffix, std::string("jpg")) ||
        CStringPro::CompareNoCase(m_strSuffix, std::string("jpeg")))
        return "image/jpeg";
    return std::string();
}

int CFilePro::GetFileType() const
{
    if (m_strSuffix.empty())
        return -1;
    for (const tagSuffixType& entry : kSuffixTypes) {
        if (CStringPro::CompareNoCase(m_strSuffix, std::string(entry.pszSuffix)))
            return entry.nType;
    }
    return -2;
}

bool CFilePro::open(int nMode)
{
    if (m_iFd >= 0)
        return false;
    int nFlags = O_RDONLY;
    if ((nMode & 1) && (nMode & 2))
        nFlags = O_RDWR;
    else if (nMode & 2)
        nFlags = O_WRONLY;
    nFlags |= O_CREAT | O_CLOEXEC;
    if (nMode & 4)
        nFlags |= O_APPEND;
    if (nMode & 8)
        nFlags |= O_TRUNC;
    m_iFd = OpenRetrying(m_strFilePath.c_str(), nFlags, 0777);
    return m_iFd >= 0;
}

long CFilePro::read(char* pBuffer, unsigned int nCount)
{
    if (m_iFd < 0)
        return 0;
    ssize_t nRead = 0;
    do {
        nRead = ::read(m_iFd, pBuffer, nCount);
    } while (nRead < 0 && errno == EINTR);
    return static_cast<long>(nRead);
}

int CFilePro::readLine(char* pBuffer, unsigned int nCapacity)
{
    if (m_iFd < 0 || nCapacity == 0)
        return 0;
    memset(pBuffer, 0, nCapacity);
    const unsigned int nLimit = nCapacity > 1 ? nCapacity - 1 : 1;
    unsigned int nStored = 0;
    // One byte per call, so that the position stays right behind the line for the next read or seek.
    while (nStored < nLimit) {
        const ssize_t nRead = ::read(m_iFd, pBuffer + nStored, 1);
        if (nRead < 0 && errno == EINTR)
            continue;
        if (nRead <= 0)
            break;
        ++nStored;
        if (pBuffer[nStored - 1] == '\n')
            break;
    }
    return static_cast<int>(nStored);
}

long CFilePro::write(char* pBuffer, unsigned int nCount)
{
    if (m_iFd < 0)
        return 0;
    ssize_t nWritten = 0;
    do {
        nWritten = ::write(m_iFd, pBuffer, nCount);
    } while (nWritten < 0 && errno == EINTR);
    return static_cast<long>(nWritten);
}

bool CFilePro::seek(long nOffset)
{
    if (m_iFd < 0)
        return false;
    return lseek(m_iFd, static_cast<off_t>(nOffset), SEEK_CUR) != static_cast<off_t>(-1);
}

long CFilePro::pos() const
{
    if (m_iFd < 0)
        return -1;
    return static_cast<long>(lseek(m_iFd, 0, SEEK_CUR));
}

void CFilePro::close()
{
    if (m_iFd < 0)
        return;
    ::close(m_iFd);
    m_iFd = -1;
}

bool CFilePro::exists(std::string strPath)
{
    return access(strPath.c_str(), F_OK) == 0;
}

int CFilePro::mkdir(std::string strPath)
{
    if (strPath.size() > kMaxPathBytes)
        return kPathTooLong;
    if (strPath.size() <= 1)
        return kOk;
    // The root in the first place is never a folder to make.
    for (size_t i = 1; i < strPath.size(); ++i) {
        if (strPath[i] != '/' && strPath[i] != '\\')
            continue;
        const std::string strFolder = strPath.substr(0, i);
        if (access(strFolder.c_str(), F_OK) != 0 && ::mkdir(strFolder.c_str(), 0755) != 0)
            return kFolderNotMade;
    }
    return kOk;
}

long CFilePro::size(std::string strPath)
{
    // Opening a fifo would wait for a writer, or hand a waiting one a reader that leaves at once;
    // it has no end to seek to, so its answer is known without opening it.
    struct stat statFile {};
    if (::stat(strPath.c_str(), &statFile) == 0 && S_ISFIFO(statFile.st_mode))
        return faccessat(AT_FDCWD, strPath.c_str(), R_OK, AT_EACCESS) == 0 ? -1 : 0;
    const int iFd = OpenRetrying(strPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
    if (iFd < 0)
        return 0;
    const off_t nEnd = lseek(iFd, 0, SEEK_END);
    ::close(iFd);
    return static_cast<long>(nEnd);
}

bool CFilePro::remove(std::string strPath)
{
    return ::remove(strPath.c_str()) == 0;
}

std::string CFilePro::tempPath()
{
    return "/tmp/";
}

void CFilePro::empty_dladdr() {}

std::string CFilePro::GetCurrentFolder()
{
    std::string strModule;
    Dl_info info {};
    if (dladdr(reinterpret_cast<void*>(&CFilePro::empty_dladdr), &info) != 0 && info.dli_fname != nullptr)
        strModule = info.dli_fname;

    // Code in a shared object answers that object's folder; code in the program answers the program's.
    const bool bSharedObject = CStringPro::IsEndWith(strModule, std::string(".so"), true);
    if (bSharedObject && CStringPro::IsBeginWith(strModule, std::string("/"), true))
        return strModule.substr(0, strModule.rfind('/') + 1);

    char szExe[260] = {};
    if (readlink("/proc/self/exe", szExe, sizeof(szExe) - 1) <= 0)
        return std::string();
    std::string strFolder(szExe);
    const size_t nSlash = strFolder.rfind('/');
    if (nSlash == std::string::npos)
        return std::string();
    strFolder.erase(nSlash + 1);
    if (bSharedObject) {
        strFolder += strModule;
        strFolder.erase(strFolder.rfind('/') + 1);
    }
    return strFolder;
}

void CFilePro::AddToEnv(std::string strName, std::string strValue)
{
    const char* pszCurrent = getenv(strName.c_str());
    const std::string strCurrent = pszCurrent != nullptr ? pszCurrent : "";
    std::string strNew = strCurrent;
    if (strCurrent.empty())
        strNew = strValue;
    else if (strCurrent.find(strValue) == std::string::npos)
        strNew = strValue + ":" + strCurrent;
    setenv(strName.c_str(), strNew.c_str(), 1);
}

void CFilePro::AddToPath(std::string strValue)
{
    AddToEnv("PATH", std::move(strValue));
}

int CFilePro::LoadFile(std::string strPath, char* pBuffer, unsigned long nCapacity)
{
    if (!exists(strPath))
        return kMissing;
    const int iFd = OpenRetrying(strPath.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (iFd < 0)
        return kCannotOpen;
    ssize_t nRead = 0;
    do {
        nRead = ::read(iFd, pBuffer, nCapacity);
    } while (nRead < 0 && errno == EINTR);
    ::close(iFd);
    return nRead < 1 ? kNothingMoved : kOk;
}

int CFilePro::SaveFile(char* pBuffer, int nLength, std::string strPath)
{
    const int iMade = mkdir(strPath);
    if (iMade != kOk)
        return iMade;

    // A link keeps pointing where it did; the save goes to the file at its end.
    const std::string strTarget = FollowLinks(strPath);
    bool bCreated = false;
    const int iFd = OpenForSave(strTarget, bCreated);
    if (iFd < 0)
        return kCannotOpen;
    struct stat statOld {};
    int iResult = kNothingMoved;
    bool bInPlace = false;
    // The old content goes only when there is new content to take its place.
    if (nLength > 0 && fstat(iFd, &statOld) == 0) {
        const std::optional<int> replaced =
            bCreated ? std::nullopt : ReplaceByRename(iFd, statOld, strTarget, pBuffer, nLength);
        bInPlace = !replaced;
        iResult = replaced ? *replaced : WriteInPlace(iFd, statOld, pBuffer, nLength);
    }
    // Written in place, a failing close (as on a network file system) may mean lost bytes.
    if (::close(iFd) != 0 && bInPlace)
        iResult = kNothingMoved;
    // A file that this save made and could not fill is not left behind.
    if (bCreated && iResult != kOk)
        unlink(strTarget.c_str());
    return iResult;
}

int CFilePro::EnumFiles(std::string strFolder, std::vector<std::string>& vecFiles, int nKinds, bool bRecursive)
{
    if (strFolder.empty())
        return kCannotList;
    const std::unique_ptr<DIR, CDirCloser> pDir(opendir(strFolder.c_str()));
    if (!pDir)
        return kCannotList;

    while (const dirent* pEntry = readdir(pDir.get())) {
        const std::string strName = pEntry->d_name;
        switch (pEntry->d_type) {
        case DT_REG:
        case DT_CHR:
            if (nKinds & 1)
                vecFiles.push_back(strFolder + strName);
            break;
        case DT_LNK:
        case DT_WHT:
            if (nKinds & 4)
                vecFiles.push_back(strFolder + strName);
            break;
        case DT_DIR: {
            if (strName == "." || strName == "..")
                break;
            const std::string strSub = strFolder + strName + "/";
            if (nKinds & 2)
                vecFiles.push_back(strSub);
            if (bRecursive) {
                const int iSub = EnumFiles(strSub, vecFiles, nKinds, bRecursive);
                if (iSub != kOk)
                    return iSub;
            }
            break;
        }
        default:
            break;
        }
    }
    return kOk;
}
