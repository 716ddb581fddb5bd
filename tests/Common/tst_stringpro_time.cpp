// Time stamps formatted by pattern and read back.
#include <QtTest>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <thread>

#include <sys/time.h>

#include "stringpro.h"

namespace
{

// Central European time written as a rule, so no time-zone database is needed.
const char s_szZone[] = "CET-1CEST,M3.5.0,M10.5.0/3";

// Overwriting TZ and then calling tzset makes the next local-time conversion use this rule at
// once, whatever zone the process started with.
void SetZone(const char* pZone)
{
    ::setenv("TZ", pZone, 1);
    ::tzset();
}

// 5 March 2024 07:08:09.045 in that zone (06:08:09 UTC).
const long s_lMoment = 1709618889;

// Fields are stored exactly as given, with no 1900 or month-minus-one offset. The formatter prints
// tm_year and tm_mon as stored, so CalendarTm(2024, 3, 5, ...) yields "2024-03-05".
tm CalendarTm(int iYear, int iMonth, int iDay, int iHour, int iMinute, int iSecond)
{
    tm tmTime{};
    tmTime.tm_year = iYear;
    tmTime.tm_mon = iMonth;
    tmTime.tm_mday = iDay;
    tmTime.tm_hour = iHour;
    tmTime.tm_min = iMinute;
    tmTime.tm_sec = iSecond;
    return tmTime;
}

// Each value is cast to uint16_t, so 65535 is the largest value that survives. The day of the week
// defaults to 0 because the formatter never reads it.
tagSystemTime SystemTime(int iYear, int iMonth, int iDay, int iHour, int iMinute, int iSecond,
                         int iMilliseconds, int iDayOfWeek = 0)
{
    tagSystemTime st{};
    st.wYear = static_cast<uint16_t>(iYear);
    st.wMonth = static_cast<uint16_t>(iMonth);
    st.wDayOfWeek = static_cast<uint16_t>(iDayOfWeek);
    st.wDay = static_cast<uint16_t>(iDay);
    st.wHour = static_cast<uint16_t>(iHour);
    st.wMinute = static_cast<uint16_t>(iMinute);
    st.wSecond = static_cast<uint16_t>(iSecond);
    st.wMilliseconds = static_cast<uint16_t>(iMilliseconds);
    return st;
}

// Converting to QString lets a failed QCOMPARE print both strings.
QString Q(const std::string& str) { return QString::fromStdString(str); }

// Every field is set to 77, a value no parse here produces. The checks can then tell which fields
// a conversion wrote, cleared or left alone.
tm Filled()
{
    tm tmTime{};
    tmTime.tm_year = tmTime.tm_mon = tmTime.tm_mday = 77;
    tmTime.tm_hour = tmTime.tm_min = tmTime.tm_sec = 77;
    tmTime.tm_wday = tmTime.tm_yday = tmTime.tm_isdst = 77;
    return tmTime;
}

} // namespace

class TestStringProTime : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void format_one_moment_data();
    void format_one_moment();
    void format_fields_as_given_data();
    void format_fields_as_given();
    void format_uses_local_time_of_its_own_thread();
    void current_time_string();

    void parse_to_tm_data();
    void parse_to_tm();
    void parse_refused_leaves_record_data();
    void parse_refused_leaves_record();
    void parse_to_seconds_data();
    void parse_to_seconds();
    void parse_to_system_time();
};

void TestStringProTime::init()
{
    // current_time_string switches to UTC0. Resetting the zone before each test function keeps
    // every later row on the CET rule.
    SetZone(s_szZone);
}

