// Splitting and replacing, narrow and wide. Input: a flags byte (wide twin, keep empty pieces), the
// replace mode and count, then the text, the separator or search text and the replacement, each
// a backslash-ended piece; the wide twin reads them as UTF-8.
//
// Work per input is bounded: a count is as many replacements as asked and a replacement can hold the
// search text, so count and replacement stay short. A wide every-occurrence run whose replacement
// is longer than the search text can keep re-forming it and grow for ever; the call then builds
// 64 MiB of text before it gives up, seconds per input under the sanitizers. Such a run is asked in
// full when it ends within kSteps replacements, and otherwise only for one input in 65536, picked by
// a hash of the input so that an input always does the same work. (The ordinary tests hold that
// give-up case too.)
#include "fuzzcheck.h"
#include "stringpro.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

template <class S>
S Join(const std::vector<S>& vecPieces, const S& strSeparator)
{
    S strJoined;
    for (size_t i = 0; i < vecPieces.size(); ++i) {
        if (i > 0)
            strJoined += strSeparator;
        strJoined += vecPieces[i];
    }
    return strJoined;
}

template <class S>
void CheckSplit(const S& strText, const S& strSeparator, bool bKeepEmpty)
{
    std::vector<S> vecPieces(1, S(1, 'x'));
    const int iCount = CStringPro::SplitString(strText, strSeparator, vecPieces, bKeepEmpty);
    if (strText.empty()) {
        FUZZ_CHECK(iCount == 0 && vecPieces.size() == 1);
        return;
    }
    FUZZ_CHECK(iCount == static_cast<int>(vecPieces.size()));
    if (strSeparator.empty()) {
        FUZZ_CHECK(iCount == 1 && vecPieces[0] == strText);
        return;
    }
    for (const S& strPiece : vecPieces)
        FUZZ_CHECK(strPiece.find(strSeparator) == S::npos && (bKeepEmpty || !strPiece.empty()));
    if (bKeepEmpty)
        FUZZ_CHECK(Join(vecPieces, strSeparator) == strText);
}

constexpr int kSteps = 1024;

// Whether the every-occurrence call of the wide twin may run on to the size where it gives up.
// Both it and the first-iCount mode replace the first occurrence from the start again each time,
// so the first kSteps replacements show whether it ends before that.
template <class S>
bool MayGrowLong(const S& strText, const S& strSearch, const S& strReplace, bool bWide)
{
    if (!bWide || strSearch.empty() || strReplace.size() <= strSearch.size()
        || strReplace.find(strSearch) != S::npos)
        return false;
    const S strStepped = CStringPro::ReplaceFromString(strText, strSearch, strReplace, 2, kSteps);
    const bool bEnded = strStepped.find(strSearch) == S::npos;
    // A run that ends within the steps is the same run in either mode.
    if (bEnded)
        FUZZ_CHECK(CStringPro::ReplaceFromString(strText, strSearch, strReplace, 4, 0) == strStepped);
    return !bEnded;
}

template <class S>
void CheckReplace(const S& strText, const S& strSearch, const S& strReplace, int iMode, int iCount,
                  bool bWide, bool bRunLong)
{
    CStringPro::RemoveFromString(strText, strSearch, iMode, iCount);
    if (iMode == 4 && !bRunLong && MayGrowLong(strText, strSearch, strReplace, bWide))
        return;
    const S strResult = CStringPro::ReplaceFromString(strText, strSearch, strReplace, iMode, iCount);
    // Nothing to find, nothing to change. (An empty search text occurs everywhere.)
    if ((!strSearch.empty() && strText.find(strSearch) == S::npos) || iMode < 0 || iMode > 4)
        FUZZ_CHECK(strResult == strText);
    if ((iMode == 2 || iMode == 3) && iCount <= 0)
        FUZZ_CHECK(strResult == strText);
}

template <class S>
void CheckAll(const S& strText, const S& strSearch, const S& strReplace, bool bKeepEmpty, int iMode,
              int iCount, bool bWide, bool bRunLong)
{
    CheckSplit(strText, strSearch, bKeepEmpty);
    CheckReplace(strText, strSearch, strReplace, iMode, iCount, bWide, bRunLong);
    CStringPro::TrimString(strText);
}

std::wstring Wide(const std::string& strUtf8)
{
    return QString::fromUtf8(strUtf8.data(), static_cast<int>(strUtf8.size())).toStdWString();
}

// FNV-1a: which inputs may run a long growth in full.
uint32_t Hash(const uint8_t* pData, size_t nSize)
{
    uint32_t uHash = 2166136261u;
    for (size_t i = 0; i < nSize; ++i)
        uHash = (uHash ^ pData[i]) * 16777619u;
    return uHash;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    FuzzedDataProvider provider(pData, nSize);
    const uint8_t uFlags = provider.ConsumeIntegral<uint8_t>();
    const int iMode = provider.ConsumeIntegralInRange<int>(-1, 5);
    const int iCount = provider.ConsumeIntegralInRange<int>(-2, 256);
    const std::string strText = provider.ConsumeRandomLengthString(2048);
    const std::string strSearch = provider.ConsumeRandomLengthString(64);
    const std::string strReplace = provider.ConsumeRandomLengthString(256);
    const bool bKeepEmpty = uFlags & 2;
    const bool bRunLong = Hash(pData, nSize) % 65536 == 0;
    if (uFlags & 1)
        CheckAll(Wide(strText), Wide(strSearch), Wide(strReplace), bKeepEmpty, iMode, iCount, true,
                 bRunLong);
    else
        CheckAll(strText, strSearch, strReplace, bKeepEmpty, iMode, iCount, false, bRunLong);
    return 0;
}
