// Report decoding of the pad driver: the five report layouts, checked on buffers of the exact report
// length and, through the fake pad, on the driver's own read path.
#include "fakehid.h"
#include "padprobe.h"

#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <vector>

namespace {

// Converts spaced hex text to a vector of exactly its byte count, so any read a decoder makes past
// the report's end falls outside the allocation. For example, "02 34" gives two bytes.
std::vector<unsigned char> Bytes(const QByteArray& hex)
{
    const QByteArray raw = QByteArray::fromHex(hex);
    return std::vector<unsigned char>(raw.begin(), raw.end());
}

// Reference decoding written from the field descriptions bit by bit, sharing nothing with the driver.
struct BitSource
{
    int iByte;
    int iBit;
};
using Field = std::vector<BitSource>; // most significant bit first

// Lists the bits of one byte from iHigh down to iLow, most significant first. For example, Bits(2,
// 0, 0) is only bit 0 of byte 2, and Bits(3, 7, 1) is the seven upper bits of byte 3.
Field Bits(int iByte, int iHigh, int iLow)
{
    Field field;
    for (int iBit = iHigh; iBit >= iLow; --iBit)
        field.push_back({iByte, iBit});
    return field;
}

// Concatenates the parts in the order given, so the first part supplies the highest bits of the
// assembled value.
Field Join(std::initializer_list<Field> parts)
{
    Field field;
    for (const Field& part : parts)
        field.insert(field.end(), part.begin(), part.end());
    return field;
}

// Takes the high byte from iByte + 1 first, so the bytes "34 12" starting at iByte give 0x1234.
Field Little16(int iByte)
{
    return Join({Bits(iByte + 1, 7, 0), Bits(iByte, 7, 0)});
}

// Shifts the value left by one bit for each source bit, so a 16-bit field yields 0 to 65535 and
// never a negative number. Every source byte must lie inside vecReport.
int Assemble(const Field& field, const std::vector<unsigned char>& vecReport)
{
    int iValue = 0;
    for (const BitSource& source : field)
        iValue = iValue * 2 + ((vecReport[source.iByte] >> source.iBit) & 1);
    return iValue;
}

// One row per driver type from 0 to 4, in type order. iBufferSize only bounds the random report
// lengths, and iMinLength is the shortest report the layout accepts.
struct ReferenceLayout
{
    int iType;
    int iBufferSize;
    int iMinLength;
    int iReportId;                 // required byte 0, or -1
    int iNonZeroFirst, iNonZeroLast; // one byte of this range must be set, or -1
    Field x, y, pressure;
};

// A 15-bit field, such as type 3's pressure, tops out at 0x7fff.
const std::vector<ReferenceLayout>& Layouts()
{
    // For type 3 and the report "00 00 00 ff 01 12 34 56", x is byte 5 (0x12), then bit 0 of byte
    // 2 (0), then bits 7 to 1 of byte 3 (0x7f), giving 0x127f. y is bit 0 of byte 3 (1), bits 7 to
    // 1 of byte 4 (0), then byte 6 (0x34), giving 0x8034.
    static const std::vector<ReferenceLayout> s_vecLayouts = {
        {0, 256, 8, -1, -1, -1, Little16(2), Little16(4), Little16(6)},
        {1, 256, 8, 2, -1, -1, Little16(1), Little16(3), Little16(6)},
        {2, 256, 10, -1, 2, 7, Little16(4), Little16(6), Little16(8)},
        {3, 256, 8, -1, 1, 7, Join({Bits(5, 7, 0), Bits(2, 0, 0), Bits(3, 7, 1)}),
         Join({Bits(3, 0, 0), Bits(4, 7, 1), Bits(6, 7, 0)}), Join({Bits(2, 7, 1), Bits(7, 7, 0)})},
        {4, 1024, 12, -1, 1, 7, Little16(2), Little16(4), Little16(6)},
    };
    return s_vecLayouts;
}

// A refused report keeps bAccepted false and all three values zero, which is what ReadData is
// expected to leave.
struct Sample
{
    bool bAccepted = false;
    int x = 0, y = 0, pressure = 0;
};

// The checks run in a fixed order: length, then report id, then the non-zero range. Only after all
// three pass does it assemble the three fields.
Sample ReferenceDecode(const ReferenceLayout& layout, const std::vector<unsigned char>& vecReport)
{
    Sample sample;
    // Length comes first because every byte any layout reads, including byte 5 and the non-zero
    // range, lies below iMinLength. For example, type 2 reads up to byte 9 and needs 10 bytes.
    if (static_cast<int>(vecReport.size()) < layout.iMinLength)
        return sample;
    // Only type 1 has an id, and it needs byte 0 to be 2, so reports starting with 0 or 1 are
    // refused.
    if (layout.iReportId >= 0 && vecReport[0] != layout.iReportId)
        return sample;
    // For example, type 2 refuses "ff ff 00 00 00 00 00 00 00 04", because bytes 2 to 7 are all
    // zero and set bytes outside the range do not count.
    if (layout.iNonZeroFirst >= 0) {
        bool bAny = false;
        for (int i = layout.iNonZeroFirst; i <= layout.iNonZeroLast; ++i)
            bAny = bAny || vecReport[i] != 0;
        if (!bAny)
            return sample;
    }
    sample.bAccepted = true;
    sample.x = Assemble(layout.x, vecReport);
    sample.y = Assemble(layout.y, vecReport);
    sample.pressure = Assemble(layout.pressure, vecReport);
    // This tests the low four bits of byte 5. The values 0x03, 0x13 and 0xf3 give 3 and drop the
    // pressure, while 0x07 and 0x30 keep it.
    if (layout.iType == 1 && (vecReport[5] % 16) == 3)
        sample.pressure = 0;
    return sample;
}

// Type, length and the bytes that any layout looks at, for a failure message.
QByteArray Describe(int iType, const std::vector<unsigned char>& vecReport)
{
    // Capping at the report's size keeps a short report from being read past its end.
    const int iShown = std::min<int>(static_cast<int>(vecReport.size()), 12);
    return "type " + QByteArray::number(iType) + ", " + QByteArray::number(int(vecReport.size())) + " bytes: "
        + QByteArray(reinterpret_cast<const char*>(vecReport.data()), iShown).toHex(' ');
}

// The same id goes to FakeHid::SetPad in init and to every OpenAs, so each open matches the fake
// pad.
constexpr unsigned short kPid = 0x3F81;
// No decoded value can be negative, so an output that still equals this number was never written.
constexpr int kUntouched = -77;

// Writes one script line per report, as space-separated hex. Two lines take two reads, as
// oneReportPerRead shows.
std::string ScriptLine(const std::vector<unsigned char>& vecReport)
{
    // The fake answers an empty step with nothing waiting, which is what a 0-byte read is.
    if (vecReport.empty())
        return "wait 1\n";
    return QByteArray(reinterpret_cast<const char*>(vecReport.data()), int(vecReport.size())).toHex(' ').toStdString()
        + "\n";
}

} // namespace

