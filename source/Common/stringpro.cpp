#include "stringpro.h"

#include <algorithm>
#include <cctype>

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
bool ContainsT(const S& strText, const S& strSub, bool bIgnoreCase)
{
    if (bIgnoreCase)
        return UpperCopy(strText).find(UpperCopy(strSub)) != S::npos;
    return strText.find(strSub) != S::npos;
}

template <class S>
bool IsBeginWithT(const S& strText, const S& strPrefix, bool bIgnoreCase)
{
    if (bIgnoreCase)
        return UpperCopy(strText).find(UpperCopy(strPrefix)) == 0;
    return strText.find(strPrefix) == 0;
}

template <class S>
bool IsEndWithT(const S& strText, const S& strSuffix, bool bIgnoreCase)
{
    if (strSuffix.size() > strText.size())
        return false;
    const auto uiAt = strText.size() - strSuffix.size();
    if (bIgnoreCase)
        return UpperCopy(strText).rfind(UpperCopy(strSuffix)) == uiAt;
    return strText.rfind(strSuffix) == uiAt;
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

// How mode 4 picks the place of its next search after a replacement.
enum class ENextSearch
{
    AtReplacement, // the narrow twin: at the first element of the replacement just put
    FromStart      // the wide twin: from position 0 again
};

template <class S>
S ReplaceEvery(S strText, const S& strSearch, const S& strReplace, ENextSearch eNext)
{
    using size_type = typename S::size_type;
    const size_type uiLen = strSearch.size();
    // A replacement holding the search text would be found again at once: step over it.
    const bool bStepOver = strReplace.find(strSearch) != S::npos;
    // Searching from the start again, a longer replacement can keep forming new
    // occurrences with the text before it (ab -> bbaa on aab grows without end). There an
    // occurrence must take in at least one element of the caller's text, which bounds
    // the replacements by the text's length.
    const bool bGuardGrowth = eNext == ENextSearch::FromStart && !bStepOver
        && strReplace.size() > uiLen;
    std::vector<char> vecOwn;
    if (bGuardGrowth)
        vecOwn.assign(strText.size(), 1);

    size_type uiFrom = 0;
    for (;;)
    {
        size_type uiAt = strText.find(strSearch, uiFrom);
        while (bGuardGrowth && uiAt != S::npos
               && std::find(vecOwn.begin() + uiAt, vecOwn.begin() + uiAt + uiLen, 1)
                   == vecOwn.begin() + uiAt + uiLen)
            uiAt = strText.find(strSearch, uiAt + 1);
        if (uiAt == S::npos)
            break;
        strText.replace(uiAt, uiLen, strReplace);
        if (bGuardGrowth)
        {
            vecOwn.erase(vecOwn.begin() + uiAt, vecOwn.begin() + uiAt + uiLen);
            vecOwn.insert(vecOwn.begin() + uiAt, strReplace.size(), 0);
        }
        if (bStepOver)
            uiFrom = uiAt + strReplace.size();
        else if (eNext == ENextSearch::AtReplacement)
            uiFrom = uiAt;
        else
            // Same result as searching from 0: nothing before uiAt matched before, so a new
            // occurrence must reach into the replacement.
            uiFrom = uiAt >= uiLen ? uiAt - uiLen + 1 : 0;
    }
    return strText;
}

template <class S>
S ReplaceT(S strText, const S& strSearch, const S& strReplace, int iMode, int iCount,
           ENextSearch eNext)
{
    if (strText.empty())
        return strText;
    const auto uiLen = strSearch.size();
    switch (iMode)
    {
    case 0:
        if (uiLen == 0)
            return strText;
        while (BeginsWith(strText, strSearch))
        {
            strText.replace(0, uiLen, strReplace);
            // A replacement that begins with the search text would be found again for ever.
            if (BeginsWith(strReplace, strSearch))
                break;
        }
        return strText;
    case 1:
        if (uiLen == 0)
            return strText;
        while (EndsWith(strText, strSearch))
        {
            strText.replace(strText.size() - uiLen, uiLen, strReplace);
            if (EndsWith(strReplace, strSearch))
                break;
        }
        return strText;
    case 2:
        for (int i = 0; i < iCount; ++i)
        {
            const auto uiAt = strText.find(strSearch);
            if (uiAt == S::npos)
                break;
            strText.replace(uiAt, uiLen, strReplace);
        }
        return strText;
    case 3:
        for (int i = 0; i < iCount; ++i)
        {
            const auto uiAt = strText.rfind(strSearch);
            if (uiAt == S::npos)
                break;
            strText.replace(uiAt, uiLen, strReplace);
        }
        return strText;
    case 4:
        if (uiLen == 0)
            return strText;
        return ReplaceEvery(std::move(strText), strSearch, strReplace, eNext);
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
    return ContainsT(strText, strSub, bIgnoreCase);
}

bool CStringPro::Contains(std::wstring strText, std::wstring strSub, bool bIgnoreCase)
{
    return ContainsT(strText, strSub, bIgnoreCase);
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
    return IsBeginWithT(strText, strPrefix, bIgnoreCase);
}

bool CStringPro::IsBeginWith(std::wstring strText, std::wstring strPrefix, bool bIgnoreCase)
{
    return IsBeginWithT(strText, strPrefix, bIgnoreCase);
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
    return IsEndWithT(strText, strSuffix, bIgnoreCase);
}

bool CStringPro::IsEndWith(std::wstring strText, std::wstring strSuffix, bool bIgnoreCase)
{
    return IsEndWithT(strText, strSuffix, bIgnoreCase);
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
