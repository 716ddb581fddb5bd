#include "stringpro.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include <iconv.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

// Case work uses the single-byte table for both twins: a wide element above 255
// stays as it is (the wide-character functions are deliberately not used).
char UpperElement(char c)
{
    return static_cast<char>(::toupper(static_cast<unsigned char>(c)));
}

char LowerElement(char c)
{
    return static_cast<char>(::tolower(static_cast<unsigned char>(c)));
}

wchar_t UpperElement(wchar_t c)
{
    return (c >= 0 && c <= 255) ? static_cast<wchar_t>(::toupper(static_cast<int>(c))) : c;
}

wchar_t LowerElement(wchar_t c)
{
    return (c >= 0 && c <= 255) ? static_cast<wchar_t>(::tolower(static_cast<int>(c))) : c;
}

template <class S>
S UpperCopy(S strText)
{
    for (auto& e : strText)
        e = UpperElement(e);
    return strText;
}

template <class S>
S LowerCopy(S strText)
{
    for (auto& e : strText)
        e = LowerElement(e);
    return strText;
}

template <class S>
bool Occurs(const S& strText, const S& strPart)
{
    return strText.find(strPart) != S::npos;
}

template <class S>
bool BeginsWith(const S& strText, const S& strPart)
{
    return strText.size() >= strPart.size() && strText.compare(0, strPart.size(), strPart) == 0;
}

template <class S>
bool EndsWith(const S& strText, const S& strPart)
{
    return strText.size() >= strPart.size()
        && strText.compare(strText.size() - strPart.size(), strPart.size(), strPart) == 0;
}

// The search predicates run their exact test on upper-cased copies when case is ignored.
template <class S>
bool CaseAware(bool (*pTest)(const S&, const S&), const S& strText, const S& strPart,
               bool bIgnoreCase)
{
    return bIgnoreCase ? pTest(UpperCopy(strText), UpperCopy(strPart)) : pTest(strText, strPart);
}

template <class S>
int SplitStringT(const S& strText, const S& strSeparator, std::vector<S>& vecPieces,
                 bool bKeepEmpty)
{
    if (strText.empty())
        return 0;
    vecPieces.clear();
    // An empty separator would match everywhere without advancing: the text is one piece.
    if (strSeparator.empty())
    {
        vecPieces.push_back(strText);
        return static_cast<int>(vecPieces.size());
    }
    typename S::size_type uiStart = 0;
    for (;;)
    {
        const auto uiAt = strText.find(strSeparator, uiStart);
        if (uiAt == S::npos)
            break;
        if (bKeepEmpty || uiAt > uiStart)
            vecPieces.push_back(strText.substr(uiStart, uiAt - uiStart));
        uiStart = uiAt + strSeparator.size();
    }
    if (bKeepEmpty || uiStart < strText.size())
        vecPieces.push_back(strText.substr(uiStart));
    return static_cast<int>(vecPieces.size());
}

template <class S>
S Reversed(const S& strText)
{
    return S(strText.rbegin(), strText.rend());
}

// How far the wide every-occurrence replace lets a text grow before it takes the run for
// one without end.
constexpr size_t kEveryReplaceBoundBytes = size_t(64) << 20;

// Where the next search starts after a replacement.
enum class ENextSearch
{
    AtReplacement, // at the first element of the replacement just put (narrow mode 4)
    FromStart,     // from position 0 again (wide mode 4, mode 2)
    AfterReplacement // after it (a replacement that holds the search text)
};

// One run of first-occurrence replacements.
struct tagReplaceRun
{
    ENextSearch eNext;
    long long llLimit;      // most replacements; negative: no limit
    bool bOwnOnly;          // replace only occurrences that take in an element of the caller's text
    size_t uiGiveUpSize;    // a text that grows past this gives no result; 0: never
};

// Replaces the first occurrence again and again as tagRun says; nullopt when it gave up.
// The text is kept as strLeft followed by strRightRev read backwards, with every search
// starting at the seam, so a replacement costs its own length and not the text's: long
// texts stay linear instead of quadratic.
template <class S>
std::optional<S> ReplaceForward(const S& strText, const S& strSearch, const S& strReplace,
                                const tagReplaceRun& run)
{
    using size_type = typename S::size_type;
    const size_type uiLen = strSearch.size();
    const S strSearchRev = Reversed(strSearch);
    const S strReplaceRev = Reversed(strReplace);
    S strLeft;
    strLeft.reserve(strText.size());
    S strRightRev = Reversed(strText);
    // With bOwnOnly every element carries whether it is the caller's own.
    std::vector<char> vecLeftOwn, vecRightOwn;
    if (run.bOwnOnly)
        vecRightOwn.assign(strText.size(), 1);
    const auto HoldsOwn = [&](size_type uiAt) {
        const auto itBegin = vecRightOwn.begin() + static_cast<std::ptrdiff_t>(uiAt);
        const auto itEnd = itBegin + static_cast<std::ptrdiff_t>(uiLen);
        return std::find(itBegin, itEnd, 1) != itEnd;
    };
    const auto MoveToLeft = [&](size_type uiCount) {
        for (size_type i = 0; i < uiCount; ++i)
        {
            strLeft.push_back(strRightRev.back());
            strRightRev.pop_back();
            if (run.bOwnOnly)
            {
                vecLeftOwn.push_back(vecRightOwn.back());
                vecRightOwn.pop_back();
            }
        }
    };

    for (long long llDone = 0; run.llLimit < 0 || llDone < run.llLimit; ++llDone)
    {
        // The last occurrence in the reversed rest is the first one in the text.
        size_type uiAt = strRightRev.rfind(strSearchRev);
        while (run.bOwnOnly && uiAt != S::npos && !HoldsOwn(uiAt))
            uiAt = uiAt == 0 ? S::npos : strRightRev.rfind(strSearchRev, uiAt - 1);
        if (uiAt == S::npos)
            break;
        if (run.uiGiveUpSize > 0 && strLeft.size() + strRightRev.size() > run.uiGiveUpSize)
            return std::nullopt;
        MoveToLeft(strRightRev.size() - (uiAt + uiLen));
        strRightRev.resize(uiAt);
        if (run.bOwnOnly)
            vecRightOwn.resize(uiAt);
        if (run.eNext == ENextSearch::AfterReplacement)
        {
            strLeft += strReplace;
            continue;
        }
        strRightRev += strReplaceRev;
        if (run.bOwnOnly)
            vecRightOwn.insert(vecRightOwn.end(), strReplace.size(), 0);
        if (run.eNext == ENextSearch::FromStart)
        {
            // Same result as searching from 0: nothing before the replacement matched
            // before, so a new occurrence must reach into it.
            size_type uiBack = std::min(uiLen > 0 ? uiLen - 1 : 0, strLeft.size());
            for (; uiBack > 0; --uiBack)
            {
                strRightRev.push_back(strLeft.back());
                strLeft.pop_back();
                if (run.bOwnOnly)
                {
                    vecRightOwn.push_back(vecLeftOwn.back());
                    vecLeftOwn.pop_back();
                }
            }
        }
    }
    strLeft.append(strRightRev.rbegin(), strRightRev.rend());
    return strLeft;
}

