#ifndef INKVALE_COMMONTOOL_H
#define INKVALE_COMMONTOOL_H

#include <atomic>
#include <string>
#include <vector>

#include <sys/time.h>

// Time and process helpers over POSIX and glibc.
class CCommonTool
{
public:
    CCommonTool();

    static void GetCurrentDate(int& iYear, int& iMonth, int& iDay);
    static int gettimeofday(struct timeval* pTime, struct timezone* pZone);
    static void GetCurrentTimeEx(int& iYear, int& iMonth, int& iDay, int& iHour, int& iMinute, int& iSecond,
                                 int& iMillisecond);

    // A path in strFolder named by the local time now and this object's running number; empty when the
    // name would not fit in 259 bytes.
    std::string GenerateTempFilePathWithTimestamp(std::string strFolder, std::string strExtension);

    static long GetCurrentTimestampSecond();
    static long GetCurrentTimestampMillisecond();
    static void msleep(unsigned int nMilliseconds);

    // Runs "play" (found through PATH) on the file and waits for it to end.
    static void PlaySoundEx(const char* pszSoundFile);

    // Process id of a running program called pszName, the first that pidof reports (0 when none);
    // vecPids is refilled with the ids of all of them.
    static int SearchRunningApp(const char* pszName, std::vector<unsigned long>& vecPids);

    static void RunApp(const char* pszPath, const char* pszArgs);
    static void KillApp(const char* pszName, unsigned long nPid);
    static void KillApp(unsigned long nPid);
    static void GetCurrentPID();

private:
    std::atomic<int> m_nFileIndex;
};

#endif
