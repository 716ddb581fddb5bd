// Set-up of the preloaded fake pad: the unchanged program cannot call FakeHid::, so the pad and its
// script come from the environment when the library is loaded, and the counters go to a file at exit.
#include "fakehid.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool ParsePad(const std::string& strPad, unsigned short& usVid, unsigned short& usPid)
{
    unsigned int uVid = 0, uPid = 0;
    char cTail = 0;
    if (std::sscanf(strPad.c_str(), "%4x:%4x%c", &uVid, &uPid, &cTail) != 2)
        return false;
    usVid = static_cast<unsigned short>(uVid);
    usPid = static_cast<unsigned short>(uPid);
    return true;
}

struct CPreloadSetup
{
    CPreloadSetup()
    {
        if (const char* szPad = std::getenv("INKVALE_FAKEHID_PAD")) {
            unsigned short usVid = 0, usPid = 0;
            if (ParsePad(szPad, usVid, usPid))
                FakeHid::SetPad(usVid, usPid);
            else
                std::fprintf(stderr, "fakehid: INKVALE_FAKEHID_PAD is not vvvv:pppp: %s\n", szPad);
        }
        // Followed as it grows, so a test can append strokes once the program is ready for them.
        if (const char* szScript = std::getenv("INKVALE_FAKEHID_SCRIPT"))
            FakeHid::FollowScriptFile(szScript);
        if (const char* szCounters = std::getenv("INKVALE_FAKEHID_COUNTERS"))
            m_strCounters = szCounters;
    }

    // The program's own static destructors, which may still release the pad, run before this one
    // when it is linked statically; later calls rewrite the file all the same.
    ~CPreloadSetup()
    {
        if (!m_strCounters.empty())
            FakeHid::WriteCounters(m_strCounters, true);
    }

    std::string m_strCounters;
};

const CPreloadSetup s_setup;

} // namespace
