// Conversion between GBK, UTF-8 and wide characters.
#include <QtTest>

#include "stringpro.h"

namespace
{

// The code pages the tests pass to CStringPro. s_uiWide selects wide characters as one side of
// ConvertACP.
const unsigned int s_uiGbk = 0;
const unsigned int s_uiUtf8 = 65001;
const unsigned int s_uiWide = 99999;

// Input is written as hex so non-ASCII bytes don't depend on how this source file is encoded.
std::string Bytes(const QByteArray& hex)
{
    return QByteArray::fromHex(hex).toStdString();
}

// Outputs are compared as hex, so a failure shows the bytes that differ.
QByteArray Hex(const std::string& str)
{
    return QByteArray::fromStdString(str).toHex();
}

// Fills output buffers around the space offered; every guard byte must survive the call.
const char s_cGuard = 0x7E;

} // namespace

class TestStringProCodePage : public QObject
{
    Q_OBJECT

private slots:
    void round_trip_data();
    void round_trip();
    void between_gbk_and_utf8_data();
    void between_gbk_and_utf8();

    void unsupported_code_pages_data();
    void unsupported_code_pages();
    void invalid_input_data();
    void invalid_input();
    void invalid_utf8_leaves_each_output_as_documented();

    void buffer_lengths_in_and_out();
    void output_space_is_never_overrun_data();
    void output_space_is_never_overrun();
    void refused_lengths_leave_outputs_alone();
    void string_acp_offers_twice_the_input();
    void empty_input();
    void zero_inside_the_text_is_kept();
};

void TestStringProCodePage::round_trip_data()
{
    // Each row gives a text, a code page, and the bytes the text must become in that page, as hex.
    QTest::addColumn<QString>("text");
    QTest::addColumn<uint>("codePage");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("abc utf-8") << "abc" << s_uiUtf8 << QByteArray("616263");
    QTest::newRow("abc gbk") << "abc" << s_uiGbk << QByteArray("616263");
    QTest::newRow("one ideograph utf-8") << QString::fromUtf8("中") << s_uiUtf8
                                         << QByteArray("e4b8ad");
    QTest::newRow("one ideograph gbk") << QString::fromUtf8("中") << s_uiGbk << QByteArray("d6d0");
    QTest::newRow("console text utf-8") << QString::fromUtf8("获取签字图像成功") << s_uiUtf8
        << QByteArray("e88eb7e58f96e7adbee5ad97e59bbee5838fe68890e58a9f");
    QTest::newRow("console text gbk") << QString::fromUtf8("获取签字图像成功") << s_uiGbk
        << QByteArray("bbf1c8a1c7a9d7d6cdbccff1b3c9b9a6");
    QTest::newRow("full-width brackets gbk") << QString::fromUtf8("获取触控详情失败（%1）") << s_uiGbk
        << QByteArray("bbf1c8a1b4a5bfd8cfeac7e9caa7b0dca3a82531a3a9");
    QTest::newRow("four-byte utf-8") << QString::fromUtf8("😀") << s_uiUtf8
                                     << QByteArray("f09f9880");
}

void TestStringProCodePage::round_trip()
{
    QFETCH(QString, text);
    QFETCH(uint, codePage);
    QFETCH(QByteArray, bytes);

    const std::wstring strWide = text.toStdWString();
    // Prefilled so the check shows success replaces the output instead of appending to it.
    std::string strNarrow = "stale";
    QCOMPARE(CStringPro::Convertwstring2string(strWide, strNarrow, codePage), 0);
    QCOMPARE(Hex(strNarrow), bytes);

    std::wstring strBack = L"stale";
    QCOMPARE(CStringPro::Convertstring2wstring(strNarrow, strBack, codePage), 0);
    // Converting back must restore exactly the wide text that went in.
    QCOMPARE(strBack, strWide);
}

