/*
 * Builds the environment that makes a child process load the preloaded fake pad, and reads back
 * the counters file that fake writes when the process exits. FakePadProcessEnvironment fills in
 * what the preload set-up reads from the environment. ReadFakePadCounters parses that set-up's
 * output, which pairs the two functions around one counters file.
 */
#include "fakepadprocess.h"

#include <QFile>
#include <QStringList>

QProcessEnvironment FakePadProcessEnvironment(const QString& strScriptFile, const QString& strPad,
                                              const QString& strCountersFile)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A sanitizer runtime has to come first, before any instrumented library.
    QStringList preload;
    const QString strRuntime = env.value(QStringLiteral("INKVALE_PRELOAD_RUNTIME"));
    if (!strRuntime.isEmpty())
        preload << strRuntime;
    // LD_PRELOAD is replaced, not extended: any value inherited from the environment is dropped,
    // and the fake library always comes after the optional runtime.
    preload << env.value(QStringLiteral("INKVALE_FAKEHID_PRELOAD"));
    env.insert(QStringLiteral("LD_PRELOAD"), preload.join(QLatin1Char(' ')));
    // Inherited settings are removed first, so an empty argument leaves that setting out instead
    // of passing the parent's value through to the child.
    env.remove(QStringLiteral("INKVALE_FAKEHID_SCRIPT"));
    env.remove(QStringLiteral("INKVALE_FAKEHID_PAD"));
    env.remove(QStringLiteral("INKVALE_FAKEHID_COUNTERS"));
    if (!strScriptFile.isEmpty())
        env.insert(QStringLiteral("INKVALE_FAKEHID_SCRIPT"), strScriptFile);
    if (!strPad.isEmpty())
        env.insert(QStringLiteral("INKVALE_FAKEHID_PAD"), strPad);
    if (!strCountersFile.isEmpty())
        env.insert(QStringLiteral("INKVALE_FAKEHID_COUNTERS"), strCountersFile);
    return env;
}

FakePadCounters ReadFakePadCounters(const QString& strCountersFile)
{
    FakePadCounters counters;
    QFile file(strCountersFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return counters;
    QMap<QString, int> mapValues;
    while (!file.atEnd()) {
        // simplified() trims the newline and collapses runs of spaces, so "call hid_open 3" splits
        // into exactly three words and "open 0" into two.
        const QStringList words = QString::fromUtf8(file.readLine()).simplified().split(QLatin1Char(' '));
        bool bNumber = false;
        const int iValue = words.last().toInt(&bNumber);
        // One line whose last word is not a number makes the whole file invalid; an empty line
        // splits into one empty word and fails here too.
        if (!bNumber)
            return FakePadCounters();
        if (words.size() == 3 && words.first() == QLatin1String("call"))
            counters.mapCalls.insert(words.at(1), iValue);
        else if (words.size() == 2)
            mapValues.insert(words.first(), iValue);
        else
            return FakePadCounters();
    }
    // A missing total gives a default FakePadCounters with bValid false, even if every call line
    // parsed.
    const QStringList required = {"calls", "open", "misuse", "script_done"};
    for (const QString& strKey : required) {
        if (!mapValues.contains(strKey))
            return FakePadCounters();
    }
    counters.iTotalCalls = mapValues.value(QStringLiteral("calls"));
    counters.iOpenHandles = mapValues.value(QStringLiteral("open"));
    counters.iMisuse = mapValues.value(QStringLiteral("misuse"));
    counters.bScriptDone = mapValues.value(QStringLiteral("script_done")) != 0;
    counters.bValid = true;
    return counters;
}
