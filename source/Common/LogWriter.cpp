#include "LogWriter.h"

#include "filepro.h"
#include "stringpro.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <vector>

#include <unistd.h>

pthread_mutex_t g_hLogContentSection;

namespace
{

constexpr size_t kLineBuffer = 1024;
constexpr size_t kMessageBuffer = 512;
constexpr unsigned int kCyclePause = 1000;
constexpr int kAppendMode = 6;
constexpr unsigned int kUtf8 = 65001;

// Starts and stops run one at a time, so that a start never finds the thread of a stop still ending;
// the content mutex stays free for writers while a stop waits.
std::mutex s_startStopMutex;

class CContentLock
{
public:
    CContentLock() { pthread_mutex_lock(&g_hLogContentSection); }
    ~CContentLock() { pthread_mutex_unlock(&g_hLogContentSection); }
    CContentLock(const CContentLock&) = delete;
    CContentLock& operator=(const CContentLock&) = delete;
};

// Formats one log line into the 1024-byte buffer; a line that does not fit is cut but keeps its CR LF,
// so the next line still starts on a line of its own.
size_t FormatLine(char* pszLine, const std::string& strStamp, const char* pszFuncName, int iLine,
                  const char* pszText)
{
    const int nWanted = snprintf(pszLine, kLineBuffer, "%s - %s(%d): %s\r\n", strStamp.c_str(), pszFuncName, iLine,
                                 pszText != nullptr ? pszText : "(null)");
    if (nWanted < 0)
        return 0;
    if (static_cast<size_t>(nWanted) < kLineBuffer)
        return static_cast<size_t>(nWanted);
    pszLine[kLineBuffer - 3] = '\r';
    pszLine[kLineBuffer - 2] = '\n';
    pszLine[kLineBuffer - 1] = '\0';
    return kLineBuffer - 1;
}

} // namespace

CLogWriter CLogWriter::s_logWriter;

CLogWriter::CLogWriter()
    : m_nStartCount(0), m_bPrintLog(false), m_hWriteThread(0), m_bStopThread(false), m_bUseThread(false),
      m_bThreadRunning(false)
{
    pthread_mutex_init(&g_hLogContentSection, nullptr);
}

CLogWriter::~CLogWriter()
{
    StopLog(true);
    pthread_mutex_destroy(&g_hLogContentSection);
}

CLogWriter* CLogWriter::GetInstance()
{
    return &s_logWriter;
}

bool CLogWriter::StartLog(const char* pszFolder, bool bUseThread)
{
    const std::lock_guard<std::mutex> startStop(s_startStopMutex);
    const CContentLock lock;
    if (m_nStartCount < 0)
        m_nStartCount = 0;
    if (m_nStartCount > 0) {
        ++m_nStartCount;
        return true;
    }
    if (m_strLogFile.empty())
        m_strLogFile = std::string(pszFolder) + "/" + CStringPro::GetCurrentTimeString("yyyyMMddhhmmsszzz") + ".log";
    if (bUseThread && !m_bThreadRunning)
        StartWriterThread();
    m_bUseThread = bUseThread;
    ++m_nStartCount;
    return true;
}

bool CLogWriter::StopLog(bool bForce)
{
    const std::lock_guard<std::mutex> startStop(s_startStopMutex);
    {
        const CContentLock lock;
        if (m_nStartCount > 0)
            --m_nStartCount;
        if (m_nStartCount < 0 || bForce)
            m_nStartCount = 0;
        else if (m_nStartCount > 0)
            return true;
    }

    // Any writer thread is ended and joined here, also one started by hand beside a direct-mode log.
    if (m_hWriteThread != 0) {
        m_bStopThread = true;
        while (m_bThreadRunning)
            usleep(kCyclePause);
        pthread_join(m_hWriteThread, nullptr);
        m_hWriteThread = 0;
    }

    const CContentLock lock;
    m_strLogFile.clear();
    return true;
}

bool CLogWriter::IsLogStarted()
{
    const CContentLock lock;
    return m_nStartCount > 0;
}

void CLogWriter::EnablePrintLog(bool bEnable)
{
    m_bPrintLog = bEnable;
}

void CLogWriter::RunWriteLogThread()
{
    // A call by hand must not race a start or a stop over the thread handle.
    const std::lock_guard<std::mutex> startStop(s_startStopMutex);
    StartWriterThread();
}

