#pragma once
// A signature pad without hardware: the hidapi calls the capture makes, answered from a script.
//
// Script, one step per line ("#" starts a comment, blank lines are skipped):
//   01 a3 ff 00     one input report, returned by one hid_read (spaces optional, cut to the caller's length)
//   wait N          the next N reads return 0 (nothing waiting)
//   error           that read returns -1 and hid_error() on the handle gives a text
// After the last step every read returns 0. Reads never block, whatever hid_set_nonblocking was given.
// All calls are thread-safe: the capture reads on a thread of its own while a test steers from another.
#include <string>

namespace FakeHid {

void Reset();                                            // no pad, empty script, counters 0, handles closed
void SetPad(unsigned short usVid, unsigned short usPid); // the pad hid_open can open; other ids fail
void RemovePad();                                        // hid_open fails, reads on an open handle give -1
bool SetScript(const std::string& strScript);            // restarts at the first step; false on a bad line
bool LoadScriptFile(const std::string& strPath);
void SetInitResult(int iResult);                         // what hid_init returns (default 0)

int CallCount(const char* szFunction);                   // e.g. CallCount("hid_open")
int TotalCalls();
bool IsOpen();                                           // a handle is open
int LastNonblocking();                                   // last hid_set_nonblocking value, -1 if none
bool ScriptDone();                                       // every step has been read
int MisuseCount();                                       // calls on a handle that is not open (closed twice, read after close)

} // namespace FakeHid