// Mode 1: replaces at the end while the text ends with the search text.
template <class S>
S ReplaceAtEnd(S strText, const S& strSearch, const S& strReplace)
{
    if (strSearch.empty())
        return strText;
    while (EndsWith(strText, strSearch))
    {
        strText.resize(strText.size() - strSearch.size());
        strText += strReplace;
        // A replacement that ends with the search text would be found again for ever.
        if (EndsWith(strReplace, strSearch))
            break;
    }
    return strText;
}

template <class S>
S ReplaceT(S strText, const S& strSearch, const S& strReplace, int iMode, int iCount,
           ENextSearch eEveryNext)
{
    if (strText.empty())
        return strText;
    switch (iMode)
    {
    case 0:
        // The start of the text is the end of its mirror image.
        return Reversed(ReplaceAtEnd(Reversed(strText), Reversed(strSearch), Reversed(strReplace)));
    case 1:
        return ReplaceAtEnd(std::move(strText), strSearch, strReplace);
    case 2:
        if (iCount <= 0)
            return strText;
        return *ReplaceForward(strText, strSearch, strReplace,
                               tagReplaceRun{ENextSearch::FromStart, iCount, false, 0});
    case 3:
        // The last occurrence is the first one of the mirror image.
        if (iCount <= 0)
            return strText;
        return Reversed(*ReplaceForward(Reversed(strText), Reversed(strSearch),
                                        Reversed(strReplace),
                                        tagReplaceRun{ENextSearch::FromStart, iCount, false, 0}));
    case 4:
    {
        if (strSearch.empty())
            return strText;
        // A replacement holding the search text would be found again at once: step over it.
        if (strReplace.find(strSearch) != S::npos)
            eEveryNext = ENextSearch::AfterReplacement;
        if (eEveryNext != ENextSearch::FromStart)
            return *ReplaceForward(strText, strSearch, strReplace,
                                   tagReplaceRun{eEveryNext, -1, false, 0});
        // A replacement no longer than the search text always ends: a shorter one shortens the
        // text each time, one of the same length moves it one way in the lexicographic order
        // (the same first differing element every time), so it never comes back to a text.
        if (strReplace.size() <= strSearch.size())
            return *ReplaceForward(strText, strSearch, strReplace,
                                   tagReplaceRun{ENextSearch::FromStart, -1, false, 0});
        // A longer one can keep forming occurrences with the text before it (ab -> bbaa on
        // aab grows without end). Every run that ends within 64 MiB of text (or within the
        // size that the caller's own occurrences can reach, when that is more) gives its exact
        // result; a run that grows past it is taken for one without end, and then only
        // occurrences that take in an element of the caller's text are replaced.
        const size_t uiBound = std::max(kEveryReplaceBoundBytes / sizeof(typename S::value_type),
                                        strText.size() * strReplace.size());
        const tagReplaceRun every{ENextSearch::FromStart, -1, false, uiBound};
        if (auto result = ReplaceForward(strText, strSearch, strReplace, every))
            return *result;
        return *ReplaceForward(strText, strSearch, strReplace,
                               tagReplaceRun{ENextSearch::FromStart, -1, true, 0});
    }
    default:
        return strText;
    }
}

template <class S>
S TrimT(S strText, const S& strBlank, const S& strTab, const S& strCr, const S& strLf)
{
    // One pass per character in this order: a character whose steps have run stays even
    // when a later step brings it to an end.
    for (const S* pChar : {&strBlank, &strTab, &strCr, &strLf})
    {
        strText = CStringPro::RemoveFromString(strText, *pChar, 0, 0);
        strText = CStringPro::RemoveFromString(strText, *pChar, 1, 0);
    }
    return strText;
}

} // namespace

CStringPro::CStringPro() = default;

std::string CStringPro::ToUpper(std::string strText) { return UpperCopy(std::move(strText)); }
std::wstring CStringPro::ToUpper(std::wstring strText) { return UpperCopy(std::move(strText)); }
std::string CStringPro::ToLower(std::string strText) { return LowerCopy(std::move(strText)); }
std::wstring CStringPro::ToLower(std::wstring strText) { return LowerCopy(std::move(strText)); }

