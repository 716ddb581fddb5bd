// Case, search, splitting, replacing and trimming of narrow and wide texts.
#include <QtTest>

#include <clocale>

#include "stringpro.h"

namespace
{

// Checks CStringPro's text helpers on narrow and wide strings, and for search and split on C
// pointers too. N and W turn a QString column into the two string kinds, and FromPieces turns
// split results back, so one QString table drives every overload. initTestCase fixes the C locale
// before any row. The one test that switches to a UTF-8 locale restores the old one before it
// compares anything. Some replace rows hold different narrow and wide results, recording how each
// overload treats a match that a replacement brings about.
std::string N(const QString& str) { return str.toStdString(); }
std::wstring W(const QString& str) { return str.toStdWString(); }

// Keeps the vector's order, so the pieces are compared in sequence with the row's list.
QStringList FromPieces(const std::vector<std::string>& vec)
{
    QStringList list;
    for (const auto& s : vec)
        list << QString::fromStdString(s);
    return list;
}

QStringList FromPieces(const std::vector<std::wstring>& vec)
{
    QStringList list;
    for (const auto& s : vec)
        list << QString::fromStdWString(s);
    return list;
}

} // namespace

class TestStringProText : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void case_conversion_data();
    void case_conversion();
    void wide_case_uses_single_byte_table_data();
    void wide_case_uses_single_byte_table();

    void search_predicates_data();
    void search_predicates();
    void compare_no_case_data();
    void compare_no_case();
    void bool_words_data();
    void bool_words();

    void split_data();
    void split();
    void split_empty_text_keeps_callers_pieces();
    void split_empty_separator_returns();

    void replace_modes_data();
    void replace_modes();
    void replace_that_would_repeat_for_ever_returns_data();
    void replace_that_would_repeat_for_ever_returns();
    void replace_in_long_texts();
    void trim_data();
    void trim();
};

void TestStringProText::initTestCase()
{
    // Case work follows the process locale; the tests fix the plain one.
    std::setlocale(LC_ALL, "C");
}

void TestStringProText::case_conversion_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("upper");
    QTest::addColumn<QString>("lower");

    // Only ASCII letters change; digits, signs and the blank come back as they are.
    QTest::newRow("mixed ascii") << "Abc-z1" << "ABC-Z1" << "abc-z1";
    QTest::newRow("empty") << "" << "" << "";
    QTest::newRow("digits and signs") << "0-9 _#" << "0-9 _#" << "0-9 _#";
}

void TestStringProText::case_conversion()
{
    QFETCH(QString, text);
    QFETCH(QString, upper);
    QFETCH(QString, lower);

    QCOMPARE(CStringPro::ToUpper(N(text)), N(upper));
    QCOMPARE(CStringPro::ToLower(N(text)), N(lower));
    QCOMPARE(CStringPro::ToUpper(W(text)), W(upper));
    QCOMPARE(CStringPro::ToLower(W(text)), W(lower));
}

void TestStringProText::wide_case_uses_single_byte_table_data()
{
    QTest::addColumn<uint>("element");

    QTest::newRow("cyrillic capital zhe") << 0x0416u;
    QTest::newRow("cyrillic small zhe") << 0x0436u;
    QTest::newRow("cjk ideograph") << 0x4E2Du;
    // Its low byte is 'a': a twin that cut elements to bytes would give 'A'.
    QTest::newRow("s caron, low byte a") << 0x0161u;
    QTest::newRow("latin-1 e acute") << 0x00E9u;
    QTest::newRow("beyond unicode") << 0x7FFFFF61u;
}

