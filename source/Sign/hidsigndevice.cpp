/*
 * Finds a signing pad among the enumerated devices by vendor and product ID, opens it with hidapi
 * in non-blocking mode and turns its input reports into x, y and pressure. GetInstance hands out
 * one static instance. InitDevice runs CheckDevice, then hid_init, then the family's init, which
 * opens the pad and stores its physical width, height and pressure maximum. ReadData then polls
 * one report per call, routing on m_iDeviceType to a decoder for that family's byte layout;
 * ReleaseDevice closes the handle and calls hid_exit, and the destructor does the same.
 */
#include "hidsigndevice.h"

#include "CommonDevice.h"

#include <cstring>
#include <string>

namespace {

const char* const kVendorId = "1D6A";
constexpr unsigned short kVendor = 0x1D6A;

// szPID is the text form CCommonDevice searches with; usPID is the same ID as the number hid_open
// takes.
struct TableRow
{
    const char* szPID;
    unsigned short usPID;
    int iType;
};

// Searched in this order: the first row present wins.
constexpr TableRow kDeviceTable[] = {
    {"3F81", 0x3F81, 1}, {"3F8C", 0x3F8C, 5}, {"3F9D", 0x3F9D, 6}, {"3FA2", 0x3FA2, 7},
    {"3F83", 0x3F83, 8}, {"3F8B", 0x3F8B, 9}, {"3F95", 0x3F95, 10}, {"3FB4", 0x3FB4, 11},
};

struct Extent
{
    int iType;
    int iWidth;
    int iHeight;
};

// Looked up by device type in InitQuillmereDevice; each row gives the width and height stored as
// the physical extent.
constexpr Extent kQuillmereExtents[] = {
    {1, 43600, 27400}, {5, 21400, 13000}, {6, 52640, 29120}, {7, 60480, 34720},
    {8, 34425, 19350}, {9, 37597, 30112}, {10, 47611, 26784}, {11, 43600, 27400},
};

constexpr int kQuillmerePressureMax = 2048;

constexpr std::size_t kReportBufferSize = 256;
constexpr std::size_t kPembryBufferSize = 1024;

// Unsigned little-endian: FF FF is 65535, never negative.
int LE16(const unsigned char* pReport, int iAt)
{
    // Bytes 34 12 give 0x1234, that is 4660.
    return pReport[iAt] | (pReport[iAt + 1] << 8);
}

bool AnyNonZero(const unsigned char* pReport, int iFirst, int iLast)
{
    // Both ends are inclusive: AnyNonZero(p, 2, 7) checks six bytes.
    for (int i = iFirst; i <= iLast; ++i) {
        if (pReport[i] != 0)
            return true;
    }
    return false;
}

} // namespace

CHIDSignDevice CHIDSignDevice::instance;

CHIDSignDevice::CHIDSignDevice() = default;

CHIDSignDevice::~CHIDSignDevice()
{
    // Qualified so the call binds to this class's ReleaseDevice.
    CHIDSignDevice::ReleaseDevice();
}

CHIDSignDevice* CHIDSignDevice::GetInstance()
{
    return &instance;
}

int CHIDSignDevice::InitDevice()
{
    // While a handle is held, the pad is not looked up or opened again.
    if (m_pHidDevice)
        return 0;

    const int iResult = CheckDevice();
    if (iResult != 0)
        return iResult;

    if (hid_init() != 0)
        return SD_ERR_HID_INIT_FAILED;

    int iInit = 0;
    // Type 0 takes the Tarvek path and 1 or 5 to 11 the Quillmere path; any other type is refused
    // before a pad is opened.
    if (m_iDeviceType == 0)
        iInit = InitTarvekDevice();
    else if (m_iDeviceType == 1 || (m_iDeviceType >= 5 && m_iDeviceType <= 11))
        iInit = InitQuillmereDevice();
    else
        return SD_ERR_UNSUPPORTED_TYPE;

    m_iDeviceStatus = 0;
    return iInit;
}

void CHIDSignDevice::ReleaseDevice()
{
    if (!m_pHidDevice)
        return;
    hid_close(m_pHidDevice);
    m_pHidDevice = nullptr;
    hid_exit();
    m_iDeviceStatus = -1;
}

int CHIDSignDevice::CheckDevice()
{
    CCommonDevice devices;
    devices.EnumDevices();
    for (const TableRow& row : kDeviceTable) {
        if (devices.SearchDeviceByVIDPID(kVendorId, row.szPID, std::string())) {
            m_iDeviceType = row.iType;
            m_usVID = kVendor;
            m_usPID = row.usPID;
            return 0;
        }
    }
    // The pad is gone: an open handle must not outlive it.
    ReleaseDevice();
    return SD_ERR_NOT_FOUND;
}