// Each slot checks either the static Decode on an exact-length buffer or ReadData on a CPadProbe
// opened against the fake pad and fed by its script.
class TestPadReport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void layoutDecodesOrRefuses_data();
    void layoutDecodesOrRefuses();
    void readDataReportsWhatWasRead_data();
    void readDataReportsWhatWasRead();
    void readDataDispatchesEveryType_data();
    void readDataDispatchesEveryType();
    void oneReportPerRead();
    void randomReportsMatchReference();
};

// Runs before every row of every test, so each row starts against a freshly reset fake pad.
void TestPadReport::init()
{
    FakeHid::Reset();
    FakeHid::SetPad(0x1D6A, kPid);
}

// Refused rows carry zeros only to fill the columns; their values are never compared.
void TestPadReport::layoutDecodesOrRefuses_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("pressure");

    // Bytes 1 and 2 give x 0x1234, bytes 3 and 4 give y 0x5678, and bytes 6 and 7 ("00 08") give
    // pressure 0x0800.
    QTest::newRow("quillmere 8 bytes") << 1 << QByteArray("02 34 12 78 56 00 00 08") << true << 0x1234 << 0x5678 << 0x0800;
    QTest::newRow("quillmere longer report") << 1 << QByteArray("02 34 12 78 56 00 00 08 ff ff ff") << true << 0x1234 << 0x5678 << 0x0800;
    QTest::newRow("quillmere 7 bytes") << 1 << QByteArray("02 34 12 78 56 00 00") << false << 0 << 0 << 0;
    QTest::newRow("quillmere report id 1") << 1 << QByteArray("01 34 12 78 56 00 00 08") << false << 0 << 0 << 0;
    QTest::newRow("quillmere report id 0") << 1 << QByteArray("00 34 12 78 56 00 00 08") << false << 0 << 0 << 0;
    // Bytes 6 and 7 would give 0x07ff, but the low nibble 3 of byte 5 forces the pressure to 0.
    QTest::newRow("quillmere byte 5 03 drops pressure") << 1 << QByteArray("02 34 12 78 56 03 ff 07") << true << 0x1234 << 0x5678 << 0;
    QTest::newRow("quillmere byte 5 13 drops pressure") << 1 << QByteArray("02 34 12 78 56 13 ff 07") << true << 0x1234 << 0x5678 << 0;
    QTest::newRow("quillmere byte 5 f3 drops pressure") << 1 << QByteArray("02 34 12 78 56 f3 ff 07") << true << 0x1234 << 0x5678 << 0;
    QTest::newRow("quillmere byte 5 07 keeps pressure") << 1 << QByteArray("02 34 12 78 56 07 ff 07") << true << 0x1234 << 0x5678 << 0x07ff;
    QTest::newRow("quillmere byte 5 30 keeps pressure") << 1 << QByteArray("02 34 12 78 56 30 ff 07") << true << 0x1234 << 0x5678 << 0x07ff;
    // All-ones fields come out as 65535, which shows they are read unsigned.
    QTest::newRow("quillmere ff ff unsigned") << 1 << QByteArray("02 ff ff ff ff 00 ff ff") << true << 65535 << 65535 << 65535;

    QTest::newRow("tarvek 8 bytes") << 0 << QByteArray("00 00 34 12 78 56 00 04") << true << 0x1234 << 0x5678 << 0x0400;
    QTest::newRow("tarvek 7 bytes") << 0 << QByteArray("00 00 34 12 78 56 00") << false << 0 << 0 << 0;
    // Type 0 has neither a report id nor a non-zero range, so an all-zero report is accepted.
    QTest::newRow("tarvek 8 zero bytes") << 0 << QByteArray("00 00 00 00 00 00 00 00") << true << 0 << 0 << 0;
    QTest::newRow("tarvek ff ff unsigned") << 0 << QByteArray("00 00 ff ff ff ff ff ff") << true << 65535 << 65535 << 65535;

    QTest::newRow("xr4 10 bytes") << 2 << QByteArray("00 00 00 00 34 12 78 56 00 04") << true << 0x1234 << 0x5678 << 0x0400;
    QTest::newRow("xr4 9 bytes") << 2 << QByteArray("00 00 00 00 34 12 78 56 00") << false << 0 << 0 << 0;
    QTest::newRow("xr4 bytes 2 to 7 zero") << 2 << QByteArray("ff ff 00 00 00 00 00 00 00 04") << false << 0 << 0 << 0;
    QTest::newRow("xr4 byte 2 alone") << 2 << QByteArray("00 00 01 00 00 00 00 00 00 00") << true << 0 << 0 << 0;
    // Byte 7 is the high byte of y, so 0x80 gives 0x8000.
    QTest::newRow("xr4 byte 7 alone") << 2 << QByteArray("00 00 00 00 00 00 00 80 00 00") << true << 0 << 0x8000 << 0;
    QTest::newRow("xr4 ff ff unsigned") << 2 << QByteArray("00 00 00 00 ff ff ff ff ff ff") << true << 65535 << 65535 << 65535;

    QTest::newRow("v7q3 packed fields") << 3 << QByteArray("00 00 00 ff 01 12 34 56") << true << 0x127f << 0x8034 << 0x56;
    // Bit 0 of byte 2 moves into x (0x12ff), and its bits 7 to 1 (0x7f) become the top of
    // pressure, giving 0x7f56.
    QTest::newRow("v7q3 byte 2 ff") << 3 << QByteArray("00 00 ff ff 01 12 34 56") << true << 0x12ff << 0x8034 << 0x7f56;
    // Pressure is only 15 bits wide, so its most is 0x7fff.
    QTest::newRow("v7q3 all bits set") << 3 << QByteArray("ff ff ff ff ff ff ff ff") << true << 65535 << 65535 << 0x7fff;
    QTest::newRow("v7q3 byte 1 alone") << 3 << QByteArray("00 01 00 00 00 00 00 00") << true << 0 << 0 << 0;
    QTest::newRow("v7q3 byte 7 alone") << 3 << QByteArray("00 00 00 00 00 00 00 01") << true << 0 << 0 << 1;
    // Byte 0 lies outside the non-zero range of 1 to 7, so setting it alone is refused.
    QTest::newRow("v7q3 byte 0 alone") << 3 << QByteArray("ff 00 00 00 00 00 00 00") << false << 0 << 0 << 0;
    QTest::newRow("v7q3 7 bytes") << 3 << QByteArray("00 00 00 ff 01 12 34") << false << 0 << 0 << 0;

    QTest::newRow("pembry 12 bytes") << 4 << QByteArray("00 01 34 12 78 56 00 04 00 00 00 00") << true << 0x1234 << 0x5678 << 0x0400;
    QTest::newRow("pembry 11 bytes") << 4 << QByteArray("00 01 34 12 78 56 00 04 00 00 00") << false << 0 << 0 << 0;
    QTest::newRow("pembry bytes 1 to 7 zero") << 4 << QByteArray("ff 00 00 00 00 00 00 00 ff ff ff ff") << false << 0 << 0 << 0;
    QTest::newRow("pembry byte 1 alone") << 4 << QByteArray("00 01 00 00 00 00 00 00 00 00 00 00") << true << 0 << 0 << 0;
    // Byte 7 is pressure's high byte, so 07 gives 0x0700.
    QTest::newRow("pembry byte 7 alone") << 4 << QByteArray("00 00 00 00 00 00 00 07 00 00 00 00") << true << 0 << 0 << 0x0700;
    QTest::newRow("pembry ff ff unsigned") << 4 << QByteArray("00 00 ff ff ff ff ff ff 00 00 00 00") << true << 65535 << 65535 << 65535;
}

