#include "fakepadprocess.h"

#include <QStringList>

QProcessEnvironment FakePadProcessEnvironment(const QString& strScriptFile, const QString& strPad)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A sanitizer runtime has to come first, before any instrumented library.
    QStringList preload;
    const QString strRuntime = env.value(QStringLiteral("INKVALE_PRELOAD_RUNTIME"));
    if (!strRuntime.isEmpty())
        preload << strRuntime;
    preload << env.value(QStringLiteral("INKVALE_FAKEHID_PRELOAD"));
    env.insert(QStringLiteral("LD_PRELOAD"), preload.join(QLatin1Char(' ')));
    env.remove(QStringLiteral("INKVALE_FAKEHID_SCRIPT"));
    env.remove(QStringLiteral("INKVALE_FAKEHID_PAD"));
    if (!strScriptFile.isEmpty())
        env.insert(QStringLiteral("INKVALE_FAKEHID_SCRIPT"), strScriptFile);
    if (!strPad.isEmpty())
        env.insert(QStringLiteral("INKVALE_FAKEHID_PAD"), strPad);
    return env;
}
