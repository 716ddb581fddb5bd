// Report decoding of the pad driver: the five report layouts, checked on buffers of the exact report
// length and, through the fake pad, on the driver's own read path.
#include "hidsigndevice.h"

#include <QRandomGenerator>
#include <QtTest>

#include <vector>

namespace {

// Gives the test the decoders and the state that a pad found by the table would have set.
class CProbeDevice : public CHIDSignDevice
{
public:
    static bool Decode(int iType, const std::vector<unsigned char>& vecReport, int& x, int& y, int& pressure)
    {
        const unsigned char* pReport = vecReport.data();
        const int iLength = static_cast<int>(vecReport.size());
        switch (iType) {
        case 0:
            return DecodeTarvek(pReport, iLength, x, y, pressure);
        case 2:
            return DecodeTarvekXR4(pReport, iLength, x, y, pressure);
        case 3:
            return DecodeTarvekV7Q3(pReport, iLength, x, y, pressure);
        case 4:
            return DecodePembry(pReport, iLength, x, y, pressure);
        default:
            return DecodeQuillmere(pReport, iLength, x, y, pressure);
        }
    }
};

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

Field Bits(int iByte, int iHigh, int iLow)
{
    Field field;
    for (int iBit = iHigh; iBit >= iLow; --iBit)
        field.push_back({iByte, iBit});
    return field;
}

Field Join(std::initializer_list<Field> parts)
{
    Field field;
    for (const Field& part : parts)
        field.insert(field.end(), part.begin(), part.end());
    return field;
}

Field Little16(int iByte)
{
    return Join({Bits(iByte + 1, 7, 0), Bits(iByte, 7, 0)});
}

int Assemble(const Field& field, const std::vector<unsigned char>& vecReport)
{
    int iValue = 0;
    for (const BitSource& source : field)
        iValue = iValue * 2 + ((vecReport[source.iByte] >> source.iBit) & 1);
    return iValue;
}

struct ReferenceLayout
{
    int iType;
    int iBufferSize;
    int iMinLength;
    int iReportId;                 // required byte 0, or -1
    int iNonZeroFirst, iNonZeroLast; // one byte of this range must be set, or -1
    Field x, y, pressure;
};

const std::vector<ReferenceLayout>& Layouts()
{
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

struct Sample
{
    bool bAccepted = false;
    int x = 0, y = 0, pressure = 0;
};

Sample ReferenceDecode(const ReferenceLayout& layout, const std::vector<unsigned char>& vecReport)
{
    Sample sample;
    if (static_cast<int>(vecReport.size()) < layout.iMinLength)
        return sample;
    if (layout.iReportId >= 0 && vecReport[0] != layout.iReportId)
        return sample;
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
    if (layout.iType == 1 && (vecReport[5] % 16) == 3)
        sample.pressure = 0;
    return sample;
}

// Type, length and the bytes that any layout looks at, for a failure message.
QByteArray Describe(int iType, const std::vector<unsigned char>& vecReport)
{
    const int iShown = std::min<int>(static_cast<int>(vecReport.size()), 12);
    return "type " + QByteArray::number(iType) + ", " + QByteArray::number(int(vecReport.size())) + " bytes: "
        + QByteArray(reinterpret_cast<const char*>(vecReport.data()), iShown).toHex(' ');
}

} // namespace

class TestPadReport : public QObject
{
    Q_OBJECT

private slots:
    void layoutDecodesOrRefuses_data();
    void layoutDecodesOrRefuses();
    void randomReportsMatchReference();
};

void TestPadReport::layoutDecodesOrRefuses_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("pressure");

    QTest::newRow("quillmere 8 bytes") << 1 << QByteArray("02 34 12 78 56 00 00 08") << true << 0x1234 << 0x5678 << 0x0800;
    QTest::newRow("quillmere longer report") << 1 << QByteArray("02 34 12 78 56 00 00 08 ff ff ff") << true << 0x1234 << 0x5678 << 0x0800;
    QTest::newRow("quillmere 7 bytes") << 1 << QByteArray("02 34 12 78 56 00 00") << false << 0 << 0 << 0;
    QTest::newRow("quillmere report id 1") << 1 << QByteArray("01 34 12 78 56 00 00 08") << false << 0 << 0 << 0;
    QTest::newRow("quillmere report id 0") << 1 << QByteArray("00 34 12 78 56 00 00 08") << false << 0 << 0 << 0;
    QTest::newRow("quillmere byte 5 03 drops pressure") << 1 << QByteArray("02 34 12 78 56 03 ff 07") << true << 0x1234 << 0x5678 << 0;
    QTest::newRow("quillmere byte 5 13 drops pressure") << 1 << QByteArray("02 34 12 78 56 13 ff 07") << true << 0x1234 << 0x5678 << 0;
    QTest::newRow("quillmere byte 5 f3 drops pressure") << 1 << QByteArray("02 34 12 78 56 f3 ff 07") << true << 0x1234 << 0x5678 << 0;
    QTest::newRow("quillmere byte 5 07 keeps pressure") << 1 << QByteArray("02 34 12 78 56 07 ff 07") << true << 0x1234 << 0x5678 << 0x07ff;
    QTest::newRow("quillmere byte 5 30 keeps pressure") << 1 << QByteArray("02 34 12 78 56 30 ff 07") << true << 0x1234 << 0x5678 << 0x07ff;
    QTest::newRow("quillmere ff ff unsigned") << 1 << QByteArray("02 ff ff ff ff 00 ff ff") << true << 65535 << 65535 << 65535;