void TestPadReport::layoutDecodesOrRefuses()
{
    QFETCH(int, type);
    QFETCH(QByteArray, report);
    QFETCH(bool, accepted);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, pressure);

    // A buffer of exactly the report's length: a read past it is a sanitizer fault.
    const std::vector<unsigned char> vecReport = Bytes(report);
    // The untouched marker makes an accepted row prove that Decode wrote all three outputs.
    int iX = kUntouched, iY = kUntouched, iPressure = kUntouched;
    QCOMPARE(CPadProbe::Decode(type, vecReport, iX, iY, iPressure), accepted);
    if (accepted) {
        QCOMPARE(iX, x);
        QCOMPARE(iY, y);
        QCOMPARE(iPressure, pressure);
    }

    // The same report through the driver's read path: a refused one leaves a zero sample.
    CPadProbe device;
    QCOMPARE(device.OpenAs(kPid, type), 0);
    QVERIFY(FakeHid::SetScript(ScriptLine(vecReport)));
    int iRead = kUntouched;
    iX = iY = iPressure = kUntouched;
    QCOMPARE(device.ReadData(iX, iY, iPressure, iRead), accepted);
    // The read length is reported whether or not the report is accepted.
    QCOMPARE(iRead, int(vecReport.size()));
    QCOMPARE(iX, accepted ? x : 0);
    QCOMPARE(iY, accepted ? y : 0);
    QCOMPARE(iPressure, accepted ? pressure : 0);
}