void TestStringProCodePage::between_gbk_and_utf8_data()
{
    QTest::addColumn<QByteArray>("utf8");
    QTest::addColumn<QByteArray>("gbk");

    QTest::newRow("confirm") << QByteArray("e7a1aee8aea4") << QByteArray("c8b7c8cf");
    QTest::newRow("console text")
        << QByteArray("e88eb7e58f96e8a7a6e68ea7e8afa6e68385e5a4b1e8b4a5efbc882531efbc89")
        << QByteArray("bbf1c8a1b4a5bfd8cfeac7e9caa7b0dca3a82531a3a9");
    QTest::newRow("latin e acute") << QByteArray("c3a9") << QByteArray("a8a6");
    QTest::newRow("ascii") << QByteArray("4f4b") << QByteArray("4f4b");
}

void TestStringProCodePage::between_gbk_and_utf8()
{
    QFETCH(QByteArray, utf8);
    QFETCH(QByteArray, gbk);

    std::string strOut;
    // Three directions: UTF-8 to GBK, GBK to UTF-8, and UTF-8 to itself, where the bytes must come
    // back unchanged.
    QCOMPARE(CStringPro::ConvertACP(Bytes(utf8), s_uiUtf8, strOut, s_uiGbk), 0);
    QCOMPARE(Hex(strOut), gbk);
    QCOMPARE(CStringPro::ConvertACP(Bytes(gbk), s_uiGbk, strOut, s_uiUtf8), 0);
    QCOMPARE(Hex(strOut), utf8);
    QCOMPARE(CStringPro::ConvertACP(Bytes(utf8), s_uiUtf8, strOut, s_uiUtf8), 0);
    QCOMPARE(Hex(strOut), utf8);
}

void TestStringProCodePage::unsupported_code_pages_data()
{
    QTest::addColumn<uint>("source");
    QTest::addColumn<uint>("target");

    // In each row one page is outside the accepted set.
    QTest::newRow("1252 as source") << 1252u << s_uiUtf8;
    QTest::newRow("1252 as target") << s_uiUtf8 << 1252u;
    QTest::newRow("936 as source") << 936u << s_uiGbk;
    QTest::newRow("1 as target") << s_uiGbk << 1u;
}

void TestStringProCodePage::unsupported_code_pages()
{
    QFETCH(uint, source);
    QFETCH(uint, target);

    char out[16] = {};
    unsigned long ulOutLen = sizeof(out);
    // A refused page gives -9999 and leaves the output length as it was.
    QCOMPARE(CStringPro::ConvertACP("abc", 3, out, ulOutLen, source, target), -9999);
    QCOMPARE(ulOutLen, static_cast<unsigned long>(sizeof(out)));

    std::string strOut = "kept";
    QCOMPARE(CStringPro::ConvertACP(std::string("abc"), source, strOut, target), -9999);
    QCOMPARE(strOut, std::string("kept"));

    // The wrappers take only GBK and UTF-8 on their narrow side, wide characters included.
    for (unsigned int uiPage : {source == s_uiUtf8 || source == s_uiGbk ? target : source,
                                s_uiWide})
    {
        int iOutLen = sizeof(out);
        QCOMPARE(CStringPro::ConvertWChar2Char(L"abc", 3, out, iOutLen, uiPage), -9999);
        QCOMPARE(iOutLen, static_cast<int>(sizeof(out)));
        wchar_t wout[4] = {};
        iOutLen = 4;
        QCOMPARE(CStringPro::ConvertChar2WChar("abc", 3, wout, iOutLen, uiPage), -9999);
        QCOMPARE(iOutLen, 4);
        std::string strNarrow = "stale";
        QCOMPARE(CStringPro::Convertwstring2string(L"abc", strNarrow, uiPage), -9999);
        // The string wrappers clear their output on refusal, unlike ConvertACP's string form,
        // which keeps it.
        QVERIFY(strNarrow.empty());
        std::wstring strWide = L"stale";
        QCOMPARE(CStringPro::Convertstring2wstring("abc", strWide, uiPage), -9999);
        QVERIFY(strWide.empty());
    }
}

