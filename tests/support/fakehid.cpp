#include "fakehid.h"

// The real header, so the compiler checks every faked signature against hidapi's.
#include <hidapi/hidapi.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <vector>

struct hid_device_
{
    unsigned short usVid = 0;
    unsigned short usPid = 0;
    bool bOpen = true;
    std::wstring strError = L"Success";
};

namespace {

struct tagStep
{
    enum EKind { Report, Wait, Error } eKind = Report;
    std::vector<unsigned char> vecBytes;
    int iCount = 0;
};

struct tagState
{
    std::mutex mutex;
    bool bPad = false;
    unsigned short usVid = 0;
    unsigned short usPid = 0;
    std::vector<tagStep> vecSteps;
    size_t uNext = 0;
    int iWaitLeft = 0;
    int iInitResult = 0;
    int iLastNonblocking = -1;
    int iMisuse = 0;
    std::map<std::string, int> mapCalls;
    std::wstring strGlobalError = L"Success";
    // Handles are never freed, so a stale pointer from the code under test still names a closed
    // handle instead of freed memory or a later handle at the same address.
    std::vector<std::unique_ptr<hid_device_>> vecHandles;
};

// Never destroyed: the capture's singletons release the pad from static destructors, which may run
// after this file's statics are gone.
tagState& State()
{
    static tagState* s_pState = new tagState;
    return *s_pState;
}

bool IsOpenHandle(const tagState& state, const hid_device* pDev)
{
    return std::any_of(state.vecHandles.begin(), state.vecHandles.end(),
                       [pDev](const std::unique_ptr<hid_device_>& p) { return p.get() == pDev && p->bOpen; });
}

bool IsKnownHandle(const tagState& state, const hid_device* pDev)
{
    return std::any_of(state.vecHandles.begin(), state.vecHandles.end(),
                       [pDev](const std::unique_ptr<hid_device_>& p) { return p.get() == pDev; });
}

std::string Trimmed(const std::string& str)
{
    const auto itBegin = std::find_if_not(str.begin(), str.end(), [](unsigned char c) { return std::isspace(c); });
    const auto itEnd = std::find_if_not(str.rbegin(), str.rend(), [](unsigned char c) { return std::isspace(c); }).base();
    return itBegin < itEnd ? std::string(itBegin, itEnd) : std::string();
}

bool ParseStep(const std::string& strLine, tagStep& step)
{
    std::istringstream words(strLine);
    std::string strFirst;
    words >> strFirst;
    if (strFirst == "wait") {
        long long llCount = -1;
        std::string strRest;
        if (!(words >> llCount) || llCount < 0 || llCount > 1000000000 || (words >> strRest))
            return false;
        step.eKind = tagStep::Wait;
        step.iCount = static_cast<int>(llCount);
        return true;
    }
    if (strFirst == "error") {
        std::string strRest;
        step.eKind = tagStep::Error;
        return !(words >> strRest);
    }
    std::string strHex;
    for (char c : strLine) {
        if (std::isspace(static_cast<unsigned char>(c)))
            continue;
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
        strHex += c;
    }
    if (strHex.empty() || strHex.size() % 2 != 0)
        return false;
    step.eKind = tagStep::Report;
    for (size_t i = 0; i < strHex.size(); i += 2)
        step.vecBytes.push_back(static_cast<unsigned char>(std::stoi(strHex.substr(i, 2), nullptr, 16)));
    return true;
}

void Count(tagState& state, const char* szFunction)
{
    ++state.mapCalls[szFunction];
}

int Read(hid_device* pDev, unsigned char* pData, size_t uLength, const char* szFunction)
{
    tagState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    Count(state, szFunction);
    if (!IsOpenHandle(state, pDev)) {
        ++state.iMisuse;
        return -1;
    }
    if (!state.bPad || state.usVid != pDev->usVid || state.usPid != pDev->usPid) {
        pDev->strError = L"fake pad: the pad was unplugged";
        return -1;
    }
    if (state.iWaitLeft > 0) {
        --state.iWaitLeft;
        return 0;
    }
    while (state.uNext < state.vecSteps.size()) {
        const tagStep& step = state.vecSteps[state.uNext++];
        switch (step.eKind) {
        case tagStep::Wait:
            if (step.iCount == 0)
                continue;
            state.iWaitLeft = step.iCount - 1;
            return 0;
        case tagStep::Error:
            pDev->strError = L"fake pad: scripted read error";
            return -1;
        case tagStep::Report: {
            const size_t uCount = std::min(uLength, step.vecBytes.size());
            if (uCount > 0)
                std::memcpy(pData, step.vecBytes.data(), uCount);
            return static_cast<int>(uCount);
        }
        }
    }
    return 0;
}

} // namespace

