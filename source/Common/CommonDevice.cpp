#include "CommonDevice.h"

#include "LogWriter.h"
#include "filepro.h"
#include "stringpro.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

const char* const s_szInputList = "/proc/bus/input/devices";
const char* const s_szCopyFolder = "/tmp/Wexmoor";
const char* const s_szCopyName = "devices.txt";
const char* const s_szDevRoot = "/dev/";
const char* const s_szUsbRoot = "/sys/bus/usb/devices/";

const size_t s_nReadPiece = 256;
const size_t s_nReadLimit = 261888;
const size_t s_nListCapacity = 262144;
const size_t s_nValueBuffer = 1024;
const size_t s_nPrintLimit = 2047;

// EnumFiles kinds.
const int s_iKindFiles = 1;
const int s_iKindLinks = 4;

// Case-blind comparison as CStringPro::CompareNoCase has it (both upper-cased, then compared exactly),
// without the two copies it makes; fnUpper is the platform's toupper or a table of its answers.
template <typename Upper>
bool EqualUpperCased(std::string_view svA, std::string_view svB, Upper fnUpper)
{
    return svA.size() == svB.size() && std::equal(svA.begin(), svA.end(), svB.begin(), [&fnUpper](char cA, char cB) {
               return cA == cB || fnUpper(cA) == fnUpper(cB);
           });
}

bool EqualNoCase(std::string_view svA, std::string_view svB)
{
    return EqualUpperCased(svA, svB, [](char c) { return ::toupper(static_cast<unsigned char>(c)); });
}

bool VersionPasses(const tagCommonDeviceInfo& info, const std::string& strVersion)
{
    return strVersion.empty() || !EqualNoCase(info.strVersion, strVersion);
}

bool IdsMatch(const tagCommonDeviceInfo& info, const std::string& strVID, const std::string& strPID,
              const std::string& strVersion)
{
    return VersionPasses(info, strVersion) && EqualNoCase(info.strVID, strVID) && EqualNoCase(info.strPID, strPID);
}

// The test of the text searches and filters; they differ only in the field searched.
auto FieldContains(std::string tagCommonDeviceInfo::*pField, const std::string& strPart)
{
    return [pField, &strPart](const tagCommonDeviceInfo& info) {
        return CStringPro::Contains(info.*pField, strPart, true);
    };
}

// Walks in fully before touching out, so both may be the same list.
template <typename Pred>
void FilterInto(const std::vector<tagCommonDeviceInfo>& vecIn, std::vector<tagCommonDeviceInfo>& vecOut, Pred pred)
{
    std::vector<tagCommonDeviceInfo> vecResult;
    std::copy_if(vecIn.begin(), vecIn.end(), std::back_inserter(vecResult), pred);
    vecOut = std::move(vecResult);
}

// The enumeration parses a large text and matches every device against every /dev link: the
// library's text helpers, which take and give copies, cost it more than its reads. What follows
// does the same work on views of the text, with the same results.

// The platform's toupper answers, looked up once per enumeration instead of called per byte.
struct tagUpperTable
{
    char szUpper[256];

    tagUpperTable()
    {
        for (int i = 0; i < 256; ++i)
            szUpper[i] = static_cast<char>(::toupper(i));
    }
    char Upper(char c) const { return szUpper[static_cast<unsigned char>(c)]; }
    void Upper(std::string_view svText, std::string& strUpper) const
    {
        strUpper.resize(svText.size());
        std::transform(svText.begin(), svText.end(), strUpper.begin(), [this](char c) { return Upper(c); });
    }
    std::string Upper(std::string_view svText) const
    {
        std::string strUpper;
        Upper(svText, strUpper);
        return strUpper;
    }
    bool Equal(std::string_view svA, std::string_view svB) const
    {
        return EqualUpperCased(svA, svB, [this](char c) { return Upper(c); });
    }
};

// Calls fn for each non-empty piece of svText between separators, as CStringPro::SplitString with
// empty pieces dropped cuts it; fn returns false to stop.
template <typename Fn>
void ForEachPiece(std::string_view svText, std::string_view svSeparator, Fn fn)
{
    size_t nStart = 0;
    for (;;) {
        const size_t nAt = svText.find(svSeparator, nStart);
        if (nAt == std::string_view::npos)
            break;
        if (nAt > nStart && !fn(svText.substr(nStart, nAt - nStart)))
            return;
        nStart = nAt + svSeparator.size();
    }
    if (nStart < svText.size())
        fn(svText.substr(nStart));
}