void TestStringProText::wide_case_uses_single_byte_table()
{
    QFETCH(uint, element);

    // Under a UTF-8 locale the wide-character functions would change the Cyrillic and Latin
    // letters; the single-byte table changes only ASCII there.
    const std::string strOldLocale = std::setlocale(LC_CTYPE, nullptr);
    QVERIFY(std::setlocale(LC_CTYPE, "C.UTF-8"));
    const std::wstring strText{L'x', static_cast<wchar_t>(element), L'Y'};
    const std::wstring strUpper = CStringPro::ToUpper(strText);
    const std::wstring strLower = CStringPro::ToLower(strText);
    std::string strByteUpper, strByteLower;
    // The low byte is built for every row but used only when the element fits in a byte, since the
    // cast cuts larger ones.
    const std::string strByte(1, static_cast<char>(element));
    if (element <= 0xFF)
    {
        strByteUpper = CStringPro::ToUpper(strByte);
        strByteLower = CStringPro::ToLower(strByte);
    }
    // The locale is restored before any QCOMPARE, because a failing compare returns at once and
    // would otherwise leave C.UTF-8 in place for the later tests.
    std::setlocale(LC_CTYPE, strOldLocale.c_str());

    // Only the ASCII x and Y around the element change; the element itself must come back
    // unchanged in both directions.
    QCOMPARE(strUpper, (std::wstring{L'X', static_cast<wchar_t>(element), L'Y'}));
    QCOMPARE(strLower, (std::wstring{L'x', static_cast<wchar_t>(element), L'y'}));
    if (element <= 0xFF)
    {
        QCOMPARE(strByteUpper, strByte);
        QCOMPARE(strByteLower, strByte);
    }
}

void TestStringProText::search_predicates_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("part");
    QTest::addColumn<bool>("ignoreCase");
    QTest::addColumn<bool>("expected");

    // Each op runs through four overloads, string and pointer forms in narrow and wide, and all
    // four must give the row's answer.
    QTest::newRow("contains, case ignored") << "contains" << "Hello" << "LL" << true << true;
    QTest::newRow("contains, case kept") << "contains" << "Hello" << "LL" << false << false;
    QTest::newRow("contains, exact") << "contains" << "Hello" << "ll" << false << true;
    // An empty part is found in any text, even an empty one.
    QTest::newRow("contains, empty part") << "contains" << "Hello" << "" << false << true;
    QTest::newRow("contains, empty part in empty text") << "contains" << "" << "" << true << true;
    QTest::newRow("contains, part longer") << "contains" << "ab" << "abc" << true << false;

    QTest::newRow("begin, empty prefix") << "begin" << "abc" << "" << false << true;
    QTest::newRow("begin, prefix one longer") << "begin" << "abc" << "abcd" << false << false;
    QTest::newRow("begin, case ignored") << "begin" << "/USR/lib" << "/usr" << true << true;
    QTest::newRow("begin, case kept") << "begin" << "/USR/lib" << "/usr" << false << false;
    QTest::newRow("begin, only later") << "begin" << "xab" << "ab" << false << false;

    QTest::newRow("end, suffix longer") << "end" << "ab" << "abc" << false << false;
    QTest::newRow("end, one-element suffix of empty") << "end" << "" << "x" << true << false;
    QTest::newRow("end, case ignored") << "end" << "libcore.SO" << ".so" << true << true;
    QTest::newRow("end, case kept") << "end" << "libcore.SO" << ".so" << false << false;
    QTest::newRow("end, empty suffix") << "end" << "abc" << "" << false << true;
    QTest::newRow("end, only earlier") << "end" << "abx" << "ab" << false << false;
    QTest::newRow("end, also earlier") << "end" << "abab" << "ab" << false << true;
    // aaa ends with aa even though another aa starts one place earlier.
    QTest::newRow("end, overlapping repeats") << "end" << "aaa" << "aa" << false << true;
}

void TestStringProText::search_predicates()
{
    QFETCH(QString, op);
    QFETCH(QString, text);
    QFETCH(QString, part);
    QFETCH(bool, ignoreCase);
    QFETCH(bool, expected);

    const std::string n = N(text), nPart = N(part);
    const std::wstring w = W(text), wPart = W(part);
    bool bNarrow = false, bWide = false, bNarrowPtr = false, bWidePtr = false;
    if (op == "contains")
    {
        bNarrow = CStringPro::Contains(n, nPart, ignoreCase);
        bWide = CStringPro::Contains(w, wPart, ignoreCase);
        bNarrowPtr = CStringPro::Contains(n.c_str(), nPart.c_str(), ignoreCase);
        bWidePtr = CStringPro::Contains(w.c_str(), wPart.c_str(), ignoreCase);
    }
    else if (op == "begin")
    {
        bNarrow = CStringPro::IsBeginWith(n, nPart, ignoreCase);
        bWide = CStringPro::IsBeginWith(w, wPart, ignoreCase);
        bNarrowPtr = CStringPro::IsBeginWith(n.c_str(), nPart.c_str(), ignoreCase);
        bWidePtr = CStringPro::IsBeginWith(w.c_str(), wPart.c_str(), ignoreCase);
    }
    else
    {
        bNarrow = CStringPro::IsEndWith(n, nPart, ignoreCase);
        bWide = CStringPro::IsEndWith(w, wPart, ignoreCase);
        bNarrowPtr = CStringPro::IsEndWith(n.c_str(), nPart.c_str(), ignoreCase);
        bWidePtr = CStringPro::IsEndWith(w.c_str(), wPart.c_str(), ignoreCase);
    }
    QCOMPARE(bNarrow, expected);
    QCOMPARE(bWide, expected);
    QCOMPARE(bNarrowPtr, expected);
    QCOMPARE(bWidePtr, expected);
}

