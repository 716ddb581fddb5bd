/*
 * Unit tests for CCommonDevice. A freshly built object finds nothing, and the static filters must
 * write to the output list only the input records that pass, in their input order. Each
 * data-driven case runs on SampleList through RunFilter, which maps a Filter value to one static
 * call. Cases compare rows built by devicerecords.h, so a failure names the record and the field.
 * Further tests pass the same vector as input and output, and check that an empty input empties
 * the output.
 */
#include "CommonDevice.h"
#include "devicerecords.h"

#include <QtTest>

namespace {

// Selects which static filter RunFilter calls; the data table stores it as an int.
enum Filter { ByClass, ByHardID, ByName, ByPath, ByVIDPID };

// Pad, its USB twin with upper-case vendor id, a keyboard, an all-empty record and a second pad
// with the first pad's ids but no version.
std::vector<tagCommonDeviceInfo> SampleList()
{
    // Indices 0 to 4 of this list are what the kept column of the data table refers to.
    return {MakeDevice("Wexmoor Pad", "usb-0000:00:14.0-2/input0", "input", "/dev/input/event7", "1d6a", "3f81", "0100"),
            MakeDevice("Wexmoor Pad", "", "usb", "", "1D6A", "3f8c", ""),
            MakeDevice("AT Translated Set 2 keyboard", "isa0060/serio0/input0", "input", "", "0001", "0001", "ab83"),
            MakeDevice("", "", "", "", "", "", ""),
            MakeDevice("Wexmoor Pad", "", "usb", "", "1d6a", "3F81", "")};
}

// strPID and strVersion reach only the VID/PID filter; the other filters take strText alone.
void RunFilter(int iFilter, const std::string& strText, const std::string& strPID, const std::string& strVersion,
               std::vector<tagCommonDeviceInfo>& vecIn, std::vector<tagCommonDeviceInfo>& vecOut)
{
    switch (iFilter) {
    case ByClass: CCommonDevice::FilterDeviceByDeviceClass(strText, vecIn, vecOut); break;
    case ByHardID: CCommonDevice::FilterDeviceByHardID(strText, vecIn, vecOut); break;
    case ByName: CCommonDevice::FilterDeviceByDeviceName(strText, vecIn, vecOut); break;
    case ByPath: CCommonDevice::FilterDeviceByPath(strText, vecIn, vecOut); break;
    case ByVIDPID: CCommonDevice::FilterDeviceByVIDPID(strText, strPID, vecIn, vecOut, strVersion); break;
    }
}

} // namespace

class TestCommonDevice : public QObject
{
    Q_OBJECT

private slots:
    void fresh_object_finds_nothing();
    void filter_keeps_passing_records_in_order_data();
    void filter_keeps_passing_records_in_order();
    void filter_into_same_list_filters_in_place();
    void filter_over_empty_list_empties_out();
};

void TestCommonDevice::fresh_object_finds_nothing()
{
    CCommonDevice device;
    // Each search on an object that holds no devices returns false, even for empty keys.
    QVERIFY(!device.SearchDeviceByVIDPID("", "", ""));
    QVERIFY(!device.SearchDeviceByDeviceName(""));
    QVERIFY(!device.SearchDeviceByDeviceClass(""));
    QVERIFY(!device.SearchDeviceByPath(""));

    std::vector<tagCommonDeviceInfo> vecOut = SampleList();
    // vecOut starts with five records, so an empty result shows GetDevices clears the output
    // rather than leaving old content.
    device.GetDevices(vecOut);
    QVERIFY(vecOut.empty());

    // A failed lookup must leave the out parameter as it was; 7 is there only to detect a write.
    int iNumber = 7;
    QVERIFY(!device.GetComPortNumber("ttyUSB0", iNumber));
    QCOMPARE(iNumber, 7);
}