std::string_view FirstPiece(std::string_view svText, std::string_view svSeparator)
{
    std::string_view svFirst;
    ForEachPiece(svText, svSeparator, [&svFirst](std::string_view svPiece) {
        svFirst = svPiece;
        return false;
    });
    return svFirst;
}

// A "Key=Value" text that splits at "=" into exactly two pieces.
bool SplitKeyValue(std::string_view svText, std::string_view& svKey, std::string_view& svValue)
{
    int iCount = 0;
    ForEachPiece(svText, "=", [&](std::string_view svPiece) {
        (iCount == 0 ? svKey : svValue) = svPiece;
        return ++iCount <= 2;
    });
    return iCount == 2;
}

bool TakeKeyValue(std::string_view svText, std::string_view svWantedKey, const tagUpperTable& upper,
                  std::string& strValue)
{
    std::string_view svKey, svValue;
    if (!SplitKeyValue(svText, svKey, svValue) || !upper.Equal(svKey, svWantedKey))
        return false;
    strValue.assign(svValue);
    return true;
}

// Every occurrence of svSearch replaced, searching on behind each replacement: what the library's
// replace-every mode gives for the searches used here, none of which can start inside its replacement.
std::string ReplaceEvery(std::string_view svText, std::string_view svSearch, std::string_view svReplace)
{
    std::string strResult;
    strResult.reserve(svText.size());
    size_t nStart = 0;
    for (size_t nAt; (nAt = svText.find(svSearch, nStart)) != std::string_view::npos; nStart = nAt + svSearch.size()) {
        strResult.append(svText.substr(nStart, nAt - nStart));
        strResult.append(svReplace);
    }
    strResult.append(svText.substr(nStart));
    return strResult;
}

// CStringPro::TrimString's rule: for a blank, a tab, a CR and an LF in turn, that character is cut
// from the start and then from the end.
std::string TrimValue(std::string_view svText)
{
    for (const char c : {' ', '\t', '\r', '\n'}) {
        const size_t nFirst = svText.find_first_not_of(c);
        if (nFirst == std::string_view::npos)
            return std::string();
        svText.remove_prefix(nFirst);
        svText.remove_suffix(svText.size() - 1 - svText.find_last_not_of(c));
    }
    return std::string(svText);
}

// One by-path link with what matching it against a device needs, worked out once per list: every
// device is matched against every link.
struct tagLinkEntry {
    const std::string* pLink = nullptr;
    // The parts of its name a device is matched on (upper-case), and its last part.
    std::string strBus, strSlot, strInterface, strPort;
    std::string strLastPart;
    // Of several interfaces only the first ("index0") stands for the device.
    bool bLastPartPasses = false;
    bool bIndex0 = false;
    bool bHasClass = false;
    std::string strClass;
};

struct tagLinkIndex {
    std::vector<tagLinkEntry> vecByPath; // in list order
    std::vector<std::string> vecByIdUpper; // the by-id links, upper-case
};

void ParseByPath(const std::string& strLink, const tagUpperTable& upper, std::vector<tagLinkEntry>& vecByPath)
{
    std::vector<std::string> vecHalves;
    if (strLink.find("by-path/") == std::string::npos
        || CStringPro::SplitString(strLink, "by-path/", vecHalves, false) != 2)
        return;
    std::vector<std::string_view> vecParts;
    vecParts.reserve(8);
    ForEachPiece(vecHalves[1], "-", [&vecParts](std::string_view svPart) {
        vecParts.push_back(svPart);
        return true;
    });
    const size_t nCount = vecParts.size();
    if (nCount < 5)
        return;
    std::string_view svPort = vecParts[nCount - 3];
    const size_t nColon = svPort.find(':');
    if (nColon != std::string_view::npos)
        svPort.remove_prefix(nColon + 1);
    tagLinkEntry entry;
    entry.pLink = &strLink;
    entry.strBus = upper.Upper(vecParts[0]);
    entry.strSlot = upper.Upper(vecParts[nCount - 5]);
    entry.strInterface = upper.Upper(vecParts[nCount - 4]);
    entry.strPort = upper.Upper(svPort);
    entry.strLastPart.assign(vecParts[nCount - 1]);
    entry.bIndex0 = entry.strLastPart.find("index0") != std::string::npos;
    entry.bLastPartPasses = entry.bIndex0 || entry.strLastPart.find("index") == std::string::npos;
    int iComponent = 0;
    ForEachPiece(strLink, "/", [&](std::string_view svComponent) {
        if (++iComponent < 2)
            return true;
        entry.bHasClass = true;
        entry.strClass.assign(svComponent);
        return false;
    });
    vecByPath.push_back(std::move(entry));
}

