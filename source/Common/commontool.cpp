/*
 * Reads the local clock, sleeps, plays a sound and finds processes by name, over POSIX calls. Most
 * helpers are static. Only the temp-path generator uses object state: an atomic running number, so
 * two names from one object in the same millisecond still differ. The process search runs pidof
 * through a shell, with the name made literal by QuoteForShell.
 */
#include "commontool.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <spawn.h>
#include <sys/wait.h>

// Handed to posix_spawnp so the player inherits this process's environment.
extern char** environ;

namespace
{

tm LocalTimeNow()
{
    const time_t tNow = time(nullptr);
    tm tmLocal {};
    // localtime_r fills the caller's own tm, so concurrent calls share no static buffer.
    localtime_r(&tNow, &tmLocal);
    return tmLocal;
}

// Single quotes make every byte literal to the shell; a quote itself is closed, escaped and reopened.
std::string QuoteForShell(const std::string& strText)
{
    // For example, a'b becomes 'a'\''b'.
    std::string strQuoted = "'";
    for (const char ch : strText) {
        if (ch == '\'')
            strQuoted += "'\\''";
        else
            strQuoted += ch;
    }
    strQuoted += "'";
    return strQuoted;
}

} // namespace

CCommonTool::CCommonTool() : m_nFileIndex(0) {}

void CCommonTool::GetCurrentDate(int& iYear, int& iMonth, int& iDay)
{
    const tm tmLocal = LocalTimeNow();
    // tm_year counts from 1900 and tm_mon from 0, hence the offsets.
    iYear = tmLocal.tm_year + 1900;
    iMonth = tmLocal.tm_mon + 1;
    iDay = tmLocal.tm_mday;
}

int CCommonTool::gettimeofday(struct timeval* pTime, struct timezone* pZone)
{
    return ::gettimeofday(pTime, pZone);
}

void CCommonTool::GetCurrentTimeEx(int& iYear, int& iMonth, int& iDay, int& iHour, int& iMinute, int& iSecond,
                                   int& iMillisecond)
{
    const tm tmLocal = LocalTimeNow();
    timeval tvNow {};
    ::gettimeofday(&tvNow, nullptr);
    iYear = tmLocal.tm_year + 1900;
    iMonth = tmLocal.tm_mon + 1;
    iDay = tmLocal.tm_mday;
    iHour = tmLocal.tm_hour;
    iMinute = tmLocal.tm_min;
    iSecond = tmLocal.tm_sec;
    // tm holds whole seconds only, so the milliseconds come from the separate gettimeofday read.
    iMillisecond = static_cast<int>(tvNow.tv_usec / 1000);
}

std::string CCommonTool::GenerateTempFilePathWithTimestamp(std::string strFolder, std::string strExtension)
{
    int iYear = 0, iMonth = 0, iDay = 0, iHour = 0, iMinute = 0, iSecond = 0, iMillisecond = 0;
    GetCurrentTimeEx(iYear, iMonth, iDay, iHour, iMinute, iSecond, iMillisecond);
    // "png" becomes ".png", ".png" stays, and an empty extension becomes ".".
    if (strExtension.find('.') != 0)
        strExtension.insert(0, ".");
    // fetch_add answers the old value, so an object's first name carries _0.
    const int nIndex = m_nFileIndex.fetch_add(1);

    char szPath[260] = {};
    // Four-digit year, then two-digit fields, three-digit milliseconds, then "_<index>", as in
    // "<folder>/<14 digits>123_5.png".
    const int nLength = snprintf(szPath, sizeof(szPath), "%s/%4d%02d%02d%02d%02d%02d%03d_%d%s", strFolder.c_str(),
                                 iYear, iMonth, iDay, iHour, iMinute, iSecond, iMillisecond, nIndex,
                                 strExtension.c_str());
    // A cut name could lose its running number and its extension and so collide with another one.
    if (nLength < 0 || nLength >= static_cast<int>(sizeof(szPath)))
        return std::string();
    return std::string(szPath, static_cast<size_t>(nLength));
}

long CCommonTool::GetCurrentTimestampSecond()
{
    return static_cast<long>(time(nullptr));
}

long CCommonTool::GetCurrentTimestampMillisecond()
{
    timeval tvNow {};
    ::gettimeofday(&tvNow, nullptr);
    // Widened to 64 bits before the multiplication by 1000.
    return static_cast<long>(static_cast<int64_t>(tvNow.tv_sec) * 1000 + tvNow.tv_usec / 1000);
}

void CCommonTool::msleep(unsigned int nMilliseconds)
{
    // 2500 ms gives 2 s and 500000000 ns.
    timespec tsLeft {static_cast<time_t>(nMilliseconds / 1000), static_cast<long>(nMilliseconds % 1000) * 1000000L};
    // nanosleep writes the time still left into tsLeft, so after a signal only the remainder is
    // slept.
    while (nanosleep(&tsLeft, &tsLeft) != 0 && errno == EINTR) {
    }
}

void CCommonTool::PlaySoundEx(const char* pszSoundFile)
{
    // The name goes to the player as its own argument, never through a shell.
    char szPlayer[] = "play";
    char* argv[] = {szPlayer, const_cast<char*>(pszSoundFile), nullptr};
    pid_t pid = 0;
    // posix_spawnp looks "play" up through PATH; if the spawn fails there is nothing to wait for.
    if (posix_spawnp(&pid, szPlayer, nullptr, nullptr, argv, environ) != 0)
        return;
    int iStatus = 0;
    // Retried on EINTR so the call returns only once the player has ended and has been reaped.
    while (waitpid(pid, &iStatus, 0) < 0 && errno == EINTR) {
    }
}

int CCommonTool::SearchRunningApp(const char* pszName, std::vector<unsigned long>& vecPids)
{
    vecPids.clear();
    if (pszName == nullptr)
        return 0;
    // pidof takes the name literally; the quoting keeps the shell from reading anything in it.
    const std::string strCommand = "pidof -- " + QuoteForShell(pszName) + " 2>/dev/null";
    FILE* pPipe = popen(strCommand.c_str(), "r");
    if (pPipe == nullptr)
        return 0;

    char szLine[1024] = {};
    // Only the first line is read, since pidof prints all ids on one line.
    const bool bRead = fgets(szLine, sizeof(szLine), pPipe) != nullptr;
    pclose(pPipe);
    if (!bRead)
        return 0;

    // pidof prints every id on one line, newest first; a line cut by the buffer loses its last, partial id.
    std::string strLine(szLine);
    const bool bComplete = !strLine.empty() && strLine.back() == '\n';
    if (!bComplete) {
        // "12 34 5" without a newline becomes "12 34"; with no space at all the whole line goes,
        // giving 0 and an empty vector.
        const size_t nCut = strLine.find_last_of(' ');
        strLine.erase(nCut == std::string::npos ? 0 : nCut);
    }
    const char* pszCursor = strLine.c_str();
    // Empty text yields 0 here.
    const int iFirst = static_cast<int>(strtol(pszCursor, nullptr, 10));
    for (;;) {
        char* pszEnd = nullptr;
        const unsigned long nPid = strtoul(pszCursor, &pszEnd, 10);
        // strtoul skips the spaces between ids; the loop ends when only the newline or nothing is
        // left.
        if (pszEnd == pszCursor)
            break;
        vecPids.push_back(nPid);
        pszCursor = pszEnd;
    }
    return iFirst;
}

void CCommonTool::RunApp(const char*, const char*) {}

void CCommonTool::KillApp(const char*, unsigned long) {}

void CCommonTool::KillApp(unsigned long) {}

void CCommonTool::GetCurrentPID() {}
