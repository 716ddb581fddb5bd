#pragma once
// A child process (the unchanged program, say) that meets the fake pad in place of the real hidapi.
#include <QMap>
#include <QProcessEnvironment>
#include <QString>

// The current environment plus LD_PRELOAD of the fake pad, its script file and its ids ("1d6a:3f8c").
// An empty strPad leaves no pad to open; an empty strScriptFile an empty script. The script file is
// followed as it grows. With strCountersFile the fake writes its counters there when the process exits
// (read them with ReadFakePadCounters).
QProcessEnvironment FakePadProcessEnvironment(const QString& strScriptFile,
                                              const QString& strPad = QStringLiteral("1d6a:3f8c"),
                                              const QString& strCountersFile = QString());

// What the preloaded fake pad counted over the life of a process.
struct FakePadCounters
{
    bool bValid = false;          // the file was there and held every counter
    QMap<QString, int> mapCalls;  // calls per hidapi function
    int iTotalCalls = 0;
    int iOpenHandles = -1;        // handles still open at exit
    int iMisuse = -1;             // FakeHid::MisuseCount()
    bool bScriptDone = false;     // every step of the script was read

    int CallCount(const QString& strFunction) const { return mapCalls.value(strFunction); }
};

FakePadCounters ReadFakePadCounters(const QString& strCountersFile);
