#pragma once
// A signature pad without hardware: the hidapi calls the capture makes, answered from a script.
//
// Script, one step per line ("#" starts a comment, blank lines are skipped):
//   01 a3 ff 00     one input report, returned by one hid_read (spaces optional, cut to the caller's length)
//   wait N          the next N reads return 0 (nothing waiting)
//   error           that read returns -1 and hid_error() on the handle gives a text
// After the last step a read in non-blocking mode (hid_set_nonblocking(dev, 1)) returns 0; a read on a
// handle left blocking, as hidapi opens it, waits like the real device until a step arrives, the
// handle closes (-1, and a misuse: the real library frees it under the read) or the pad is removed
// (-1). hid_read_timeout waits at most its timeout whatever the mode. A wait step's reads return 0
// at once in either mode.
// All calls are thread-safe: the capture reads on a thread of its own while a test steers from another.
#include <cstddef>
#include <string>
#include <vector>

namespace FakeHid {

// One call made to the fake, with what it was given and what it answered.
struct Call
{
    std::string strFunction;        // "hid_open", "hid_read", ...
    unsigned short usVid = 0;       // hid_open's ids
    unsigned short usPid = 0;
    bool bSerial = false;           // hid_open was given a serial (not null)
    std::wstring strSerial;         // and its text
    std::size_t uLength = 0;        // reads: the caller's buffer length
    int iNonblocking = -1;          // hid_set_nonblocking's value
    int iTimeout = 0;               // hid_read_timeout's milliseconds
    const void* pHandle = nullptr;  // the handle given, or the one hid_open returned (null if it failed)
    int iResult = 0;                // the return value (hid_open: 0 or -1; hid_close, hid_error: 0)
};

void Reset();                                            // no pad, empty script, counters 0, handles closed
void SetPad(unsigned short usVid, unsigned short usPid); // the pad hid_open can open; other ids fail
void RemovePad();                                        // hid_open fails, reads on an open handle give -1
bool SetScript(const std::string& strScript);            // restarts at the first step; false on a bad line
bool AppendScript(const std::string& strSteps);          // more steps after the last, waking a waiting read;
                                                         // false and nothing added on a bad line
bool LoadScriptFile(const std::string& strPath);
// Loads the file as LoadScriptFile does, then keeps taking the lines appended to it (append, never
// rewrite it): when the steps run out a read looks for growth, and takes each line at its newline,
// so a line still being written waits; a bad appended line is reported and skipped. SetScript,
// LoadScriptFile and Reset stop following.
bool FollowScriptFile(const std::string& strPath);
// Writes the counters ("call hid_open 1" per function, "calls", "open", "misuse", "script_done") to
// strPath whole (a temporary file renamed over it); with bAgainAfterEachCall every later call
// rewrites it, for the exit path where calls may still follow.
bool WriteCounters(const std::string& strPath, bool bAgainAfterEachCall = false);
void SetInitResult(int iResult);                         // what hid_init returns (default 0)

int CallCount(const char* szFunction);                   // e.g. CallCount("hid_open")
int TotalCalls();
bool IsOpen();                                           // a handle is open
int LastNonblocking();                                   // last hid_set_nonblocking value, -1 if none
bool ScriptDone();                                       // every step has been read
int BlockedReads();                                      // reads waiting for a step right now
int MisuseCount();                                       // calls on a handle that is not open (closed twice, read after close),
                                                         // hid_exit with a handle open, hid_open before hid_init or after hid_exit

// Every call since Reset(), oldest first. Past 250,000 entries reads and hid_error are counted but no
// longer logged, so a benchmark reading back to back cannot exhaust memory (nor allocate per read);
// other calls always are.
std::vector<Call> CallLog();
// Reads and hid_error are logged only while the log is shorter than this (250,000 until Reset()): 0 keeps
// a long run's memory flat from its first read on.
void SetReadLogLimit(std::size_t uEntries);
int FirstCall(const char* szFunction);                   // index in CallLog() of its first call, -1 if none
int LastCall(const char* szFunction);                    // index of its last call, -1 if none

} // namespace FakeHid