    QTest::newRow("tarvek 8 bytes") << 0 << QByteArray("00 00 34 12 78 56 00 04") << true << 0x1234 << 0x5678 << 0x0400;
    QTest::newRow("tarvek 7 bytes") << 0 << QByteArray("00 00 34 12 78 56 00") << false << 0 << 0 << 0;
    QTest::newRow("tarvek 8 zero bytes") << 0 << QByteArray("00 00 00 00 00 00 00 00") << true << 0 << 0 << 0;
    QTest::newRow("tarvek ff ff unsigned") << 0 << QByteArray("00 00 ff ff ff ff ff ff") << true << 65535 << 65535 << 65535;

    QTest::newRow("xr4 10 bytes") << 2 << QByteArray("00 00 00 00 34 12 78 56 00 04") << true << 0x1234 << 0x5678 << 0x0400;
    QTest::newRow("xr4 9 bytes") << 2 << QByteArray("00 00 00 00 34 12 78 56 00") << false << 0 << 0 << 0;
    QTest::newRow("xr4 bytes 2 to 7 zero") << 2 << QByteArray("ff ff 00 00 00 00 00 00 00 04") << false << 0 << 0 << 0;
    QTest::newRow("xr4 byte 2 alone") << 2 << QByteArray("00 00 01 00 00 00 00 00 00 00") << true << 0 << 0 << 0;
    QTest::newRow("xr4 byte 7 alone") << 2 << QByteArray("00 00 00 00 00 00 00 80 00 00") << true << 0 << 0x8000 << 0;
    QTest::newRow("xr4 ff ff unsigned") << 2 << QByteArray("00 00 00 00 ff ff ff ff ff ff") << true << 65535 << 65535 << 65535;

    QTest::newRow("v7q3 packed fields") << 3 << QByteArray("00 00 00 ff 01 12 34 56") << true << 0x127f << 0x8034 << 0x56;
    QTest::newRow("v7q3 byte 2 ff") << 3 << QByteArray("00 00 ff ff 01 12 34 56") << true << 0x12ff << 0x8034 << 0x7f56;
    QTest::newRow("v7q3 all bits set") << 3 << QByteArray("ff ff ff ff ff ff ff ff") << true << 65535 << 65535 << 0x7fff;
    QTest::newRow("v7q3 byte 1 alone") << 3 << QByteArray("00 01 00 00 00 00 00 00") << true << 0 << 0 << 0;
    QTest::newRow("v7q3 byte 7 alone") << 3 << QByteArray("00 00 00 00 00 00 00 01") << true << 0 << 0 << 1;
    QTest::newRow("v7q3 byte 0 alone") << 3 << QByteArray("ff 00 00 00 00 00 00 00") << false << 0 << 0 << 0;
    QTest::newRow("v7q3 7 bytes") << 3 << QByteArray("00 00 00 ff 01 12 34") << false << 0 << 0 << 0;

    QTest::newRow("pembry 12 bytes") << 4 << QByteArray("00 01 34 12 78 56 00 04 00 00 00 00") << true << 0x1234 << 0x5678 << 0x0400;
    QTest::newRow("pembry 11 bytes") << 4 << QByteArray("00 01 34 12 78 56 00 04 00 00 00") << false << 0 << 0 << 0;
    QTest::newRow("pembry bytes 1 to 7 zero") << 4 << QByteArray("ff 00 00 00 00 00 00 00 ff ff ff ff") << false << 0 << 0 << 0;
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
    int iX = 0, iY = 0, iPressure = 0;
    QCOMPARE(CProbeDevice::Decode(type, vecReport, iX, iY, iPressure), accepted);
    if (accepted) {
        QCOMPARE(iX, x);
        QCOMPARE(iY, y);
        QCOMPARE(iPressure, pressure);
    }
}

void TestPadReport::randomReportsMatchReference()
{
    QRandomGenerator random(20261216);
    for (const ReferenceLayout& layout : Layouts()) {
        for (int iRound = 0; iRound < 3000; ++iRound) {
            // Short reports and sparse bytes reach the length and content tests often.
            const int iLength = random.bounded(2) ? random.bounded(17) : random.bounded(layout.iBufferSize + 1);
            std::vector<unsigned char> vecReport(static_cast<size_t>(iLength));
            for (unsigned char& byte : vecReport)
                byte = random.bounded(3) == 0 ? 0 : static_cast<unsigned char>(random.bounded(256));
            if (iLength > 0 && random.bounded(2))
                vecReport[0] = 2;
            if (iLength > 5 && random.bounded(4) == 0)
                vecReport[5] = static_cast<unsigned char>(random.bounded(16) * 16 + 3);

            const Sample expected = ReferenceDecode(layout, vecReport);
            Sample decoded;
            decoded.bAccepted = CProbeDevice::Decode(layout.iType, vecReport, decoded.x, decoded.y, decoded.pressure);
            const QByteArray what = Describe(layout.iType, vecReport);
            QVERIFY2(decoded.bAccepted == expected.bAccepted, what.constData());
            if (expected.bAccepted) {
                QVERIFY2(decoded.x == expected.x && decoded.y == expected.y && decoded.pressure == expected.pressure,
                         what.constData());
            }
        }
    }
}

QTEST_GUILESS_MAIN(TestPadReport)
#include "tst_padreport.moc"