void TestStringProCodePage::invalid_input_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<uint>("source");
    QTest::addColumn<uint>("target");

    // Each input is invalid in its source encoding or has no form in the target. All must give
    // -9998 and leave the output untouched.
    QTest::newRow("byte ff as utf-8") << QByteArray("41ff42") << s_uiUtf8 << s_uiGbk;
    QTest::newRow("cut utf-8 sequence at the end") << QByteArray("41e4b8") << s_uiUtf8 << s_uiGbk;
    QTest::newRow("emoji has no gbk form") << QByteArray("f09f9880") << s_uiUtf8 << s_uiGbk;
    QTest::newRow("cut gbk pair at the end") << QByteArray("41d6") << s_uiGbk << s_uiUtf8;
    QTest::newRow("utf-8 surrogate") << QByteArray("eda080") << s_uiUtf8 << s_uiGbk;
    // glibc decodes these into wide units past U+10FFFF.
    QTest::newRow("utf-8 past u+10ffff to wide") << QByteArray("f4908080") << s_uiUtf8 << s_uiWide;
    QTest::newRow("utf-8 five-byte form to wide") << QByteArray("f888808080") << s_uiUtf8 << s_uiWide;
    QTest::newRow("utf-8 six-byte form to wide") << QByteArray("fc9797979797") << s_uiUtf8 << s_uiWide;
    // And codes wide units past U+10FFFF (little-endian here) in those forms.
    QTest::newRow("wide past u+10ffff to utf-8") << QByteArray("00001100") << s_uiWide << s_uiUtf8;
    QTest::newRow("wide 68000000 to utf-8") << QByteArray("00000068") << s_uiWide << s_uiUtf8;
    QTest::newRow("wide ffffffff to utf-8") << QByteArray("ffffffff") << s_uiWide << s_uiUtf8;
}

void TestStringProCodePage::invalid_input()
{
    QFETCH(QByteArray, input);
    QFETCH(uint, source);
    QFETCH(uint, target);

    std::string strOut = "kept";
    QCOMPARE(CStringPro::ConvertACP(Bytes(input), source, strOut, target), -9998);
    QCOMPARE(strOut, std::string("kept"));
}

void TestStringProCodePage::invalid_utf8_leaves_each_output_as_documented()
{
    // A valid 'a' followed by an invalid byte.
    const std::string strBad = Bytes("61ff");

    std::wstring strWide = L"stale";
    // Convertstring2wstring clears its output on failure, while ConvertACP below keeps it.
    QCOMPARE(CStringPro::Convertstring2wstring(strBad, strWide, s_uiUtf8), -9998);
    QVERIFY(strWide.empty());

    std::string strNarrow = "kept";
    QCOMPARE(CStringPro::ConvertACP(strBad, s_uiUtf8, strNarrow, s_uiGbk), -9998);
    QCOMPARE(strNarrow, std::string("kept"));

    // The buffer form keeps its length and may hold what came before the bad byte.
    wchar_t wout[8] = {};
    int iOutLen = 8;
    QCOMPARE(CStringPro::ConvertChar2WChar(strBad.data(), 2, wout, iOutLen, s_uiUtf8), -9998);
    QCOMPARE(iOutLen, 8);
    // The unit converted before the bad byte may already be in the buffer.
    QCOMPARE(wout[0], L'a');

    // A lone surrogate is no character and cannot become UTF-8 either.
    strNarrow = "stale";
    // 0xD800 alone, with no second half.
    QCOMPARE(CStringPro::Convertwstring2string(std::wstring{L'a', static_cast<wchar_t>(0xD800)},
                                               strNarrow, s_uiUtf8), -9998);
    QVERIFY(strNarrow.empty());
}

