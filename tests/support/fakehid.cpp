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
#include <memory>
#include <mutex>
#include <sstream>
#include <unordered_set>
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
    const wchar_t* szError = L"Success"; // always a literal
};

namespace {

// A report's bytes sit in the script's one byte pool, so a script of many reports is a few allocations.
struct tagStep
{
    enum EKind { Report, Wait, Error } eKind = Report;
    size_t uOffset = 0; // reports: where the bytes start in the pool, and how many
    size_t uSize = 0;
    int iCount = 0;
};

struct tagScript
{
    std::vector<tagStep> vecSteps;
    std::vector<unsigned char> vecBytes;

    void Clear()
    {
        vecSteps.clear();
        vecBytes.clear();
    }
    void Append(tagScript&& script)
    {
        const size_t uBase = vecBytes.size();
        vecBytes.insert(vecBytes.end(), script.vecBytes.begin(), script.vecBytes.end());
        for (tagStep& step : script.vecSteps) {
            step.uOffset += uBase;
            vecSteps.push_back(step);
        }
    }
};

enum EFunction { Init, Exit, Open, SetNonblocking, ReadCall, ReadTimeoutCall, Close, ErrorCall, FunctionCount };
const char* const kFunctions[FunctionCount] = {"hid_init",  "hid_exit",         "hid_open",  "hid_set_nonblocking",
                                               "hid_read",  "hid_read_timeout", "hid_close", "hid_error"};

int FunctionIndex(const char* szFunction)
{
    if (!szFunction)
        return -1;
    for (int i = 0; i < FunctionCount; ++i) {
        if (std::strcmp(kFunctions[i], szFunction) == 0)
            return i;
    }
    return -1;
}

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
    tagScript script;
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
    int aiCalls[FunctionCount] = {};
    std::vector<tagCall> vecLog;
    size_t uReadLogLimit = kLogLimitForReads;
    unsigned long long ullLogGeneration = 0; // Reset() starts a new log under a blocked read
    const wchar_t* szGlobalError = L"Success";
    // Handles are never freed, so a stale pointer from the code under test still names a closed
    // handle instead of freed memory or a later handle at the same address.
    std::vector<std::unique_ptr<hid_device_>> vecHandles;
    std::unordered_set<const hid_device*> setHandles; // the same, to tell one of ours at once
    int iOpenHandles = 0;
    int iBlockedReads = 0; // over all handles
};

// Never destroyed: the capture's singletons release the pad from static destructors, which may run
// after this file's statics are gone.
tagState& State()
{
    static tagState* s_pState = new tagState;
    return *s_pState;
}

bool IsKnownHandle(const tagState& state, const hid_device* pDev)
{
    return state.setHandles.count(pDev) != 0;
}

bool IsOpenHandle(const tagState& state, const hid_device* pDev)
{
    return IsKnownHandle(state, pDev) && pDev->bOpen;
}

bool AnyOpenHandle(const tagState& state)
{
    return state.iOpenHandles > 0;
}

void CloseHandle(tagState& state, hid_device* pDev)
{
    if (pDev->bOpen) {
        pDev->bOpen = false;
        --state.iOpenHandles;
    }
}

bool IsSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The words of a line, without copying it.
class CWords
{
public:
    CWords(const char* pBegin, const char* pEnd)
        : m_pAt(pBegin)
        , m_pEnd(pEnd)
    {
    }
    bool Next(const char*& pWord, size_t& uSize)
    {
        while (m_pAt < m_pEnd && IsSpace(*m_pAt))
            ++m_pAt;
        pWord = m_pAt;
        while (m_pAt < m_pEnd && !IsSpace(*m_pAt))
            ++m_pAt;
        uSize = static_cast<size_t>(m_pAt - pWord);
        return uSize > 0;
    }
    bool AtEnd()
    {
        const char* pWord = nullptr;
        size_t uSize = 0;
        return !Next(pWord, uSize);
    }

private:
    const char* m_pAt;
    const char* m_pEnd;
};

bool IsWord(const char* pWord, size_t uSize, const char* szWord)
{
    return uSize == std::strlen(szWord) && std::memcmp(pWord, szWord, uSize) == 0;
}