void TestPadReport::readDataReportsWhatWasRead_data()
{
    QTest::addColumn<bool>("open");
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<bool>("decoded");
    QTest::addColumn<int>("readResult");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("reads");

    const QByteArray quill = "02 34 12 78 56 00 00 08";
    // "wait 1" gives a 0-byte read, which reports length 0 and is not decoded.
    QTest::newRow("nothing waiting") << true << 1 << QByteArray("wait 1") << false << 0 << 0 << 1;
    // A failing read reports -1 as its length.
    QTest::newRow("read error") << true << 1 << QByteArray("error") << false << -1 << 0 << 1;
    // A report id of 1 is refused, yet its length of 10 is still reported.
    QTest::newRow("refused report gives its length") << true << 1 << QByteArray("01 34 12 78 56 00 00 08 00 00") << false << 10 << 0 << 1;
    QTest::newRow("type 5 reads quillmere reports") << true << 5 << quill << true << 8 << 0x1234 << 1;
    QTest::newRow("type 11 reads quillmere reports") << true << 11 << quill << true << 8 << 0x1234 << 1;
    // 8 plus 292 bytes makes 300 scripted bytes, but only the 256 asked for are read.
    QTest::newRow("256 bytes asked for") << true << 1 << (quill + QByteArray(" 00").repeated(292)) << true << 256 << 0x1234 << 1;
    // 8 plus 1092 bytes makes 1100 scripted bytes; type 4 asks for 1024 and gets exactly that.
    QTest::newRow("1024 bytes asked for by pembry") << true << 4 << QByteArray("00 01 34 12 78 56 00 04" + QByteArray(" 00").repeated(1092)) << true << 1024 << 0x1234 << 1;
    // For an out-of-range type, and in the closed-pad row, there is no hid_read and the outputs
    // keep their marker.
    QTest::newRow("type -1 touches nothing") << true << -1 << quill << false << kUntouched << kUntouched << 0;
    QTest::newRow("type 12 touches nothing") << true << 12 << quill << false << kUntouched << kUntouched << 0;
    QTest::newRow("closed pad touches nothing") << false << 1 << quill << false << kUntouched << kUntouched << 0;
}

