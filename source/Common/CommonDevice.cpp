#include "CommonDevice.h"

#include "LogWriter.h"
#include "filepro.h"
#include "stringpro.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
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

bool VersionPasses(const tagCommonDeviceInfo& info, const std::string& strVersion)
{
    return strVersion.empty() || !CStringPro::CompareNoCase(info.strVersion, strVersion);
}

bool IdsMatch(const tagCommonDeviceInfo& info, const std::string& strVID, const std::string& strPID,
              const std::string& strVersion)
{
    return VersionPasses(info, strVersion) && CStringPro::CompareNoCase(info.strVID, strVID)
        && CStringPro::CompareNoCase(info.strPID, strPID);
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

// The value of a "Key=Value" text when it has exactly these two parts and the key matches.
bool TakeKeyValue(const std::string& strText, const char* szKey, std::string& strValue)
{
    std::vector<std::string> vecParts;
    if (CStringPro::SplitString(strText, "=", vecParts, false) != 2 || !CStringPro::CompareNoCase(vecParts[0], szKey))
        return false;
    strValue = vecParts[1];
    return true;
}

// One /dev link with what matching it against a device needs, worked out once per list: every
// device is matched against every link, and the case-blind searches would otherwise upper-case
// each link anew for each device.
struct tagLinkEntry {
    const std::string* pLink = nullptr;
    std::string strUpper;
    // A by-path link whose name has the parts a device is matched on (upper-case), and its last part.
    bool bByPath = false;
    std::string strBus, strSlot, strInterface, strPort;
    std::string strLastPart;
};

void ParseByPath(tagLinkEntry& entry)
{
    std::vector<std::string> vecHalves;
    if (entry.pLink->find("by-path/") == std::string::npos
        || CStringPro::SplitString(*entry.pLink, "by-path/", vecHalves, false) != 2)
        return;
    std::vector<std::string> vecParts;
    const int iCount = CStringPro::SplitString(vecHalves[1], "-", vecParts, false);
    if (iCount < 5)
        return;
    std::string strPort = vecParts[iCount - 3];
    const size_t nColon = strPort.find(':');
    if (nColon != std::string::npos)
        strPort = strPort.substr(nColon + 1);
    entry.bByPath = true;
    entry.strBus = CStringPro::ToUpper(vecParts[0]);
    entry.strSlot = CStringPro::ToUpper(vecParts[iCount - 5]);
    entry.strInterface = CStringPro::ToUpper(vecParts[iCount - 4]);
    entry.strPort = CStringPro::ToUpper(strPort);
    entry.strLastPart = vecParts[iCount - 1];
}

std::vector<tagLinkEntry> IndexLinks(const std::vector<std::string>& vecLinks)
{
    std::vector<tagLinkEntry> vecEntries(vecLinks.size());
    for (size_t i = 0; i < vecLinks.size(); ++i) {
        vecEntries[i].pLink = &vecLinks[i];
        vecEntries[i].strUpper = CStringPro::ToUpper(vecLinks[i]);
        ParseByPath(vecEntries[i]);
    }
    return vecEntries;
}

// A by-path link belongs to a device when the parts of its name occur in the device's sysfs path
// (strSysfsUpper, upper-case). Of several interfaces only the first ("index0") stands for the device.
bool ByPathMatches(const tagLinkEntry& entry, const std::string& strSysfsUpper)
{
    const auto occurs = [&strSysfsUpper](const std::string& strPart) {
        return strSysfsUpper.find(strPart) != std::string::npos;
    };
    if (!entry.bByPath || !occurs(entry.strBus) || !occurs(entry.strSlot) || !occurs(entry.strInterface)
        || !occurs(entry.strPort))
        return false;
    return CStringPro::Contains(entry.strLastPart, "index0", false) || !CStringPro::Contains(entry.strLastPart, "index", false);
}

void ResolveLinks(tagCommonDeviceInfo& info, const std::vector<tagLinkEntry>& vecLinks,
                  const CCommonDevice::LinkReader& fnReadLink, const CCommonDevice::LinePrinter& fnPrint)
{
    const std::string strSysfsUpper = CStringPro::ToUpper(info.strSysfsPath);
    const auto itByPath = std::find_if(vecLinks.begin(), vecLinks.end(), [&strSysfsUpper](const tagLinkEntry& entry) {
        return ByPathMatches(entry, strSysfsUpper);
    });
    if (itByPath == vecLinks.end())
        return;
    const std::string* pByPath = itByPath->pLink;
    if (CStringPro::Contains(itByPath->strLastPart, "index0", false))
        info.strVersion = itByPath->strLastPart;

    std::vector<std::string> vecComponents;
    if (CStringPro::SplitString(*pByPath, "/", vecComponents, false) >= 2)
        info.strDeviceClass = vecComponents[1];

    std::vector<std::string> vecNameParts;
    if (CStringPro::SplitString(info.strDeviceName, ":", vecNameParts, false) == 0)
        return;
    const std::string strKeyUpper = CStringPro::ToUpper(CStringPro::ReplaceFromString(vecNameParts[0], " ", "_", 4, 0));
    const bool bHasById = std::any_of(vecLinks.begin(), vecLinks.end(), [&strKeyUpper](const tagLinkEntry& entry) {
        return entry.strUpper.find("BY-ID") != std::string::npos && entry.strUpper.find(strKeyUpper) != std::string::npos;
    });
    if (!bHasById)
        return;

    const std::string strTarget = fnReadLink(*pByPath);
    if (strTarget.empty())
        return;
    info.strDevicePath = CStringPro::ReplaceFromString(strTarget, "../../", "/dev/", 4, 0);

    std::string strLines = *pByPath + "\r\n" + strTarget + "\r\n" + info.strDevicePath + "\r\n";
    if (strLines.size() > s_nPrintLimit)
        strLines.resize(s_nPrintLimit);
    fnPrint(strLines);
}

// False for a block without a line (one made of line feeds only): it gives no record.
bool ParseBlock(const std::string& strBlock, const std::vector<tagLinkEntry>& vecLinks,
                const CCommonDevice::LinkReader& fnReadLink, const CCommonDevice::LinePrinter& fnPrint,
                tagCommonDeviceInfo& info)
{
    std::vector<std::string> vecLines;
    if (CStringPro::SplitString(strBlock, "\n", vecLines, false) == 0)
        return false;
    for (const std::string& strLine : vecLines) {
        if (strLine.size() < 3)
            continue;
        const std::string strValue = strLine.substr(3);
        std::string strTaken;
        switch (strLine[0]) {
        case 'I': {
            std::vector<std::string> vecTokens;
            CStringPro::SplitString(strValue, " ", vecTokens, false);
            for (const std::string& strToken : vecTokens) {
                if (TakeKeyValue(strToken, "Vendor", strTaken))
                    info.strVID = strTaken;
                else if (TakeKeyValue(strToken, "Product", strTaken))
                    info.strPID = strTaken;
                else if (TakeKeyValue(strToken, "Version", strTaken))
                    info.strVersion = strTaken;
            }
            break;
        }
        case 'P':
            if (TakeKeyValue(strValue, "Phys", strTaken))
                info.strHardID = strTaken;
            break;
        case 'N':
            if (TakeKeyValue(strValue, "Name", strTaken)) {
                info.strDeviceName = CStringPro::ReplaceFromString(strTaken, "\"", "", 4, 0);
                info.strAlias1 = info.strAlias2 = info.strAlias3 = info.strDeviceName;
            }
            break;
        case 'S':
            if (TakeKeyValue(strValue, "Sysfs", strTaken)) {
                info.strSysfsPath = strTaken;
                ResolveLinks(info, vecLinks, fnReadLink, fnPrint);
            }
            break;
        default:
            break;
        }
    }
    return true;
}

void ParseBlocks(const std::vector<std::string>& vecBlocks, const std::vector<std::string>& vecLinks,
                 const CCommonDevice::LinkReader& fnReadLink, const CCommonDevice::LinePrinter& fnPrint,
                 std::vector<tagCommonDeviceInfo>& vecOut)
{
    const std::vector<tagLinkEntry> vecIndex = IndexLinks(vecLinks);
    for (const std::string& strBlock : vecBlocks) {
        tagCommonDeviceInfo info;
        if (ParseBlock(strBlock, vecIndex, fnReadLink, fnPrint, info))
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

// Ids and name of one USB device folder; false when they are not all found.
bool ReadUsbFolder(const std::string& strFolder, tagCommonDeviceInfo& info)
{
    std::vector<std::string> vecFiles;
    if (CFilePro::EnumFiles(strFolder + "/", vecFiles, s_iKindFiles, false) != 0 || vecFiles.empty())
        return false;
    for (const std::string& strFile : vecFiles) {
        std::string* pField = nullptr;
        bool bName = false;
        // Case-blind, with the name upper-cased once for all five tests.
        const std::string strUpper = CStringPro::ToUpper(strFile);
        const auto names = [&strUpper](const char* szUpperPart) { return strUpper.find(szUpperPart) != std::string::npos; };
        if (names("IDVENDOR"))
            pField = &info.strVID;
        else if (names("IDPRODUCT"))
            pField = &info.strPID;
        else if (names("SERIAL") || names("PRODUCT") || names("MANUFACTURER")) {
            pField = &info.strDeviceName;
            bName = true;
        }
        if (pField) {
            char szValue[s_nValueBuffer] = {};
            if (CFilePro::LoadFile(strFile, szValue, sizeof(szValue) - 1) == 0) {
                *pField = CStringPro::TrimString(szValue);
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
    std::vector<std::string> vecBlocks;
    CStringPro::SplitString(strText, "\n\n", vecBlocks, false);
    ParseBlocks(vecBlocks, vecLinks, fnReadLink, fnPrint, vecOut);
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

    // Zeroed with room for a terminator behind the longest text kept.
    std::vector<char> vecBuffer(s_nListCapacity + 1, '\0');
    if (fileList.open(1)) {
        size_t nTotal = 0;
        while (nTotal <= s_nReadLimit) {
            const long nRead = fileList.read(vecBuffer.data() + nTotal, s_nReadPiece);
            if (nRead <= 0)
                break;
            nTotal += static_cast<size_t>(nRead);
        }
        fileList.close();
        SaveListCopy(vecBuffer.data(), nTotal);

        std::vector<std::string> vecBlocks;
        if (CStringPro::SplitString(std::string(vecBuffer.data()), "\n\n", vecBlocks, false) == 0) {
            pLog->WriteLogWithFuncNameExA(strLabel.c_str(), 179, "no devices.");
            return;
        }
        std::vector<std::string> vecLinks;
        const int iListed = CFilePro::EnumFiles(s_szDevRoot, vecLinks, s_iKindLinks, true);
        if (iListed != 0) {
            pLog->WriteLogWithFuncNameExA(strLabel.c_str(), 187, "enum device files failed, errID = %d.\n", iListed);
            return;
        }
        ParseBlocks(vecBlocks, vecLinks, ReadLinkTarget, PrintToStdout, m_vecDevices);
    }

    std::vector<std::string> vecUsb;
    if (CFilePro::EnumFiles(s_szUsbRoot, vecUsb, s_iKindLinks, false) != 0)
        return;
    for (const std::string& strFolder : vecUsb) {
        tagCommonDeviceInfo info;
        if (!ReadUsbFolder(strFolder, info) || SearchDeviceByVIDPID(info.strVID, info.strPID, ""))
            continue;
        info.strDeviceClass = "usb";
        m_vecDevices.push_back(info);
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
