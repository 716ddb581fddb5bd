#include "fakehid.h"

// The real header, so the compiler checks every faked signature against hidapi's.
#include <hidapi/hidapi.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

struct hid_device_
{
    unsigned short usVid = 0;
    unsigned short usPid = 0;
    bool bOpen = true;
    bool bNonblocking = false; // hidapi opens handles blocking
    int iBlockedReads = 0;
    std::wstring strError = L"Success";
};

namespace {

struct tagStep
{
    enum EKind { Report, Wait, Error } eKind = Report;
    std::vector<unsigned char> vecBytes;
    int iCount = 0;
};

struct tagCall
{
    const char* szFunction = "";
    unsigned short usVid = 0;
    unsigned short usPid = 0;
    bool bSerial = false;
    std::wstring strSerial;
    size_t uLength = 0;
    int iNonblocking = -1;
    int iTimeout = 0;
    const void* pHandle = nullptr;
    int iResult = 0;
};

const size_t kLogLimitForReads = 250000;

struct tagState
{
    std::mutex mutex;
    std::condition_variable cvChanged; // steps arrived, a handle closed or the pad went
    bool bPad = false;
    unsigned short usVid = 0;
    unsigned short usPid = 0;
    std::vector<tagStep> vecSteps;
    size_t uNext = 0;
    std::string strFollowPath; // the script file followed as it grows, empty if none
    long long llFollowOffset = 0; // its bytes taken so far, up to a newline
    int iFollowLines = 0;
    std::string strCountersPath; // rewritten after every call once set (the exit path)
    int iWaitLeft = 0;
    int iInitResult = 0;
    int iLastNonblocking = -1;
    int iMisuse = 0;
    bool bInit = false; // a successful hid_init since the last hid_exit
    std::map<std::string, int> mapCalls;
    std::vector<tagCall> vecLog;
    unsigned long long ullLogGeneration = 0; // Reset() starts a new log under a blocked read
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

bool AnyOpenHandle(const tagState& state)
{
    return std::any_of(state.vecHandles.begin(), state.vecHandles.end(),
                       [](const std::unique_ptr<hid_device_>& p) { return p->bOpen; });
}

int BlockedReads(const tagState& state)
{
    int iBlocked = 0;
    for (const auto& pHandle : state.vecHandles)
        iBlocked += pHandle->iBlockedReads;
    return iBlocked;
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

// All steps of a script text, or false (with the bad lines on stderr) and none.
bool ParseScript(const std::string& strScript, std::vector<tagStep>& vecSteps, int iFirstLine = 1)
{
    std::istringstream lines(strScript);
    std::string strLine;
    bool bOk = true;
    for (int iLine = iFirstLine; std::getline(lines, strLine); ++iLine) {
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
    return bOk;
}

// Takes the lines appended to the followed script file since the last look, each at its newline so a
// line still being written waits; a bad line is reported and skipped. True if steps were added.
bool TakeFileGrowth(tagState& state)
{
    if (state.strFollowPath.empty())
        return false;
    struct stat st = {};
    if (::stat(state.strFollowPath.c_str(), &st) != 0 || st.st_size <= state.llFollowOffset)
        return false;
    std::ifstream file(state.strFollowPath, std::ios::binary);
    file.seekg(state.llFollowOffset);
    std::string strNew(static_cast<size_t>(st.st_size - state.llFollowOffset), '\0');
    file.read(&strNew[0], static_cast<std::streamsize>(strNew.size()));
    strNew.resize(static_cast<size_t>(std::max<std::streamsize>(file.gcount(), 0)));
    const size_t uEnd = strNew.rfind('\n');
    if (uEnd == std::string::npos)
        return false;
    strNew.resize(uEnd + 1);
    state.llFollowOffset += static_cast<long long>(strNew.size());
    const size_t uBefore = state.vecSteps.size();
    std::istringstream lines(strNew);
    for (std::string strLine; std::getline(lines, strLine);)
        ParseScript(strLine, state.vecSteps, ++state.iFollowLines);
    return state.vecSteps.size() > uBefore;
}

bool ScriptDone(tagState& state)
{
    if (state.uNext >= state.vecSteps.size())
        TakeFileGrowth(state);
    return state.uNext >= state.vecSteps.size() && state.iWaitLeft == 0;
}

int OpenHandles(const tagState& state)
{
    return static_cast<int>(std::count_if(state.vecHandles.begin(), state.vecHandles.end(),
                                          [](const std::unique_ptr<hid_device_>& p) { return p->bOpen; }));
}

const char* const kFunctions[] = {"hid_init",  "hid_exit",         "hid_open",  "hid_set_nonblocking",
                                  "hid_read",  "hid_read_timeout", "hid_close", "hid_error"};

// Whole or not at all: written beside the target and renamed over it, so a reader never sees half.
bool WriteCounters(tagState& state, const std::string& strPath)
{
    std::ostringstream text;
    int iTotal = 0;
    for (const char* szFunction : kFunctions) {
        const auto it = state.mapCalls.find(szFunction);
        const int iCount = it == state.mapCalls.end() ? 0 : it->second;
        text << "call " << szFunction << ' ' << iCount << '\n';
        iTotal += iCount;
    }
    text << "calls " << iTotal << '\n'
         << "open " << OpenHandles(state) << '\n'
         << "misuse " << state.iMisuse << '\n'
         << "script_done " << (ScriptDone(state) ? 1 : 0) << '\n';
    const std::string strTemp = strPath + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream file(strTemp, std::ios::binary | std::ios::trunc);
        file << text.str();
        file.close();
        if (!file) {
            std::remove(strTemp.c_str());
            std::fprintf(stderr, "fakehid: cannot write the counters %s\n", strPath.c_str());
            return false;
        }
    }
    if (std::rename(strTemp.c_str(), strPath.c_str()) != 0) {
        std::remove(strTemp.c_str());
        std::fprintf(stderr, "fakehid: cannot write the counters %s\n", strPath.c_str());
        return false;
    }
    return true;
}

// The lock of one hidapi call. Once the counters are kept written, the file follows each call's
// effect, still under the lock.
class CCallLock
{
public:
    CCallLock()
        : m_state(State())
        , m_lock(m_state.mutex)
    {
    }
    ~CCallLock()
    {
        if (!m_state.strCountersPath.empty())
            WriteCounters(m_state, m_state.strCountersPath);
    }
    CCallLock(const CCallLock&) = delete;
    CCallLock& operator=(const CCallLock&) = delete;

    tagState& m_state;
    std::unique_lock<std::mutex> m_lock;
};

// Counts the call and logs it; the caller fills in the arguments and the result. The entry is a
// scratch one once the log is full for reads.
tagCall& Count(tagState& state, const char* szFunction, const void* pHandle = nullptr)
{
    ++state.mapCalls[szFunction];
    static thread_local tagCall s_unlogged;
    const bool bRead = std::strcmp(szFunction, "hid_read") == 0 || std::strcmp(szFunction, "hid_read_timeout") == 0
                       || std::strcmp(szFunction, "hid_error") == 0;
    tagCall* pCall = &s_unlogged;
    if (!bRead || state.vecLog.size() < kLogLimitForReads) {
        state.vecLog.emplace_back();
        pCall = &state.vecLog.back();
    } else {
        *pCall = tagCall();
    }
    pCall->szFunction = szFunction;
    pCall->pHandle = pHandle;
    return *pCall;
}

// ReadStep's answer when the script has no step left: 0 to a non-blocking read, a wait to a blocking one.
const int kNothingYet = -2;

int ReadStep(tagState& state, hid_device* pDev, unsigned char* pData, size_t uLength)
{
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
    while (state.uNext < state.vecSteps.size() || TakeFileGrowth(state)) {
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
    return kNothingYet;
}

// iTimeout as hid_read_timeout takes it: -1 waits for a step, 0 never waits, else milliseconds; or
// kByMode for hid_read, which, as in the real library, waits unless the handle is non-blocking.
const int kByMode = -1000000;

int Read(hid_device* pDev, unsigned char* pData, size_t uLength, const char* szFunction, int iTimeout)
{
    CCallLock callLock;
    tagState& state = callLock.m_state;
    tagCall& call = Count(state, szFunction, pDev);
    call.uLength = uLength;
    if (iTimeout == kByMode)
        iTimeout = IsKnownHandle(state, pDev) && pDev->bNonblocking ? 0 : -1;
    else
        call.iTimeout = iTimeout;
    // The entry by place, as waiting lets other calls grow the log.
    const size_t uEntry = &call == &state.vecLog.back() ? state.vecLog.size() - 1 : state.vecLog.size();
    const unsigned long long ullGeneration = state.ullLogGeneration;

    using Clock = std::chrono::steady_clock;
    const auto tpDeadline = iTimeout < 0 ? Clock::time_point::max() : Clock::now() + std::chrono::milliseconds(iTimeout);
    int iResult = ReadStep(state, pDev, pData, uLength);
    while (iResult == kNothingYet && iTimeout != 0) {
        // A followed file grows without telling: look at it again every few milliseconds.
        auto tpWake = tpDeadline;
        if (!state.strFollowPath.empty())
            tpWake = std::min(tpWake, Clock::now() + std::chrono::milliseconds(5));
        ++pDev->iBlockedReads;
        if (tpWake == Clock::time_point::max())
            state.cvChanged.wait(callLock.m_lock);
        else
            state.cvChanged.wait_until(callLock.m_lock, tpWake);
        --pDev->iBlockedReads;
        const bool bTimedOut = Clock::now() >= tpDeadline;
        if (!pDev->bOpen) {
            // Closed under the read: hid_close counted the fault, Reset() none.
            pDev->strError = L"fake pad: the handle was closed during the read";
            iResult = -1;
            break;
        }
        iResult = ReadStep(state, pDev, pData, uLength);
        if (bTimedOut)
            break;
    }
    if (iResult == kNothingYet)
        iResult = 0;
    if (ullGeneration == state.ullLogGeneration && uEntry < state.vecLog.size())
        state.vecLog[uEntry].iResult = iResult;
    return iResult;
}

int FindCall(const tagState& state, const char* szFunction, bool bLast)
{
    const std::string strFunction = szFunction ? szFunction : "";
    const int iCount = static_cast<int>(state.vecLog.size());
    for (int i = 0; i < iCount; ++i) {
        const int iAt = bLast ? iCount - 1 - i : i;
        if (strFunction == state.vecLog[static_cast<size_t>(iAt)].szFunction)
            return iAt;
    }
    return -1;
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
    state.strFollowPath.clear();
    state.strCountersPath.clear();
    state.iInitResult = 0;
    state.iLastNonblocking = -1;
    state.iMisuse = 0;
    state.bInit = false;
    state.mapCalls.clear();
    state.vecLog.clear();
    ++state.ullLogGeneration;
    state.strGlobalError = L"Success";
    for (auto& pHandle : state.vecHandles)
        pHandle->bOpen = false;
    state.cvChanged.notify_all();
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
    state.cvChanged.notify_all();
}

bool SetScript(const std::string& strScript)
{
    std::vector<tagStep> vecSteps;
    const bool bOk = ParseScript(strScript, vecSteps);
    tagState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.vecSteps = std::move(vecSteps);
    state.uNext = 0;
    state.iWaitLeft = 0;
    state.strFollowPath.clear();
    state.cvChanged.notify_all();
    return bOk;
}

bool AppendScript(const std::string& strSteps)
{
    std::vector<tagStep> vecSteps;
    if (!ParseScript(strSteps, vecSteps))
        return false;
    tagState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    std::move(vecSteps.begin(), vecSteps.end(), std::back_inserter(state.vecSteps));
    state.cvChanged.notify_all();
    return true;
}

// A missing file leaves an empty script, not the previous one.
static bool ReadScriptFile(const std::string& strPath, std::string& strText)
{
    std::ifstream file(strPath, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "fakehid: cannot read the script %s\n", strPath.c_str());
        SetScript(std::string());
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    strText = text.str();
    return true;
}

bool LoadScriptFile(const std::string& strPath)
{
    std::string strText;
    return ReadScriptFile(strPath, strText) && SetScript(strText);
}

bool FollowScriptFile(const std::string& strPath)
{
    std::string strText;
    if (!ReadScriptFile(strPath, strText))
        return false;
    const bool bOk = SetScript(strText);
    tagState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.strFollowPath = strPath;
    state.llFollowOffset = static_cast<long long>(strText.size());
    state.iFollowLines = static_cast<int>(std::count(strText.begin(), strText.end(), '\n'));
    return bOk;
}

bool WriteCounters(const std::string& strPath, bool bAgainAfterEachCall)
{
    tagState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (bAgainAfterEachCall)
        state.strCountersPath = strPath;
    return ::WriteCounters(state, strPath);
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
    return AnyOpenHandle(state);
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
    return ::ScriptDone(state);
}

int BlockedReads()
{
    tagState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return ::BlockedReads(state);
}

int MisuseCount()
{
    tagState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.iMisuse;
}

std::vector<Call> CallLog()
{
    tagState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    std::vector<Call> vecCalls;
    vecCalls.reserve(state.vecLog.size());
    for (const tagCall& entry : state.vecLog) {
        Call call;
        call.strFunction = entry.szFunction;
        call.usVid = entry.usVid;
        call.usPid = entry.usPid;
        call.bSerial = entry.bSerial;
        call.strSerial = entry.strSerial;
        call.uLength = entry.uLength;
        call.iNonblocking = entry.iNonblocking;
        call.iTimeout = entry.iTimeout;
        call.pHandle = entry.pHandle;
        call.iResult = entry.iResult;
        vecCalls.push_back(std::move(call));
    }
    return vecCalls;
}

int FirstCall(const char* szFunction)
{
    tagState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return FindCall(state, szFunction, false);
}

int LastCall(const char* szFunction)
{
    tagState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return FindCall(state, szFunction, true);
}

} // namespace FakeHid

extern "C" {

int HID_API_EXPORT HID_API_CALL hid_init(void)
{
    CCallLock callLock;
    tagState& state = callLock.m_state;
    tagCall& call = Count(state, "hid_init");
    call.iResult = state.iInitResult;
    if (state.iInitResult == 0)
        state.bInit = true;
    return state.iInitResult;
}

int HID_API_EXPORT HID_API_CALL hid_exit(void)
{
    CCallLock callLock;
    tagState& state = callLock.m_state;
    Count(state, "hid_exit");
    // The real library tears down what open handles still rely on.
    if (AnyOpenHandle(state))
        ++state.iMisuse;
    state.bInit = false;
    return 0;
}

HID_API_EXPORT hid_device* HID_API_CALL hid_open(unsigned short usVid, unsigned short usPid, const wchar_t* szSerial)
{
    CCallLock callLock;
    tagState& state = callLock.m_state;
    tagCall& call = Count(state, "hid_open");
    call.usVid = usVid;
    call.usPid = usPid;
    call.bSerial = szSerial != nullptr;
    if (szSerial)
        call.strSerial = szSerial;
    call.iResult = -1;
    if (!state.bInit)
        ++state.iMisuse;
    if (!state.bPad || state.usVid != usVid || state.usPid != usPid) {
        state.strGlobalError = L"fake pad: no pad with that vendor and product id";
        return nullptr;
    }
    state.strGlobalError = L"Success";
    auto pHandle = std::make_unique<hid_device_>();
    pHandle->usVid = usVid;
    pHandle->usPid = usPid;
    state.vecHandles.push_back(std::move(pHandle));
    call.pHandle = state.vecHandles.back().get();
    call.iResult = 0;
    return state.vecHandles.back().get();
}

int HID_API_EXPORT HID_API_CALL hid_set_nonblocking(hid_device* pDev, int iNonblock)
{
    CCallLock callLock;
    tagState& state = callLock.m_state;
    tagCall& call = Count(state, "hid_set_nonblocking", pDev);
    call.iNonblocking = iNonblock;
    call.iResult = -1;
    if (!IsOpenHandle(state, pDev)) {
        ++state.iMisuse;
        return -1;
    }
    state.iLastNonblocking = iNonblock;
    pDev->bNonblocking = iNonblock != 0;
    call.iResult = 0;
    return 0;
}

int HID_API_EXPORT HID_API_CALL hid_read(hid_device* pDev, unsigned char* pData, size_t uLength)
{
    return Read(pDev, pData, uLength, "hid_read", kByMode);
}

int HID_API_EXPORT HID_API_CALL hid_read_timeout(hid_device* pDev, unsigned char* pData, size_t uLength, int iMilliseconds)
{
    return Read(pDev, pData, uLength, "hid_read_timeout", iMilliseconds);
}

void HID_API_EXPORT HID_API_CALL hid_close(hid_device* pDev)
{
    CCallLock callLock;
    tagState& state = callLock.m_state;
    Count(state, "hid_close", pDev);
    if (!pDev)
        return;
    if (!IsOpenHandle(state, pDev)) {
        ++state.iMisuse;
        return;
    }
    // The real library frees the handle under a read that waits on it.
    if (pDev->iBlockedReads > 0)
        ++state.iMisuse;
    pDev->bOpen = false;
    state.cvChanged.notify_all();
}

HID_API_EXPORT const wchar_t* HID_API_CALL hid_error(hid_device* pDev)
{
    CCallLock callLock;
    tagState& state = callLock.m_state;
    Count(state, "hid_error", pDev);
    if (!pDev)
        return state.strGlobalError.c_str();
    if (IsOpenHandle(state, pDev))
        return pDev->strError.c_str();
    // The real library frees the handle in hid_close, so asking a closed one is a fault too.
    ++state.iMisuse;
    return IsKnownHandle(state, pDev) ? pDev->strError.c_str() : L"fake pad: not a handle of this pad";
}

} // extern "C"