bool CStringPro::Contains(std::string strText, std::string strSub, bool bIgnoreCase)
{
    return CaseAware<std::string>(&Occurs, strText, strSub, bIgnoreCase);
}

bool CStringPro::Contains(std::wstring strText, std::wstring strSub, bool bIgnoreCase)
{
    return CaseAware<std::wstring>(&Occurs, strText, strSub, bIgnoreCase);
}

bool CStringPro::Contains(const char* pText, const char* pSub, bool bIgnoreCase)
{
    return Contains(std::string(pText), std::string(pSub), bIgnoreCase);
}

bool CStringPro::Contains(const wchar_t* pText, const wchar_t* pSub, bool bIgnoreCase)
{
    return Contains(std::wstring(pText), std::wstring(pSub), bIgnoreCase);
}

bool CStringPro::IsBeginWith(std::string strText, std::string strPrefix, bool bIgnoreCase)
{
    return CaseAware<std::string>(&BeginsWith, strText, strPrefix, bIgnoreCase);
}

bool CStringPro::IsBeginWith(std::wstring strText, std::wstring strPrefix, bool bIgnoreCase)
{
    return CaseAware<std::wstring>(&BeginsWith, strText, strPrefix, bIgnoreCase);
}

bool CStringPro::IsBeginWith(const char* pText, const char* pPrefix, bool bIgnoreCase)
{
    return IsBeginWith(std::string(pText), std::string(pPrefix), bIgnoreCase);
}

bool CStringPro::IsBeginWith(const wchar_t* pText, const wchar_t* pPrefix, bool bIgnoreCase)
{
    return IsBeginWith(std::wstring(pText), std::wstring(pPrefix), bIgnoreCase);
}

bool CStringPro::IsEndWith(std::string strText, std::string strSuffix, bool bIgnoreCase)
{
    return CaseAware<std::string>(&EndsWith, strText, strSuffix, bIgnoreCase);
}

bool CStringPro::IsEndWith(std::wstring strText, std::wstring strSuffix, bool bIgnoreCase)
{
    return CaseAware<std::wstring>(&EndsWith, strText, strSuffix, bIgnoreCase);
}

bool CStringPro::IsEndWith(const char* pText, const char* pSuffix, bool bIgnoreCase)
{
    return IsEndWith(std::string(pText), std::string(pSuffix), bIgnoreCase);
}

bool CStringPro::IsEndWith(const wchar_t* pText, const wchar_t* pSuffix, bool bIgnoreCase)
{
    return IsEndWith(std::wstring(pText), std::wstring(pSuffix), bIgnoreCase);
}

bool CStringPro::CompareNoCase(std::string strA, std::string strB)
{
    return UpperCopy(std::move(strA)) == UpperCopy(std::move(strB));
}

bool CStringPro::CompareNoCase(std::wstring strA, std::wstring strB)
{
    return UpperCopy(std::move(strA)) == UpperCopy(std::move(strB));
}

bool CStringPro::IsBool(std::string strText)
{
    return CompareNoCase(strText, "true") || CompareNoCase(strText, "false");
}

bool CStringPro::IsBool(std::wstring strText)
{
    return CompareNoCase(strText, L"true") || CompareNoCase(strText, L"false");
}

bool CStringPro::ToBool(std::string strText) { return CompareNoCase(std::move(strText), "true"); }
bool CStringPro::ToBool(std::wstring strText) { return CompareNoCase(std::move(strText), L"true"); }

int CStringPro::SplitString(std::string strText, std::string strSeparator,
                            std::vector<std::string>& vecPieces, bool bKeepEmpty)
{
    return SplitStringT(strText, strSeparator, vecPieces, bKeepEmpty);
}

int CStringPro::SplitString(std::wstring strText, std::wstring strSeparator,
                            std::vector<std::wstring>& vecPieces, bool bKeepEmpty)
{
    return SplitStringT(strText, strSeparator, vecPieces, bKeepEmpty);
}

int CStringPro::SplitString(const char* pText, const char* pSeparator,
                            std::vector<std::string>& vecPieces, bool bKeepEmpty)
{
    return SplitString(std::string(pText), std::string(pSeparator), vecPieces, bKeepEmpty);
}

int CStringPro::SplitString(const wchar_t* pText, const wchar_t* pSeparator,
                            std::vector<std::wstring>& vecPieces, bool bKeepEmpty)
{
    return SplitString(std::wstring(pText), std::wstring(pSeparator), vecPieces, bKeepEmpty);
}

std::string CStringPro::ReplaceFromString(std::string strText, std::string strSearch,
                                          std::string strReplace, int iMode, int iCount)
{
    return ReplaceT(std::move(strText), strSearch, strReplace, iMode, iCount,
                    ENextSearch::AtReplacement);
}

std::wstring CStringPro::ReplaceFromString(std::wstring strText, std::wstring strSearch,
                                           std::wstring strReplace, int iMode, int iCount)
{
    return ReplaceT(std::move(strText), strSearch, strReplace, iMode, iCount,
                    ENextSearch::FromStart);
}

std::string CStringPro::RemoveFromString(std::string strText, std::string strSearch, int iMode,
                                         int iCount)
{
    return ReplaceFromString(std::move(strText), std::move(strSearch), std::string(), iMode,
                             iCount);
}

std::wstring CStringPro::RemoveFromString(std::wstring strText, std::wstring strSearch,
                                          int iMode, int iCount)
{
    return ReplaceFromString(std::move(strText), std::move(strSearch), std::wstring(), iMode,
                             iCount);
}

std::string CStringPro::TrimString(std::string strText)
{
    return TrimT<std::string>(std::move(strText), " ", "\t", "\r", "\n");
}

