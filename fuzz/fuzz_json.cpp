// A JSON file read back and every typed read of it, as the button layout's reader walks it: the
// input is the file's bytes; each key of each object (nested ones too) is read by every getter, and
// its text read as a layout length.
#include "commontoolqtwithoutgui.h"
#include "fuzzcheck.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

int s_iFile = -1;
QString s_strPath;

using Tool = CCommonToolQTWithoutGUI;

void ReadObject(const QJsonObject& jsonObject, int iDepth);

void ReadValue(const QJsonValue& value, int iDepth)
{
    if (iDepth > 8)
        return;
    if (value.isObject())
        ReadObject(value.toObject(), iDepth + 1);
    else if (value.isArray())
        for (const QJsonValue& item : value.toArray())
            ReadValue(item, iDepth + 1);
}

void ReadObject(const QJsonObject& jsonObject, int iDepth)
{
    QStringList listKeys = jsonObject.keys();
    listKeys << QString() << QStringLiteral("no such key");
    for (const QString& strKey : listKeys) {
        Tool::GetIntValue(jsonObject, strKey, -7);
        Tool::GetBoolValue(jsonObject, strKey, true);
        Tool::GetDoubleValue(jsonObject, strKey, -7.5);
        Tool::GetInt64Value(jsonObject, strKey, -7);
        const QString strText = Tool::GetStringValue(jsonObject, strKey, QStringLiteral("default"));
        for (const int iTotal : {1, 1920, 2147483647})
            Tool::ConvertUnitNumber(strText, iTotal, -7);
        ReadValue(jsonObject.value(strKey), iDepth);
    }
    // A key that is not there answers the default, whatever the object holds.
    FUZZ_CHECK(jsonObject.contains(QStringLiteral("no such key"))
               || Tool::GetIntValue(jsonObject, QStringLiteral("no such key"), -7) == -7);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A file in memory: every input rewrites it without touching a disk.
    s_iFile = memfd_create("fuzz_json", 0);
    FUZZ_CHECK(s_iFile >= 0);
    s_strPath = QStringLiteral("/proc/self/fd/%1").arg(s_iFile);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    FUZZ_CHECK(ftruncate(s_iFile, 0) == 0);
    FUZZ_CHECK(pwrite(s_iFile, pData, nSize, 0) == static_cast<ssize_t>(nSize));
    const QJsonObject jsonObject = Tool::FileToJson(s_strPath);
    ReadObject(jsonObject, 0);
    return 0;
}
