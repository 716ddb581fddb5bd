// Code-page conversion both ways, through the buffer forms with output room of any size (each buffer
// exactly as large as it is said to be, so a write past it is caught) and through the text forms.
// Input: a byte picking the code pages, the output room, then the text (bytes for the narrow side,
// four bytes a unit for the wide side).
#include "fuzzcheck.h"
#include "stringpro.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr unsigned kGbk = 0;
constexpr unsigned kUtf8 = 65001;
constexpr unsigned kWide = 99999;
constexpr int kOk = 0;

const unsigned kCodePages[] = {kGbk, kUtf8, kWide, 936, 1};

std::wstring WideUnits(const std::string& strBytes)
{
    std::wstring strWide(strBytes.size() / sizeof(wchar_t), L'\0');
    std::memcpy(&strWide[0], strBytes.data(), strWide.size() * sizeof(wchar_t));
    return strWide;
}

void NarrowToWide(const std::string& strIn, unsigned uCodePage, int iRoom)
{
    // A heap block of exactly the room given, so the sanitizer sees a unit written past it.
    std::unique_ptr<wchar_t[]> pOut(new wchar_t[static_cast<size_t>(std::max(iRoom, 1))]);
    int iOutLen = iRoom;
    const int iCode = CStringPro::ConvertChar2WChar(strIn.data(), static_cast<int>(strIn.size()), pOut.get(),
                                                    iOutLen, uCodePage);
    if (iCode == kOk)
        FUZZ_CHECK(iOutLen >= 0 && iOutLen <= iRoom);

    std::wstring strWide;
    const int iText = CStringPro::Convertstring2wstring(strIn, strWide, uCodePage);
    if (iText != kOk) {
        FUZZ_CHECK(strWide.empty());
        return;
    }
    FUZZ_CHECK(strWide.size() <= strIn.size());
    // UTF-8 that converts comes back byte for byte.
    if (uCodePage == kUtf8) {
        std::string strBack;
        FUZZ_CHECK(CStringPro::Convertwstring2string(strWide, strBack, kUtf8) == kOk);
        FUZZ_CHECK(strBack == strIn);
    }
}

void WideToNarrow(const std::wstring& strIn, unsigned uCodePage, int iRoom)
{
    std::unique_ptr<char[]> pOut(new char[static_cast<size_t>(std::max(iRoom, 1))]);
    int iOutLen = iRoom;
    const int iCode = CStringPro::ConvertWChar2Char(strIn.data(), static_cast<int>(strIn.size()), pOut.get(),
                                                    iOutLen, uCodePage);
    if (iCode == kOk)
        FUZZ_CHECK(iOutLen >= 0 && iOutLen <= iRoom);

    std::string strNarrow;
    const int iText = CStringPro::Convertwstring2string(strIn, strNarrow, uCodePage);
    if (iText != kOk) {
        FUZZ_CHECK(strNarrow.empty());
        return;
    }
    if (uCodePage == kUtf8) {
        std::wstring strBack;
        FUZZ_CHECK(CStringPro::Convertstring2wstring(strNarrow, strBack, kUtf8) == kOk);
        FUZZ_CHECK(strBack == strIn);
    }
}

void NarrowToNarrow(const std::string& strIn, unsigned uFrom, unsigned uTo, int iRoom)
{
    std::unique_ptr<char[]> pOut(new char[static_cast<size_t>(std::max(iRoom, 1))]);
    unsigned long ulOutLen = static_cast<unsigned long>(iRoom);
    const int iCode = CStringPro::ConvertACP(strIn.data(), strIn.size(), pOut.get(), ulOutLen, uFrom, uTo);
    if (iCode == kOk)
        FUZZ_CHECK(ulOutLen <= static_cast<unsigned long>(iRoom));

    std::string strOut = "untouched";
    const int iText = CStringPro::ConvertACP(strIn, uFrom, strOut, uTo);
    if (iText != kOk)
        FUZZ_CHECK(strOut == "untouched");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    FuzzedDataProvider provider(pData, nSize);
    const uint8_t uPick = provider.ConsumeIntegral<uint8_t>();
    const int iRoom = provider.ConsumeIntegralInRange<int>(0, 8192);
    const std::string strBytes = provider.ConsumeRemainingBytesAsString();
    const unsigned uFrom = kCodePages[uPick % 5];
    const unsigned uTo = kCodePages[(uPick / 5) % 5];
    switch ((uPick / 25) % 3) {
    case 0:
        NarrowToWide(strBytes, uFrom, iRoom);
        break;
    case 1:
        WideToNarrow(WideUnits(strBytes), uTo, iRoom);
        break;
    default:
        NarrowToNarrow(strBytes, uFrom, uTo, iRoom);
        break;
    }
    return 0;
}
