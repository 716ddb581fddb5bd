#include "commontoolqtwithoutgui.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonValue>
#include <QSaveFile>
#include <QUuid>

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cwchar>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

// A whole number within the int range, as that int.
bool WholeInt(double dValue, int& iValue)
{
    if (!(dValue >= INT_MIN && dValue <= INT_MAX) || dValue != std::trunc(dValue))
        return false;
    iValue = static_cast<int>(dValue);
    return true;
}

const char* OrEmpty(const char* psz)
{
    return psz ? psz : "";
}

// The common head of every diagnostic line; the message follows it in the same debug stream.
QDebug DiagnosticLine(const char* pszFunc, int iLine)
{
    QDebug debug = QMessageLogger(nullptr, 0, nullptr, "default").debug();
    debug << OrEmpty(pszFunc) << "(" << iLine << "): ";
    return debug;
}

bool WriteInPlace(const QString& strPath, const QByteArray& data)
{
    QFile file(strPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool bWritten = file.write(data) == data.size();
    return file.flush() && bWritten;
}

// Devices, fifos and files with further names are rewritten where they are: replacing them would swap the
// node or split the names. A missing file is made fresh.
bool IsReplaceable(const QString& strPath, struct stat& statOld, bool& bExists)
{
    bExists = ::stat(QFile::encodeName(strPath).constData(), &statOld) == 0;
    return !bExists || (S_ISREG(statOld.st_mode) && statOld.st_nlink == 1);
}

// Where the writer may not hand the new file to the old one's owner, it stays the writer's.
bool KeepOwner(int iFd, const struct stat& statOld)
{
    return fchown(iFd, statOld.st_uid, statOld.st_gid) == 0;
}

// The bytes go to a fresh file beside the target that replaces it only once complete, so a failed write
// leaves the old content (or no file) rather than a cut one.
bool WriteReplacing(const QString& strPath, const QByteArray& data)
{
    struct stat statOld {};
    bool bExists = false;
    if (!IsReplaceable(strPath, statOld, bExists))
        return WriteInPlace(strPath, data);

    QSaveFile file(strPath);
    // A folder that takes no new file may still let the file itself be rewritten.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (bExists)
        KeepOwner(file.handle(), statOld);
    // Qt reports a short write only through the count it returns.
    if (file.write(data) != data.size())
        file.cancelWriting();
    if (file.commit())
        return true;
    // A sticky folder may refuse to replace someone else's file that its writer may still rewrite.
    return file.error() == QFileDevice::RenameError && WriteInPlace(strPath, data);
}

} // namespace

CCommonToolQTWithoutGUI::CCommonToolQTWithoutGUI(QObject* pParent)
    : QObject(pParent)
{
}

QString CCommonToolQTWithoutGUI::CreateUUID()
{
    return QUuid::createUuid().toString();
}

QString CCommonToolQTWithoutGUI::MakePathStringByUUID(QString strUUID, QString strSuffix, QString strFolder)
{
    if (strUUID.isEmpty())
        return QString();
    const QString strDotted = strSuffix.isEmpty() ? QString() : QStringLiteral(".") + strSuffix;
    // All three in one pass, so that a "%1" in the folder or the uuid stays text.
    QString strPath = QDir::tempPath() + QLatin1Char('/')
                      + QStringLiteral("%1/%2%3").arg(strFolder, strUUID, strDotted);
    strPath.replace(QLatin1Char('\\'), QLatin1Char('/'));
    strPath.replace(QStringLiteral("//"), QStringLiteral("/"));
    return strPath;
}

int CCommonToolQTWithoutGUI::GetIntValue(const QJsonObject& jsonObject, QString strKey, int iDefault)
{
    if (jsonObject.isEmpty() || strKey.isEmpty())
        return iDefault;
    const QJsonValue value = jsonObject.value(strKey);
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString().toInt();
    case QJsonValue::Bool:
        return value.toBool() ? 1 : 0;
    case QJsonValue::Double: {
        int iValue = 0;
        return WholeInt(value.toDouble(), iValue) ? iValue : iDefault;
    }
    default:
        return iDefault;
    }
}

bool CCommonToolQTWithoutGUI::GetBoolValue(const QJsonObject& jsonObject, QString strKey, bool bDefault)
{
    if (jsonObject.isEmpty() || strKey.isEmpty())
        return bDefault;
    const QJsonValue value = jsonObject.value(strKey);
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double: {
        int iValue = 0;
        return WholeInt(value.toDouble(), iValue) && iValue != 0;
    }
    default:
        return false;
    }
}