bool CHIDSignDevice::ReadData(int& x, int& y, int& pressure, int& readResult)
{
    // The unsigned cast turns a negative type into a large value, so one comparison rejects types
    // below 0 and above 11.
    if (!m_pHidDevice || static_cast<unsigned>(m_iDeviceType) > 11u)
        return false;

    switch (m_iDeviceType) {
    case 0:
        return ReadDataTarvek(x, y, pressure, readResult);
    case 2:
        return ReadDataTarvekXR4(x, y, pressure, readResult);
    case 3:
        return ReadDataTarvekV7Q3(x, y, pressure, readResult);
    case 4:
        return ReadDataPembry(x, y, pressure, readResult);
    // Types 1 and 5 to 11 share the Quillmere layout.
    default:
        return ReadDataQuillmere(x, y, pressure, readResult);
    }
}

int CHIDSignDevice::GetDeviceStatus()
{
    return m_iDeviceStatus;
}

int CHIDSignDevice::GetPhysicalWidth()
{
    return m_iPhysicalWidth;
}

int CHIDSignDevice::GetPhysicalHeight()
{
    return m_iPhysicalHeight;
}

int CHIDSignDevice::GetPressureMax()
{
    return m_iPressureMax;
}

int CHIDSignDevice::GetDeviceType()
{
    return m_iDeviceType;
}

void CHIDSignDevice::GetVIDPID(unsigned short& vid, unsigned short& pid)
{
    vid = m_usVID;
    pid = m_usPID;
}

int CHIDSignDevice::OpenPad()
{
    m_pHidDevice = hid_open(m_usVID, m_usPID, nullptr);
    if (!m_pHidDevice)
        return SD_ERR_OPEN_FAILED;
    // Non-blocking: hid_read returns 0 when no report waits, so ReadData returns false at once
    // instead of stalling its caller.
    hid_set_nonblocking(m_pHidDevice, 1);
    return 0;
}

int CHIDSignDevice::OpenFamily(int iWidth, int iHeight, int iPressureMax)
{
    const int iResult = OpenPad();
    if (iResult != 0)
        return iResult;
    // The extent is stored only after the pad opens, so a failed open leaves the earlier values in
    // place.
    m_iPhysicalWidth = iWidth;
    m_iPhysicalHeight = iHeight;
    m_iPressureMax = iPressureMax;
    return 0;
}

int CHIDSignDevice::InitQuillmereDevice()
{
    const int iResult = OpenPad();
    if (iResult != 0)
        return iResult;
    for (const Extent& extent : kQuillmereExtents) {
        if (extent.iType == m_iDeviceType) {
            m_iPhysicalWidth = extent.iWidth;
            m_iPhysicalHeight = extent.iHeight;
            // Every Quillmere type shares one pressure maximum.
            m_iPressureMax = kQuillmerePressureMax;
            return 0;
        }
    }
    return SD_ERR_UNSUPPORTED_TYPE;
}

int CHIDSignDevice::InitTarvekDevice()
{
    // Type 0 uses the XR4 figures passed to OpenFamily: width 21692, height 13564, pressure
    // maximum 1024.
    return InitTarvekXR4Device();
}

int CHIDSignDevice::InitTarvekXR4Device()
{
    return OpenFamily(21692, 13564, 1024);
}

int CHIDSignDevice::InitTarvekV7Q3Device()
{
    return OpenFamily(21692, 13564, 2048);
}

int CHIDSignDevice::InitPembryDevice()
{
    return OpenFamily(21697, 13559, 2048);
}

bool CHIDSignDevice::ReadReport(unsigned char* pBuf, std::size_t nSize, ReportDecoder pDecode,
                                int& x, int& y, int& pressure, int& readResult)
{
    // Outputs are zeroed first, so every false return after this point leaves 0, 0, 0.
    x = 0;
    y = 0;
    pressure = 0;
    if (!m_pHidDevice)
        return false;

    // Clearing the buffer makes every byte past the report that was read zero.
    std::memset(pBuf, 0, nSize);
    const int n = hid_read(m_pHidDevice, pBuf, nSize);
    readResult = n;
    // readResult keeps hid_read's count (0 when nothing waited, -1 on error); the decoder runs
    // only for a positive count, which it checks against its own minimum length.
    return n > 0 && pDecode(pBuf, n, x, y, pressure);
}