// Each pattern is formatted from four sources. The timeval and SYSTEMTIME sources carry 45 ms and
// must match withMs. The time_t and tm sources have no sub-second part and must match withoutMs.
void TestStringProTime::format_one_moment_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("withMs");
    QTest::addColumn<QString>("withoutMs");

    QTest::newRow("log line") << "yyyy-MM-dd hh:mm:ss:zzz" << "2024-03-05 07:08:09:045"
                              << "2024-03-05 07:08:09:000";
    QTest::newRow("log file") << "yyyyMMddhhmmsszzz" << "20240305070809045" << "20240305070809000";
    QTest::newRow("short year") << "yy/MM/dd" << "24/03/05" << "24/03/05";
    // A run longer than a token is read as the longest token followed by plain letters. yyy
    // becomes yy plus "y", and yyyyyy becomes yyyy then yy.
    QTest::newRow("three y") << "Log_yyy" << "Log_24y" << "Log_24y";
    QTest::newRow("six y") << "yyyyyy" << "202424" << "202424";
    QTest::newRow("three M") << "MMM" << "03M" << "03M";
    QTest::newRow("four z") << "zzzz" << "045z" << "000z";
    // Only lowercase hh is the hour, so HH is copied through as text.
    QTest::newRow("upper HH is text") << "HH:mm" << "HH:08" << "HH:08";
    // Case separates the two tokens: MM is the month (03) and mm is the minute (08).
    QTest::newRow("month and minute") << "MM mm" << "03 08" << "03 08";
    QTest::newRow("no tokens") << "plain-text" << "plain-text" << "plain-text";
    QTest::newRow("empty") << "" << "" << "";
    // A token may appear more than once, and every occurrence is replaced.
    QTest::newRow("tokens twice") << "ss.ss" << "09.09" << "09.09";
}

void TestStringProTime::format_one_moment()
{
    QFETCH(QString, pattern);
    QFETCH(QString, withMs);
    QFETCH(QString, withoutMs);

    const std::string strPattern = pattern.toStdString();
    timeval tv{};
    tv.tv_sec = s_lMoment;
    // 45000 µs is 45 ms, which zzz prints as 045.
    tv.tv_usec = 45000;
    QCOMPARE(Q(CStringPro::ConvertTimevalToString(tv, strPattern)), withMs);
    // The day of the week is carried, not read.
    QCOMPARE(Q(CStringPro::ConvertSYSTEMTIMEToString(SystemTime(2024, 3, 5, 7, 8, 9, 45, 6),
                                                      strPattern)), withMs);
    // s_lMoment is 06:08:09 UTC. The CET offset of +1 gives the 07 hour that every row expects.
    QCOMPARE(Q(CStringPro::ConvertTimetToString(s_lMoment, strPattern)), withoutMs);
    QCOMPARE(Q(CStringPro::ConvertTMToString(CalendarTm(2024, 3, 5, 7, 8, 9), strPattern)),
             withoutMs);
}

void TestStringProTime::format_fields_as_given_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    const char* pAll = "yyyy|yy|MM|dd|hh|mm|ss|zzz";
    // A month of 0 prints as 00, because tm_mon is taken as the month number and not as a
    // zero-based index.
    QTest::newRow("tm month 0") << "tm month 0" << "yyyy-MM" << "2024-00";
    QTest::newRow("tm month 3") << "tm month 3" << "yyyy-MM" << "2024-03";
    // 999999 µs truncates to 999 ms; it does not round up to the next second.
    QTest::newRow("usec 999999") << "usec 999999" << "zzz" << "999";
    // 999 µs is below one millisecond, so zzz prints 000.
    QTest::newRow("usec 999") << "usec 999" << "zzz" << "000";
    // 1719835200 is 12:00 UTC. The zone is in CEST in July (+2), so the result is 14:00.
    QTest::newRow("summer time") << "summer" << "dd hh:mm" << "01 14:00";
    // Too wide for their room: cut, never past the field.
    QTest::newRow("year 12345") << "tm year 12345" << pAll << "1234|34|01|02|03|04|05|000";
    // The signs are kept inside the width: year -5 becomes -005, and -10 in a two-wide field is
    // cut to -1.
    QTest::newRow("negative fields") << "tm negative" << pAll << "-005|05|-1|-1|-1|-1|-1|000";
    // 65535 in every field is cut to four digits for the year, two for most fields and three for
    // milliseconds.
    QTest::newRow("largest system time")
        << "system max" << pAll << "6553|53|65|65|65|65|65|655";
    // LONG_MAX seconds cannot be placed on the calendar, so every field is expected to print as
    // zeros.
    QTest::newRow("seconds beyond the calendar")
        << "time_t max" << pAll << "0000|00|00|00|00|00|00|000";
}