tagLinkIndex IndexLinks(const std::vector<std::string>& vecLinks, const tagUpperTable& upper)
{
    tagLinkIndex index;
    std::string strUpper;
    for (const std::string& strLink : vecLinks) {
        ParseByPath(strLink, upper, index.vecByPath);
        upper.Upper(strLink, strUpper);
        if (strUpper.find("BY-ID") != std::string::npos)
            index.vecByIdUpper.push_back(strUpper);
    }
    return index;
}

// A by-path link belongs to a device when the parts of its name occur in the device's sysfs path
// (strSysfsUpper, upper-case). The port, the most telling part, is tried first.
bool ByPathMatches(const tagLinkEntry& entry, const std::string& strSysfsUpper)
{
    const auto occurs = [&strSysfsUpper](const std::string& strPart) {
        return strSysfsUpper.find(strPart) != std::string::npos;
    };
    return entry.bLastPartPasses && occurs(entry.strPort) && occurs(entry.strBus) && occurs(entry.strSlot)
        && occurs(entry.strInterface);
}

void ResolveLinks(tagCommonDeviceInfo& info, const tagLinkIndex& index, const tagUpperTable& upper,
                  const CCommonDevice::LinkReader& fnReadLink, const CCommonDevice::LinePrinter& fnPrint)
{
    const std::string strSysfsUpper = upper.Upper(info.strSysfsPath);
    const auto itByPath = std::find_if(index.vecByPath.begin(), index.vecByPath.end(),
                                       [&strSysfsUpper](const tagLinkEntry& entry) {
                                           return ByPathMatches(entry, strSysfsUpper);
                                       });
    if (itByPath == index.vecByPath.end())
        return;
    const std::string& strByPath = *itByPath->pLink;
    if (itByPath->bIndex0)
        info.strVersion = itByPath->strLastPart;
    if (itByPath->bHasClass)
        info.strDeviceClass = itByPath->strClass;

    const std::string_view svName = FirstPiece(info.strDeviceName, ":");
    if (svName.empty())
        return;
    const std::string strKeyUpper = upper.Upper(ReplaceEvery(svName, " ", "_"));
    const bool bHasById = std::any_of(index.vecByIdUpper.begin(), index.vecByIdUpper.end(),
                                      [&strKeyUpper](const std::string& strLinkUpper) {
                                          return strLinkUpper.find(strKeyUpper) != std::string::npos;
                                      });
    if (!bHasById)
        return;

    const std::string strTarget = fnReadLink(strByPath);
    if (strTarget.empty())
        return;
    info.strDevicePath = ReplaceEvery(strTarget, "../../", "/dev/");

    std::string strLines = strByPath + "\r\n" + strTarget + "\r\n" + info.strDevicePath + "\r\n";
    if (strLines.size() > s_nPrintLimit)
        strLines.resize(s_nPrintLimit);
    fnPrint(strLines);
}

// False for a block without a line (one made of line feeds only): it gives no record.
bool ParseBlock(std::string_view svBlock, const tagLinkIndex& index, const tagUpperTable& upper,
                const CCommonDevice::LinkReader& fnReadLink, const CCommonDevice::LinePrinter& fnPrint,
                tagCommonDeviceInfo& info)
{
    bool bAnyLine = false;
    std::string strTaken;
    ForEachPiece(svBlock, "\n", [&](std::string_view svLine) {
        bAnyLine = true;
        if (svLine.size() < 3)
            return true;
        const std::string_view svValue = svLine.substr(3);
        switch (svLine[0]) {
        case 'I':
            ForEachPiece(svValue, " ", [&](std::string_view svToken) {
                std::string_view svKey, svTokenValue;
                if (!SplitKeyValue(svToken, svKey, svTokenValue))
                    return true;
                if (upper.Equal(svKey, "Vendor"))
                    info.strVID.assign(svTokenValue);
                else if (upper.Equal(svKey, "Product"))
                    info.strPID.assign(svTokenValue);
                else if (upper.Equal(svKey, "Version"))
                    info.strVersion.assign(svTokenValue);
                return true;
            });
            break;
        case 'P':
            if (TakeKeyValue(svValue, "Phys", upper, strTaken))
                info.strHardID = strTaken;
            break;
        case 'N':
            if (TakeKeyValue(svValue, "Name", upper, strTaken)) {
                info.strDeviceName = ReplaceEvery(strTaken, "\"", "");
                info.strAlias1 = info.strAlias2 = info.strAlias3 = info.strDeviceName;
            }
            break;
        case 'S':
            if (TakeKeyValue(svValue, "Sysfs", upper, strTaken)) {
                info.strSysfsPath = strTaken;
                ResolveLinks(info, index, upper, fnReadLink, fnPrint);
            }
            break;
        default:
            break;
        }
        return true;
    });
    return bAnyLine;
}