// A wait's count: an optionally signed decimal number, 0 to 1,000,000,000.
bool ParseCount(const char* pWord, size_t uSize, int& iCount)
{
    size_t i = 0;
    bool bNegative = false;
    if (uSize > 0 && (pWord[0] == '+' || pWord[0] == '-')) {
        bNegative = pWord[0] == '-';
        ++i;
    }
    if (i == uSize)
        return false;
    long long llCount = 0;
    for (; i < uSize; ++i) {
        if (pWord[i] < '0' || pWord[i] > '9')
            return false;
        llCount = llCount * 10 + (pWord[i] - '0');
        if (llCount > 1000000000)
            return false;
    }
    if (bNegative && llCount != 0)
        return false;
    iCount = static_cast<int>(llCount);
    return true;
}

// One line, without its comment and not blank, as a step (its bytes into vecBytes).
bool ParseStep(const char* pBegin, const char* pEnd, tagStep& step, std::vector<unsigned char>& vecBytes)
{
    CWords words(pBegin, pEnd);
    const char* pWord = nullptr;
    size_t uSize = 0;
    words.Next(pWord, uSize);
    if (IsWord(pWord, uSize, "wait")) {
        step.eKind = tagStep::Wait;
        return words.Next(pWord, uSize) && ParseCount(pWord, uSize, step.iCount) && words.AtEnd();
    }
    if (IsWord(pWord, uSize, "error")) {
        step.eKind = tagStep::Error;
        return words.AtEnd();
    }
    const size_t uStart = vecBytes.size();
    int iHigh = -1;
    for (const char* p = pBegin; p < pEnd; ++p) {
        if (IsSpace(*p))
            continue;
        const int iDigit = HexDigit(*p);
        if (iDigit < 0) {
            vecBytes.resize(uStart);
            return false;
        }
        if (iHigh < 0) {
            iHigh = iDigit;
        } else {
            vecBytes.push_back(static_cast<unsigned char>(iHigh << 4 | iDigit));
            iHigh = -1;
        }
    }
    if (iHigh >= 0 || vecBytes.size() == uStart) {
        vecBytes.resize(uStart);
        return false;
    }
    step.eKind = tagStep::Report;
    step.uOffset = uStart;
    step.uSize = vecBytes.size() - uStart;
    return true;
}

// All steps of a script text, or false (with the bad lines on stderr) and none.
bool ParseScript(const std::string& strScript, tagScript& script, int iFirstLine = 1)
{
    const size_t uStepsBefore = script.vecSteps.size();
    const size_t uBytesBefore = script.vecBytes.size();
    bool bOk = true;
    const char* pAt = strScript.data();
    const char* const pEnd = pAt + strScript.size();
    for (int iLine = iFirstLine; pAt < pEnd; ++iLine) {
        const char* pLineEnd = static_cast<const char*>(std::memchr(pAt, '\n', static_cast<size_t>(pEnd - pAt)));
        if (!pLineEnd)
            pLineEnd = pEnd;
        const char* pNext = pLineEnd < pEnd ? pLineEnd + 1 : pEnd;
        const char* pComment = static_cast<const char*>(std::memchr(pAt, '#', static_cast<size_t>(pLineEnd - pAt)));
        const char* pBegin = pAt;
        const char* pStop = pComment ? pComment : pLineEnd;
        while (pBegin < pStop && IsSpace(*pBegin))
            ++pBegin;
        while (pStop > pBegin && IsSpace(pStop[-1]))
            --pStop;
        pAt = pNext;
        if (pBegin == pStop)
            continue;
        tagStep step;
        if (!ParseStep(pBegin, pStop, step, script.vecBytes)) {
            std::fprintf(stderr, "fakehid: script line %d is no report, wait N or error: %.*s\n", iLine,
                         static_cast<int>(pStop - pBegin), pBegin);
            bOk = false;
            continue;
        }
        script.vecSteps.push_back(step);
    }
    if (!bOk) {
        script.vecSteps.resize(uStepsBefore);
        script.vecBytes.resize(uBytesBefore);
    }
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
    const size_t uBefore = state.script.vecSteps.size();
    std::istringstream lines(strNew);
    for (std::string strLine; std::getline(lines, strLine);)
        ParseScript(strLine, state.script, ++state.iFollowLines);
    return state.script.vecSteps.size() > uBefore;
}

bool ScriptDone(tagState& state)
{
    if (state.uNext >= state.script.vecSteps.size())
        TakeFileGrowth(state);
    return state.uNext >= state.script.vecSteps.size() && state.iWaitLeft == 0;
}

