#ifndef COMMONDEVICE_H
#define COMMONDEVICE_H

#include <functional>
#include <string>
#include <vector>

// One device found on the machine. A field the enumeration has nothing for stays empty.
struct tagCommonDeviceInfo
{
    std::string strDeviceName;
    std::string strHardID;
    std::string strDeviceClass;
    std::string strAlias1;
    std::string strAlias2;
    std::string strAlias3;
    std::string strDevicePath;
    std::string strVID;
    std::string strPID;
    std::string strVersion;
    std::string strSysfsPath;
};

class CCommonDevice
{
public:
    // Target of a symbolic link, empty when it cannot be read.
    using LinkReader = std::function<std::string(const std::string& strLink)>;
    // Receives the lines printed for each resolved input device.
    using LinePrinter = std::function<void(const std::string& strLines)>;

    CCommonDevice();
    ~CCommonDevice();

    void EnumDevices();
    void GetDevices(std::vector<tagCommonDeviceInfo>& vecDevices);

    bool SearchDeviceByVIDPID(std::string strVID, std::string strPID, std::string strVersion);
    bool SearchDeviceByDeviceName(std::string strName);
    bool SearchDeviceByDeviceClass(std::string strClass);
    bool SearchDeviceByPath(std::string strPath);
    bool GetComPortNumber(std::string strName, int& iNumber);

    static void FilterDeviceByDeviceClass(std::string strClass, std::vector<tagCommonDeviceInfo>& vecIn,
                                          std::vector<tagCommonDeviceInfo>& vecOut);
    static void FilterDeviceByHardID(std::string strHardID, std::vector<tagCommonDeviceInfo>& vecIn,
                                     std::vector<tagCommonDeviceInfo>& vecOut);
    static void FilterDeviceByDeviceName(std::string strName, std::vector<tagCommonDeviceInfo>& vecIn,
                                         std::vector<tagCommonDeviceInfo>& vecOut);
    static void FilterDeviceByPath(std::string strPath, std::vector<tagCommonDeviceInfo>& vecIn,
                                   std::vector<tagCommonDeviceInfo>& vecOut);
    static void FilterDeviceByVIDPID(std::string strVID, std::string strPID, std::vector<tagCommonDeviceInfo>& vecIn,
                                     std::vector<tagCommonDeviceInfo>& vecOut, std::string strVersion);

    // The input half of EnumDevices without the machine: the kernel's input device text and the
    // list of links below /dev/ become records, appended to vecOut in block order.
    static void ParseInputDevices(const std::string& strText, const std::vector<std::string>& vecLinks,
                                  const LinkReader& fnReadLink, const LinePrinter& fnPrint,
                                  std::vector<tagCommonDeviceInfo>& vecOut);

private:
    std::vector<tagCommonDeviceInfo> m_vecDevices;
};

#endif // COMMONDEVICE_H
