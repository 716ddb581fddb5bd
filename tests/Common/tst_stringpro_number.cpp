// Numbers to and from narrow and wide texts.
#include <QtTest>

#include <climits>
#include <cmath>

#include "stringpro.h"

namespace
{

// Checks CStringPro's number texts and its text-to-number parsers on narrow and wide strings. Each
// pair of _data and test slots works as one table: the _data slot adds columns and rows, QtTest
// calls the test slot once per row, and the test slot feeds the same text to every overload and
// compares each result with the row. Most parser calls get a recognisable default and a flag
// seeded with the opposite of the expected value, so a row shows both what comes back on failure
// and that the flag was written.
QString Q(const std::string& str) { return QString::fromStdString(str); }
QString Q(const std::wstring& str) { return QString::fromStdWString(str); }

} // namespace

class TestStringProNumber : public QObject
{
    Q_OBJECT

private slots:
    void number_texts_data();
    void number_texts();

    void to_long_data();
    void to_long();
    void narrowing_keeps_low_bits_data();
    void narrowing_keeps_low_bits();
    void unsigned_and_64_bit_data();
    void unsigned_and_64_bit();
    void floating_and_is_number_data();
    void floating_and_is_number();
};

void TestStringProNumber::number_texts_data()
{
    QTest::addColumn<QString>("narrow");
    QTest::addColumn<QString>("wide");
    QTest::addColumn<QString>("expected");

    // Results are computed here, while the rows are added, and Q converts them so narrow and wide
    // texts fill the same QString columns.
    const auto row = [](const char* pName, const std::string& n, const std::wstring& w,
                        const char* pExpected) {
        QTest::newRow(pName) << Q(n) << Q(w) << QString(pExpected);
    };
    row("unsigned 42", CStringPro::NumberA(42u), CStringPro::NumberW(42u), "42");
    row("int -7", CStringPro::NumberA(-7), CStringPro::NumberW(-7), "-7");
    row("int min", CStringPro::NumberA(INT_MIN), CStringPro::NumberW(INT_MIN), "-2147483648");
    row("unsigned max", CStringPro::NumberA(UINT_MAX), CStringPro::NumberW(UINT_MAX),
        "4294967295");
    // Exactly 15 characters, a minus sign and 14 digits, which is the most an integer text keeps
    // according to the rows below.
    row("long that fits", CStringPro::NumberA(-12345678901234L),
        CStringPro::NumberW(-12345678901234L), "-12345678901234");
    row("double 2.5", CStringPro::NumberA(2.5), CStringPro::NumberW(2.5), "2.500000");
    row("float 1.5", CStringPro::NumberA(1.5f), CStringPro::NumberW(1.5f), "1.500000");
    row("hex upper", CStringPro::FromHexA(255u, true), CStringPro::FromHexW(255u, true), "FF");
    row("hex lower", CStringPro::FromHexA(255u, false), CStringPro::FromHexW(255u, false), "ff");
    // There are no letter digits, so the case flag makes no difference, which is why the two calls
    // can pass different flags.
    row("hex zero", CStringPro::FromHexA(0u, true), CStringPro::FromHexW(0u, false), "0");
    row("hex 64-bit", CStringPro::FromHexA(0xABCDEF0123456ul, true),
        CStringPro::FromHexW(0xABCDEF0123456ul, true), "ABCDEF0123456");
    // Beyond the room of the text: the first characters are kept, nothing is overrun.
    row("long beyond 15", CStringPro::NumberA(LONG_MIN), CStringPro::NumberW(LONG_MIN),
        "-92233720368547");
    // These rows assume a 64-bit long: ULONG_MAX has 20 digits, and only its first 15 remain.
    row("unsigned long beyond 15", CStringPro::NumberA(ULONG_MAX), CStringPro::NumberW(ULONG_MAX),
        "184467440737095");
    row("hex of 16 digits", CStringPro::FromHexA(ULONG_MAX, false),
        CStringPro::FromHexW(ULONG_MAX, false), "fffffffffffffff");
    // Doubles print with six decimals and keep at most 31 characters. For 1e24, 24 digits, a point
    // and six decimals make exactly 31. For 1e25 they would make 33, so two decimals are lost. The
    // largest double keeps only its first 31 digits and no point.
    row("double that just fits", CStringPro::NumberA(1e24), CStringPro::NumberW(1e24),
        "999999999999999983222784.000000");
    row("double beyond 31", CStringPro::NumberA(1e25), CStringPro::NumberW(1e25),
        "10000000000000000905969664.0000");
    row("largest double", CStringPro::NumberA(1.7976931348623157e308),
        CStringPro::NumberW(1.7976931348623157e308), "1797693134862315708145274237317");
}

void TestStringProNumber::number_texts()
{
    QFETCH(QString, narrow);
    QFETCH(QString, wide);
    QFETCH(QString, expected);

    QCOMPARE(narrow, expected);
    QCOMPARE(wide, expected);
}