void TestCommonDevice::filter_keeps_passing_records_in_order_data()
{
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pid");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QList<int>>("kept");

    // The table expects a case-insensitive substring match: "in" hits "input" in records 0 and 2
    // but not "usb".
    QTest::newRow("class contains, not equals") << int(ByClass) << "in" << "" << "" << QList<int>{0, 2};
    QTest::newRow("class ignores case") << int(ByClass) << "US" << "" << "" << QList<int>{1, 4};
    QTest::newRow("empty class text keeps all") << int(ByClass) << "" << "" << "" << QList<int>{0, 1, 2, 3, 4};
    QTest::newRow("hard id part") << int(ByHardID) << "SERIO0" << "" << "" << QList<int>{2};
    QTest::newRow("empty hard id keeps all") << int(ByHardID) << "" << "" << "" << QList<int>{0, 1, 2, 3, 4};
    QTest::newRow("name keeps duplicates") << int(ByName) << "pad" << "" << "" << QList<int>{0, 1, 4};
    QTest::newRow("name nowhere") << int(ByName) << "mouse" << "" << "" << QList<int>{};
    QTest::newRow("path part") << int(ByPath) << "EVENT" << "" << "" << QList<int>{0};
    // IDs compare whole and ignore case: 1D6A/3f81 matches records 0 and 4, not record 1 with
    // product 3f8c.
    QTest::newRow("ids ignore case") << int(ByVIDPID) << "1D6A" << "3f81" << "" << QList<int>{0, 4};
    QTest::newRow("other product passed over") << int(ByVIDPID) << "1d6a" << "3F8C" << "" << QList<int>{1};
    // A non-empty version drops the records whose version equals it. 1d6a/3f81 first matches
    // records 0 and 4; version 0100 then drops record 0, leaving 4.
    QTest::newRow("version excludes its records") << int(ByVIDPID) << "1d6a" << "3f81" << "0100" << QList<int>{4};
    QTest::newRow("version excludes ignoring case") << int(ByVIDPID) << "0001" << "0001" << "AB83" << QList<int>{};
    QTest::newRow("other version keeps") << int(ByVIDPID) << "0001" << "0001" << "0110" << QList<int>{2};
    // Record 3 has an empty VID and PID, so empty keys match it and nothing else.
    QTest::newRow("empty ids match only empty ids") << int(ByVIDPID) << "" << "" << "" << QList<int>{3};
    QTest::newRow("empty product id is no wildcard") << int(ByVIDPID) << "1d6a" << "" << "" << QList<int>{};
    QTest::newRow("id prefix is no match") << int(ByVIDPID) << "1d6" << "3f81" << "" << QList<int>{};
}

void TestCommonDevice::filter_keeps_passing_records_in_order()
{
    QFETCH(int, filter);
    QFETCH(QString, text);
    QFETCH(QString, pid);
    QFETCH(QString, version);
    QFETCH(QList<int>, kept);

    std::vector<tagCommonDeviceInfo> vecIn = SampleList();
    // The output starts non-empty, so a filter that appended instead of replacing would show the
    // stale row first.
    std::vector<tagCommonDeviceInfo> vecOut = {MakeDevice("stale", "", "", "", "", "", "")};
    RunFilter(filter, text.toStdString(), pid.toStdString(), version.toStdString(), vecIn, vecOut);

    QVector<QStringList> expected;
    for (int i : kept)
        expected.append(DeviceFields(vecIn[i]));
    COMPARE_ROWS(DeviceRows(vecOut), expected);
    // Filtering must leave the input list unchanged.
    QCOMPARE(DeviceRows(vecIn), DeviceRows(SampleList()));
}

void TestCommonDevice::filter_into_same_list_filters_in_place()
{
    const std::vector<tagCommonDeviceInfo> vecAll = SampleList();
    std::vector<tagCommonDeviceInfo> vecList = vecAll;
    // The same vector as input and output must give the same result as separate vectors: records
    // 0, 1 and 4.
    CCommonDevice::FilterDeviceByDeviceName("Pad", vecList, vecList);
    QCOMPARE(DeviceRows(vecList), (QVector<QStringList>{DeviceFields(vecAll[0]), DeviceFields(vecAll[1]),
                                                        DeviceFields(vecAll[4])}));

    // Of the three remaining pads, case-insensitive IDs and version 0100 leave only the one from
    // sample index 4.
    CCommonDevice::FilterDeviceByVIDPID("1D6A", "3F81", vecList, vecList, "0100");
    QCOMPARE(DeviceRows(vecList), QVector<QStringList>{DeviceFields(vecAll[4])});
}

void TestCommonDevice::filter_over_empty_list_empties_out()
{
    std::vector<tagCommonDeviceInfo> vecIn;
    for (int iFilter : {ByClass, ByHardID, ByName, ByPath, ByVIDPID}) {
        std::vector<tagCommonDeviceInfo> vecOut = SampleList();
        // Even filters that keep every record for empty text must give nothing when the input is
        // empty.
        RunFilter(iFilter, "", "", "", vecIn, vecOut);
        QVERIFY2(vecOut.empty(), qPrintable(QString("filter %1").arg(iFilter)));
    }
}

QTEST_APPLESS_MAIN(TestCommonDevice)
#include "tst_commondevice.moc"