// Whole or not at all: written beside the target and renamed over it, so a reader never sees half.
bool WriteCounters(tagState& state, const std::string& strPath)
{
    std::ostringstream text;
    int iTotal = 0;
    for (int i = 0; i < FunctionCount; ++i) {
        text << "call " << kFunctions[i] << ' ' << state.aiCalls[i] << '\n';
        iTotal += state.aiCalls[i];
    }
    text << "calls " << iTotal << '\n'
         << "open " << state.iOpenHandles << '\n'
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

// Counts the call and logs it; the caller fills in the arguments and the result, and gets null once
// the log is full for reads. The log keeps its room across Reset(), so past the first run of a
// benchmark even a logged read allocates nothing.
tagCall* Count(tagState& state, EFunction eFunction, const void* pHandle = nullptr)
{
    ++state.aiCalls[eFunction];
    const bool bRead = eFunction == ReadCall || eFunction == ReadTimeoutCall || eFunction == ErrorCall;
    if (bRead && state.vecLog.size() >= state.uReadLogLimit)
        return nullptr;
    state.vecLog.emplace_back();
    tagCall& call = state.vecLog.back();
    call.szFunction = kFunctions[eFunction];
    call.pHandle = pHandle;
    return &call;
}

// Count's entry for calls that are always logged.
tagCall& CountLogged(tagState& state, EFunction eFunction, const void* pHandle = nullptr)
{
    return *Count(state, eFunction, pHandle);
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
        pDev->szError = L"fake pad: the pad was unplugged";
        return -1;
    }
    if (state.iWaitLeft > 0) {
        --state.iWaitLeft;
        return 0;
    }
    while (state.uNext < state.script.vecSteps.size() || TakeFileGrowth(state)) {
        const tagStep& step = state.script.vecSteps[state.uNext++];
        switch (step.eKind) {
        case tagStep::Wait:
            if (step.iCount == 0)
                continue;
            state.iWaitLeft = step.iCount - 1;
            return 0;
        case tagStep::Error:
            pDev->szError = L"fake pad: scripted read error";
            return -1;
        case tagStep::Report: {
            const size_t uCount = std::min(uLength, step.uSize);
            if (uCount > 0)
                std::memcpy(pData, state.script.vecBytes.data() + step.uOffset, uCount);
            return static_cast<int>(uCount);
        }
        }
    }
    return kNothingYet;
}

// iTimeout as hid_read_timeout takes it: -1 waits for a step, 0 never waits, else milliseconds; or
// kByMode for hid_read, which, as in the real library, waits unless the handle is non-blocking.
const int kByMode = -1000000;

int Read(hid_device* pDev, unsigned char* pData, size_t uLength, EFunction eFunction, int iTimeout)
{
    CCallLock callLock;
    tagState& state = callLock.m_state;
    tagCall* pCall = Count(state, eFunction, pDev);
    if (pCall) {
        pCall->uLength = uLength;
        if (iTimeout != kByMode)
            pCall->iTimeout = iTimeout;
    }
    if (iTimeout == kByMode)
        iTimeout = IsKnownHandle(state, pDev) && pDev->bNonblocking ? 0 : -1;
    // The entry by place, as waiting lets other calls grow the log.
    const size_t uEntry = pCall ? state.vecLog.size() - 1 : state.vecLog.size();
    const unsigned long long ullGeneration = state.ullLogGeneration;

    int iResult = ReadStep(state, pDev, pData, uLength);
    using Clock = std::chrono::steady_clock;
    const auto tpDeadline = iTimeout <= 0 ? Clock::time_point::max() : Clock::now() + std::chrono::milliseconds(iTimeout);
    while (iResult == kNothingYet && iTimeout != 0) {
        // A followed file grows without telling: look at it again every few milliseconds.
        auto tpWake = tpDeadline;
        if (!state.strFollowPath.empty())
            tpWake = std::min(tpWake, Clock::now() + std::chrono::milliseconds(5));
        ++pDev->iBlockedReads;
        ++state.iBlockedReads;
        if (tpWake == Clock::time_point::max())
            state.cvChanged.wait(callLock.m_lock);
        else
            state.cvChanged.wait_until(callLock.m_lock, tpWake);
        --pDev->iBlockedReads;
        --state.iBlockedReads;
        const bool bTimedOut = Clock::now() >= tpDeadline;
        if (!pDev->bOpen) {
            // Closed under the read: hid_close counted the fault, Reset() none.
            pDev->szError = L"fake pad: the handle was closed during the read";
            iResult = -1;
            break;
        }
        iResult = ReadStep(state, pDev, pData, uLength);
        if (bTimedOut)
            break;
    }
    if (iResult == kNothingYet)
        iResult = 0;
    if (pCall && ullGeneration == state.ullLogGeneration && uEntry < state.vecLog.size())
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
    state.script.Clear();
    state.uNext = 0;
    state.iWaitLeft = 0;
    state.strFollowPath.clear();
    state.strCountersPath.clear();
    state.iInitResult = 0;
    state.iLastNonblocking = -1;
    state.iMisuse = 0;
    state.bInit = false;
    std::fill(std::begin(state.aiCalls), std::end(state.aiCalls), 0);
    state.vecLog.clear();
    state.uReadLogLimit = kLogLimitForReads;
    ++state.ullLogGeneration;
    state.szGlobalError = L"Success";
    for (auto& pHandle : state.vecHandles)
        CloseHandle(state, pHandle.get());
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
    tagScript script;
    const bool bOk = ParseScript(strScript, script);
    tagState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.script = std::move(script);
    state.uNext = 0;
    state.iWaitLeft = 0;
    state.strFollowPath.clear();
    state.cvChanged.notify_all();
    return bOk;
}