void TestStringProText::compare_no_case_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("equal");

    // Texts are equal only when their lengths match and their letters match apart from case, so a
    // trailing blank or a missing letter makes them differ.
    QTest::newRow("id names") << "idVendor" << "IDVENDOR" << true;
    QTest::newRow("trailing blank") << "idVendor " << "IDVENDOR" << false;
    QTest::newRow("both empty") << "" << "" << true;
    QTest::newRow("one empty") << "" << "a" << false;
    QTest::newRow("prefix only") << "png" << "pn" << false;
}

void TestStringProText::compare_no_case()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, equal);

    QCOMPARE(CStringPro::CompareNoCase(N(a), N(b)), equal);
    QCOMPARE(CStringPro::CompareNoCase(W(a), W(b)), equal);
    // The narrow pair is also compared the other way round, so a prefix is refused from either
    // side.
    QCOMPARE(CStringPro::CompareNoCase(N(b), N(a)), equal);

}

void TestStringProText::bool_words_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isBool");
    QTest::addColumn<bool>("value");

    // Only the words true and false count, in any mix of case. Digits, other words and surrounding
    // blanks do not count, and ToBool gives false for all of those.
    QTest::newRow("TRUE") << "TRUE" << true << true;
    QTest::newRow("False") << "False" << true << false;
    QTest::newRow("true") << "true" << true << true;
    QTest::newRow("tRuE") << "tRuE" << true << true;
    QTest::newRow("false") << "false" << true << false;
    QTest::newRow("1") << "1" << false << false;
    QTest::newRow("yes") << "yes" << false << false;
    QTest::newRow("blank before") << " true" << false << false;
    QTest::newRow("blank after") << "true " << false << false;
    QTest::newRow("empty") << "" << false << false;
}

void TestStringProText::bool_words()
{
    QFETCH(QString, text);
    QFETCH(bool, isBool);
    QFETCH(bool, value);

    QCOMPARE(CStringPro::IsBool(N(text)), isBool);
    QCOMPARE(CStringPro::IsBool(W(text)), isBool);
    QCOMPARE(CStringPro::ToBool(N(text)), value);
    QCOMPARE(CStringPro::ToBool(W(text)), value);
}

void TestStringProText::split_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<bool>("keepEmpty");
    QTest::addColumn<QStringList>("pieces");

    QTest::newRow("key=value") << "Vendor=0001" << "=" << false << QStringList{"Vendor", "0001"};
    // Only the blank line splits, so the newline at the very end stays in the last piece.
    QTest::newRow("blocks")
        << "I: Bus=0003\nN: Name=\"pad\"\n\nI: Bus=0011\n" << "\n\n" << false
        << QStringList{"I: Bus=0003\nN: Name=\"pad\"", "I: Bus=0011\n"};
    QTest::newRow("two in a row, drop") << "x  y" << " " << false << QStringList{"x", "y"};
    // Separators next to each other leave an empty piece between them, which only keepEmpty keeps.
    QTest::newRow("two in a row, keep") << "x  y" << " " << true << QStringList{"x", "", "y"};
    QTest::newRow("at both ends, drop") << ",a,b," << "," << false << QStringList{"a", "b"};
    QTest::newRow("at both ends, keep") << ",a,b," << "," << true << QStringList{"", "a", "b", ""};
    QTest::newRow("no separator") << "abc" << "," << false << QStringList{"abc"};
    QTest::newRow("no separator, keep") << "abc" << "," << true << QStringList{"abc"};
    // Matches do not overlap: aa is taken at the start, leaving a single a, with an empty piece
    // before it.
    QTest::newRow("doubled letter, keep") << "aaa" << "aa" << true << QStringList{"", "a"};
    QTest::newRow("doubled letter, drop") << "aaa" << "aa" << false << QStringList{"a"};
    // -+ is matched as a whole, not as a set of characters, so a lone - or + stays inside a piece.
    QTest::newRow("separator as a unit") << "a-b+c-+d" << "-+" << false << QStringList{"a-b+c", "d"};
    QTest::newRow("only separators, drop") << ",,," << "," << false << QStringList{};
    // With empty pieces kept, n separators make n + 1 pieces: two commas give three empty texts.
    QTest::newRow("only separators, keep") << ",," << "," << true << QStringList{"", "", ""};
    QTest::newRow("separator longer than text") << "ab" << "abc" << false << QStringList{"ab"};
}