void TestStringProCodePage::buffer_lengths_in_and_out()
{
    // Zero-initialized, so std::string(out) finds a terminator without relying on the function to
    // write one.
    char out[13] = {};
    int iOutLen = sizeof(out);
    QCOMPARE(CStringPro::ConvertWChar2Char(L"abc", 3, out, iOutLen, s_uiUtf8), 0);
    // On success iOutLen is replaced by the length used, here 3 bytes.
    QCOMPARE(iOutLen, 3);
    QCOMPARE(std::string(out), std::string("abc"));

    wchar_t wout[8] = {};
    iOutLen = 8;
    const std::string strGbk = Bytes("d6d0cec4");
    QCOMPARE(CStringPro::ConvertChar2WChar(strGbk.data(), 4, wout, iOutLen, s_uiGbk), 0);
    // Four GBK bytes hold two characters, so the output length becomes 2 units.
    QCOMPARE(iOutLen, 2);
    QCOMPARE(std::wstring(wout), QString::fromUtf8("中文").toStdWString());

    unsigned long ulOutLen = sizeof(out);
    QCOMPARE(CStringPro::ConvertACP(strGbk.data(), 4, out, ulOutLen, s_uiGbk, s_uiUtf8), 0);
    // ConvertACP counts its output length in bytes: 6 here.
    QCOMPARE(ulOutLen, 6ul);
    QCOMPARE(Hex(std::string(out, ulOutLen)), QByteArray("e4b8ade69687"));

    // The buffer form also reaches wide characters.
    ulOutLen = sizeof(wout);
    QCOMPARE(CStringPro::ConvertACP(strGbk.data(), 4, reinterpret_cast<char*>(wout), ulOutLen,
                                    s_uiGbk, s_uiWide), 0);
    // For wide output ConvertACP still counts bytes, 2 units times sizeof(wchar_t), while
    // ConvertChar2WChar counts units.
    QCOMPARE(ulOutLen, 2 * sizeof(wchar_t));
}

void TestStringProCodePage::output_space_is_never_overrun_data()
{
    QTest::addColumn<int>("space");
    QTest::addColumn<int>("code");

    // Each row offers some space for UTF-8 output of which 6 bytes are needed; anything less must
    // fail.
    QTest::newRow("exactly enough") << 6 << 0;
    QTest::newRow("one short") << 5 << -9998;
    QTest::newRow("half") << 3 << -9998;
    QTest::newRow("none") << 0 << -9998;
}

void TestStringProCodePage::output_space_is_never_overrun()
{
    QFETCH(int, space);
    QFETCH(int, code);

    // Two ideographs need six UTF-8 bytes; every byte past the space must stay as it was.
    const std::wstring strText = QString::fromUtf8("中文").toStdWString();
    char out[16];
    std::fill(std::begin(out), std::end(out), s_cGuard);
    int iOutLen = space;
    QCOMPARE(CStringPro::ConvertWChar2Char(strText.data(), 2, out, iOutLen, s_uiUtf8), code);
    // On failure iOutLen stays as offered. In the exact row success sets it to 6, which equals the
    // space.
    QCOMPARE(iOutLen, space);
    for (int i = space; i < static_cast<int>(sizeof(out)); ++i)
        QCOMPARE(out[i], s_cGuard);

    // The same for wide output, counted in units.
    wchar_t wout[4];
    std::fill(std::begin(wout), std::end(wout), L'~');
    // space / 3 gives 6 → 2, 5 → 1, 3 → 1 and 0 → 0, so only the exact row has room for both
    // units.
    const int iUnits = space / 3; // 2 units needed
    iOutLen = iUnits;
    const std::string strUtf8 = Bytes("e4b8ade69687");
    QCOMPARE(CStringPro::ConvertChar2WChar(strUtf8.data(), 6, wout, iOutLen, s_uiUtf8),
             iUnits >= 2 ? 0 : -9998);
    for (int i = iUnits; i < 4; ++i)
        QCOMPARE(wout[i], L'~');
}

