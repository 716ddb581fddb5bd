#ifndef INKVALE_LOGWRITER_H
#define INKVALE_LOGWRITER_H

#include <atomic>
#include <deque>
#include <string>

#include <pthread.h>

// The process-wide file logger: silent until started, then each line is appended to a file named by
// the start time, either by the calling thread or by a writer thread of its own.
class CLogWriter
{
public:
    CLogWriter();
    ~CLogWriter();
    CLogWriter(const CLogWriter&) = delete;
    CLogWriter& operator=(const CLogWriter&) = delete;

    static CLogWriter* GetInstance();

    // Starts and stops are counted; only the first start names the file and picks the mode.
    bool StartLog(const char* pszFolder, bool bUseThread);
    bool StopLog(bool bForce);
    bool IsLogStarted();
    void EnablePrintLog(bool bEnable);

    void WriteLogWithFuncNameA(const char* pszFuncName, int iLine, const char* pszText);
    void WriteLogWithFuncNameW(const char* pszFuncName, int iLine, wchar_t const* pszText);
    void WriteLogWithFuncNameExA(const char* pszFuncName, int iLine, const char* pszFormat, ...)
        __attribute__((format(printf, 4, 5)));
    void WriteLogWithFuncNameExW(const char* pszFuncName, int iLine, wchar_t const* pszFormat, ...);

    void RunWriteLogThread();
    static void* WriteLogThread(void* pParam);

private:
    void StartWriterThread();
    void WriteLoop();

    int m_nStartCount;
    std::string m_strLogFile;
    std::atomic<bool> m_bPrintLog;
    pthread_t m_hWriteThread;
    std::atomic<bool> m_bStopThread;
    std::deque<std::string> m_vecLogContent;
    bool m_bUseThread;
    // Set before the writer thread is created and cleared by the thread as its last step.
    std::atomic<bool> m_bThreadRunning;

    static CLogWriter s_logWriter;
};

#endif
