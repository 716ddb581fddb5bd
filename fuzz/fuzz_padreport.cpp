// Pad reports through the driver's own read path: the fake pad replays the input as the pad's reads.
// Input: byte 0 picks the device type (every type the driver reads, one of its five report layouts),
// then steps, each a length byte and that many report bytes; length 0 is a read with nothing
// waiting, 255 a read error and 254 the rest of the input as one report (longer than a read takes).
#include "fakehid.h"
#include "fuzzcheck.h"
#include "hidsigndevice.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr unsigned short kVid = 0x1D6A;
constexpr unsigned short kPid = 0x3F81;
constexpr int kTypes = 12;

struct tagStep
{
    int iResult;    // what hid_read must answer: bytes read, 0 or -1
    std::string strLine;
};

// The driver as the table would leave it after finding a pad of this type.
class CFuzzPad : public CHIDSignDevice
{
public:
    int Open()
    {
        m_usVID = kVid;
        m_usPID = kPid;
        return InitTarvekDevice();
    }
    void SetType(int iType) { m_iDeviceType = iType; }
};

// One pad opened once: the fake keeps every handle it ever gave out (to tell a late call on one),
// so a handle per input would make each read slower than the last.
CFuzzPad& Pad()
{
    static CFuzzPad* s_pPad = [] {
        FakeHid::Reset();
        FakeHid::SetPad(kVid, kPid);
        FUZZ_CHECK(hid_init() == 0);
        auto* pPad = new CFuzzPad;
        FUZZ_CHECK(pPad->Open() == 0);
        return pPad;
    }();
    return *s_pPad;
}

std::string HexLine(const uint8_t* pData, size_t nSize)
{
    static const char kHex[] = "0123456789abcdef";
    std::string strLine;
    strLine.reserve(nSize * 2 + 1);
    for (size_t i = 0; i < nSize; ++i) {
        strLine += kHex[pData[i] >> 4];
        strLine += kHex[pData[i] & 15];
    }
    return strLine + "\n";
}

std::vector<tagStep> Steps(const uint8_t* pData, size_t nSize, size_t nReadSize)
{
    std::vector<tagStep> vecSteps;
    size_t nAt = 0;
    while (nAt < nSize) {
        const unsigned uLength = pData[nAt++];
        if (uLength == 0) {
            vecSteps.push_back({0, "wait 1\n"});
            continue;
        }
        if (uLength == 255) {
            vecSteps.push_back({-1, "error\n"});
            continue;
        }
        const size_t nTake = uLength == 254 ? nSize - nAt : std::min<size_t>(uLength, nSize - nAt);
        if (nTake == 0)
            break;
        vecSteps.push_back({static_cast<int>(std::min(nTake, nReadSize)), HexLine(pData + nAt, nTake)});
        nAt += nTake;
    }
    return vecSteps;
}

bool InRange(int iValue)
{
    return iValue >= 0 && iValue <= 65535;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize < 1)
        return 0;
    const int iType = pData[0] % kTypes;
    // The Pembry layout reads into a larger buffer than the others.
    const size_t nReadSize = iType == 4 ? 1024 : 256;
    const std::vector<tagStep> vecSteps = Steps(pData + 1, nSize - 1, nReadSize);
    std::string strScript;
    for (const tagStep& step : vecSteps)
        strScript += step.strLine;

    CFuzzPad& pad = Pad();
    FUZZ_CHECK(FakeHid::SetScript(strScript));
    pad.SetType(iType);
    for (const tagStep& step : vecSteps) {
        int x = -1, y = -1, pressure = -1, readResult = -2;
        const bool bAccepted = pad.ReadData(x, y, pressure, readResult);
        FUZZ_CHECK(readResult == step.iResult);
        if (bAccepted)
            FUZZ_CHECK(step.iResult > 0 && InRange(x) && InRange(y) && InRange(pressure));
        else
            FUZZ_CHECK(x == 0 && y == 0 && pressure == 0);
    }
    // Past the script a non-blocking read finds nothing waiting.
    int x = 0, y = 0, pressure = 0, readResult = -2;
    FUZZ_CHECK(!pad.ReadData(x, y, pressure, readResult) && readResult == 0);
    FUZZ_CHECK(FakeHid::MisuseCount() == 0 && FakeHid::IsOpen());
    return 0;
}