std::vector<std::string_view> CutBlocks(std::string_view svText)
{
    std::vector<std::string_view> vecBlocks;
    ForEachPiece(svText, "\n\n", [&vecBlocks](std::string_view svBlock) {
        vecBlocks.push_back(svBlock);
        return true;
    });
    return vecBlocks;
}

void ParseBlocks(const std::vector<std::string_view>& vecBlocks, const std::vector<std::string>& vecLinks,
                 const tagUpperTable& upper, const CCommonDevice::LinkReader& fnReadLink,
                 const CCommonDevice::LinePrinter& fnPrint, std::vector<tagCommonDeviceInfo>& vecOut)
{
    const tagLinkIndex index = IndexLinks(vecLinks, upper);
    vecOut.reserve(vecOut.size() + vecBlocks.size());
    for (const std::string_view svBlock : vecBlocks) {
        tagCommonDeviceInfo info;
        if (ParseBlock(svBlock, index, upper, fnReadLink, fnPrint, info))
            vecOut.push_back(std::move(info));
    }
}

std::string ReadLinkTarget(const std::string& strLink)
{
    char szTarget[s_nValueBuffer] = {};
    const ssize_t nRead = readlink(strLink.c_str(), szTarget, sizeof(szTarget) - 1);
    return nRead > 0 ? std::string(szTarget) : std::string();
}

void PrintToStdout(const std::string& strLines)
{
    fwrite(strLines.data(), 1, strLines.size(), stdout);
}

