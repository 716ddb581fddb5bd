#pragma once
// A child process (the unchanged program, say) that meets the fake pad in place of the real hidapi.
#include <QProcessEnvironment>
#include <QString>

// The current environment plus LD_PRELOAD of the fake pad, its script file and its ids ("1d6a:3f8c").
// An empty strPad leaves no pad to open; an empty strScriptFile an empty script.
QProcessEnvironment FakePadProcessEnvironment(const QString& strScriptFile,
                                              const QString& strPad = QStringLiteral("1d6a:3f8c"));
