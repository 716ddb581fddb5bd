// The input half of the enumeration without the machine: the kernel's input device text and the list
// of links below /dev/. Input: the device text, a zero byte, then one link per line, each optionally
// "link -> target" (the target its link reader gives; none: the link cannot be read).
#include "CommonDevice.h"
#include "fuzzcheck.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr size_t kPrintLimit = 2047;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    const std::string strInput(reinterpret_cast<const char*>(pData), nSize);
    const size_t nSplit = strInput.find('\0');
    const std::string strText = strInput.substr(0, nSplit);
    std::vector<std::string> vecLinks;
    std::map<std::string, std::string> mapTargets;
    if (nSplit != std::string::npos) {
        size_t nAt = nSplit + 1;
        while (nAt <= strInput.size()) {
            size_t nEnd = strInput.find('\n', nAt);
            if (nEnd == std::string::npos)
                nEnd = strInput.size();
            const std::string strLine = strInput.substr(nAt, nEnd - nAt);
            const size_t nArrow = strLine.find(" -> ");
            const std::string strLink = strLine.substr(0, nArrow);
            vecLinks.push_back(strLink);
            if (nArrow != std::string::npos)
                mapTargets[strLink] = strLine.substr(nArrow + 4);
            nAt = nEnd + 1;
        }
    }

    const CCommonDevice::LinkReader fnRead = [&mapTargets](const std::string& strLink) {
        const auto it = mapTargets.find(strLink);
        return it == mapTargets.end() ? std::string() : it->second;
    };
    const CCommonDevice::LinePrinter fnPrint = [](const std::string& strLines) {
        FUZZ_CHECK(!strLines.empty() && strLines.size() <= kPrintLimit);
    };
    std::vector<tagCommonDeviceInfo> vecOut(1);
    CCommonDevice::ParseInputDevices(strText, vecLinks, fnRead, fnPrint, vecOut);
    // Records are appended behind what the list held, at most one per block.
    FUZZ_CHECK(!vecOut.empty() && vecOut.front().strDeviceName.empty());
    FUZZ_CHECK(vecOut.size() - 1 <= strText.size() / 2 + 1);
    for (size_t i = 1; i < vecOut.size(); ++i) {
        const tagCommonDeviceInfo& info = vecOut[i];
        FUZZ_CHECK(info.strDeviceName.find('"') == std::string::npos);
        FUZZ_CHECK(info.strDevicePath.empty() || !info.strSysfsPath.empty());
    }
    return 0;
}