std::wstring CStringPro::TrimString(std::wstring strText)
{
    return TrimT<std::wstring>(std::move(strText), L" ", L"\t", L"\r", L"\n");
}

// ---- Code pages ----------------------------------------------------------------------

namespace
{

const char* CodePageName(unsigned int uiCodePage)
{
    switch (uiCodePage)
    {
    case 0:
        return "GBK";
    case 65001:
        return "UTF-8";
    case 99999:
        return "WCHAR_T";
    default:
        return nullptr;
    }
}

bool IsNarrowCodePage(unsigned int uiCodePage)
{
    return uiCodePage == 0 || uiCodePage == 65001;
}

// glibc's UTF-8 coder takes the old five- and six-byte forms, values past U+10FFFF, both ways: such
// wide units are no character, and the bytes made of them are no UTF-8.
bool AllCharacters(const char* pWide, size_t uiBytes)
{
    for (size_t i = 0; i + sizeof(wchar_t) <= uiBytes; i += sizeof(wchar_t))
    {
        wchar_t wcUnit = 0;
        std::memcpy(&wcUnit, pWide + i, sizeof(wcUnit));
        if (static_cast<uint32_t>(wcUnit) > 0x10FFFF)
            return false;
    }
    return true;
}

const int s_iCodeOk = 0;
const int s_iCodeUnsupported = -9999;
const int s_iCodeFailed = -9998;
const int s_iCodeException = -6;

} // namespace

int CStringPro::ConvertACP(const char* pIn, unsigned long ulInLen, char* pOut,
                           unsigned long& ulOutLen, unsigned int uiSrcCodePage,
                           unsigned int uiDstCodePage)
{
    try
    {
        const char* pFrom = CodePageName(uiSrcCodePage);
        const char* pTo = CodePageName(uiDstCodePage);
        if (!pFrom || !pTo)
            return s_iCodeUnsupported;
        // iconv takes a null input as a request to reset its state, not as text.
        if ((!pIn && ulInLen > 0) || (!pOut && ulOutLen > 0))
            return s_iCodeFailed;
        if (uiSrcCodePage == 99999 && !AllCharacters(pIn, ulInLen))
            return s_iCodeFailed;
        const iconv_t cd = ::iconv_open(pTo, pFrom);
        if (cd == reinterpret_cast<iconv_t>(-1))
            return s_iCodeUnsupported;
        // Closed on every way out.
        const std::unique_ptr<void, int (*)(iconv_t)> closer(cd, &::iconv_close);
        char* pInPos = const_cast<char*>(pIn ? pIn : "");
        size_t uiInLeft = ulInLen;
        char dummy = 0;
        char* pOutPos = pOut ? pOut : &dummy;
        size_t uiOutLeft = ulOutLen;
        if (::iconv(cd, &pInPos, &uiInLeft, &pOutPos, &uiOutLeft)
            == static_cast<size_t>(-1))
            return s_iCodeFailed;
        if (uiDstCodePage == 99999 && !AllCharacters(pOut, ulOutLen - uiOutLeft))
            return s_iCodeFailed;
        ulOutLen -= uiOutLeft;
        return s_iCodeOk;
    }
    catch (...)
    {
        return s_iCodeException;
    }
}

int CStringPro::ConvertWChar2Char(const wchar_t* pIn, int iInLen, char* pOut, int& iOutLen,
                                  unsigned int uiCodePage)
{
    try
    {
        if (!IsNarrowCodePage(uiCodePage))
            return s_iCodeUnsupported;
        // A negative length would turn into a huge unsigned one and read past the input.
        if (iInLen < 0 || iOutLen < 0)
            return s_iCodeFailed;
        unsigned long ulOut = static_cast<unsigned long>(iOutLen);
        const int iCode = ConvertACP(reinterpret_cast<const char*>(pIn),
                                     static_cast<unsigned long>(iInLen) * sizeof(wchar_t), pOut,
                                     ulOut, 99999, uiCodePage);
        if (iCode == s_iCodeOk)
            iOutLen = static_cast<int>(ulOut);
        return iCode;
    }
    catch (...)
    {
        return s_iCodeException;
    }
}

int CStringPro::ConvertChar2WChar(const char* pIn, int iInLen, wchar_t* pOut, int& iOutLen,
                                  unsigned int uiCodePage)
{
    try
    {
        if (!IsNarrowCodePage(uiCodePage))
            return s_iCodeUnsupported;
        if (iInLen < 0 || iOutLen < 0)
            return s_iCodeFailed;
        unsigned long ulOut = static_cast<unsigned long>(iOutLen) * sizeof(wchar_t);
        const int iCode = ConvertACP(pIn, static_cast<unsigned long>(iInLen),
                                     reinterpret_cast<char*>(pOut), ulOut, uiCodePage, 99999);
        if (iCode == s_iCodeOk)
            iOutLen = static_cast<int>(ulOut / sizeof(wchar_t));
        return iCode;
    }
    catch (...)
    {
        return s_iCodeException;
    }
}

int CStringPro::Convertwstring2string(std::wstring strIn, std::string& strOut,
                                      unsigned int uiCodePage)
{
    const size_t uiLen = strIn.size();
    // The lengths travel as int: a text too long for that cannot be converted.
    if (uiLen > (static_cast<size_t>(INT_MAX) - 1) / sizeof(wchar_t))
    {
        strOut.clear();
        return IsNarrowCodePage(uiCodePage) ? s_iCodeFailed : s_iCodeUnsupported;
    }
    std::vector<char> vecBuf(sizeof(wchar_t) * uiLen + 1, 0);
    int iOutLen = static_cast<int>(vecBuf.size());
    const int iCode = ConvertWChar2Char(strIn.data(), static_cast<int>(uiLen), vecBuf.data(),
                                        iOutLen, uiCodePage);
    if (iCode == s_iCodeOk)
        strOut.assign(vecBuf.data(), static_cast<size_t>(iOutLen));
    else
        strOut.clear();
    return iCode;
}

