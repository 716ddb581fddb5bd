#ifndef HIDSIGNDEVICE_H
#define HIDSIGNDEVICE_H

#include <hidapi/hidapi.h>

#include <cstddef>

// Return codes of the pad driver, shared with the rest of the capture (0 = success).
constexpr int SD_ERR_NOT_FOUND = -1999;
constexpr int SD_ERR_HID_INIT_FAILED = -1998;
constexpr int SD_ERR_OPEN_FAILED = -1997;
constexpr int SD_ERR_UNSUPPORTED_TYPE = -1993;

// HID driver of the signature pad: finds a pad of the device table, opens it non-blocking and
// decodes its input reports by the report layout of the pad's protocol family.
class CHIDSignDevice
{
public:
    CHIDSignDevice();
    // Not virtual on purpose: it releases through this class's own ReleaseDevice.
    ~CHIDSignDevice();

    CHIDSignDevice(const CHIDSignDevice&) = delete;
    CHIDSignDevice& operator=(const CHIDSignDevice&) = delete;

    static CHIDSignDevice* GetInstance();

    virtual int InitDevice();
    virtual void ReleaseDevice();
    virtual int CheckDevice();
    virtual bool ReadData(int& x, int& y, int& pressure, int& readResult);
    virtual int GetDeviceStatus();
    virtual int GetPhysicalWidth();
    virtual int GetPhysicalHeight();
    virtual int GetPressureMax();
    virtual int GetDeviceType();
    virtual void GetVIDPID(unsigned short& vid, unsigned short& pid);

    // Family inits: open the stored ids and set extent and pressure maximum.
    int InitQuillmereDevice();
    int InitTarvekDevice();
    int InitTarvekXR4Device();
    int InitTarvekV7Q3Device();
    int InitPembryDevice();

    // Decoders: one read of one report each.
    bool ReadDataQuillmere(int& x, int& y, int& pressure, int& readResult);
    bool ReadDataTarvek(int& x, int& y, int& pressure, int& readResult);
    bool ReadDataTarvekXR4(int& x, int& y, int& pressure, int& readResult);
    bool ReadDataTarvekV7Q3(int& x, int& y, int& pressure, int& readResult);
    bool ReadDataPembry(int& x, int& y, int& pressure, int& readResult);

    static CHIDSignDevice instance;

protected:
    // Report layouts: accept a report of iLength bytes and set x, y and pressure, or refuse it and
    // leave them alone. They read only below their minimum length.
    static bool DecodeQuillmere(const unsigned char* pReport, int iLength, int& x, int& y, int& pressure);
    static bool DecodeTarvek(const unsigned char* pReport, int iLength, int& x, int& y, int& pressure);
    static bool DecodeTarvekXR4(const unsigned char* pReport, int iLength, int& x, int& y, int& pressure);
    static bool DecodeTarvekV7Q3(const unsigned char* pReport, int iLength, int& x, int& y, int& pressure);
    static bool DecodePembry(const unsigned char* pReport, int iLength, int& x, int& y, int& pressure);

    hid_device* m_pHidDevice = nullptr;
    int m_iDeviceType = -1;
    unsigned short m_usVID = 0;
    unsigned short m_usPID = 0;
    int m_iPhysicalWidth = 0;
    int m_iPhysicalHeight = 0;
    int m_iPressureMax = 0;
    int m_iDeviceStatus = -1;

private:
    using ReportDecoder = bool (*)(const unsigned char*, int, int&, int&, int&);

    bool ReadReport(unsigned char* pBuf, std::size_t nSize, ReportDecoder pDecode,
                    int& x, int& y, int& pressure, int& readResult);
    int OpenPad();
    int OpenFamily(int iWidth, int iHeight, int iPressureMax);
};

#endif // HIDSIGNDEVICE_H