void TestStringProText::split()
{
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QFETCH(bool, keepEmpty);
    QFETCH(QStringList, pieces);

    // Old pieces must go: every vector starts with a leftover.
    std::vector<std::string> vecNarrow{"old"}, vecNarrowPtr{"old"};
    std::vector<std::wstring> vecWide{L"old"}, vecWidePtr{L"old"};
    const std::string n = N(text), nSep = N(separator);
    const std::wstring w = W(text), wSep = W(separator);

    // The returned count must equal the number of pieces left in the vector.
    QCOMPARE(CStringPro::SplitString(n, nSep, vecNarrow, keepEmpty), pieces.size());
    QCOMPARE(FromPieces(vecNarrow), pieces);
    QCOMPARE(CStringPro::SplitString(w, wSep, vecWide, keepEmpty), pieces.size());
    QCOMPARE(FromPieces(vecWide), pieces);
    QCOMPARE(CStringPro::SplitString(n.c_str(), nSep.c_str(), vecNarrowPtr, keepEmpty),
             pieces.size());
    QCOMPARE(FromPieces(vecNarrowPtr), pieces);
    QCOMPARE(CStringPro::SplitString(w.c_str(), wSep.c_str(), vecWidePtr, keepEmpty),
             pieces.size());
    QCOMPARE(FromPieces(vecWidePtr), pieces);
}

// An empty text returns 0 and leaves the vector as it was, unlike a split that finds pieces, which
// replaces the old content.
void TestStringProText::split_empty_text_keeps_callers_pieces()
{
    for (bool bKeepEmpty : {false, true})
    {
        std::vector<std::string> vecNarrow{"a", "b", "c"};
        std::vector<std::wstring> vecWide{L"a", L"b", L"c"};
        QCOMPARE(CStringPro::SplitString(std::string(), ",", vecNarrow, bKeepEmpty), 0);
        QCOMPARE(CStringPro::SplitString(std::wstring(), L",", vecWide, bKeepEmpty), 0);
        QCOMPARE(CStringPro::SplitString("", ",", vecNarrow, bKeepEmpty), 0);
        QCOMPARE(FromPieces(vecNarrow), (QStringList{"a", "b", "c"}));
        QCOMPARE(FromPieces(vecWide), (QStringList{"a", "b", "c"}));
    }
}

// An empty separator gives the whole text as one piece and still replaces what the vector held.
void TestStringProText::split_empty_separator_returns()
{
    std::vector<std::string> vecNarrow{"old"};
    std::vector<std::wstring> vecWide;
    QCOMPARE(CStringPro::SplitString("a,b", "", vecNarrow, true), 1);
    QCOMPARE(FromPieces(vecNarrow), QStringList{"a,b"});
    QCOMPARE(CStringPro::SplitString(L"a,b", L"", vecWide, false), 1);
    QCOMPARE(FromPieces(vecWide), QStringList{"a,b"});
}