void TestStringProNumber::to_long_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("base");
    QTest::addColumn<qlonglong>("value");
    QTest::addColumn<bool>("ok");

    QTest::newRow("12") << "12" << 10 << 12LL << true;
    // Anything left after the digits, even a trailing blank, makes the parse fail and gives the
    // default 5, while leading blanks are skipped.
    QTest::newRow("12x") << "12x" << 10 << 5LL << false;
    // An empty text counts as a valid zero, but a text of only blanks or only a sign fails.
    QTest::newRow("empty") << "" << 10 << 0LL << true;
    QTest::newRow("leading blank") << " 12" << 10 << 12LL << true;
    QTest::newRow("trailing blank") << "12 " << 10 << 5LL << false;
    QTest::newRow("signs") << "-12" << 10 << -12LL << true;
    QTest::newRow("blank only") << "  " << 10 << 5LL << false;
    QTest::newRow("sign only") << "-" << 10 << 5LL << false;
    // Base 0 takes the base from the prefix: 0x1f is read in base 16 as 31, and 017 is read in
    // base 8 as 15.
    QTest::newRow("base 0 hex") << "0x1f" << 0 << 31LL << true;
    QTest::newRow("base 0 octal") << "017" << 0 << 15LL << true;
    QTest::newRow("base 16") << "1f" << 16 << 31LL << true;
    QTest::newRow("base 10 refuses hex digits") << "1f" << 10 << 5LL << false;
    // Base 36 uses every letter: zz is 35 × 36 + 35 = 1295.
    QTest::newRow("base 36") << "zz" << 36 << 1295LL << true;
    // Values out of range are clamped to LONG_MAX or LONG_MIN and still count as success.
    QTest::newRow("clamped high") << "99999999999999999999" << 10 << qlonglong(LONG_MAX) << true;
    QTest::newRow("clamped low") << "-99999999999999999999" << 10 << qlonglong(LONG_MIN) << true;
    QTest::newRow("invalid base 1") << "12" << 1 << 5LL << false;
    QTest::newRow("invalid base 37") << "12" << 37 << 5LL << false;
    // An empty text wins over a bad base, giving 0 and true even with base 99, while 12 with base
    // 1 or 37 fails.
    QTest::newRow("invalid base, empty text") << "" << 99 << 0LL << true;
}

void TestStringProNumber::to_long()
{
    QFETCH(QString, text);
    QFETCH(int, base);
    QFETCH(qlonglong, value);
    QFETCH(bool, ok);

    // Starting from the opposite of the expected flag proves the call wrote it, whichever way the
    // row goes.
    bool bOk = !ok;
    QCOMPARE(qlonglong(CStringPro::ToLong(text.toStdString(), 5L, base, &bOk)), value);
    QCOMPARE(bOk, ok);
    bOk = !ok;
    QCOMPARE(qlonglong(CStringPro::ToLong(text.toStdWString(), 5L, base, &bOk)), value);
    QCOMPARE(bOk, ok);
    bOk = !ok;
    QCOMPARE(CStringPro::ToLongLong(text.toStdString(), 5L, base, &bOk), value);
    QCOMPARE(bOk, ok);
    QCOMPARE(CStringPro::ToLongLong(text.toStdWString(), 5L, base), value);
    // The flag is optional.
    QCOMPARE(qlonglong(CStringPro::ToLong(text.toStdString(), 5L, base, nullptr)), value);
}

void TestStringProNumber::narrowing_keeps_low_bits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("asInt");
    QTest::addColumn<int>("asShort");
    QTest::addColumn<uint>("asUInt");
    QTest::addColumn<uint>("asUShort");
    QTest::addColumn<bool>("ok");

    // The text is read as a wider value and then cut to its low bits. 2^32 + 1 keeps 1 in 32 bits,
    // and 70000 keeps 70000 - 65536 = 4464 in 16 bits.
    QTest::newRow("2^32 + 1") << "4294967297" << 1 << 1 << 1u << 1u << true;
    QTest::newRow("70000") << "70000" << 70000 << 4464 << 70000u << 4464u << true;
    QTest::newRow("-1") << "-1" << -1 << -1 << UINT_MAX << 65535u << true;
    // Each parser gets its own default (-3, -4, 3, 4), so a failing row shows which default each
    // call returned.
    QTest::newRow("not a number gives the defaults") << "x" << -3 << -4 << 3u << 4u << false;
}

