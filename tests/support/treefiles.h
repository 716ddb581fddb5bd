#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <unistd.h>

// Building scratch folder trees (generated machines, odd folders): parents are made as needed.
namespace TreeFiles {

inline bool WriteFile(const QString& strPath, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(strPath).path());
    QFile file(strPath);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline bool MakeLink(const QString& strPath, const QString& strTarget)
{
    QDir().mkpath(QFileInfo(strPath).path());
    return ::symlink(QFile::encodeName(strTarget).constData(), QFile::encodeName(strPath).constData()) == 0;
}

} // namespace TreeFiles