double CCommonToolQTWithoutGUI::GetDoubleValue(const QJsonObject& jsonObject, QString strKey, double dDefault)
{
    if (jsonObject.isEmpty() || strKey.isEmpty())
        return dDefault;
    const QJsonValue value = jsonObject.value(strKey);
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString().toDouble();
    case QJsonValue::Bool:
        return value.toBool() ? 1.0 : 0.0;
    case QJsonValue::Double:
        return value.toDouble();
    default:
        return dDefault;
    }
}

QString CCommonToolQTWithoutGUI::GetStringValue(const QJsonObject& jsonObject, QString strKey, QString strDefault)
{
    if (jsonObject.isEmpty() || strKey.isEmpty())
        return strDefault;
    const QJsonValue value = jsonObject.value(strKey);
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        return QString::number(value.toDouble(), 'g', 6);
    default:
        return strDefault;
    }
}

long CCommonToolQTWithoutGUI::GetInt64Value(const QJsonObject& jsonObject, QString strKey, long nDefault)
{
    // Numbers come through their six-digit text, so only plain integers below a million survive.
    const QString strText = GetStringValue(jsonObject, strKey, QString());
    bool bOk = false;
    const qlonglong nValue = strText.toLongLong(&bOk, 10);
    return (!strText.isEmpty() && bOk) ? nValue : nDefault;
}

int CCommonToolQTWithoutGUI::ConvertUnitNumber(QString strText, int iTotal, int iDefault)
{
    if (strText.isEmpty() || iTotal <= 0)
        return iDefault;
    bool bOk = false;
    double dPixels = 0;
    if (strText.contains(QLatin1Char('%')))
        dPixels = strText.remove(QLatin1Char('%')).toDouble(&bOk) * iTotal / 100;
    else
        dPixels = strText.remove(QStringLiteral("px")).toDouble(&bOk) + 0.5;
    int iPixels = 0;
    // Infinities and lengths past the int range have no pixel count: they are as good as no number.
    return bOk && WholeInt(std::trunc(dPixels), iPixels) ? iPixels : iDefault;
}

bool CCommonToolQTWithoutGUI::WriteFile(QString strPath, QByteArray data)
{
    return WriteReplacing(strPath, data);
}

bool CCommonToolQTWithoutGUI::ReadFile(QString strPath, QByteArray& data)
{
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    data = std::move(content);
    return true;
}

QJsonObject CCommonToolQTWithoutGUI::FileToJson(QString strPath)
{
    QByteArray content;
    if (!ReadFile(strPath, content))
        return QJsonObject();
    return QJsonDocument::fromJson(content).object();
}

bool CCommonToolQTWithoutGUI::JsonToFile(const QJsonObject& jsonObject, QString strPath)
{
    if (jsonObject.isEmpty())
        return false;
    return WriteFile(strPath, QJsonDocument(jsonObject).toJson(QJsonDocument::Compact));
}

void CCommonToolQTWithoutGUI::WriteLogWithFuncNameA(const char* pszFunc, int iLine, const char* pszMessage)
{
    DiagnosticLine(pszFunc, iLine) << OrEmpty(pszMessage);
}

void CCommonToolQTWithoutGUI::WriteLogWithFuncNameExA(const char* pszFunc, int iLine, const char* pszFormat, ...)
{
    char szMessage[512] = {};
    if (pszFormat) {
        va_list args;
        va_start(args, pszFormat);
        vsnprintf(szMessage, sizeof szMessage, pszFormat, args);
        va_end(args);
    }
    WriteLogWithFuncNameA(pszFunc, iLine, szMessage);
}

void CCommonToolQTWithoutGUI::WriteLogWithFuncNameW(const char* pszFunc, int iLine, const wchar_t* pszMessage)
{
    // A string object, so Qt quotes and escapes it.
    DiagnosticLine(pszFunc, iLine) << (pszMessage ? QString::fromWCharArray(pszMessage) : QString());
}

void CCommonToolQTWithoutGUI::WriteLogWithFuncNameExW(const char* pszFunc, int iLine, const wchar_t* pszFormat, ...)
{
    constexpr size_t nCapacity = 512;
    wchar_t szMessage[nCapacity] = {};
    if (pszFormat) {
        va_list args;
        va_start(args, pszFormat);
        vswprintf(szMessage, nCapacity, pszFormat, args);
        va_end(args);
    }
    // A cut or failed conversion may leave the buffer without its end.
    szMessage[nCapacity - 1] = L'\0';
    WriteLogWithFuncNameW(pszFunc, iLine, szMessage);
}