void TestStringProText::replace_modes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("narrow");
    QTest::addColumn<QString>("wide");

    // Empty text gives empty text in every valid mode, whatever the count.
    for (int iMode = 0; iMode <= 4; ++iMode)
        QTest::addRow("empty text, mode %d", iMode) << "" << "a" << "b" << iMode << 5 << "" << "";
    // Modes outside 0 to 4 leave the text unchanged.
    QTest::newRow("mode 5") << "aaa" << "a" << "b" << 5 << 5 << "aaa" << "aaa";
    QTest::newRow("mode -1") << "aaa" << "a" << "b" << -1 << 5 << "aaa" << "aaa";

    // Mode 0 works at the start. It keeps replacing while the text still begins with the search,
    // so xxab loses both x's, but once y stands first the loop stops at yxab.
    QTest::newRow("0, strips repeats") << "xxab" << "x" << "" << 0 << 0 << "ab" << "ab";
    QTest::newRow("0, one replacement") << "xxab" << "x" << "y" << 0 << 0 << "yxab" << "yxab";
    QTest::newRow("0, not at start") << "axx" << "x" << "" << 0 << 0 << "axx" << "axx";
    QTest::newRow("0, search longer than text") << "a" << "ab" << "" << 0 << 0 << "a" << "a";
    // Each removal can bring a new match to the start: abbb becomes abb, then ab, then a, after
    // three replacements.
    QTest::newRow("0, shrinking chain") << "abbb" << "ab" << "a" << 0 << 0 << "a" << "a";

    // Mode 1 does the same at the end. abxx loses both x's, xyxyxy becomes empty, and a y at the
    // end stops it after one replacement.
    QTest::newRow("1, strips repeats") << "abxx" << "x" << "" << 1 << 0 << "ab" << "ab";
    QTest::newRow("1, only repeats") << "xyxyxy" << "xy" << "" << 1 << 0 << "" << "";
    QTest::newRow("1, one replacement") << "abxx" << "x" << "y" << 1 << 0 << "abxy" << "abxy";
    QTest::newRow("1, not at end") << "xxa" << "x" << "" << 1 << 0 << "xxa" << "xxa";

    // Mode 2 replaces the first count matches. A count of 0 or below changes nothing, and a count
    // beyond the number of matches replaces all of them.
    QTest::newRow("2, count 2") << "aaa" << "a" << "b" << 2 << 2 << "bba" << "bba";
    QTest::newRow("2, count 0") << "aaa" << "a" << "b" << 2 << 0 << "aaa" << "aaa";
    QTest::newRow("2, negative count") << "aaa" << "a" << "b" << 2 << -3 << "aaa" << "aaa";
    QTest::newRow("2, count beyond") << "aaa" << "a" << "b" << 2 << 9 << "bbb" << "bbb";
    // Inserted text is searched again: a becomes aa, and the second replacement turns one of those
    // a's into aa, giving aaa.
    QTest::newRow("2, replacement found again") << "a" << "a" << "aa" << 2 << 2 << "aaa" << "aaa";
    // Mode 3 counts from the end, replacing the last count matches, so abcabc with bc and count 1
    // gives abca-.
    QTest::newRow("3, count 1") << "aaa" << "a" << "b" << 3 << 1 << "aab" << "aab";
    QTest::newRow("3, count 0") << "aaa" << "a" << "b" << 3 << 0 << "aaa" << "aaa";
    QTest::newRow("3, negative count") << "aaa" << "a" << "b" << 3 << -1 << "aaa" << "aaa";
    QTest::newRow("3, longer search") << "abcabc" << "bc" << "-" << 3 << 1 << "abca-" << "abca-";

    // Mode 4 replaces every match and ignores count.
    QTest::newRow("4, backslashes") << "C:\\a\\b\\c.txt" << "\\" << "/" << 4 << 0
                                    << "C:/a/b/c.txt" << "C:/a/b/c.txt";
    QTest::newRow("4, not found") << "abc" << "x" << "y" << 4 << 0 << "abc" << "abc";
    QTest::newRow("4, count ignored") << "aXbXc" << "X" << "--" << 4 << 1 << "a--b--c" << "a--b--c";
    // Where the twins part: "ab" formed with the text before the cut.
    QTest::newRow("4, aabb less ab") << "aabb" << "ab" << "" << 4 << 0 << "ab" << "";
    // Formed with the text after the replacement: both find it.
    QTest::newRow("4, formed with text after") << "xbb" << "xb" << "x" << 4 << 0 << "x" << "x";
    // The narrow results in these rows match a search that resumes where the last replacement
    // began. Matches starting inside or after the replacement are found again; ones starting
    // before it are not. Here :: never forms a dot, so both overloads give a::b::c.
    QTest::newRow("4, growing, no re-forming")
        << "a.b.c" << "." << "::" << 4 << 0 << "a::b::c" << "a::b::c";
    // Narrow: the ab at index 1 becomes bcc, giving abcc, whose ab starts before the replacement
    // and stays. Wide: aab becomes abcc and then bcccc.
    QTest::newRow("4, growing, formed with text before")
        << "aab" << "ab" << "bcc" << 4 << 0 << "abcc" << "bcccc";
    // The third ba lies wholly in the first two replacements: the wide twin still ends, and
    // must replace it too.
    QTest::newRow("4, formed by two replacements")
        << "baa" << "ba" << "abb" << 4 << 0 << "ababb" << "aabbbb";
    // Each a doubles the b's in front of it: the wide run ends after 131071 replacements.
    QTest::newRow("4, growing, ends late")
        << QString(17, 'a') + "b" << "ab" << "bba" << 4 << 0 << QString(16, 'a') + "bba"
        << QString(131072, 'b') + QString(17, 'a');
    // Narrow: the middle ab becomes ba, and that a keeps meeting the next b, travelling 300 places
    // to the end. Wide: swapping goes on until every b stands first, 300 × 300 replacements.
    QTest::newRow("4, same length, ends late")
        << QString(300, 'a') + QString(300, 'b') << "ab" << "ba" << 4 << 0
        << QString(299, 'a') + QString(300, 'b') + "a" << QString(300, 'b') + QString(300, 'a');
}

