#include "taskfiles.h"

#include "commontoolqtwithoutgui.h"

#include <QDebug>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kTaskFolder = "grab_tmp";
const char* const kStatusSuffix = "status";

bool WriteAll(int iFd, const QByteArray& data)
{
    const char* p = data.constData();
    qint64 nLeft = data.size();
    while (nLeft > 0) {
        const ssize_t n = ::write(iFd, p, static_cast<size_t>(nLeft));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        nLeft -= n;
    }
    return true;
}

// A fresh file of this user alone in the folder, under a short name of its own: it fits wherever the
// task's file name fits, and no task's name (always "<id>.<suffix>") can be it.
int CreateTemporary(int iFolder, QByteArray& tempName)
{
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int iTry = 0; iTry < 16; ++iTry) {
        tempName = ".tmp";
        for (int i = 0; i < 6; ++i)
            tempName += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)];
        const int iFd = ::openat(iFolder, tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                 0600);
        if (iFd >= 0 || errno != EEXIST)
            return iFd;
    }
    return -1;
}

} // namespace

bool CTaskFiles::IsUsableID(const QString& strTaskID)
{
    return !strTaskID.isEmpty() && strTaskID != QLatin1String(".") && strTaskID != QLatin1String("..")
        && !strTaskID.contains(QLatin1Char('/')) && !strTaskID.contains(QLatin1Char('\\'))
        && !strTaskID.contains(QChar(0));
}

bool CTaskFiles::IsUsableSuffix(const QString& strSuffix)
{
    return !strSuffix.isEmpty() && std::all_of(strSuffix.begin(), strSuffix.end(), [](QChar c) {
               return c.unicode() < 0x80 && (c.isLetter() || c.isDigit());
           });
}

int CTaskFiles::OpenFolder(const QString& strTaskID, const QString& strSuffix, QByteArray& fileName)
{
    if (!IsUsableID(strTaskID) || !IsUsableSuffix(strSuffix))
        return -1;
    const QString strPath =
        CCommonToolQTWithoutGUI::MakePathStringByUUID(strTaskID, strSuffix, QString::fromLatin1(kTaskFolder));
    const int iSlash = strPath.lastIndexOf(QLatin1Char('/'));
    const QString strFolder = strPath.left(iSlash);
    const QByteArray folder = QFile::encodeName(strFolder);
    fileName = QFile::encodeName(strPath.mid(iSlash + 1));

    // Opened once and used by its handle: the name cannot be swapped for another folder in between.
    const int iFolder = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (iFolder < 0) {
        const int iError = errno;
        struct stat st {};
        const bool bStat = iError != ENOENT && ::lstat(folder.constData(), &st) == 0;
        if (iError == ENOENT)
            m_strLoggedRefusal.clear();
        else if (bStat && S_ISLNK(st.st_mode))
            LogRefusal(strFolder, QStringLiteral("it is a link"));
        else if (bStat && !S_ISDIR(st.st_mode))
            LogRefusal(strFolder, QStringLiteral("it is not a folder"));
        else
            LogRefusal(strFolder, QString::fromLocal8Bit(std::strerror(iError)));
        return -1;
    }
    // Another user's folder, or one others may write to, could hand us their files or take ours.
    struct stat st {};
    QString strWhy;
    if (::fstat(iFolder, &st) != 0) {
        strWhy = QString::fromLocal8Bit(std::strerror(errno));
    } else if (st.st_uid != ::geteuid()) {
        strWhy = QStringLiteral("it belongs to user %1, not to user %2").arg(st.st_uid).arg(::geteuid());
    } else if (st.st_mode & (S_IWGRP | S_IWOTH)) {
        strWhy = QStringLiteral("its group or others may write to it (mode %1)")
                     .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
    } else {
        m_strLoggedRefusal.clear();
        const long nNameMax = ::fpathconf(iFolder, _PC_NAME_MAX);
        if (fileName.size() <= (nNameMax > 0 ? nNameMax : NAME_MAX))
            return iFolder;
        ::close(iFolder);
        return -1;
    }
    ::close(iFolder);
    LogRefusal(strFolder, strWhy);
    return -1;
}

void CTaskFiles::LogRefusal(const QString& strFolder, const QString& strWhy)
{
    const QString strLine = QStringLiteral("Task folder %1 not used: %2").arg(strFolder, strWhy);
    if (strLine == m_strLoggedRefusal)
        return;
    m_strLoggedRefusal = strLine;
    qDebug().noquote() << strLine;
}

// The bytes go to a fresh file beside the target, which then replaces the target's name: a reader in
// another process sees the old file or the new one, never a part, and a link planted at the name is
// replaced, not followed.
bool CTaskFiles::Write(const QString& strTaskID, const QString& strSuffix, const QByteArray& data)
{
    QByteArray fileName;
    const int iFolder = OpenFolder(strTaskID, strSuffix, fileName);
    if (iFolder < 0)
        return false;
    QByteArray tempName;
    const int iFd = CreateTemporary(iFolder, tempName);
    bool bWritten = false;
    if (iFd >= 0) {
        const bool bAll = WriteAll(iFd, data);
        const bool bClosed = ::close(iFd) == 0;
        bWritten = bAll && bClosed
            && ::renameat(iFolder, tempName.constData(), iFolder, fileName.constData()) == 0;
        if (!bWritten)
            ::unlinkat(iFolder, tempName.constData(), 0);
    }
    ::close(iFolder);
    return bWritten;
}

bool CTaskFiles::Read(const QString& strTaskID, const QString& strSuffix, QByteArray& data)
{
    QByteArray fileName;
    const int iFolder = OpenFolder(strTaskID, strSuffix, fileName);
    if (iFolder < 0)
        return false;
    // Without O_NONBLOCK a fifo at the name would wait for a writer.
    const int iFd = ::openat(iFolder, fileName.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    ::close(iFolder);
    if (iFd < 0)
        return false;
    const qint64 nBound = strSuffix == QLatin1String(kStatusSuffix) ? kStatusBound : kOtherBound;
    struct stat st {};
    bool bOk = ::fstat(iFd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= nBound;
    QByteArray content;
    if (bOk)
        content.reserve(int(st.st_size));
    while (bOk) {
        char buf[65536];
        const ssize_t n = ::read(iFd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        // A file that grew past the bound since it was measured is refused all the same.
        if (n < 0 || content.size() + n > nBound)
            bOk = false;
        if (n <= 0 || !bOk)
            break;
        content.append(buf, static_cast<int>(n));
    }
    ::close(iFd);
    if (bOk)
        data = std::move(content);
    return bOk;
}