void TestStringProTime::format_fields_as_given()
{
    QFETCH(QString, form);
    QFETCH(QString, text);
    QFETCH(QString, expected);

    const std::string strPattern = text.toStdString();
    std::string strResult;
    timeval tv{};
    // The form string picks the input type and values. The pattern and expected text come from the
    // data row.
    if (form == "tm month 0")
        strResult = CStringPro::ConvertTMToString(CalendarTm(2024, 0, 5, 0, 0, 0), strPattern);
    else if (form == "tm month 3")
        strResult = CStringPro::ConvertTMToString(CalendarTm(2024, 3, 5, 0, 0, 0), strPattern);
    else if (form.startsWith("usec"))
    {
        tv.tv_sec = s_lMoment;
        tv.tv_usec = form == "usec 999" ? 999 : 999999;
        strResult = CStringPro::ConvertTimevalToString(tv, strPattern);
    }
    else if (form == "summer")
    {
        // 1719835200 is a July moment, which falls while the zone is on summer time.
        tv.tv_sec = 1719835200; // 2024-07-01 12:00 UTC
        strResult = CStringPro::ConvertTimevalToString(tv, strPattern);
    }
    else if (form == "tm year 12345")
        strResult = CStringPro::ConvertTMToString(CalendarTm(12345, 1, 2, 3, 4, 5), strPattern);
    else if (form == "tm negative")
        strResult = CStringPro::ConvertTMToString(CalendarTm(-5, -10, -10, -10, -10, -10),
                                                  strPattern);
    else if (form == "system max")
        strResult = CStringPro::ConvertSYSTEMTIMEToString(
            SystemTime(65535, 65535, 65535, 65535, 65535, 65535, 65535), strPattern);
    else if (form == "time_t max")
        strResult = CStringPro::ConvertTimetToString(LONG_MAX, strPattern);
    QCOMPARE(Q(strResult), expected);
}

void TestStringProTime::format_uses_local_time_of_its_own_thread()
{
    // Another thread formatting another moment meanwhile must not leak into this result.
    timeval tvOther{};
    std::atomic<bool> bStop{false};
    std::thread other([&] {
        while (!bStop)
            CStringPro::ConvertTimevalToString(tvOther, "yyyy-MM-dd hh");
    });
    timeval tv{};
    tv.tv_sec = s_lMoment;
    bool bAllSame = true;
    // The loop ends at the first mismatch, and the check below then fails.
    for (int i = 0; i < 20000 && bAllSame; ++i)
        bAllSame = CStringPro::ConvertTimevalToString(tv, "yyyy-MM-dd hh") == "2024-03-05 07";
    // bStop is atomic so the spinning thread sees the change. The join comes before the verdict so
    // no thread outlives the test.
    bStop = true;
    other.join();
    QVERIFY(bAllSame);
}

void TestStringProTime::current_time_string()
{
    // UTC has no summer time, so reading the text back as standard time gives the exact seconds
    // that were formatted.
    SetZone("UTC0");
    // The same clock as the formatter's: time() reads a coarser one that can lag a second behind.
    const auto seconds = [] {
        timeval tv{};
        ::gettimeofday(&tv, nullptr);
        return tv.tv_sec;
    };
    // The two clock readings bracket the formatting call. The parsed seconds drop the
    // milliseconds, so they must fall between tBefore and tAfter inclusive.
    const time_t tBefore = seconds();
    const std::string strNow = CStringPro::GetCurrentTimeString("yyyy-MM-dd hh:mm:ss:zzz");
    const time_t tAfter = seconds();

    // 23 characters is the exact width the pattern expands to, with every field zero-padded.
    QCOMPARE(static_cast<int>(strNow.size()), 23);
    long lParsed = 0;
    QVERIFY(CStringPro::ConvertStringToTimet(strNow, "yyyy-MM-dd hh:mm:ss:zzz", lParsed));
    QVERIFY(lParsed >= tBefore && lParsed <= tAfter);
    // Characters from position 20 onward are the three zzz digits.
    QVERIFY(CStringPro::IsNumber(strNow.substr(20)));
}

