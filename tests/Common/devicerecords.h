/*
 * Test helpers that turn device records into rows of text and build the rows a test expects, so a
 * Qt Test failure names the record and field that differ. DeviceFields fixes the eleven-field
 * order that InputRow and UsbRow also follow, and DeviceRows maps a whole list through it.
 * COMPARE_ROWS then compares two row lists index by index, with an empty row standing in for a
 * missing one. MakeDevice builds a record from texts for the filter tests.
 */
#ifndef DEVICERECORDS_H
#define DEVICERECORDS_H

#include "CommonDevice.h"

#include <QStringList>
#include <QVector>
#include <vector>

// Records as rows of eleven texts, so a mismatch shows the field that differs.
inline QStringList DeviceFields(const tagCommonDeviceInfo& info)
{
    return {QString::fromStdString(info.strDeviceName), QString::fromStdString(info.strHardID),
            QString::fromStdString(info.strDeviceClass), QString::fromStdString(info.strAlias1),
            QString::fromStdString(info.strAlias2), QString::fromStdString(info.strAlias3),
            QString::fromStdString(info.strDevicePath), QString::fromStdString(info.strVID),
            QString::fromStdString(info.strPID), QString::fromStdString(info.strVersion),
            QString::fromStdString(info.strSysfsPath)};
}

// Keeps the input order, so row i is record i; an empty vector gives no rows.
inline QVector<QStringList> DeviceRows(const std::vector<tagCommonDeviceInfo>& vecDevices)
{
    QVector<QStringList> rows;
    for (const tagCommonDeviceInfo& info : vecDevices)
        rows.append(DeviceFields(info));
    return rows;
}

// Record by record, so a mismatch shows the record and the field that differ.
#define COMPARE_ROWS(actualRows, expectedRows)                                                        \
    do {                                                                                              \
        const QVector<QStringList> actual_ = (actualRows);                                            \
        const QVector<QStringList> expected_ = (expectedRows);                                        \
        for (int i_ = 0; i_ < qMax(actual_.size(), expected_.size()); ++i_)                           \
            QCOMPARE(QString::number(i_) + ": " + actual_.value(i_).join(" | "),                      \
                     QString::number(i_) + ": " + expected_.value(i_).join(" | "));                   \
    } while (false)

// An input device as the enumeration builds it: the name fills the three aliases.
inline QStringList InputRow(const QString& strName, const QString& strPhys, const QString& strClass,
                            const QString& strPath, const QString& strVID, const QString& strPID,
                            const QString& strVersion, const QString& strSysfs)
{
    // Order as in DeviceFields: name, hard id, class, three aliases, path, VID, PID, version,
    // sysfs path.
    return {strName, strPhys, strClass, strName, strName, strName, strPath, strVID, strPID, strVersion, strSysfs};
}

// A USB record has the name in the first two aliases only, and no hard id, path, version or sysfs
// path.
inline QStringList UsbRow(const QString& strName, const QString& strVID, const QString& strPID)
{
    return {strName, QString(), "usb", strName, strName, QString(), QString(), strVID, strPID, QString(), QString()};
}

inline tagCommonDeviceInfo MakeDevice(const QString& strName, const QString& strHardID, const QString& strClass,
                                      const QString& strPath, const QString& strVID, const QString& strPID,
                                      const QString& strVersion)
{
    // Aliases and sysfs path are not set here and keep whatever tagCommonDeviceInfo starts them
    // with.
    tagCommonDeviceInfo info;
    info.strDeviceName = strName.toStdString();
    info.strHardID = strHardID.toStdString();
    info.strDeviceClass = strClass.toStdString();
    info.strDevicePath = strPath.toStdString();
    info.strVID = strVID.toStdString();
    info.strPID = strPID.toStdString();
    info.strVersion = strVersion.toStdString();
    return info;
}

#endif // DEVICERECORDS_H