// With open false, SetIds gives the ids without opening, so ReadData meets a closed pad.
void TestPadReport::readDataReportsWhatWasRead()
{
    QFETCH(bool, open);
    QFETCH(int, type);
    QFETCH(QByteArray, script);
    QFETCH(bool, decoded);
    QFETCH(int, readResult);
    QFETCH(int, x);
    QFETCH(int, reads);

    CPadProbe device;
    if (open)
        QCOMPARE(device.OpenAs(kPid, type), 0);
    else
        device.SetIds(kPid, type);
    QVERIFY(FakeHid::SetScript(script.toStdString()));

    int iX = kUntouched, iY = kUntouched, iPressure = kUntouched, iRead = kUntouched;
    QCOMPARE(device.ReadData(iX, iY, iPressure, iRead), decoded);
    QCOMPARE(iRead, readResult);
    QCOMPARE(iX, x);
    // reads is 1 for an opened, in-range type and 0 otherwise.
    QCOMPARE(FakeHid::CallCount("hid_read"), reads);
}

// From the report "02 34 12 78 56 00 00 08 9a bc de f0", type 0 takes bytes 2 and 3 (12 78) as x
// 0x7812, bytes 4 and 5 as y 0x0056, and bytes 6 and 7 as pressure 0x0800.
void TestPadReport::readDataDispatchesEveryType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("pressure");
    QTest::addColumn<int>("asked");

    // One report that every layout reads differently; Tarvek and Pembry differ in the length asked for.
    QTest::newRow("type 0 tarvek") << 0 << 0x7812 << 0x0056 << 0x0800 << 256;
    // Type 2 reads its three fields from bytes 4, 6 and 8. Bytes 8 and 9 (9a bc) give pressure
    // 0xbc9a.
    QTest::newRow("type 2 tarvek xr4") << 2 << 0x0056 << 0x0800 << 0xbc9a << 256;
    // Here x is byte 5 (0), bit 0 of 0x12 (0) and 0x78 >> 1 (0x3c), giving 0x003c. y is bit 0 of
    // 0x78 (0), 0x56 >> 1 (0x2b) and byte 6 (0), giving 0x2b00. Pressure is 0x12 >> 1 (0x09) then
    // byte 7 (0x08), giving 0x0908.
    QTest::newRow("type 3 tarvek v7q3") << 3 << 0x003c << 0x2b00 << 0x0908 << 256;
    QTest::newRow("type 4 pembry") << 4 << 0x7812 << 0x0056 << 0x0800 << 1024;
    // Types 1 and 5 to 11 all decode with the quillmere layout.
    for (int iType : {1, 5, 6, 7, 8, 9, 10, 11})
        QTest::addRow("type %d quillmere", iType) << iType << 0x1234 << 0x5678 << 0x0800 << 256;
}