// The copy sits in the world-writable /tmp: a link planted at the folder or at the file must not
// redirect the write, so the copy is skipped then. It is written beside its name and renamed into
// place, so a failed write leaves the former copy whole. An empty list gives an empty copy.
void SaveListCopy(const char* pBytes, size_t nLength)
{
    ::mkdir(s_szCopyFolder, 0755);
    const int iDir = ::open(s_szCopyFolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (iDir < 0)
        return;
    struct stat st {};
    if (::fstatat(iDir, s_szCopyName, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)) {
        ::close(iDir);
        return;
    }
    static std::atomic<unsigned int> s_nSerial {0};
    const std::string strTemp =
        std::string(s_szCopyName) + ".~" + std::to_string(::getpid()) + "." + std::to_string(s_nSerial++);
    const int iFd = ::openat(iDir, strTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0777);
    if (iFd < 0) {
        ::close(iDir);
        return;
    }
    size_t nDone = 0;
    while (nDone < nLength) {
        const ssize_t nWritten = ::write(iFd, pBytes + nDone, nLength - nDone);
        if (nWritten < 0 && errno == EINTR)
            continue;
        if (nWritten <= 0)
            break;
        nDone += static_cast<size_t>(nWritten);
    }
    const bool bClosed = ::close(iFd) == 0;
    if (nDone != nLength || !bClosed || ::renameat(iDir, strTemp.c_str(), iDir, s_szCopyName) != 0)
        ::unlinkat(iDir, strTemp.c_str(), 0);
    ::close(iDir);
}

// One read of an attribute, true when it gave something: what CFilePro::LoadFile answers with 0, without
// its existence check first. A folder holds a few dozen attributes, and each look-up of a path costs
// about as much as the read itself.
bool LoadValue(const std::string& strPath, char* pBuffer, size_t nCapacity)
{
    int iFd = -1;
    do {
        iFd = ::open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
    } while (iFd < 0 && errno == EINTR);
    if (iFd < 0)
        return false;
    ssize_t nRead = 0;
    do {
        nRead = ::read(iFd, pBuffer, nCapacity);
    } while (nRead < 0 && errno == EINTR);
    ::close(iFd);
    return nRead > 0;
}

// Ids and name of one USB device folder; false when they are not all found.
bool ReadUsbFolder(const std::string& strFolder, const tagUpperTable& upper, tagCommonDeviceInfo& info)
{
    const std::string strPrefix = strFolder + "/";
    std::vector<std::string> vecFiles;
    if (CFilePro::EnumFiles(strPrefix, vecFiles, s_iKindFiles, false) != 0 || vecFiles.empty())
        return false;
    // A file's path is the folder's followed by its name, and no attribute name holds a "/": each
    // test is answered by the folder's path, tested once, or by the file's name.
    std::string strUpper = upper.Upper(strPrefix);
    const auto inUpper = [&strUpper](const char* szUpperPart) { return strUpper.find(szUpperPart) != std::string::npos; };
    const bool bFolderVendor = inUpper("IDVENDOR"), bFolderProduct = inUpper("IDPRODUCT");
    const bool bFolderName = inUpper("SERIAL") || inUpper("PRODUCT") || inUpper("MANUFACTURER");
    for (const std::string& strFile : vecFiles) {
        const bool bNameOnly = strFile.compare(0, strPrefix.size(), strPrefix) == 0;
        upper.Upper(bNameOnly ? std::string_view(strFile).substr(strPrefix.size()) : std::string_view(strFile), strUpper);
        const auto names = [&](bool bInFolder, const char* szUpperPart) {
            return (bNameOnly && bInFolder) || inUpper(szUpperPart);
        };
        std::string* pField = nullptr;
        bool bName = false;
        if (names(bFolderVendor, "IDVENDOR"))
            pField = &info.strVID;
        else if (names(bFolderProduct, "IDPRODUCT"))
            pField = &info.strPID;
        else if (names(bFolderName, "SERIAL") || names(bFolderName, "PRODUCT") || names(bFolderName, "MANUFACTURER")) {
            pField = &info.strDeviceName;
            bName = true;
        }
        if (pField) {
            char szValue[s_nValueBuffer] = {};
            if (LoadValue(strFile, szValue, sizeof(szValue) - 1)) {
                *pField = TrimValue(szValue);
                if (bName)
                    info.strAlias1 = info.strAlias2 = info.strDeviceName;
            }
        }
        if (!info.strVID.empty() && !info.strPID.empty() && !info.strDeviceName.empty())
            return true;
    }
    return false;
}

} // namespace

CCommonDevice::CCommonDevice() = default;

CCommonDevice::~CCommonDevice()
{
    m_vecDevices.clear();
    m_vecDevices.shrink_to_fit();
}

void CCommonDevice::ParseInputDevices(const std::string& strText, const std::vector<std::string>& vecLinks,
                                      const LinkReader& fnReadLink, const LinePrinter& fnPrint,
                                      std::vector<tagCommonDeviceInfo>& vecOut)
{
    ParseBlocks(CutBlocks(strText), vecLinks, tagUpperTable(), fnReadLink, fnPrint, vecOut);
}

void CCommonDevice::EnumDevices()
{
    const std::string strLabel = CFilePro(__FILE__).baseName() + "::" + __FUNCTION__;
    CLogWriter* pLog = CLogWriter::GetInstance();
    pLog->WriteLogWithFuncNameExA(strLabel.c_str(), 41, "EnumDevices In");
    m_vecDevices.clear();

    CFilePro fileList(s_szInputList);
    if (!fileList.exists()) {
        pLog->WriteLogWithFuncNameExA(strLabel.c_str(), 134, "open devices file failed, can not get devices informations.");
        return;
    }

    const tagUpperTable upper;
    if (fileList.open(1)) {
        // Room for a terminator behind the longest text kept; only what was read is touched.
        const std::unique_ptr<char[]> pBuffer(new char[s_nListCapacity + 1]);
        size_t nTotal = 0;
        while (nTotal <= s_nReadLimit) {
            const long nRead = fileList.read(pBuffer.get() + nTotal, s_nReadPiece);
            if (nRead <= 0)
                break;
            nTotal += static_cast<size_t>(nRead);
        }
        pBuffer[nTotal] = '\0';
        fileList.close();
        SaveListCopy(pBuffer.get(), nTotal);

        // The text ends at the first zero byte, as it did in the zeroed buffer.
        const std::vector<std::string_view> vecBlocks = CutBlocks(pBuffer.get());
        if (vecBlocks.empty()) {
            pLog->WriteLogWithFuncNameExA(strLabel.c_str(), 179, "no devices.");
            return;
        }
        std::vector<std::string> vecLinks;
        const int iListed = CFilePro::EnumFiles(s_szDevRoot, vecLinks, s_iKindLinks, true);
        if (iListed != 0) {
            pLog->WriteLogWithFuncNameExA(strLabel.c_str(), 187, "enum device files failed, errID = %d.\n", iListed);
            return;
        }
        ParseBlocks(vecBlocks, vecLinks, upper, ReadLinkTarget, PrintToStdout, m_vecDevices);
    }

    std::vector<std::string> vecUsb;
    if (CFilePro::EnumFiles(s_szUsbRoot, vecUsb, s_iKindLinks, false) != 0)
        return;
    for (const std::string& strFolder : vecUsb) {
        tagCommonDeviceInfo info;
        if (!ReadUsbFolder(strFolder, upper, info) || SearchDeviceByVIDPID(info.strVID, info.strPID, ""))
            continue;
        info.strDeviceClass = "usb";
        m_vecDevices.push_back(std::move(info));
    }
}

