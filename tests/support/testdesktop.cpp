#include "testdesktop.h"

#include <QProcess>
#include <QStringList>

bool CTestDesktop::SetSecondScreen(bool bOn, QString* pstrError)
{
    if (!IsTwoScreen()) {
        if (pstrError)
            *pstrError = QStringLiteral("not on the two-screen desktop (register the test with DESKTOP two-screen)");
        return false;
    }
    const QStringList change = bOn ? QStringList{"--output", "DUMMY1", "--mode", "1280x800", "--right-of", "DUMMY0"}
                                   : QStringList{"--output", "DUMMY1", "--off"};
    // The plain query afterwards makes the server tell its clients at once.
    return RunXrandr(change, pstrError) && RunXrandr({}, pstrError);
}

bool CTestDesktop::IsTwoScreen()
{
    return qEnvironmentVariable("INKVALE_DESKTOP") == QLatin1String("two-screen");
}

bool CTestDesktop::RunXrandr(const QStringList& args, QString* pstrError)
{
    QProcess xrandr;
    xrandr.start(QStringLiteral("xrandr"), args);
    if (xrandr.waitForFinished() && xrandr.exitStatus() == QProcess::NormalExit && xrandr.exitCode() == 0)
        return true;
    if (pstrError)
        *pstrError = QStringLiteral("xrandr %1 failed: %2%3")
                         .arg(args.join(QLatin1Char(' ')), xrandr.errorString(),
                              QString::fromLocal8Bit(xrandr.readAllStandardError()));
    return false;
}