void TestPadReport::readDataDispatchesEveryType()
{
    QFETCH(int, type);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, pressure);
    QFETCH(int, asked);

    CPadProbe device;
    QCOMPARE(device.OpenAs(kPid, type), 0);
    QVERIFY(FakeHid::SetScript("02 34 12 78 56 00 00 08 9a bc de f0\n"));
    int iX = kUntouched, iY = kUntouched, iPressure = kUntouched, iRead = kUntouched;
    QVERIFY(device.ReadData(iX, iY, iPressure, iRead));
    // The 12-byte report is shorter than the length asked for, so all 12 bytes are read.
    QCOMPARE(QVector<int>({iX, iY, iPressure, iRead}), QVector<int>({x, y, pressure, 12}));
    const std::vector<FakeHid::Call> vecCalls = FakeHid::CallLog();
    const int iReadCall = FakeHid::FirstCall("hid_read");
    QVERIFY(iReadCall >= 0);
    // uLength is the buffer length handed to hid_read: 256, or 1024 for type 4.
    QCOMPARE(int(vecCalls[size_t(iReadCall)].uLength), asked);
    QCOMPARE(FakeHid::CallCount("hid_read"), 1);
}

// Each ReadData consumes one report and one hid_read. The third call finds nothing waiting, so it
// returns false with a read length of 0.
void TestPadReport::oneReportPerRead()
{
    CPadProbe device;
    QCOMPARE(device.OpenAs(kPid, 1), 0);
    QVERIFY(FakeHid::SetScript("02 01 00 02 00 00 03 00\n02 04 00 05 00 00 06 00\n"));

    int iX = 0, iY = 0, iPressure = 0, iRead = 0;
    QVERIFY(device.ReadData(iX, iY, iPressure, iRead));
    QCOMPARE(QVector<int>({iX, iY, iPressure, iRead}), QVector<int>({1, 2, 3, 8}));
    QCOMPARE(FakeHid::CallCount("hid_read"), 1);
    QVERIFY(device.ReadData(iX, iY, iPressure, iRead));
    QCOMPARE(QVector<int>({iX, iY, iPressure, iRead}), QVector<int>({4, 5, 6, 8}));
    QVERIFY(!device.ReadData(iX, iY, iPressure, iRead));
    QCOMPARE(iRead, 0);
    QCOMPARE(FakeHid::CallCount("hid_read"), 3);
}