void CCommonDevice::GetDevices(std::vector<tagCommonDeviceInfo>& vecDevices)
{
    vecDevices = m_vecDevices;
}

bool CCommonDevice::SearchDeviceByVIDPID(std::string strVID, std::string strPID, std::string strVersion)
{
    return std::any_of(m_vecDevices.begin(), m_vecDevices.end(), [&](const tagCommonDeviceInfo& info) {
        return IdsMatch(info, strVID, strPID, strVersion);
    });
}

bool CCommonDevice::SearchDeviceByDeviceName(std::string strName)
{
    return std::any_of(m_vecDevices.begin(), m_vecDevices.end(),
                       FieldContains(&tagCommonDeviceInfo::strDeviceName, strName));
}

bool CCommonDevice::SearchDeviceByDeviceClass(std::string strClass)
{
    return std::any_of(m_vecDevices.begin(), m_vecDevices.end(),
                       FieldContains(&tagCommonDeviceInfo::strDeviceClass, strClass));
}

bool CCommonDevice::SearchDeviceByPath(std::string strPath)
{
    return std::any_of(m_vecDevices.begin(), m_vecDevices.end(),
                       FieldContains(&tagCommonDeviceInfo::strDevicePath, strPath));
}

bool CCommonDevice::GetComPortNumber(std::string /*strName*/, int& /*iNumber*/)
{
    return false;
}

void CCommonDevice::FilterDeviceByDeviceClass(std::string strClass, std::vector<tagCommonDeviceInfo>& vecIn,
                                              std::vector<tagCommonDeviceInfo>& vecOut)
{
    FilterInto(vecIn, vecOut, FieldContains(&tagCommonDeviceInfo::strDeviceClass, strClass));
}

void CCommonDevice::FilterDeviceByHardID(std::string strHardID, std::vector<tagCommonDeviceInfo>& vecIn,
                                         std::vector<tagCommonDeviceInfo>& vecOut)
{
    FilterInto(vecIn, vecOut, FieldContains(&tagCommonDeviceInfo::strHardID, strHardID));
}

void CCommonDevice::FilterDeviceByDeviceName(std::string strName, std::vector<tagCommonDeviceInfo>& vecIn,
                                             std::vector<tagCommonDeviceInfo>& vecOut)
{
    FilterInto(vecIn, vecOut, FieldContains(&tagCommonDeviceInfo::strDeviceName, strName));
}

void CCommonDevice::FilterDeviceByPath(std::string strPath, std::vector<tagCommonDeviceInfo>& vecIn,
                                       std::vector<tagCommonDeviceInfo>& vecOut)
{
    FilterInto(vecIn, vecOut, FieldContains(&tagCommonDeviceInfo::strDevicePath, strPath));
}

void CCommonDevice::FilterDeviceByVIDPID(std::string strVID, std::string strPID, std::vector<tagCommonDeviceInfo>& vecIn,
                                         std::vector<tagCommonDeviceInfo>& vecOut, std::string strVersion)
{
    FilterInto(vecIn, vecOut, [&](const tagCommonDeviceInfo& info) {
        return IdsMatch(info, strVID, strPID, strVersion);
    });
}
