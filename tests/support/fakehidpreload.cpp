// Set-up of the preloaded fake pad: the unchanged program cannot call FakeHid::, so the pad and its
// script come from the environment when the library is loaded.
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
        if (const char* szScript = std::getenv("INKVALE_FAKEHID_SCRIPT"))
            FakeHid::LoadScriptFile(szScript);
    }
};

const CPreloadSetup s_setup;

} // namespace