int CStringPro::Convertstring2wstring(std::string strIn, std::wstring& strOut,
                                      unsigned int uiCodePage)
{
    const size_t uiLen = strIn.size();
    if (uiLen > (static_cast<size_t>(INT_MAX) - 1) / sizeof(wchar_t))
    {
        strOut.clear();
        return IsNarrowCodePage(uiCodePage) ? s_iCodeFailed : s_iCodeUnsupported;
    }
    std::vector<wchar_t> vecBuf(uiLen + 1, 0);
    int iOutLen = static_cast<int>(vecBuf.size());
    const int iCode = ConvertChar2WChar(strIn.data(), static_cast<int>(uiLen), vecBuf.data(),
                                        iOutLen, uiCodePage);
    // Every unit written counts: a zero byte inside the input must not cut the text short.
    if (iCode == s_iCodeOk)
        strOut.assign(vecBuf.data(), static_cast<size_t>(iOutLen));
    else
        strOut.clear();
    return iCode;
}

int CStringPro::ConvertACP(std::string strIn, unsigned int uiSrcCodePage, std::string& strOut,
                           unsigned int uiDstCodePage)
{
    const size_t uiLen = strIn.size();
    // Twice the input is enough between GBK and UTF-8; wider targets fail for lack of space.
    std::vector<char> vecBuf(2 * uiLen + 1, 0);
    unsigned long ulOutLen = 2 * uiLen;
    const int iCode = ConvertACP(strIn.data(), uiLen, vecBuf.data(), ulOutLen, uiSrcCodePage,
                                 uiDstCodePage);
    if (iCode == s_iCodeOk)
        strOut.assign(vecBuf.data(), ulOutLen);
    return iCode;
}

// ---- Time-stamp patterns -------------------------------------------------------------

namespace
{

struct tagFields
{
    long lYear;
    long lMonth;
    long lDay;
    long lHour;
    long lMinute;
    long lSecond;
    long lMilliseconds;
    bool bHasMilliseconds;
};

// Each field text has a fixed room; a value that needs more is cut to it.
std::string FieldText(const char* pFormat, long lValue, size_t uiWidth)
{
    char buf[32] = {};
    std::snprintf(buf, std::min(sizeof(buf), uiWidth + 1), pFormat, lValue);
    return buf;
}

std::string FormatFields(const tagFields& fields, std::string strFormat)
{
    const std::string strYear = FieldText("%04ld", fields.lYear, 4);
    const std::pair<const char*, std::string> tokens[] = {
        {"yyyy", strYear},
        {"yy", strYear.size() > 2 ? strYear.substr(2) : std::string()},
        {"MM", FieldText("%02ld", fields.lMonth, 2)},
        {"dd", FieldText("%02ld", fields.lDay, 2)},
        {"hh", FieldText("%02ld", fields.lHour, 2)},
        {"mm", FieldText("%02ld", fields.lMinute, 2)},
        {"ss", FieldText("%02ld", fields.lSecond, 2)},
        {"zzz", fields.bHasMilliseconds ? FieldText("%03ld", fields.lMilliseconds, 3)
                                        : std::string("000")}};
    for (const auto& token : tokens)
        strFormat = CStringPro::ReplaceFromString(strFormat, token.first, token.second, 4, 0);
    return strFormat;
}

// Local time of a seconds count in calendar form; a zeroed record when the platform
// cannot convert it, so the text shows zeros rather than a made-up date.
tagFields LocalFields(time_t tSeconds)
{
    tagFields fields{};
    tm tmLocal{};
    if (::localtime_r(&tSeconds, &tmLocal))
    {
        fields.lYear = tmLocal.tm_year + 1900L;
        fields.lMonth = tmLocal.tm_mon + 1L;
        fields.lDay = tmLocal.tm_mday;
        fields.lHour = tmLocal.tm_hour;
        fields.lMinute = tmLocal.tm_min;
        fields.lSecond = tmLocal.tm_sec;
    }
    return fields;
}

int ReadField(const std::string& strText, size_t uiAt, size_t uiWidth)
{
    const std::string strPart = strText.substr(uiAt, uiWidth);
    return static_cast<int>(std::strtol(strPart.c_str(), nullptr, 10));
}

} // namespace

std::string CStringPro::ConvertTMToString(tm tmTime, std::string strFormat)
{
    tagFields fields{};
    fields.lYear = tmTime.tm_year;
    fields.lMonth = tmTime.tm_mon;
    fields.lDay = tmTime.tm_mday;
    fields.lHour = tmTime.tm_hour;
    fields.lMinute = tmTime.tm_min;
    fields.lSecond = tmTime.tm_sec;
    return FormatFields(fields, std::move(strFormat));
}

std::string CStringPro::ConvertTimetToString(long lTime, std::string strFormat)
{
    return FormatFields(LocalFields(static_cast<time_t>(lTime)), std::move(strFormat));
}

std::string CStringPro::ConvertSYSTEMTIMEToString(tagSystemTime stTime, std::string strFormat)
{
    tagFields fields{};
    fields.lYear = stTime.wYear;
    fields.lMonth = stTime.wMonth;
    fields.lDay = stTime.wDay;
    fields.lHour = stTime.wHour;
    fields.lMinute = stTime.wMinute;
    fields.lSecond = stTime.wSecond;
    fields.lMilliseconds = stTime.wMilliseconds;
    fields.bHasMilliseconds = true;
    return FormatFields(fields, std::move(strFormat));
}

