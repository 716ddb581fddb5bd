#pragma once
// Reading back the evdev records (24-byte struct input_event) written into a fixture's event node.
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstring>
#include <vector>

#include <linux/input.h>

struct tagEvdevRecord
{
    qint64 iSeconds = 0;
    qint64 iMicroseconds = 0;
    int iType = 0;
    int iCode = 0;
    int iValue = 0;
};

// Whole records only; a torn tail is left out (compare the file size to see one).
inline std::vector<tagEvdevRecord> ReadEvdevRecords(const QString& strPath)
{
    std::vector<tagEvdevRecord> vecRecords;
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly))
        return vecRecords;
    const QByteArray data = file.readAll();
    for (int iOffset = 0; iOffset + int(sizeof(input_event)) <= data.size(); iOffset += int(sizeof(input_event))) {
        input_event event;
        std::memcpy(&event, data.constData() + iOffset, sizeof event);
        vecRecords.push_back({qint64(event.input_event_sec), qint64(event.input_event_usec), event.type, event.code,
                              event.value});
    }
    return vecRecords;
}

// "type code value" per record, joined by " | ": what a test compares, the time stamps apart.
inline QString EvdevRecordText(const std::vector<tagEvdevRecord>& vecRecords)
{
    QStringList listRecords;
    for (const tagEvdevRecord& record : vecRecords)
        listRecords << QStringLiteral("%1 %2 %3").arg(record.iType).arg(record.iCode).arg(record.iValue);
    return listRecords.join(QStringLiteral(" | "));
}

inline qint64 EvdevRecordMicroseconds(const tagEvdevRecord& record)
{
    return record.iSeconds * 1000000 + record.iMicroseconds;
}