void TestStringProTime::parse_to_tm_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QList<int>>("fields"); // year, month, day, hour, minute, second

    QTest::newRow("date") << "2024-03-05" << "yyyy-MM-dd" << QList<int>{2024, 3, 5, 0, 0, 0};
    // A two-digit year is read as 19xx, so 24 becomes 1924.
    QTest::newRow("short year is 19xx") << "24-03-05 10:11" << "yy-MM-dd hh:mm"
                                        << QList<int>{1924, 3, 5, 10, 11, 0};
    // zzz is matched in the text but has no field in tm, so nothing is stored for it.
    QTest::newRow("log line, ms not read") << "2024-03-05 07:08:09:045"
                                           << "yyyy-MM-dd hh:mm:ss:zzz"
                                           << QList<int>{2024, 3, 5, 7, 8, 9};
    // Each field is found at its token's position in the pattern, so the order of fields does not
    // matter.
    QTest::newRow("fields in any order") << "09|05.03.2024" << "ss|dd.MM.yyyy"
                                         << QList<int>{2024, 3, 5, 0, 0, 9};
    // No range check is applied: month 13 and day 40 are stored as written.
    QTest::newRow("month 13 as written") << "2024-13-40" << "yyyy-MM-dd"
                                         << QList<int>{2024, 13, 40, 0, 0, 0};
    // A leading blank is accepted (" 3" gives 3), letters give 0 ("x5" gives 0), and a sign is
    // kept ("-1" gives -1).
    QTest::newRow("blank, sign and letters") << "2024- 3-x5 -1" << "yyyy-MM-dd hh"
                                             << QList<int>{2024, 3, 0, -1, 0, 0};
    // When a token repeats, only its first occurrence is read, so 2025 is ignored.
    QTest::newRow("first token counts") << "2024 2025 03 05" << "yyyy yyyy MM dd"
                                        << QList<int>{2024, 3, 5, 0, 0, 0};
}

void TestStringProTime::parse_to_tm()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(QList<int>, fields);

    // The record starts at 77 so the checks below can see that a successful parse clears wday,
    // yday and isdst to zero.
    tm tmOut = Filled();
    QVERIFY(CStringPro::ConvertStringToTM(text.toStdString(), pattern.toStdString(), tmOut));
    QCOMPARE((QList<int>{tmOut.tm_year, tmOut.tm_mon, tmOut.tm_mday, tmOut.tm_hour, tmOut.tm_min,
                         tmOut.tm_sec}), fields);
    QCOMPARE(tmOut.tm_wday, 0);
    QCOMPARE(tmOut.tm_yday, 0);
    QCOMPARE(tmOut.tm_isdst, 0);
}

void TestStringProTime::parse_refused_leaves_record_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QList<int>>("fields"); // year, month, day; 77 = untouched

    // Text one character longer or shorter than the pattern is refused before any field is
    // written, so all three fields keep 77.
    QTest::newRow("one longer") << "2024-03-055" << "yyyy-MM-dd" << QList<int>{77, 77, 77};
    QTest::newRow("one shorter") << "2024-03-5" << "yyyy-MM-dd" << QList<int>{77, 77, 77};
    QTest::newRow("empty text") << "" << "yyyy-MM-dd" << QList<int>{77, 77, 77};
    // When the lengths match, the fields are written first, with any missing token's field set to
    // 0. The parse is still refused because year, month or day has no token.
    QTest::newRow("no day") << "2024-03" << "yyyy-MM" << QList<int>{2024, 3, 0};
    QTest::newRow("no month") << "2024-05" << "yyyy-dd" << QList<int>{2024, 0, 0};
    QTest::newRow("no year") << "03-05" << "MM-dd" << QList<int>{0, 0, 0};
    // Two empty strings pass the length check but have no year, month or day, so the fields are
    // zeroed and the parse refused.
    QTest::newRow("empty pattern and text") << "" << "" << QList<int>{0, 0, 0};
}

void TestStringProTime::parse_refused_leaves_record()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(QList<int>, fields);

    const std::string strText = text.toStdString(), strPattern = pattern.toStdString();
    tm tmOut = Filled();
    QVERIFY(!CStringPro::ConvertStringToTM(strText, strPattern, tmOut));
    QCOMPARE((QList<int>{tmOut.tm_year, tmOut.tm_mon, tmOut.tm_mday}), fields);

    // The time_t and timeval variants refuse the same inputs but leave their outputs untouched
    // even where the tm variant wrote fields.
    long lOut = 77;
    QVERIFY(!CStringPro::ConvertStringToTimet(strText, strPattern, lOut));
    QCOMPARE(lOut, 77L);
    timeval tv{77, 77};
    QVERIFY(!CStringPro::ConvertStringToTimeval(strText, strPattern, tv));
    QCOMPARE(tv.tv_sec, 77L);
    QCOMPARE(tv.tv_usec, 77L);
}

