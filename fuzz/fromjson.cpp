// Qt 5.15's JSON parser loses part of an object whose key comes twice, inside fromJson with nothing
// of ours between the allocation and the call. Qt is built without frame pointers, so the fast
// unwinder stops at the first Qt frame and no suppression can name fromJson. The targets that read
// JSON link this definition instead: it takes the place of Qt's own for every caller in the target
// and runs Qt's with leak tracking off for the allocations of that one call. Everything our code
// allocates, before, around and after it, stays tracked.
#include "fuzzcheck.h"

#include <QJsonDocument>

#include <dlfcn.h>
#include <sanitizer/lsan_interface.h>

QJsonDocument QJsonDocument::fromJson(const QByteArray& json, QJsonParseError* pError)
{
    using FromJson = QJsonDocument (*)(const QByteArray&, QJsonParseError*);
    static const FromJson s_pQtFromJson = reinterpret_cast<FromJson>(
        dlsym(RTLD_NEXT, "_ZN13QJsonDocument8fromJsonERK10QByteArrayP15QJsonParseError"));
    FUZZ_CHECK(s_pQtFromJson);
    __lsan::ScopedDisabler disabler;
    return s_pQtFromJson(json, pError);
}