bool CHIDSignDevice::ReadDataQuillmere(int& x, int& y, int& pressure, int& readResult)
{
    unsigned char aBuf[kReportBufferSize];
    return ReadReport(aBuf, sizeof aBuf, &DecodeQuillmere, x, y, pressure, readResult);
}

bool CHIDSignDevice::ReadDataTarvek(int& x, int& y, int& pressure, int& readResult)
{
    unsigned char aBuf[kReportBufferSize];
    return ReadReport(aBuf, sizeof aBuf, &DecodeTarvek, x, y, pressure, readResult);
}

bool CHIDSignDevice::ReadDataTarvekXR4(int& x, int& y, int& pressure, int& readResult)
{
    unsigned char aBuf[kReportBufferSize];
    return ReadReport(aBuf, sizeof aBuf, &DecodeTarvekXR4, x, y, pressure, readResult);
}

bool CHIDSignDevice::ReadDataTarvekV7Q3(int& x, int& y, int& pressure, int& readResult)
{
    unsigned char aBuf[kReportBufferSize];
    return ReadReport(aBuf, sizeof aBuf, &DecodeTarvekV7Q3, x, y, pressure, readResult);
}

bool CHIDSignDevice::ReadDataPembry(int& x, int& y, int& pressure, int& readResult)
{
    // The Pembry read uses a 1024-byte buffer, the other families 256.
    unsigned char aBuf[kPembryBufferSize];
    return ReadReport(aBuf, sizeof aBuf, &DecodePembry, x, y, pressure, readResult);
}

bool CHIDSignDevice::DecodeQuillmere(const unsigned char* pReport, int iLength, int& x, int& y, int& pressure)
{
    // Reports shorter than 8 bytes or whose first byte is not 2 are skipped.
    if (iLength < 8 || pReport[0] != 2)
        return false;
    x = LE16(pReport, 1);
    y = LE16(pReport, 3);
    // Low nibble 3 in byte 5: the pressure bytes do not count, the pen is taken as lifted.
    pressure = (pReport[5] & 0x0F) == 3 ? 0 : LE16(pReport, 6);
    return true;
}

bool CHIDSignDevice::DecodeTarvek(const unsigned char* pReport, int iLength, int& x, int& y, int& pressure)
{
    if (iLength < 8)
        return false;
    // No content check: an all-zero 8-byte report decodes as (0, 0, 0) and returns true.
    x = LE16(pReport, 2);
    y = LE16(pReport, 4);
    pressure = LE16(pReport, 6);
    return true;
}

bool CHIDSignDevice::DecodeTarvekXR4(const unsigned char* pReport, int iLength, int& x, int& y, int& pressure)
{
    // A report whose bytes 2 to 7 are all zero is dropped; the pressure bytes 8 and 9 are not part
    // of that check.
    if (iLength < 10 || !AnyNonZero(pReport, 2, 7))
        return false;
    x = LE16(pReport, 4);
    y = LE16(pReport, 6);
    pressure = LE16(pReport, 8);
    return true;
}

bool CHIDSignDevice::DecodeTarvekV7Q3(const unsigned char* pReport, int iLength, int& x, int& y, int& pressure)
{
    if (iLength < 8 || !AnyNonZero(pReport, 1, 7))
        return false;
    // Fields straddle byte boundaries: the low bit of bytes 2 and 3 belongs to the field before.
    x = pReport[5] * 256 + (pReport[2] & 1) * 128 + (pReport[3] >> 1);
    // With bytes 2 to 7 as 05 07 09 01 10 20: x = 1*256 + 1*128 + 3 = 387, y = (128 + 4)*256 + 16
    // = 33808, pressure = 2*256 + 32 = 544.
    y = ((pReport[3] & 1) * 128 + (pReport[4] >> 1)) * 256 + pReport[6];
    pressure = (pReport[2] >> 1) * 256 + pReport[7];
    return true;
}

bool CHIDSignDevice::DecodePembry(const unsigned char* pReport, int iLength, int& x, int& y, int& pressure)
{
    // Needs 12 bytes although the fields used end at byte 7; a report whose bytes 1 to 7 are all
    // zero is dropped.
    if (iLength < 12 || !AnyNonZero(pReport, 1, 7))
        return false;
    x = LE16(pReport, 2);
    y = LE16(pReport, 4);
    pressure = LE16(pReport, 6);
    return true;
}