void TestStringProText::replace_modes()
{
    QFETCH(QString, text);
    QFETCH(QString, search);
    QFETCH(QString, replacement);
    QFETCH(int, mode);
    QFETCH(int, count);
    QFETCH(QString, narrow);
    QFETCH(QString, wide);

    QCOMPARE(CStringPro::ReplaceFromString(N(text), N(search), N(replacement), mode, count),
             N(narrow));
    QCOMPARE(CStringPro::ReplaceFromString(W(text), W(search), W(replacement), mode, count),
             W(wide));
    // RemoveFromString is checked only for empty replacements, where it must give the same texts
    // as ReplaceFromString.
    if (replacement.isEmpty())
    {
        QCOMPARE(CStringPro::RemoveFromString(N(text), N(search), mode, count), N(narrow));
        QCOMPARE(CStringPro::RemoveFromString(W(text), W(search), mode, count), W(wide));
    }
}

void TestStringProText::replace_that_would_repeat_for_ever_returns_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("narrow");
    QTest::addColumn<QString>("wide");

    // An empty search leaves the text unchanged in modes 0, 1 and 4.
    for (int iMode : {0, 1, 4})
        QTest::addRow("empty search, mode %d", iMode) << "abc" << "" << "x" << iMode << "abc" << "abc";
    // aab gives axab after one replacement, even though axab still begins with a. The next rows
    // expect the same single step where the replacement begins with, ends with or equals the
    // search.
    QTest::newRow("0, replacement begins with it") << "aab" << "a" << "ax" << 0 << "axab" << "axab";
    QTest::newRow("0, replacement is it") << "ab" << "a" << "a" << 0 << "ab" << "ab";
    QTest::newRow("1, replacement ends with it") << "baa" << "a" << "xa" << 1 << "baxa" << "baxa";
    // Each original a is replaced once and the a inside each bab is left, so a-a gives bab-bab for
    // both overloads.
    QTest::newRow("4, replacement holds it") << "a-a" << "a" << "bab" << 4 << "bab-bab" << "bab-bab";
    QTest::newRow("4, replacement is it") << "aa" << "a" << "a" << 4 << "aa" << "aa";
    // Searching from the start, bbaa keeps forming ab with the text before it.
    QTest::newRow("4, wide growth without end") << "aab" << "ab" << "bbaa" << 4 << "abbaa"
                                                << "bbaabaa";
}

