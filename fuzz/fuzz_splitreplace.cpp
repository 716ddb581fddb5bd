// Splitting and replacing, narrow and wide. Input: a flags byte (wide twin, keep empty pieces), the
// replace mode and count, then the text, the separator or search text and the replacement, each
// a backslash-ended piece; the wide twin reads them as UTF-8.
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

template <class S>
void CheckReplace(const S& strText, const S& strSearch, const S& strReplace, int iMode, int iCount)
{
    const S strResult = CStringPro::ReplaceFromString(strText, strSearch, strReplace, iMode, iCount);
    CStringPro::RemoveFromString(strText, strSearch, iMode, iCount);
    // Nothing to find, nothing to change. (An empty search text occurs everywhere.)
    if ((!strSearch.empty() && strText.find(strSearch) == S::npos) || iMode < 0 || iMode > 4)
        FUZZ_CHECK(strResult == strText);
    if ((iMode == 2 || iMode == 3) && iCount <= 0)
        FUZZ_CHECK(strResult == strText);
}

template <class S>
void CheckAll(const S& strText, const S& strSearch, const S& strReplace, bool bKeepEmpty, int iMode,
              int iCount)
{
    CheckSplit(strText, strSearch, bKeepEmpty);
    CheckReplace(strText, strSearch, strReplace, iMode, iCount);
    CStringPro::TrimString(strText);
}

std::wstring Wide(const std::string& strUtf8)
{
    return QString::fromUtf8(strUtf8.data(), static_cast<int>(strUtf8.size())).toStdWString();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    FuzzedDataProvider provider(pData, nSize);
    const uint8_t uFlags = provider.ConsumeIntegral<uint8_t>();
    const int iMode = provider.ConsumeIntegralInRange<int>(-1, 5);
    // A count is as many replacements as asked, each growing the text by a replacement that holds
    // the search text: a bound keeps one input from asking for gigabytes.
    const int iCount = provider.ConsumeIntegralInRange<int>(-2, 4096);
    const std::string strText = provider.ConsumeRandomLengthString(2048);
    const std::string strSearch = provider.ConsumeRandomLengthString(64);
    const std::string strReplace = provider.ConsumeRemainingBytesAsString();
    const bool bKeepEmpty = uFlags & 2;
    if (uFlags & 1)
        CheckAll(Wide(strText), Wide(strSearch), Wide(strReplace), bKeepEmpty, iMode, iCount);
    else
        CheckAll(strText, strSearch, strReplace, bKeepEmpty, iMode, iCount);
    return 0;
}
