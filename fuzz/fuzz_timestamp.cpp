// Time stamps: a text read by a pattern into every record kind, and records written by a pattern.
// Input (as FuzzedDataProvider takes it): the pattern and the text, then the fields of records.
#include "fuzzcheck.h"
#include "stringpro.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// Patterns whose fields are all two or four digits wide: a valid date written by one reads back.
const char* const kRoundTrip[] = {"yyyy-MM-dd hh:mm:ss", "yyyyMMddhhmmss", "dd/MM/yyyy hh:mm", "yy.MM.dd"};

// Reads the text by the pattern into all four record kinds and requires that they all succeed or
// all fail together. A text whose length differs from the pattern's must always fail, so each
// pattern character matches exactly one text character.
void ReadEveryKind(const std::string& strText, const std::string& strFormat)
{
    tm tmOut{};
    // Each reader gets a fresh zeroed record, so nothing left by one call can make another
    // succeed.
    const bool bTm = CStringPro::ConvertStringToTM(strText, strFormat, tmOut);
    long lOut = 0;
    const bool bTimet = CStringPro::ConvertStringToTimet(strText, strFormat, lOut);
    timeval tvOut{};
    const bool bTimeval = CStringPro::ConvertStringToTimeval(strText, strFormat, tvOut);
    tagSystemTime stOut{};
    const bool bSystem = CStringPro::ConvertStringToSYSTEMTIME(strText, strFormat, stOut);
    FUZZ_CHECK(bTm == bTimet && bTm == bTimeval && bTm == bSystem);
    if (strText.size() != strFormat.size())
        FUZZ_CHECK(!bTm);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Local time without the machine's zone file, the same on every run.
    setenv("TZ", "UTC", 1);
    // Makes the C library take up TZ at once, before any conversion in a test input reads local
    // time.
    tzset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    FuzzedDataProvider provider(pData, nSize);
    // The pattern is taken before the text, up to 64 bytes each; an input that runs short leaves
    // the later strings empty.
    const std::string strFormat = provider.ConsumeRandomLengthString(64);
    const std::string strText = provider.ConsumeRandomLengthString(64);
    ReadEveryKind(strText, strFormat);

    // Any int at all, negative or far out of range, goes into each field. Only the writer's output
    // and the four readers agreeing on it are checked, not a round trip.
    tm tmAny{};
    tmAny.tm_year = provider.ConsumeIntegral<int>();
    tmAny.tm_mon = provider.ConsumeIntegral<int>();
    tmAny.tm_mday = provider.ConsumeIntegral<int>();
    tmAny.tm_hour = provider.ConsumeIntegral<int>();
    tmAny.tm_min = provider.ConsumeIntegral<int>();
    tmAny.tm_sec = provider.ConsumeIntegral<int>();
    const std::string strWritten = CStringPro::ConvertTMToString(tmAny, strFormat);
    ReadEveryKind(strWritten, strFormat);
    // These writers are run only to see that they stay within memory and end; their output is not
    // checked.
    CStringPro::ConvertTimetToString(provider.ConsumeIntegral<long>(), strFormat);
    timeval tvAny{};
    tvAny.tv_sec = provider.ConsumeIntegral<long>();
    tvAny.tv_usec = provider.ConsumeIntegral<long>();
    CStringPro::ConvertTimevalToString(tvAny, strFormat);
    tagSystemTime stAny{};
    stAny.wYear = provider.ConsumeIntegral<uint16_t>();
    stAny.wMonth = provider.ConsumeIntegral<uint16_t>();
    stAny.wDay = provider.ConsumeIntegral<uint16_t>();
    stAny.wHour = provider.ConsumeIntegral<uint16_t>();
    stAny.wMinute = provider.ConsumeIntegral<uint16_t>();
    stAny.wSecond = provider.ConsumeIntegral<uint16_t>();
    stAny.wMilliseconds = provider.ConsumeIntegral<uint16_t>();
    CStringPro::ConvertSYSTEMTIMEToString(stAny, strFormat);

    // A valid date goes through a fixed-width pattern and back unchanged.
    tm tmDate{};
    // Days stop at 28 so every month is valid. The month counts from 1 and the year is the full
    // number, which is the form the comparison below expects the reader to give back.
    tmDate.tm_year = provider.ConsumeIntegralInRange<int>(0, 9999);
    tmDate.tm_mon = provider.ConsumeIntegralInRange<int>(1, 12);
    tmDate.tm_mday = provider.ConsumeIntegralInRange<int>(1, 28);
    tmDate.tm_hour = provider.ConsumeIntegralInRange<int>(0, 23);
    tmDate.tm_min = provider.ConsumeIntegralInRange<int>(0, 59);
    tmDate.tm_sec = provider.ConsumeIntegralInRange<int>(0, 59);
    const std::string strPattern = kRoundTrip[provider.ConsumeIntegralInRange<size_t>(0, 3)];
    // A "yy" pattern keeps only the last two digits and reads them back into the 1900s, e.g. 2024
    // is written "24" and read as 1924, so the expected year is set to that first.
    const bool bTwoDigitYear = strPattern.find("yyyy") == std::string::npos;
    if (bTwoDigitYear)
        tmDate.tm_year = 1900 + tmDate.tm_year % 100;
    // The search is case-sensitive, so "MM" (month) does not count as minutes; "yy.MM.dd" has
    // neither minutes nor seconds.
    const bool bMinutes = strPattern.find("mm") != std::string::npos;
    const bool bSeconds = strPattern.find("ss") != std::string::npos;
    tm tmBack{};
    // Each round-trip pattern is fixed width, so a valid date written by it must read back.
    FUZZ_CHECK(CStringPro::ConvertStringToTM(CStringPro::ConvertTMToString(tmDate, strPattern), strPattern, tmBack));
    FUZZ_CHECK(tmBack.tm_year == tmDate.tm_year && tmBack.tm_mon == tmDate.tm_mon && tmBack.tm_mday == tmDate.tm_mday);
    // Hours, minutes and seconds are compared only where the pattern writes them; "dd/MM/yyyy
    // hh:mm" leaves the seconds unchecked.
    if (strPattern.find("hh") != std::string::npos)
        FUZZ_CHECK(tmBack.tm_hour == tmDate.tm_hour);
    if (bMinutes)
        FUZZ_CHECK(tmBack.tm_min == tmDate.tm_min);
    if (bSeconds)
        FUZZ_CHECK(tmBack.tm_sec == tmDate.tm_sec);
    return 0;
}