namespace FakeHid {

void Reset()
{
    tagState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.bPad = false;
    state.usVid = state.usPid = 0;
    state.vecSteps.clear();
    state.uNext = 0;
    state.iWaitLeft = 0;
    state.iInitResult = 0;
    state.iLastNonblocking = -1;
    state.iMisuse = 0;
    state.mapCalls.clear();
    state.strGlobalError = L"Success";
    for (auto& pHandle : state.vecHandles)
        pHandle->bOpen = false;
}

void SetPad(unsigned short usVid, unsigned short usPid)
{
    tagState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.bPad = true;
    state.usVid = usVid;
    state.usPid = usPid;
}

void RemovePad()
{
    tagState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.bPad = false;
}

bool SetScript(const std::string& strScript)
{
    std::vector<tagStep> vecSteps;
    std::istringstream lines(strScript);
    std::string strLine;
    bool bOk = true;
    for (int iLine = 1; std::getline(lines, strLine); ++iLine) {
        strLine = Trimmed(strLine.substr(0, strLine.find('#')));
        if (strLine.empty())
            continue;
        tagStep step;
        if (!ParseStep(strLine, step)) {
            std::fprintf(stderr, "fakehid: script line %d is no report, wait N or error: %s\n", iLine, strLine.c_str());
            bOk = false;
            continue;
        }
        vecSteps.push_back(std::move(step));
    }
    if (!bOk)
        vecSteps.clear();
    tagState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.vecSteps = std::move(vecSteps);
    state.uNext = 0;
    state.iWaitLeft = 0;
    return bOk;
}

bool LoadScriptFile(const std::string& strPath)
{
    std::ifstream file(strPath);
    if (!file) {
        std::fprintf(stderr, "fakehid: cannot read the script %s\n", strPath.c_str());
        SetScript(std::string());
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return SetScript(text.str());
}

void SetInitResult(int iResult)
{
    tagState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.iInitResult = iResult;
}

int CallCount(const char* szFunction)
{
    tagState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    const auto it = state.mapCalls.find(szFunction ? szFunction : "");
    return it == state.mapCalls.end() ? 0 : it->second;
}

int TotalCalls()
{
    tagState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    int iTotal = 0;
    for (const auto& entry : state.mapCalls)
        iTotal += entry.second;
    return iTotal;
}

bool IsOpen()
{
    tagState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return std::any_of(state.vecHandles.begin(), state.vecHandles.end(),
                       [](const std::unique_ptr<hid_device_>& p) { return p->bOpen; });
}

int LastNonblocking()
{
    tagState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.iLastNonblocking;
}

bool ScriptDone()
{
    tagState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.uNext >= state.vecSteps.size() && state.iWaitLeft == 0;
}

int MisuseCount()
{
    tagState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.iMisuse;
}

} // namespace FakeHid

extern "C" {

int HID_API_EXPORT HID_API_CALL hid_init(void)
{
    tagState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    Count(state, "hid_init");
    return state.iInitResult;
}

int HID_API_EXPORT HID_API_CALL hid_exit(void)
{
    tagState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    Count(state, "hid_exit");
    return 0;
}

HID_API_EXPORT hid_device* HID_API_CALL hid_open(unsigned short usVid, unsigned short usPid, const wchar_t*)
{
    tagState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    Count(state, "hid_open");
    if (!state.bPad || state.usVid != usVid || state.usPid != usPid) {
        state.strGlobalError = L"fake pad: no pad with that vendor and product id";
        return nullptr;
    }
    state.strGlobalError = L"Success";
    auto pHandle = std::make_unique<hid_device_>();
    pHandle->usVid = usVid;
    pHandle->usPid = usPid;
    state.vecHandles.push_back(std::move(pHandle));
    return state.vecHandles.back().get();
}

int HID_API_EXPORT HID_API_CALL hid_set_nonblocking(hid_device* pDev, int iNonblock)
{
    tagState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    Count(state, "hid_set_nonblocking");
    if (!IsOpenHandle(state, pDev)) {
        ++state.iMisuse;
        return -1;
    }
    state.iLastNonblocking = iNonblock;
    return 0;
}

int HID_API_EXPORT HID_API_CALL hid_read(hid_device* pDev, unsigned char* pData, size_t uLength)
{
    return Read(pDev, pData, uLength, "hid_read");
}

int HID_API_EXPORT HID_API_CALL hid_read_timeout(hid_device* pDev, unsigned char* pData, size_t uLength, int)
{
    return Read(pDev, pData, uLength, "hid_read_timeout");
}

void HID_API_EXPORT HID_API_CALL hid_close(hid_device* pDev)
{
    tagState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    Count(state, "hid_close");
    if (!pDev)
        return;
    if (!IsOpenHandle(state, pDev)) {
        ++state.iMisuse;
        return;
    }
    pDev->bOpen = false;
}

HID_API_EXPORT const wchar_t* HID_API_CALL hid_error(hid_device* pDev)
{
    tagState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    Count(state, "hid_error");
    if (!pDev)
        return state.strGlobalError.c_str();
    if (IsOpenHandle(state, pDev))
        return pDev->strError.c_str();
    // The real library frees the handle in hid_close, so asking a closed one is a fault too.
    ++state.iMisuse;
    return IsKnownHandle(state, pDev) ? pDev->strError.c_str() : L"fake pad: not a handle of this pad";
}

} // extern "C"
