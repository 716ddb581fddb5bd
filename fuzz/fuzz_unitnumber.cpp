// Layout lengths ("50%", "12px", "12") against any total and default. Input: the total and the
// default as four bytes each, then the text as UTF-8.
#include "commontoolqtwithoutgui.h"
#include "fuzzcheck.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    FuzzedDataProvider provider(pData, nSize);
    const int iTotal = provider.ConsumeIntegral<int>();
    const int iDefault = provider.ConsumeIntegral<int>();
    const std::string strBytes = provider.ConsumeRemainingBytesAsString();
    const QString strText = QString::fromUtf8(strBytes.data(), static_cast<int>(strBytes.size()));
    const int iPixels = CCommonToolQTWithoutGUI::ConvertUnitNumber(strText, iTotal, iDefault);
    if (strText.isEmpty() || iTotal <= 0)
        FUZZ_CHECK(iPixels == iDefault);
    // A share of the total never leaves the range from zero to the total.
    const QString strShare = QString(strText).remove(QLatin1Char('%'));
    bool bOk = false;
    const double dShare = strShare.toDouble(&bOk);
    if (iTotal > 0 && strText.contains(QLatin1Char('%')) && bOk && dShare >= 0 && dShare <= 100)
        FUZZ_CHECK(iPixels >= 0 && iPixels <= iTotal);
    return 0;
}