// The fixed seed makes any failure repeat. For each layout, 3000 reports are scripted at once,
// then fed in the same order through both Decode and ReadData.
void TestPadReport::randomReportsMatchReference()
{
    QRandomGenerator random(20261216);
    for (const ReferenceLayout& layout : Layouts()) {
        std::vector<std::vector<unsigned char>> vecReports;
        std::string strScript;
        for (int iRound = 0; iRound < 3000; ++iRound) {
            // Short reports and sparse bytes reach the length and content tests often.
            const int iLength = random.bounded(2) ? random.bounded(17) : random.bounded(layout.iBufferSize + 1);
            std::vector<unsigned char> vecReport(static_cast<size_t>(iLength));
            for (unsigned char& byte : vecReport)
                byte = random.bounded(3) == 0 ? 0 : static_cast<unsigned char>(random.bounded(256));
            // Setting byte 0 to 2 half the time lets type 1's id check pass often.
            if (iLength > 0 && random.bounded(2))
                vecReport[0] = 2;
            // Forces the low nibble of byte 5 to 3 a quarter of the time, which exercises type 1's
            // pressure drop.
            if (iLength > 5 && random.bounded(4) == 0)
                vecReport[5] = static_cast<unsigned char>(random.bounded(16) * 16 + 3);
            // Bytes 1 to 7 blank but for at most one: the edges of the content tests.
            if (random.bounded(4) == 0) {
                for (int i = 1; i < std::min(iLength, 8); ++i)
                    vecReport[static_cast<size_t>(i)] = 0;
                // A kept index of 0 or 8 leaves bytes 1 to 7 all zero. An index from 1 to 7 leaves
                // exactly one of them set.
                const int iKept = random.bounded(9);
                if (iKept < iLength && random.bounded(2))
                    vecReport[static_cast<size_t>(iKept)] = static_cast<unsigned char>(1 + random.bounded(255));
            }
            // An empty report becomes "wait 1", a 0-byte read, which ReadData must report as
            // length 0 and refuse.
            strScript += ScriptLine(vecReport);
            vecReports.push_back(std::move(vecReport));
        }

        CPadProbe device;
        QCOMPARE(device.OpenAs(kPid, layout.iType), 0);
        QVERIFY(FakeHid::SetScript(strScript));
        for (const std::vector<unsigned char>& vecReport : vecReports) {
            const Sample expected = ReferenceDecode(layout, vecReport);
            const QByteArray what = Describe(layout.iType, vecReport);

            Sample decoded;
            // Decode's values are compared only on acceptance, because Decode need not write them
            // on refusal.
            decoded.bAccepted = CPadProbe::Decode(layout.iType, vecReport, decoded.x, decoded.y, decoded.pressure);
            QVERIFY2(decoded.bAccepted == expected.bAccepted, what.constData());
            if (expected.bAccepted) {
                QVERIFY2(decoded.x == expected.x && decoded.y == expected.y && decoded.pressure == expected.pressure,
                         what.constData());
            }

            Sample read;
            int iRead = kUntouched;
            read.bAccepted = device.ReadData(read.x, read.y, read.pressure, iRead);
            QVERIFY2(iRead == int(vecReport.size()), what.constData());
            // On refusal, ReadData's outputs must stay zero, which matches the default Sample the
            // reference returns.
            QVERIFY2(read.bAccepted == expected.bAccepted && read.x == expected.x && read.y == expected.y
                         && read.pressure == expected.pressure,
                     what.constData());
        }
        // Every scripted line has been consumed, so no read took two reports or skipped one.
        QVERIFY(FakeHid::ScriptDone());
    }
}

// Builds a main with no GUI application object.
QTEST_GUILESS_MAIN(TestPadReport)
#include "tst_padreport.moc"