void TestStringProCodePage::refused_lengths_leave_outputs_alone()
{
    // Negative lengths would become huge unsigned ones.
    char out[8];
    std::fill(std::begin(out), std::end(out), s_cGuard);
    int iOutLen = sizeof(out);
    // A negative input length is refused and leaves the output length alone.
    QCOMPARE(CStringPro::ConvertWChar2Char(L"abc", -1, out, iOutLen, s_uiUtf8), -9998);
    QCOMPARE(iOutLen, static_cast<int>(sizeof(out)));
    // A negative output length is refused too and kept as given.
    iOutLen = -4;
    QCOMPARE(CStringPro::ConvertWChar2Char(L"abc", 3, out, iOutLen, s_uiUtf8), -9998);
    QCOMPARE(iOutLen, -4);
    wchar_t wout[2] = {L'~', L'~'};
    iOutLen = 2;
    QCOMPARE(CStringPro::ConvertChar2WChar("abc", -3, wout, iOutLen, s_uiUtf8), -9998);
    QCOMPARE(iOutLen, 2);
    // The refused calls wrote nothing into either buffer.
    QCOMPARE(out[0], s_cGuard);
    QCOMPARE(wout[0], L'~');

    // A null buffer with a length is no text.
    unsigned long ulOutLen = sizeof(out);
    // Null input with a length of 3 and null output with room both give -9998.
    QCOMPARE(CStringPro::ConvertACP(nullptr, 3, out, ulOutLen, s_uiUtf8, s_uiGbk), -9998);
    QCOMPARE(CStringPro::ConvertACP("abc", 3, nullptr, ulOutLen, s_uiUtf8, s_uiGbk), -9998);
    QCOMPARE(ulOutLen, static_cast<unsigned long>(sizeof(out)));
}

void TestStringProCodePage::string_acp_offers_twice_the_input()
{
    std::string strOut = "kept";
    // The string form offers twice the input's length in output bytes, 6 for "abc", and three wide
    // characters here need more, so it fails and keeps the output.
    QCOMPARE(CStringPro::ConvertACP(std::string("abc"), s_uiUtf8, strOut, s_uiWide), -9998);
    QCOMPARE(strOut, std::string("kept"));

    // GBK pairs become UTF-8 triples: within twice the size.
    QCOMPARE(CStringPro::ConvertACP(Bytes("d6d0"), s_uiGbk, strOut, s_uiUtf8), 0);
    QCOMPARE(Hex(strOut), QByteArray("e4b8ad"));
}

void TestStringProCodePage::empty_input()
{
    char out[4] = {s_cGuard, s_cGuard, s_cGuard, s_cGuard};
    unsigned long ulOutLen = sizeof(out);
    // Empty input succeeds, reports length 0 and writes nothing.
    QCOMPARE(CStringPro::ConvertACP("", 0, out, ulOutLen, s_uiUtf8, s_uiGbk), 0);
    QCOMPARE(ulOutLen, 0ul);
    QCOMPARE(out[0], s_cGuard);
    ulOutLen = 0;
    // Null pointers are accepted when both lengths are 0.
    QCOMPARE(CStringPro::ConvertACP(nullptr, 0, nullptr, ulOutLen, s_uiGbk, s_uiWide), 0);

    int iOutLen = 4;
    QCOMPARE(CStringPro::ConvertWChar2Char(L"", 0, out, iOutLen, s_uiGbk), 0);
    QCOMPARE(iOutLen, 0);

    std::string strNarrow = "stale";
    std::wstring strWide = L"stale";
    // An empty result still clears a stale output.
    QCOMPARE(CStringPro::Convertwstring2string(std::wstring(), strNarrow, s_uiUtf8), 0);
    QVERIFY(strNarrow.empty());
    QCOMPARE(CStringPro::Convertstring2wstring(std::string(), strWide, s_uiGbk), 0);
    QVERIFY(strWide.empty());
    strNarrow = "stale";
    QCOMPARE(CStringPro::ConvertACP(std::string(), s_uiUtf8, strNarrow, s_uiWide), 0);
    QVERIFY(strNarrow.empty());
}

void TestStringProCodePage::zero_inside_the_text_is_kept()
{
    // The zero in the middle must survive both ways, so conversion goes by length, not by
    // terminator.
    const std::string strNarrow("a\0b", 3);
    const std::wstring strWide(L"a\0b", 3);
    std::wstring strWideOut;
    QCOMPARE(CStringPro::Convertstring2wstring(strNarrow, strWideOut, s_uiUtf8), 0);
    QCOMPARE(strWideOut, strWide);
    std::string strNarrowOut;
    QCOMPARE(CStringPro::Convertwstring2string(strWide, strNarrowOut, s_uiGbk), 0);
    QCOMPARE(strNarrowOut, strNarrow);
}

// QTEST_APPLESS_MAIN runs the tests without creating any application object.
QTEST_APPLESS_MAIN(TestStringProCodePage)
#include "tst_stringpro_codepage.moc"