std::string CStringPro::ConvertTimevalToString(timeval tvTime, std::string strFormat)
{
    tagFields fields = LocalFields(tvTime.tv_sec);
    fields.lMilliseconds = static_cast<long>(tvTime.tv_usec / 1000);
    fields.bHasMilliseconds = true;
    return FormatFields(fields, std::move(strFormat));
}

std::string CStringPro::GetCurrentTimeString(std::string strFormat)
{
    timeval tvNow{};
    ::gettimeofday(&tvNow, nullptr);
    return ConvertTimevalToString(tvNow, std::move(strFormat));
}

bool CStringPro::ConvertStringToTM(std::string strText, std::string strFormat, tm& tmOut)
{
    if (strText.size() != strFormat.size())
        return false;
    tmOut = tm{};
    size_t uiAt = strFormat.find("yyyy");
    if (uiAt != std::string::npos)
        tmOut.tm_year = ReadField(strText, uiAt, 4);
    else if ((uiAt = strFormat.find("yy")) != std::string::npos)
        tmOut.tm_year = ReadField(strText, uiAt, 2) + 1900;
    else
        return false;
    if ((uiAt = strFormat.find("MM")) == std::string::npos)
        return false;
    tmOut.tm_mon = ReadField(strText, uiAt, 2);
    if ((uiAt = strFormat.find("dd")) == std::string::npos)
        return false;
    tmOut.tm_mday = ReadField(strText, uiAt, 2);
    const std::pair<const char*, int tm::*> rest[] = {
        {"hh", &tm::tm_hour}, {"mm", &tm::tm_min}, {"ss", &tm::tm_sec}};
    for (const auto& field : rest)
        if ((uiAt = strFormat.find(field.first)) != std::string::npos)
            tmOut.*field.second = ReadField(strText, uiAt, 2);
    return true;
}

bool CStringPro::ConvertStringToTimet(std::string strText, std::string strFormat, long& lOut)
{
    tm tmTime{};
    if (!ConvertStringToTM(std::move(strText), std::move(strFormat), tmTime))
        return false;
    tmTime.tm_year -= 1900;
    tmTime.tm_mon -= 1;
    lOut = static_cast<long>(::mktime(&tmTime));
    return true;
}

bool CStringPro::ConvertStringToTimeval(std::string strText, std::string strFormat,
                                        timeval& tvOut)
{
    long lSeconds = 0;
    if (!ConvertStringToTimet(std::move(strText), std::move(strFormat), lSeconds))
        return false;
    tvOut.tv_sec = lSeconds;
    tvOut.tv_usec = 0;
    return true;
}

bool CStringPro::ConvertStringToSYSTEMTIME(std::string strText, std::string strFormat,
                                           tagSystemTime& stOut)
{
    if (strText.size() != strFormat.size())
        return false;
    // Read as a tm is read, and the milliseconds as well, which this record carries.
    tm tmTime{};
    const bool bOk = ConvertStringToTM(strText, strFormat, tmTime);
    stOut = tagSystemTime{};
    stOut.wYear = static_cast<uint16_t>(tmTime.tm_year);
    stOut.wMonth = static_cast<uint16_t>(tmTime.tm_mon);
    stOut.wDay = static_cast<uint16_t>(tmTime.tm_mday);
    stOut.wHour = static_cast<uint16_t>(tmTime.tm_hour);
    stOut.wMinute = static_cast<uint16_t>(tmTime.tm_min);
    stOut.wSecond = static_cast<uint16_t>(tmTime.tm_sec);
    const size_t uiAt = strFormat.find("zzz");
    if (bOk && uiAt != std::string::npos)
        stOut.wMilliseconds = static_cast<uint16_t>(ReadField(strText, uiAt, 3));
    return bOk;
}

// ---- Numbers to text -----------------------------------------------------------------

namespace
{

// Room of the number texts before their terminator; longer texts are cut to it.
const size_t s_uiIntegerRoom = 15;
const size_t s_uiFloatRoom = 31;

template <class T>
std::string PrintA(const char* pFormat, T value, size_t uiRoom)
{
    char buf[s_uiFloatRoom + 1] = {};
    std::snprintf(buf, uiRoom + 1, pFormat, value);
    return buf;
}

template <class T>
std::wstring PrintW(const wchar_t* pFormat, T value, size_t uiRoom)
{
    // swprintf reports a text that does not fit as a failure; printing into a buffer
    // that holds any value (the largest double takes 316 characters) and cutting keeps
    // the first characters instead.
    wchar_t buf[400] = {};
    std::swprintf(buf, sizeof(buf) / sizeof(buf[0]), pFormat, value);
    std::wstring strText(buf);
    if (strText.size() > uiRoom)
        strText.resize(uiRoom);
    return strText;
}

} // namespace

std::string CStringPro::NumberA(int iValue) { return PrintA("%d", iValue, s_uiIntegerRoom); }
std::string CStringPro::NumberA(unsigned int uiValue)
{
    return PrintA("%u", uiValue, s_uiIntegerRoom);
}
std::string CStringPro::NumberA(long lValue)
{
    return PrintA("%lld", static_cast<long long>(lValue), s_uiIntegerRoom);
}
std::string CStringPro::NumberA(unsigned long ulValue)
{
    return PrintA("%llu", static_cast<unsigned long long>(ulValue), s_uiIntegerRoom);
}
std::string CStringPro::NumberA(float fValue)
{
    return PrintA("%f", static_cast<double>(fValue), s_uiFloatRoom);
}
std::string CStringPro::NumberA(double dValue) { return PrintA("%lf", dValue, s_uiFloatRoom); }
std::string CStringPro::FromHexA(unsigned int uiValue, bool bUpper)
{
    return PrintA(bUpper ? "%X" : "%x", uiValue, s_uiIntegerRoom);
}
std::string CStringPro::FromHexA(unsigned long ulValue, bool bUpper)
{
    return PrintA(bUpper ? "%llX" : "%llx", static_cast<unsigned long long>(ulValue),
                  s_uiIntegerRoom);
}