void TestStringProTime::parse_to_seconds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qlonglong>("seconds");
    QTest::addColumn<bool>("roundTrip");

    // Midnight on 5 March CET is 23:00 UTC on 4 March, which is 1709593200.
    QTest::newRow("midnight, standard time") << "2024-03-05 00:00:00" << 1709593200LL << true;
    QTest::newRow("the moment") << "2024-03-05 07:08:09" << qlonglong(s_lMoment) << true;
    // Month 13 rolls over to 5 January 2025 at 00:00 CET, which is 1736031600. Formatting that
    // value gives 2025-01-05, so the text cannot round-trip.
    QTest::newRow("month 13 is next january") << "2024-13-05 00:00:00" << 1736031600LL << false;
    // Read as standard time even in summer: an hour off the local clock.
    QTest::newRow("summer read as standard time") << "2024-07-01 12:00:00" << 1719831600LL
                                                  << false;
}

void TestStringProTime::parse_to_seconds()
{
    QFETCH(QString, text);
    QFETCH(qlonglong, seconds);
    QFETCH(bool, roundTrip);

    const std::string strPattern = "yyyy-MM-dd hh:mm:ss";
    long lOut = 0;
    QVERIFY(CStringPro::ConvertStringToTimet(text.toStdString(), strPattern, lOut));
    QCOMPARE(qlonglong(lOut), seconds);
    if (roundTrip)
        QCOMPARE(Q(CStringPro::ConvertTimetToString(lOut, strPattern)), text);

    // tv starts at 5/5 so the check can show that tv_usec is overwritten with 0 even though ":123"
    // is present. The millisecond text is not carried into the timeval.
    timeval tv{5, 5};
    QVERIFY(CStringPro::ConvertStringToTimeval((text + ":123").toStdString(),
                                               strPattern + ":zzz", tv));
    QCOMPARE(qlonglong(tv.tv_sec), seconds);
    QCOMPARE(tv.tv_usec, 0L);
}

void TestStringProTime::parse_to_system_time()
{
    // All fields start at 7, so the checks show that parsing clears the day of the week to 0 and
    // stores the milliseconds as 45.
    tagSystemTime st = SystemTime(7, 7, 7, 7, 7, 7, 7, 7);
    QVERIFY(CStringPro::ConvertStringToSYSTEMTIME("2024-03-05 07:08:09:045",
                                                  "yyyy-MM-dd hh:mm:ss:zzz", st));
    QCOMPARE((QList<int>{st.wYear, st.wMonth, st.wDayOfWeek, st.wDay, st.wHour, st.wMinute,
                         st.wSecond, st.wMilliseconds}),
             (QList<int>{2024, 3, 0, 5, 7, 8, 9, 45}));
    QCOMPARE(Q(CStringPro::ConvertSYSTEMTIMEToString(st, "yyyy-MM-dd hh:mm:ss:zzz")),
             QString("2024-03-05 07:08:09:045"));

    st = SystemTime(7, 7, 7, 7, 7, 7, 7, 7);
    // The pattern is one character shorter than the text, so the parse is refused before any field
    // changes and wYear keeps 7.
    QVERIFY(!CStringPro::ConvertStringToSYSTEMTIME("2024-03-05", "yyyy-MM-d", st));
    QCOMPARE(st.wYear, uint16_t(7));
    // The lengths match but there is no day token. The fields are written (year, month, then 0 for
    // day and milliseconds) and the parse is still refused.
    QVERIFY(!CStringPro::ConvertStringToSYSTEMTIME("2024-03", "yyyy-MM", st));
    QCOMPARE((QList<int>{st.wYear, st.wMonth, st.wDay, st.wMilliseconds}),
             (QList<int>{2024, 3, 0, 0}));
}

// QTEST_APPLESS_MAIN builds no application object, because these formatting and parsing tests need
// no event loop.
QTEST_APPLESS_MAIN(TestStringProTime)
#include "tst_stringpro_time.moc"
