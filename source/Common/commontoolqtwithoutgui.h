#ifndef INKVALE_COMMONTOOLQTWITHOUTGUI_H
#define INKVALE_COMMONTOOLQTWITHOUTGUI_H

#include "commontool.h"

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

// Helpers over Qt Core without widgets: UUIDs, per-task paths in the temporary folder, typed JSON values,
// layout lengths, whole files and diagnostic lines on Qt's debug output. Every operation is static.
class CCommonToolQTWithoutGUI : public QObject, public CCommonTool
{
    Q_OBJECT

public:
    explicit CCommonToolQTWithoutGUI(QObject* pParent = nullptr);

    // A new random UUID in braces, lower-case hex.
    static QString CreateUUID();
    // <temporary folder>/<folder>/<uuid>.<suffix> with "\" turned into "/" and doubled slashes folded;
    // a null string for an empty uuid. Nothing is created or looked at on disk.
    static QString MakePathStringByUUID(QString strUUID, QString strSuffix, QString strFolder);

    // Typed reads of jsonObject[strKey]; each answers its default for an empty object or key, and
    // converts texts, booleans and numbers by its own rules.
    static int GetIntValue(const QJsonObject& jsonObject, QString strKey, int iDefault);
    static bool GetBoolValue(const QJsonObject& jsonObject, QString strKey, bool bDefault);
    static double GetDoubleValue(const QJsonObject& jsonObject, QString strKey, double dDefault);
    static QString GetStringValue(const QJsonObject& jsonObject, QString strKey, QString strDefault);
    static long GetInt64Value(const QJsonObject& jsonObject, QString strKey, long nDefault);

    // "50%" of iTotal, "12px" or a bare "12" as whole pixels; iDefault for an empty text, a total of 0 or
    // less, a text that is no number, or a result outside the int range.
    static int ConvertUnitNumber(QString strText, int iTotal, int iDefault);

    // Replaces the file's content with data; false when the file cannot be opened or the bytes do not all
    // reach it. The folder is never created.
    static bool WriteFile(QString strPath, QByteArray data);
    // The whole file into data; false (data unchanged) when it cannot be opened or read to its end.
    static bool ReadFile(QString strPath, QByteArray& data);
    // The file's JSON object; an empty object when it cannot be read, does not parse or holds no object.
    static QJsonObject FileToJson(QString strPath);
    // The object as compact JSON into the file; false for an empty object (the file is left alone).
    static bool JsonToFile(const QJsonObject& jsonObject, QString strPath);

    // "<label> ( <line> ):  <message>" on Qt's debug output; the wide forms quote the message.
    static void WriteLogWithFuncNameA(const char* pszFunc, int iLine, const char* pszMessage);
    static void WriteLogWithFuncNameExA(const char* pszFunc, int iLine, const char* pszFormat, ...)
        __attribute__((format(printf, 3, 4)));
    static void WriteLogWithFuncNameW(const char* pszFunc, int iLine, const wchar_t* pszMessage);
    static void WriteLogWithFuncNameExW(const char* pszFunc, int iLine, const wchar_t* pszFormat, ...);
};

#endif