void TestStringProText::replace_that_would_repeat_for_ever_returns()
{
    QFETCH(QString, text);
    QFETCH(QString, search);
    QFETCH(QString, replacement);
    QFETCH(int, mode);
    QFETCH(QString, narrow);
    QFETCH(QString, wide);

    // Count is 0 throughout; each row checks only that the call returns with the stated text.
    QCOMPARE(CStringPro::ReplaceFromString(N(text), N(search), N(replacement), mode, 0), N(narrow));
    QCOMPARE(CStringPro::ReplaceFromString(W(text), W(search), W(replacement), mode, 0), W(wide));
}

void TestStringProText::replace_in_long_texts()
{
    const int iCount = 200000;
    const std::string strPath(iCount, '\\');
    // Mode 4 doubles every backslash into two slashes. Mode 0 then removes the whole run from the
    // start, and mode 3 with half the count turns only the back half into slashes.
    QCOMPARE(CStringPro::ReplaceFromString(strPath, "\\", "//", 4, 0), std::string(2 * iCount, '/'));
    QCOMPARE(CStringPro::RemoveFromString(strPath, "\\", 0, 0), std::string());
    QCOMPARE(CStringPro::ReplaceFromString(strPath, "\\", "/", 3, iCount / 2),
             std::string(iCount / 2, '\\') + std::string(iCount / 2, '/'));

    // Nested pairs: the wide twin undoes all of them, the narrow one only the middle pair.
    const std::string strNested = std::string(iCount, 'a') + std::string(iCount, 'b');
    // Narrow: the single ab in the middle goes, and the search resumes on b's, leaving 199999 of
    // each letter.
    QCOMPARE(CStringPro::RemoveFromString(strNested, "ab", 4, 0),
             std::string(iCount - 1, 'a') + std::string(iCount - 1, 'b'));
    QCOMPARE(CStringPro::RemoveFromString(std::wstring(strNested.begin(), strNested.end()), L"ab", 4, 0),
             std::wstring());
    // Mode 2 with a count of 200000 finds and removes the middle pair each time, 200000 times,
    // leaving nothing.
    QCOMPARE(CStringPro::RemoveFromString(strNested, "ab", 2, iCount), std::string());

    // A wide run that ends just within 64 MiB of text still gives its exact result.
    const std::wstring strDoubling = std::wstring(23, L'a') + L'b';
    // Each of the 23 a's doubles the b's before it, so the result holds 2^23 b's after 2^23 - 1
    // replacements.
    QCOMPARE(CStringPro::ReplaceFromString(strDoubling, L"ab", L"bba", 4, 0),
             std::wstring(size_t(1) << 23, L'b') + std::wstring(23, L'a'));
}

void TestStringProText::trim_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("trimmed");

    // At the front, blanks are removed first and then tabs. Blank, tab, x loses both, but tab,
    // blank, x keeps the blank that lay behind the tab.
    QTest::newRow("blank tab x") << " \tx" << "x";
    QTest::newRow("tab blank x") << "\t x" << " x";
    // At the end the order is the same: a tab after a blank goes but the blank before it stays,
    // while x, tab, blank loses both.
    QTest::newRow("x blank tab") << "x \t" << "x ";
    QTest::newRow("x tab blank") << "x\t " << "x";
    // Line feeds are removed at the end but carriage returns are not, so x followed by CR LF keeps
    // its CR.
    QTest::newRow("x cr lf") << "x\r\n" << "x\r";
    QTest::newRow("x lf") << "x\n" << "x";
    QTest::newRow("blanks only") << "    " << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("inner white space stays") << "  a \t b\r\n" << "a \t b\r";
    // Vertical tab and form feed are not among the trimmed characters.
    QTest::newRow("vertical tab and form feed stay") << "\vx\f" << "\vx\f";
    // Each kind goes as a whole run: both blanks and both tabs at the front, both line feeds at
    // the end, while the two carriage returns stay.
    QTest::newRow("repeats of each") << "  \t\tx\r\r\n\n" << "x\r\r";
}

void TestStringProText::trim()
{
    QFETCH(QString, text);
    QFETCH(QString, trimmed);

    QCOMPARE(CStringPro::TrimString(N(text)), N(trimmed));
    QCOMPARE(CStringPro::TrimString(W(text)), W(trimmed));
}

QTEST_APPLESS_MAIN(TestStringProText)
#include "tst_stringpro_text.moc"