std::wstring CStringPro::NumberW(int iValue) { return PrintW(L"%d", iValue, s_uiIntegerRoom); }
std::wstring CStringPro::NumberW(unsigned int uiValue)
{
    return PrintW(L"%u", uiValue, s_uiIntegerRoom);
}
std::wstring CStringPro::NumberW(long lValue)
{
    return PrintW(L"%lld", static_cast<long long>(lValue), s_uiIntegerRoom);
}
std::wstring CStringPro::NumberW(unsigned long ulValue)
{
    return PrintW(L"%llu", static_cast<unsigned long long>(ulValue), s_uiIntegerRoom);
}
std::wstring CStringPro::NumberW(float fValue)
{
    return PrintW(L"%f", static_cast<double>(fValue), s_uiFloatRoom);
}
std::wstring CStringPro::NumberW(double dValue) { return PrintW(L"%lf", dValue, s_uiFloatRoom); }
std::wstring CStringPro::FromHexW(unsigned int uiValue, bool bUpper)
{
    return PrintW(bUpper ? L"%X" : L"%x", uiValue, s_uiIntegerRoom);
}
std::wstring CStringPro::FromHexW(unsigned long ulValue, bool bUpper)
{
    return PrintW(bUpper ? L"%llX" : L"%llx", static_cast<unsigned long long>(ulValue),
                  s_uiIntegerRoom);
}

// ---- Text to numbers -----------------------------------------------------------------

namespace
{

// The twins differ only in the platform function; the wholeness rule is shared.
long long ParseSigned(const char* p, char** pEnd, int iBase, long)
{
    return std::strtol(p, pEnd, iBase);
}

long long ParseSigned(const char* p, char** pEnd, int iBase, long long)
{
    return std::strtoll(p, pEnd, iBase);
}

unsigned long long ParseUnsigned(const char* p, char** pEnd, int iBase, unsigned long)
{
    return std::strtoul(p, pEnd, iBase);
}

unsigned long long ParseUnsigned(const char* p, char** pEnd, int iBase, unsigned long long)
{
    return std::strtoull(p, pEnd, iBase);
}

long long ParseSigned(const wchar_t* p, wchar_t** pEnd, int iBase, long)
{
    return std::wcstol(p, pEnd, iBase);
}

long long ParseSigned(const wchar_t* p, wchar_t** pEnd, int iBase, long long)
{
    return std::wcstoll(p, pEnd, iBase);
}

unsigned long long ParseUnsigned(const wchar_t* p, wchar_t** pEnd, int iBase, unsigned long)
{
    return std::wcstoul(p, pEnd, iBase);
}

unsigned long long ParseUnsigned(const wchar_t* p, wchar_t** pEnd, int iBase, unsigned long long)
{
    return std::wcstoull(p, pEnd, iBase);
}

double ParseFloating(const char* p, char** pEnd)
{
    return std::strtod(p, pEnd);
}

double ParseFloating(const wchar_t* p, wchar_t** pEnd)
{
    return std::wcstod(p, pEnd);
}

template <class Ch>
bool IsWhole(const std::basic_string<Ch>& strText, const Ch* pEnd)
{
    return pEnd == strText.c_str() + strText.size();
}

void SetOk(bool* pOk, bool bValue)
{
    if (pOk)
        *pOk = bValue;
}

// T is the width the platform converts in.
template <class T, class Ch>
T ToIntegral(const std::basic_string<Ch>& strText, T def, int iBase, bool* pOk)
{
    const Ch* pStart = strText.c_str();
    Ch* pEnd = const_cast<Ch*>(pStart);
    T value = 0;
    // The platform leaves the end pointer unset for a base it refuses: such a base takes
    // nothing, without asking it.
    if (iBase == 0 || (iBase >= 2 && iBase <= 36))
    {
        if constexpr (std::is_signed<T>::value)
            value = static_cast<T>(ParseSigned(pStart, &pEnd, iBase, T()));
        else
            value = static_cast<T>(ParseUnsigned(pStart, &pEnd, iBase, T()));
    }
    const bool bWhole = IsWhole(strText, pEnd);
    SetOk(pOk, bWhole);
    return bWhole ? value : def;
}

template <class Ch>
double ToFloating(const std::basic_string<Ch>& strText, double def, bool* pOk)
{
    const Ch* pStart = strText.c_str();
    Ch* pEnd = const_cast<Ch*>(pStart);
    const double value = ParseFloating(pStart, &pEnd);
    const bool bWhole = IsWhole(strText, pEnd);
    SetOk(pOk, bWhole);
    return bWhole ? value : def;
}

} // namespace

bool CStringPro::IsNumber(std::string strText)
{
    bool bOk = false;
    ToFloating(strText, 0.0, &bOk);
    return bOk;
}

bool CStringPro::IsNumber(std::wstring strText)
{
    bool bOk = false;
    ToFloating(strText, 0.0, &bOk);
    return bOk;
}

long CStringPro::ToLong(std::string strText, long lDefault, int iBase, bool* pOk)
{
    return ToIntegral<long>(strText, lDefault, iBase, pOk);
}

long CStringPro::ToLong(std::wstring strText, long lDefault, int iBase, bool* pOk)
{
    return ToIntegral<long>(strText, lDefault, iBase, pOk);
}