void CLogWriter::StartWriterThread()
{
    if (m_bThreadRunning)
        return;
    // A thread that ended on its own (the log was not started) is reaped before its handle is reused.
    if (m_hWriteThread != 0) {
        pthread_join(m_hWriteThread, nullptr);
        m_hWriteThread = 0;
    }
    m_bStopThread = false;
    m_bThreadRunning = true;
    pthread_t hThread = 0;
    if (pthread_create(&hThread, nullptr, &CLogWriter::WriteLogThread, this) != 0) {
        m_bThreadRunning = false;
        return;
    }
    m_hWriteThread = hThread;
}

void* CLogWriter::WriteLogThread(void* pParam)
{
    static_cast<CLogWriter*>(pParam)->WriteLoop();
    return nullptr;
}

void CLogWriter::WriteLoop()
{
    for (;;) {
        // Read before the queue is emptied: a line queued before the stop was asked for is then
        // written in this cycle, however long the file takes to close.
        const bool bStopping = m_bStopThread;
        std::string strFile;
        {
            const CContentLock lock;
            strFile = m_strLogFile;
        }
        if (strFile.empty())
            break;

        // Opened every cycle, so the file exists from the start and a folder that appears later is used.
        CFilePro file(strFile);
        if (file.open(kAppendMode)) {
            for (;;) {
                std::string strLine;
                {
                    const CContentLock lock;
                    if (m_vecLogContent.empty())
                        break;
                    strLine = m_vecLogContent.front();
                }
                file.write(&strLine[0], static_cast<unsigned int>(strLine.size()));
                const CContentLock lock;
                m_vecLogContent.pop_front();
            }
            file.close();
        }
        if (bStopping)
            break;
        usleep(kCyclePause);
    }
    m_bThreadRunning = false;
}

void CLogWriter::WriteLogWithFuncNameA(const char* pszFuncName, int iLine, const char* pszText)
{
    {
        const CContentLock lock;
        if (m_nStartCount <= 0 || m_strLogFile.empty())
            return;
    }

    char szLine[kLineBuffer] = {};
    const size_t nLength = FormatLine(szLine, CStringPro::GetCurrentTimeString("yyyy-MM-dd hh:mm:ss:zzz"),
                                      pszFuncName, iLine, pszText);
    if (nLength == 0)
        return;
    if (m_bPrintLog) {
        fwrite(szLine, 1, nLength, stdout);
        fflush(stdout);
    }

    std::string strFile;
    {
        // Checked again in the same hold that queues the line, so a line racing with a stop is either
        // queued before it or dropped.
        const CContentLock lock;
        if (m_nStartCount <= 0 || m_strLogFile.empty())
            return;
        if (m_bUseThread) {
            m_vecLogContent.emplace_back(szLine, nLength);
            return;
        }
        strFile = m_strLogFile;
    }

    CFilePro file(strFile);
    if (file.open(kAppendMode))
        file.write(szLine, static_cast<unsigned int>(nLength));
    file.close();
}

void CLogWriter::WriteLogWithFuncNameW(const char* pszFuncName, int iLine, wchar_t const* pszText)
{
    if (pszText == nullptr) {
        WriteLogWithFuncNameA(pszFuncName, iLine, nullptr);
        return;
    }
    const int nWide = static_cast<int>(wcslen(pszText));
    std::vector<char> vecUtf8(static_cast<size_t>(nWide) * 4 + 1, '\0');
    int nUtf8 = nWide * 4;
    if (CStringPro::ConvertWChar2Char(pszText, nWide, vecUtf8.data(), nUtf8, kUtf8) != 0)
        return;
    WriteLogWithFuncNameA(pszFuncName, iLine, vecUtf8.data());
}

void CLogWriter::WriteLogWithFuncNameExA(const char* pszFuncName, int iLine, const char* pszFormat, ...)
{
    char szMessage[kMessageBuffer] = {};
    va_list args;
    va_start(args, pszFormat);
    vsnprintf(szMessage, sizeof(szMessage), pszFormat, args);
    va_end(args);
    WriteLogWithFuncNameA(pszFuncName, iLine, szMessage);
}

void CLogWriter::WriteLogWithFuncNameExW(const char* pszFuncName, int iLine, wchar_t const* pszFormat, ...)
{
    wchar_t szMessage[kMessageBuffer] = {};
    va_list args;
    va_start(args, pszFormat);
    // On overflow glibc stores what fits without a terminator and reports -1; the last place stays 0.
    vswprintf(szMessage, kMessageBuffer, pszFormat, args);
    va_end(args);
    szMessage[kMessageBuffer - 1] = L'\0';
    WriteLogWithFuncNameW(pszFuncName, iLine, szMessage);
}
