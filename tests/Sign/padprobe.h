#ifndef PADPROBE_H
#define PADPROBE_H

#include "hidsigndevice.h"

#include <vector>

// The driver with its protected state and report layouts within a test's reach.
class CPadProbe : public CHIDSignDevice
{
public:
    // Opens the fake pad as if the table had found it with this type (any number, unknown ones too).
    int OpenAs(unsigned short usPID, int iType)
    {
        m_usVID = 0x1D6A;
        m_usPID = usPID;
        const int iResult = InitTarvekDevice();
        m_iDeviceType = iType;
        return iResult;
    }

    void SetIds(unsigned short usPID, int iType)
    {
        m_usVID = 0x1D6A;
        m_usPID = usPID;
        m_iDeviceType = iType;
    }

    bool HasHandle() const { return m_pHidDevice != nullptr; }

    static bool Decode(int iType, const std::vector<unsigned char>& vecReport, int& x, int& y, int& pressure)
    {
        const unsigned char* pReport = vecReport.data();
        const int iLength = static_cast<int>(vecReport.size());
        switch (iType) {
        case 0:
            return DecodeTarvek(pReport, iLength, x, y, pressure);
        case 2:
            return DecodeTarvekXR4(pReport, iLength, x, y, pressure);
        case 3:
            return DecodeTarvekV7Q3(pReport, iLength, x, y, pressure);
        case 4:
            return DecodePembry(pReport, iLength, x, y, pressure);
        default:
            return DecodeQuillmere(pReport, iLength, x, y, pressure);
        }
    }
};

#endif // PADPROBE_H