// The narrowing forms keep the low bits of the wide result.
int CStringPro::ToInt(std::string strText, int iDefault, int iBase, bool* pOk)
{
    const long lValue = ToLong(std::move(strText), iDefault, iBase, pOk);
    return static_cast<int>(static_cast<uint32_t>(lValue));
}

int CStringPro::ToInt(std::wstring strText, int iDefault, int iBase, bool* pOk)
{
    const long lValue = ToLong(std::move(strText), iDefault, iBase, pOk);
    return static_cast<int>(static_cast<uint32_t>(lValue));
}

short CStringPro::ToShort(std::string strText, short sDefault, int iBase, bool* pOk)
{
    const long lValue = ToLong(std::move(strText), sDefault, iBase, pOk);
    return static_cast<short>(static_cast<uint16_t>(lValue));
}

short CStringPro::ToShort(std::wstring strText, short sDefault, int iBase, bool* pOk)
{
    const long lValue = ToLong(std::move(strText), sDefault, iBase, pOk);
    return static_cast<short>(static_cast<uint16_t>(lValue));
}

unsigned long CStringPro::ToULong(std::string strText, unsigned long ulDefault, int iBase,
                                  bool* pOk)
{
    return ToIntegral<unsigned long>(strText, ulDefault, iBase, pOk);
}

unsigned long CStringPro::ToULong(std::wstring strText, unsigned long ulDefault, int iBase,
                                  bool* pOk)
{
    return ToIntegral<unsigned long>(strText, ulDefault, iBase, pOk);
}

unsigned int CStringPro::ToUInt(std::string strText, unsigned int uiDefault, int iBase, bool* pOk)
{
    return static_cast<unsigned int>(ToULong(std::move(strText), uiDefault, iBase, pOk));
}

unsigned int CStringPro::ToUInt(std::wstring strText, unsigned int uiDefault, int iBase,
                                bool* pOk)
{
    return static_cast<unsigned int>(ToULong(std::move(strText), uiDefault, iBase, pOk));
}

unsigned short CStringPro::ToUShort(std::string strText, unsigned short usDefault, int iBase,
                                    bool* pOk)
{
    return static_cast<unsigned short>(ToULong(std::move(strText), usDefault, iBase, pOk));
}

unsigned short CStringPro::ToUShort(std::wstring strText, unsigned short usDefault, int iBase,
                                    bool* pOk)
{
    return static_cast<unsigned short>(ToULong(std::move(strText), usDefault, iBase, pOk));
}

long long CStringPro::ToLongLong(std::string strText, long lDefault, int iBase, bool* pOk)
{
    return ToIntegral<long long>(strText, lDefault, iBase, pOk);
}

long long CStringPro::ToLongLong(std::wstring strText, long lDefault, int iBase, bool* pOk)
{
    return ToIntegral<long long>(strText, lDefault, iBase, pOk);
}

unsigned long long CStringPro::ToULongLong(std::string strText, unsigned long ulDefault,
                                           int iBase, bool* pOk)
{
    return ToIntegral<unsigned long long>(strText, ulDefault, iBase, pOk);
}

unsigned long long CStringPro::ToULongLong(std::wstring strText, unsigned long ulDefault,
                                           int iBase, bool* pOk)
{
    return ToIntegral<unsigned long long>(strText, ulDefault, iBase, pOk);
}

double CStringPro::ToDouble(std::string strText, double dDefault, bool* pOk)
{
    return ToFloating(strText, dDefault, pOk);
}

double CStringPro::ToDouble(std::wstring strText, double dDefault, bool* pOk)
{
    return ToFloating(strText, dDefault, pOk);
}

float CStringPro::ToFloat(std::string strText, float fDefault, bool* pOk)
{
    return static_cast<float>(ToDouble(std::move(strText), fDefault, pOk));
}

float CStringPro::ToFloat(std::wstring strText, float fDefault, bool* pOk)
{
    return static_cast<float>(ToDouble(std::move(strText), fDefault, pOk));
}

// ---- Host facts ----------------------------------------------------------------------

std::string CStringPro::GetCurrentUserName()
{
    const char* pUser = std::getenv("USER");
    return pUser ? std::string(pUser) : std::string();
}

std::string CStringPro::GetCurrentComputerName()
{
    char buf[260] = {};
    // One byte kept back: a cut name is not terminated by gethostname.
    if (::gethostname(buf, sizeof(buf) - 1) != 0)
        return std::string();
    return buf;
}

std::string CStringPro::GetCurrentIP()
{
    const std::string strHost = GetCurrentComputerName();
    if (strHost.empty())
        return std::string();
    hostent hostEntry{};
    hostent* pResult = nullptr;
    int iError = 0;
    std::vector<char> vecBuf(1024);
    // The lookup needs room for all of the host's names and addresses: grow until it fits.
    while (::gethostbyname_r(strHost.c_str(), &hostEntry, vecBuf.data(), vecBuf.size(), &pResult,
                             &iError) == ERANGE)
    {
        if (vecBuf.size() >= (1u << 20))
            return std::string();
        vecBuf.resize(vecBuf.size() * 2);
    }
    if (!pResult || pResult->h_addrtype != AF_INET || pResult->h_length != 4
        || !pResult->h_addr_list || !pResult->h_addr_list[0])
        return std::string();
    const auto* pAddr = reinterpret_cast<const unsigned char*>(pResult->h_addr_list[0]);
    char text[16] = {};
    std::snprintf(text, sizeof(text), "%d.%d.%d.%d", pAddr[0], pAddr[1], pAddr[2], pAddr[3]);
    return text;
}
