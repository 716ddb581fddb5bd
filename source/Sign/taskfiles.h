#ifndef TASKFILES_H
#define TASKFILES_H

#include <QByteArray>
#include <QString>

// A task's files in the folder "grab_tmp" of the temporary folder, named after the task id: written whole
// under a temporary name and renamed over the final one, readable by this user alone, and read with a
// bound. The folder is used only while it is a real folder of this user that no one else may write to;
// any other folder is treated as missing, with one log line saying why.
class CTaskFiles
{
public:
    // A status is a few digits. The image is the PNG of a canvas no larger than the pad screen: even
    // stored uncompressed, a 3840 x 2160 ARGB canvas takes under 34 MB, so twice that is left.
    static constexpr qint64 kStatusBound = 64;
    static constexpr qint64 kOtherBound = 64 * 1024 * 1024;

    // An id that stays one plain file name in the folder: not empty, no separator (a "\" becomes one in
    // the path), no zero byte, not "." or "..".
    static bool IsUsableID(const QString& strTaskID);
    // A suffix of ASCII letters and digits only.
    static bool IsUsableSuffix(const QString& strSuffix);

    // Replaces the file <id>.<suffix>; false when the folder is missing or not trusted, the name does not
    // fit the file system, or the bytes do not all reach the disk (the old file then stays).
    bool Write(const QString& strTaskID, const QString& strSuffix, const QByteArray& data);
    // The whole regular file <id>.<suffix> when it holds no more than the suffix's bound; false (data
    // unchanged) otherwise, also at once for a link, a fifo or a folder at the name.
    bool Read(const QString& strTaskID, const QString& strSuffix, QByteArray& data);

private:
    // The trusted folder opened for this call (the caller closes it) and the file's name in it; -1 when
    // there is no such folder or the name cannot be one of its files.
    int OpenFolder(const QString& strTaskID, const QString& strSuffix, QByteArray& fileName);
    void LogRefusal(const QString& strFolder, const QString& strWhy);

    QString m_strLoggedRefusal;
};

#endif // TASKFILES_H
