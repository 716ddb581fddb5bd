/*
 * Declares a calendar record and a class of static text helpers covering case changes, search,
 * splitting, replacing and trimming, conversion between code pages and between narrow and wide
 * text, time-stamp formatting and parsing, and conversion between numbers and text, plus three
 * host queries. Most operations come as narrow and wide overloads, and the search and split
 * helpers also accept C-string pointers. Every std::string input is taken by value. Results come
 * back either as a returned value or through a reference parameter next to a status code or bool.
 * The class has no data members, so the helpers hold no state between calls and need no order of
 * calls.
 */
#ifndef STRINGPRO_H
#define STRINGPRO_H

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>
#include <sys/time.h>

// Calendar record in the shape of the Windows SYSTEMTIME.
struct tagSystemTime
{
    // Each field is an unsigned 16-bit value, so no field can hold a number above 65535 or below
    // zero.
    uint16_t wYear;
    uint16_t wMonth;
    uint16_t wDayOfWeek;
    uint16_t wDay;
    uint16_t wHour;
    uint16_t wMinute;
    uint16_t wSecond;
    uint16_t wMilliseconds;
};

// Stateless text helpers. Narrow texts are bytes in whatever encoding the caller
// knows; wide texts are 32-bit wchar_t units.
class CStringPro
{
public:
    // A constructor is declared although every member is static; the helpers are called as
    // CStringPro::Name and need no instance.
    CStringPro();

    // Case, search and splitting
    static std::string ToUpper(std::string strText);
    static std::wstring ToUpper(std::wstring strText);
    static std::string ToLower(std::string strText);
    static std::wstring ToLower(std::wstring strText);

    // The bIgnoreCase flag of every search helper has no default, so each call has to state
    // whether case matters.
    static bool Contains(std::string strText, std::string strSub, bool bIgnoreCase);
    static bool Contains(std::wstring strText, std::wstring strSub, bool bIgnoreCase);
    static bool Contains(const char* pText, const char* pSub, bool bIgnoreCase);
    static bool Contains(const wchar_t* pText, const wchar_t* pSub, bool bIgnoreCase);

    static bool IsBeginWith(std::string strText, std::string strPrefix, bool bIgnoreCase);
    static bool IsBeginWith(std::wstring strText, std::wstring strPrefix, bool bIgnoreCase);
    static bool IsBeginWith(const char* pText, const char* pPrefix, bool bIgnoreCase);
    static bool IsBeginWith(const wchar_t* pText, const wchar_t* pPrefix, bool bIgnoreCase);

    static bool IsEndWith(std::string strText, std::string strSuffix, bool bIgnoreCase);
    static bool IsEndWith(std::wstring strText, std::wstring strSuffix, bool bIgnoreCase);
    static bool IsEndWith(const char* pText, const char* pSuffix, bool bIgnoreCase);
    static bool IsEndWith(const wchar_t* pText, const wchar_t* pSuffix, bool bIgnoreCase);

    // The result is a bool, so this reports only whether the two texts match; it gives no
    // ordering.
    static bool CompareNoCase(std::string strA, std::string strB);
    static bool CompareNoCase(std::wstring strA, std::wstring strB);

    // ToBool has neither a default nor an ok flag, so it cannot report a text that is not a
    // boolean; IsBool is the only check the class offers for that.
    static bool IsBool(std::string strText);
    static bool IsBool(std::wstring strText);
    static bool ToBool(std::string strText);
    static bool ToBool(std::wstring strText);

    // Returns the number of pieces; an empty text returns 0 and leaves vecPieces as it was.
    static int SplitString(std::string strText, std::string strSeparator,
                           std::vector<std::string>& vecPieces, bool bKeepEmpty);
    static int SplitString(std::wstring strText, std::wstring strSeparator,
                           std::vector<std::wstring>& vecPieces, bool bKeepEmpty);
    static int SplitString(const char* pText, const char* pSeparator,
                           std::vector<std::string>& vecPieces, bool bKeepEmpty);
    static int SplitString(const wchar_t* pText, const wchar_t* pSeparator,
                           std::vector<std::wstring>& vecPieces, bool bKeepEmpty);

    // Replace and trim. Modes: 0 at the start, 1 at the end, 2 first iCount,
    // 3 last iCount, 4 every occurrence.
    static std::string ReplaceFromString(std::string strText, std::string strSearch,
                                         std::string strReplace, int iMode, int iCount);
    static std::wstring ReplaceFromString(std::wstring strText, std::wstring strSearch,
                                          std::wstring strReplace, int iMode, int iCount);
    static std::string RemoveFromString(std::string strText, std::string strSearch,
                                        int iMode, int iCount);
    static std::wstring RemoveFromString(std::wstring strText, std::wstring strSearch,
                                         int iMode, int iCount);
    static std::string TrimString(std::string strText);
    static std::wstring TrimString(std::wstring strText);

    // Code pages: 0 = GBK, 65001 = UTF-8, 99999 = wchar_t. Results: 0 converted,
    // -9999 unsupported code page, -9998 conversion failed, -6 exception caught.
    static int ConvertACP(const char* pIn, unsigned long ulInLen, char* pOut,
                          unsigned long& ulOutLen, unsigned int uiSrcCodePage,
                          unsigned int uiDstCodePage);
    // The output length is a non-const reference, so the callee can write a length back through it
    // as well as returning the status code.
    static int ConvertWChar2Char(const wchar_t* pIn, int iInLen, char* pOut, int& iOutLen,
                                 unsigned int uiCodePage);
    static int ConvertChar2WChar(const char* pIn, int iInLen, wchar_t* pOut, int& iOutLen,
                                 unsigned int uiCodePage);
    // Only one code page is passed: the narrow side uses it, and the other side is always wide
    // text.
    static int Convertwstring2string(std::wstring strIn, std::string& strOut,
                                     unsigned int uiCodePage);
    static int Convertstring2wstring(std::string strIn, std::wstring& strOut,
                                     unsigned int uiCodePage);
    // Unlike the pointer form above, this overload places each code page next to its own text: the
    // source code page follows the input and the destination code page follows the output.
    static int ConvertACP(std::string strIn, unsigned int uiSrcCodePage, std::string& strOut,
                          unsigned int uiDstCodePage);

