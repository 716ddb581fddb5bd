#pragma once
// The test desktops' moving parts. On the two-screen desktop (DESKTOP two-screen) the pad's screen is
// the RandR output DUMMY1: 1280x800 at 216x135 mm, right of DUMMY0 (1920x1080 at 520x290 mm).
#include <QString>

class CTestDesktop
{
public:
    // Unplugs (false) or plugs back (true) the second screen. Qt hears of it through its event loop,
    // so wait for screenRemoved/screenAdded afterwards.
    static bool SetSecondScreen(bool bOn, QString* pstrError = nullptr);
    static bool IsTwoScreen();

private:
    static bool RunXrandr(const QStringList& args, QString* pstrError);
};