bool AppendScript(const std::string& strSteps)
{
    tagScript script;
    if (!ParseScript(strSteps, script))
        return false;
    tagState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.script.Append(std::move(script));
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

void SetReadLogLimit(size_t uEntries)
{
    tagState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.uReadLogLimit = uEntries;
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
    const int iFunction = FunctionIndex(szFunction);
    return iFunction < 0 ? 0 : state.aiCalls[iFunction];
}

int TotalCalls()
{
    tagState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    int iTotal = 0;
    for (int iCount : state.aiCalls)
        iTotal += iCount;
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
    return state.iBlockedReads;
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
    tagCall& call = CountLogged(state, Init);
    call.iResult = state.iInitResult;
    if (state.iInitResult == 0)
        state.bInit = true;
    return state.iInitResult;
}

int HID_API_EXPORT HID_API_CALL hid_exit(void)
{
    CCallLock callLock;
    tagState& state = callLock.m_state;
    Count(state, Exit);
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
    tagCall& call = CountLogged(state, Open);
    call.usVid = usVid;
    call.usPid = usPid;
    call.bSerial = szSerial != nullptr;
    if (szSerial)
        call.strSerial = szSerial;
    call.iResult = -1;
    if (!state.bInit)
        ++state.iMisuse;
    if (!state.bPad || state.usVid != usVid || state.usPid != usPid) {
        state.szGlobalError = L"fake pad: no pad with that vendor and product id";
        return nullptr;
    }
    state.szGlobalError = L"Success";
    auto pHandle = std::make_unique<hid_device_>();
    pHandle->usVid = usVid;
    pHandle->usPid = usPid;
    hid_device* pDev = pHandle.get();
    state.setHandles.insert(pDev);
    state.vecHandles.push_back(std::move(pHandle));
    ++state.iOpenHandles;
    call.pHandle = pDev;
    call.iResult = 0;
    return pDev;
}

int HID_API_EXPORT HID_API_CALL hid_set_nonblocking(hid_device* pDev, int iNonblock)
{
    CCallLock callLock;
    tagState& state = callLock.m_state;
    tagCall& call = CountLogged(state, SetNonblocking, pDev);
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
    return Read(pDev, pData, uLength, ReadCall, kByMode);
}

int HID_API_EXPORT HID_API_CALL hid_read_timeout(hid_device* pDev, unsigned char* pData, size_t uLength, int iMilliseconds)
{
    return Read(pDev, pData, uLength, ReadTimeoutCall, iMilliseconds);
}

void HID_API_EXPORT HID_API_CALL hid_close(hid_device* pDev)
{
    CCallLock callLock;
    tagState& state = callLock.m_state;
    Count(state, Close, pDev);
    if (!pDev)
        return;
    if (!IsOpenHandle(state, pDev)) {
        ++state.iMisuse;
        return;
    }
    // The real library frees the handle under a read that waits on it.
    if (pDev->iBlockedReads > 0)
        ++state.iMisuse;
    CloseHandle(state, pDev);
    state.cvChanged.notify_all();
}

HID_API_EXPORT const wchar_t* HID_API_CALL hid_error(hid_device* pDev)
{
    CCallLock callLock;
    tagState& state = callLock.m_state;
    Count(state, ErrorCall, pDev);
    if (!pDev)
        return state.szGlobalError;
    if (IsOpenHandle(state, pDev))
        return pDev->szError;
    // The real library frees the handle in hid_close, so asking a closed one is a fault too.
    ++state.iMisuse;
    return IsKnownHandle(state, pDev) ? pDev->szError : L"fake pad: not a handle of this pad";
}

} // extern "C"