    // Time-stamp patterns: yyyy yy MM dd hh mm ss zzz. A tm here holds the full
    // year and the month 1 to 12.
    static std::string ConvertTMToString(tm tmTime, std::string strFormat);
    static std::string ConvertTimetToString(long lTime, std::string strFormat);
    static std::string ConvertSYSTEMTIMEToString(tagSystemTime stTime, std::string strFormat);
    static std::string ConvertTimevalToString(timeval tvTime, std::string strFormat);
    static std::string GetCurrentTimeString(std::string strFormat);
    // Each parse reports success as its bool result and delivers the value through the reference
    // parameter.
    static bool ConvertStringToTM(std::string strText, std::string strFormat, tm& tmOut);
    static bool ConvertStringToTimet(std::string strText, std::string strFormat, long& lOut);
    static bool ConvertStringToTimeval(std::string strText, std::string strFormat,
                                       timeval& tvOut);
    static bool ConvertStringToSYSTEMTIME(std::string strText, std::string strFormat,
                                          tagSystemTime& stOut);

    // Numbers to text
    static std::string NumberA(int iValue);
    // Each overload matches one argument type exactly; an argument of another integer type such as
    // long long converts equally well to all six, so such a call is ambiguous and needs a cast.
    static std::string NumberA(unsigned int uiValue);
    static std::string NumberA(long lValue);
    static std::string NumberA(unsigned long ulValue);
    static std::string NumberA(float fValue);
    static std::string NumberA(double dValue);
    static std::string FromHexA(unsigned int uiValue, bool bUpper);
    static std::string FromHexA(unsigned long ulValue, bool bUpper);
    // The wide forms have the same overload set, so the same cast is needed for other argument
    // types.
    static std::wstring NumberW(int iValue);
    static std::wstring NumberW(unsigned int uiValue);
    static std::wstring NumberW(long lValue);
    static std::wstring NumberW(unsigned long ulValue);
    static std::wstring NumberW(float fValue);
    static std::wstring NumberW(double dValue);
    static std::wstring FromHexW(unsigned int uiValue, bool bUpper);
    static std::wstring FromHexW(unsigned long ulValue, bool bUpper);

    // Text to numbers: the default comes back unless the whole text is a number.
    static bool IsNumber(std::string strText);
    static bool IsNumber(std::wstring strText);
    // pOk defaults to nullptr, so a caller that only needs the value, with the default as
    // fallback, can leave it out.
    static long ToLong(std::string strText, long lDefault, int iBase, bool* pOk = nullptr);
    static long ToLong(std::wstring strText, long lDefault, int iBase, bool* pOk = nullptr);
    static int ToInt(std::string strText, int iDefault, int iBase, bool* pOk = nullptr);
    static int ToInt(std::wstring strText, int iDefault, int iBase, bool* pOk = nullptr);
    static short ToShort(std::string strText, short sDefault, int iBase, bool* pOk = nullptr);
    static short ToShort(std::wstring strText, short sDefault, int iBase, bool* pOk = nullptr);
    static unsigned long ToULong(std::string strText, unsigned long ulDefault, int iBase,
                                 bool* pOk = nullptr);
    static unsigned long ToULong(std::wstring strText, unsigned long ulDefault, int iBase,
                                 bool* pOk = nullptr);
    static unsigned int ToUInt(std::string strText, unsigned int uiDefault, int iBase,
                               bool* pOk = nullptr);
    static unsigned int ToUInt(std::wstring strText, unsigned int uiDefault, int iBase,
                               bool* pOk = nullptr);
    static unsigned short ToUShort(std::string strText, unsigned short usDefault, int iBase,
                                   bool* pOk = nullptr);
    static unsigned short ToUShort(std::wstring strText, unsigned short usDefault, int iBase,
                                   bool* pOk = nullptr);
    // The default is declared as long rather than long long, so a default outside the range of
    // long is converted to long before the call.
    static long long ToLongLong(std::string strText, long lDefault, int iBase,
                                bool* pOk = nullptr);
    static long long ToLongLong(std::wstring strText, long lDefault, int iBase,
                                bool* pOk = nullptr);
    // Likewise, the default here is an unsigned long, not an unsigned long long.
    static unsigned long long ToULongLong(std::string strText, unsigned long ulDefault,
                                          int iBase, bool* pOk = nullptr);
    static unsigned long long ToULongLong(std::wstring strText, unsigned long ulDefault,
                                          int iBase, bool* pOk = nullptr);
    // The floating-point parsers take no base argument, unlike the integer parsers above.
    static double ToDouble(std::string strText, double dDefault, bool* pOk = nullptr);
    static double ToDouble(std::wstring strText, double dDefault, bool* pOk = nullptr);
    static float ToFloat(std::string strText, float fDefault, bool* pOk = nullptr);
    static float ToFloat(std::wstring strText, float fDefault, bool* pOk = nullptr);

    // Host facts; each gives an empty text on failure.
    static std::string GetCurrentUserName();
    static std::string GetCurrentComputerName();
    static std::string GetCurrentIP();
};

#endif // STRINGPRO_H