void TestStringProNumber::narrowing_keeps_low_bits()
{
    QFETCH(QString, text);
    QFETCH(int, asInt);
    QFETCH(int, asShort);
    QFETCH(uint, asUInt);
    QFETCH(uint, asUShort);
    QFETCH(bool, ok);

    const std::string n = text.toStdString();
    const std::wstring w = text.toStdWString();
    bool bOk = !ok;
    QCOMPARE(CStringPro::ToInt(n, -3, 10, &bOk), asInt);
    QCOMPARE(bOk, ok);
    bOk = !ok;
    QCOMPARE(CStringPro::ToInt(w, -3, 10, &bOk), asInt);
    QCOMPARE(bOk, ok);
    // ToShort and a few other calls take no flag here, so only their values are checked.
    QCOMPARE(int(CStringPro::ToShort(n, short(-4), 10)), asShort);
    QCOMPARE(int(CStringPro::ToShort(w, short(-4), 10)), asShort);
    bOk = !ok;
    QCOMPARE(CStringPro::ToUInt(n, 3u, 10, &bOk), asUInt);
    QCOMPARE(bOk, ok);
    QCOMPARE(CStringPro::ToUInt(w, 3u, 10), asUInt);
    QCOMPARE(uint(CStringPro::ToUShort(n, static_cast<unsigned short>(4), 10)), asUShort);
    bOk = !ok;
    QCOMPARE(uint(CStringPro::ToUShort(w, static_cast<unsigned short>(4), 10, &bOk)), asUShort);
    QCOMPARE(bOk, ok);
}

void TestStringProNumber::unsigned_and_64_bit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("base");
    QTest::addColumn<qulonglong>("value");
    QTest::addColumn<bool>("ok");

    QTest::newRow("max") << "18446744073709551615" << 10 << qulonglong(ULLONG_MAX) << true;
    // One past ULLONG_MAX clamps, and -1 wraps to ULLONG_MAX, both reported as success. ToULong is
    // held to the same values, which assumes a 64-bit unsigned long.
    QTest::newRow("clamped") << "18446744073709551616" << 10 << qulonglong(ULLONG_MAX) << true;
    QTest::newRow("minus one wraps") << "-1" << 10 << qulonglong(ULLONG_MAX) << true;
    // Base 16 still accepts the 0x prefix.
    QTest::newRow("hex") << "0xFFFFFFFFFF" << 16 << 0xFFFFFFFFFFull << true;
    QTest::newRow("trailing letters") << "10kg" << 10 << 9ull << false;
}

void TestStringProNumber::unsigned_and_64_bit()
{
    QFETCH(QString, text);
    QFETCH(int, base);
    QFETCH(qulonglong, value);
    QFETCH(bool, ok);

    // Each row runs once with narrow texts and once with wide ones, each time checking both the
    // long and the long long parser.
    for (bool bWide : {false, true})
    {
        bool bOk = !ok;
        const unsigned long ulValue = bWide
            ? CStringPro::ToULong(text.toStdWString(), 9ul, base, &bOk)
            : CStringPro::ToULong(text.toStdString(), 9ul, base, &bOk);
        QCOMPARE(qulonglong(ulValue), value);
        QCOMPARE(bOk, ok);
        bOk = !ok;
        const unsigned long long ullValue = bWide
            ? CStringPro::ToULongLong(text.toStdWString(), 9ul, base, &bOk)
            : CStringPro::ToULongLong(text.toStdString(), 9ul, base, &bOk);
        QCOMPARE(qulonglong(ullValue), value);
        QCOMPARE(bOk, ok);
    }
}

void TestStringProNumber::floating_and_is_number_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("ok");

    QTest::newRow("2.5") << "2.5" << 2.5 << true;
    QTest::newRow("2.5kg") << "2.5kg" << 7.0 << false;
    // IsNumber must agree with the flag in every row, so an empty text counts as a number and
    // gives 0.
    QTest::newRow("empty") << "" << 0.0 << true;
    QTest::newRow("leading blank") << " 12" << 12.0 << true;
    QTest::newRow("trailing blank") << "12 " << 7.0 << false;
    QTest::newRow("12abc") << "12abc" << 7.0 << false;
    QTest::newRow("exponent") << "1e5" << 1e5 << true;
    // Hexadecimal, inf and nan are accepted. The nan row relies on QCOMPARE treating two NaNs as
    // equal.
    QTest::newRow("hex") << "0x1A" << 26.0 << true;
    QTest::newRow("inf") << "inf" << qInf() << true;
    QTest::newRow("nan") << "nan" << qQNaN() << true;
    QTest::newRow("dot only") << "." << 7.0 << false;
}

void TestStringProNumber::floating_and_is_number()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QFETCH(bool, ok);

    const std::string n = text.toStdString();
    const std::wstring w = text.toStdWString();
    QCOMPARE(CStringPro::IsNumber(n), ok);
    QCOMPARE(CStringPro::IsNumber(w), ok);
    bool bOk = !ok;
    QCOMPARE(CStringPro::ToDouble(n, 7.0, &bOk), value);
    QCOMPARE(bOk, ok);
    bOk = !ok;
    QCOMPARE(CStringPro::ToDouble(w, 7.0, &bOk), value);
    QCOMPARE(bOk, ok);
    bOk = !ok;
    // ToFloat is compared with the row's value rounded to float, not with the double.
    QCOMPARE(CStringPro::ToFloat(n, 7.0f, &bOk), float(value));
    QCOMPARE(bOk, ok);
    QCOMPARE(CStringPro::ToFloat(w, 7.0f), float(value));
}

QTEST_APPLESS_MAIN(TestStringProNumber)
#include "tst_stringpro_number.moc"
