/*
 * Builds a fake machine (input device list, /dev links and USB attribute folders) in a temporary
 * folder and makes it visible through a CFixtureMount. It then times CCommonDevice's EnumDevices
 * and GetDevices against BareRead, a plain POSIX walk of the same files, and prints both medians
 * and their ratio. main must build the tree and mount it before running the benchmark. The
 * benchmark leaves its medians in s_dEnumMs and s_dBareMs, which main reads once
 * RunSpecifiedBenchmarks returns. BareRead opens absolute paths such as /proc/bus/input/devices,
 * so it reads whatever the mount leaves visible there.
 */
#include "CommonDevice.h"
#include "fixturemount.h"
#include "treefiles.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Two devices share each port (port = i / 2 + 1), so the 48 devices fill ports 1 to 24, on
// interfaces 1.0 and 1.1.
const int s_iInputDevices = 48;
// These are the 1-N folders under usb1; BuildMachine adds the four root hubs in a loop of their
// own.
const int s_iUsbDevices = 32; // plus four root hubs

using TreeFiles::MakeLink;
using TreeFiles::WriteFile;

// Writes twenty attribute files holding "0", then the id, manufacturer, product and serial files,
// and a relative link. The link is made from sys/bus/usb/devices/<name>, so it climbs three levels
// to reach sys/devices/<path>. The serial file holds the folder's name. Returns false at the first
// failed write or link.
bool AddUsbFolder(const QString& strRoot, const QString& strName, const QString& strDevPath, const QString& strVID,
                  const QString& strPID, const QString& strProduct)
{
    const QString strFolder = strRoot + "/sys/devices/" + strDevPath;
    // Only idVendor, idProduct, serial, product and manufacturer are ever read by ReadUsbFolder.
    // These files only lengthen the folder listing.
    const QStringList listPlain{"authorized", "bConfigurationValue", "bDeviceClass", "bDeviceProtocol",
                                "bDeviceSubClass", "bMaxPacketSize0", "bMaxPower", "bNumConfigurations",
                                "bNumInterfaces", "bcdDevice", "bmAttributes", "busnum", "devnum", "devpath",
                                "maxchild", "quirks", "removable", "speed", "urbnum", "version"};
    bool bOk = true;
    for (const QString& strAttr : listPlain)
        bOk = bOk && WriteFile(strFolder + "/" + strAttr, "0\n");
    // The && chain short-circuits, so after one failure nothing more is written for this folder.
    return bOk && WriteFile(strFolder + "/idVendor", strVID.toUtf8() + "\n")
        && WriteFile(strFolder + "/idProduct", strPID.toUtf8() + "\n")
        && WriteFile(strFolder + "/manufacturer", "Generic\n") && WriteFile(strFolder + "/product", strProduct.toUtf8() + "\n")
        && WriteFile(strFolder + "/serial", strName.toUtf8() + "\n")
        && MakeLink(strRoot + "/sys/bus/usb/devices/" + strName, "../../../devices/" + strDevPath);
}

// A busy desktop: many HID interfaces on two controllers, disks, serial adapters and the character
// device links udev makes.
bool BuildMachine(const QString& strRoot)
{
    // Gathers the /proc/bus/input/devices text, one blank-line-terminated block per device.
    QByteArray list;
    bool bOk = true;
    for (int i = 0; i < s_iInputDevices; ++i) {
        // Example: i = 5 gives port 3, interface "1.1" and name "Vendor5 HID Device 5", with a
        // mouse link to event5.
        const int iPort = i / 2 + 1;
        const QString strIfc = QString("1.%1").arg(i % 2);
        // A lowercase four-digit hex id: i = 10 gives "c30a". The Sysfs path below uses the
        // uppercase form.
        const QString strPid = QString("%1").arg(0xc300 + i, 4, 16, QChar('0'));
        const QString strName = QString("Vendor%1 HID Device %2").arg(i % 7).arg(i);
        // The instance suffix is i + 1 in four hex digits, so i = 0 gives "0001" and the input
        // number starts at input10.
        const QString strSysfs = QString("/devices/pci0000:00/0000:00:14.0/usb1/1-%1/1-%1:%2/0003:046D:%3.%4/input/input%5")
                                     .arg(iPort).arg(strIfc).arg(strPid.toUpper()).arg(i + 1, 4, 16, QChar('0')).arg(i + 10);
        // arg(strPid, strName) fills %1 and %2. Each later single arg fills the lowest marker
        // still open, %3 through %6 in turn.
        list += QString("I: Bus=0003 Vendor=046d Product=%1 Version=0111\n"
                        "N: Name=\"%2\"\n"
                        "P: Phys=usb-0000:00:14.0-%3/input%4\n"
                        "S: Sysfs=%5\n"
                        "U: Uniq=\n"
                        "H: Handlers=sysrq kbd leds event%6\n"
                        "B: PROP=0\nB: EV=120013\nB: KEY=1000000000007 ff9f207ac14057ff febeffdfffefffff fffffffffffffffe\n"
                        "B: MSC=10\nB: LED=7\n\n")
                    .arg(strPid, strName).arg(iPort).arg(i % 2).arg(strSysfs).arg(i)
                    .toUtf8();
        const QString strEvent = QString("event%1").arg(i);
        // Odd devices sit on interface 1.1 and get "mouse"; even ones sit on 1.0 and get "kbd".
        const QString strLinkName = QString("pci-0000:00:14.0-usb-0:%1:%2-event-%3").arg(iPort).arg(strIfc).arg(i % 2 ? "mouse" : "kbd");
        // The event node is an empty regular file. Both links are relative; the by-id name has its
        // spaces turned to underscores, e.g. "usb-Vendor5_HID_Device_5-event-if01".
        bOk = bOk && WriteFile(strRoot + "/dev/input/" + strEvent, QByteArray())
            && MakeLink(strRoot + "/dev/input/by-path/" + strLinkName, "../" + strEvent)
            && MakeLink(strRoot + "/dev/input/by-id/usb-" + QString(strName).replace(' ', '_') + "-event-if0" + QString::number(i % 2),
                        "../" + strEvent);
    }
    bOk = bOk && WriteFile(strRoot + "/proc/bus/input/devices", list);
    // No tty files are written; ListTree records links without following them, so these add only
    // link entries to the /dev walk.
    for (int i = 0; i < 160; ++i)
        bOk = bOk && MakeLink(strRoot + QString("/dev/char/4:%1").arg(i), QString("../tty%1").arg(i));
    // The minors start at 64: 13:64 points at event0 and 13:111 at event47.
    for (int i = 0; i < s_iInputDevices; ++i)
        bOk = bOk && MakeLink(strRoot + QString("/dev/char/13:%1").arg(64 + i), QString("../input/event%1").arg(i));
    // 40 partitions, eight per disk, over sda to sde. Example: i = 13 gives disk "sdb",
    // "Disk_Serial1-part5", "ata-2-part5" and a uuid starting "0000100d" and ending "0013".
    for (int i = 0; i < 40; ++i) {
        const QString strDisk = QString("../../sd%1").arg(QChar('a' + i / 8));
        bOk = bOk && MakeLink(strRoot + QString("/dev/disk/by-id/ata-Disk_Serial%1-part%2").arg(i / 8).arg(i % 8), strDisk)
            && MakeLink(strRoot + QString("/dev/disk/by-path/pci-0000:00:17.0-ata-%1-part%2").arg(i / 8 + 1).arg(i % 8), strDisk)
            && MakeLink(strRoot + QString("/dev/disk/by-uuid/%1-4e2a-9c1b-00000000%2").arg(0x1000 + i, 8, 16, QChar('0')).arg(i, 4, 10, QChar('0')), strDisk);
    }
    // The controller path takes 14 + i as decimal text, giving 00:14.0 to 00:17.0. The product id
    // is "0002" for even i and "0003" for odd i.
    for (int i = 0; i < 4; ++i) {
        bOk = bOk && AddUsbFolder(strRoot, QString("usb%1").arg(i + 1),
                                  QString("pci0000:00/0000:00:%1.0/usb%2").arg(14 + i).arg(i + 1), "1d6b",
                                  i % 2 ? "0003" : "0002", "xHCI Host Controller");
    }
    // The folder names run from 1-1 to 1-32.
    for (int i = 0; i < s_iUsbDevices; ++i) {
        const QString strName = QString("1-%1").arg(i + 1);
        // The first 24 carry the input devices' ids and are dropped as duplicates.
        const QString strPid = QString("%1").arg(i < 24 ? 0xc300 + 2 * i : 0x5500 + i, 4, 16, QChar('0'));
        bOk = bOk && AddUsbFolder(strRoot, strName, "pci0000:00/0000:00:14.0/usb1/" + strName, i < 24 ? "046d" : "0781",
                                  strPid, QString("Device %1").arg(i));
    }
    return bOk;
}

// One read, as an attribute value is small.
int ReadFileOnce(const std::string& strPath, char* pBuffer, size_t nCapacity)
{
    // Gives 1 if one read returned at least a byte, and 0 if the open failed or the read returned
    // 0 or -1. The bytes themselves are not used.
    const int iFd = ::open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (iFd < 0)
        return 0;
    const bool bRead = ::read(iFd, pBuffer, nCapacity) > 0;
    ::close(iFd);
    return bRead;
}

// The list read whole and written to the copy; gives 1 for the read and 1 more for the copy.
int ReadListAndCopy(char* pBuffer, size_t nCapacity)
{
    // Reads in a loop until end of file, an error, or nCapacity bytes (262144 from BareRead).
    const int iFd = ::open("/proc/bus/input/devices", O_RDONLY | O_CLOEXEC);
    if (iFd < 0)
        return 0;
    size_t nTotal = 0;
    ssize_t nRead = 0;
    while (nTotal < nCapacity && (nRead = ::read(iFd, pBuffer + nTotal, nCapacity - nTotal)) > 0)
        nTotal += size_t(nRead);
    ::close(iFd);
    ::mkdir("/tmp/Wexmoor", 0755);
    // O_TRUNC makes each iteration rewrite the copy rather than append to it.
    const int iCopy = ::open("/tmp/Wexmoor/devices.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (iCopy < 0)
        return 1;
    // A short write counts as failure, and the caller gets only the 1 for the read.
    const bool bWritten = ::write(iCopy, pBuffer, nTotal) == ssize_t(nTotal);
    ::close(iCopy);
    return bWritten ? 2 : 1;
}

// Appends the path of every symbolic link below strFolder, recursing into real directories only.
// strFolder must end in "/" because names are appended directly. Links to directories are
// recorded, not entered, so a link cycle cannot make this loop. Entries whose d_type is neither
// DT_LNK nor DT_DIR are skipped.
void ListTree(const std::string& strFolder, std::vector<std::string>& vecLinks)
{
    DIR* pDir = ::opendir(strFolder.c_str());
    if (!pDir)
        return;
    while (const dirent* pEntry = ::readdir(pDir)) {
        const std::string strName = pEntry->d_name;
        if (pEntry->d_type == DT_LNK)
            vecLinks.push_back(strFolder + strName);
        else if (pEntry->d_type == DT_DIR && strName != "." && strName != "..")
            ListTree(strFolder + strName + "/", vecLinks);
    }
    ::closedir(pDir);
}

// One USB folder: its entries listed (not its subfolders), the attribute files read as they come.
int ReadUsbFolder(const std::string& strFolder, char* pBuffer)
{
    // Returns the number of attribute files read successfully; 0 if the folder cannot be opened.
    DIR* pDir = ::opendir(strFolder.c_str());
    if (!pDir)
        return 0;
    int iRead = 0;
    // Any one of serial, product or manufacturer satisfies bName.
    bool bVendor = false, bProduct = false, bName = false;
    while (const dirent* pEntry = ::readdir(pDir)) {
        // The whole folder is listed, as the enumeration lists it before it reads.
        if (pEntry->d_type != DT_REG || (bVendor && bProduct && bName))
            continue;
        const char* pszName = pEntry->d_name;
        bool* pKind = nullptr;
        if (std::strcmp(pszName, "idVendor") == 0)
            pKind = &bVendor;
        else if (std::strcmp(pszName, "idProduct") == 0)
            pKind = &bProduct;
        else if (std::strcmp(pszName, "serial") == 0 || std::strcmp(pszName, "product") == 0
                 || std::strcmp(pszName, "manufacturer") == 0)
            pKind = &bName;
        if (!pKind)
            continue;
        // A single read of up to 1023 bytes into the shared buffer, which is far larger.
        const int iOne = ReadFileOnce(strFolder + pszName, pBuffer, 1023);
        iRead += iOne;
        *pKind = *pKind || iOne;
    }
    ::closedir(pDir);
    return iRead;
}

// The enumeration's required work done by plain POSIX calls with nothing parsed: the input device list
// read and copied to /tmp/Wexmoor/devices.txt, the whole /dev tree listed with the target of each by-path
// input link read, and each USB device folder listed with its attribute files read in listing order until
// a vendor, a product and a name have been read (the enumeration must load every name file it meets
// before the ids are complete). Gives the number of files and links read.
int BareRead()
{
    // One 256 KiB static buffer is reused for the list, the link targets and the attribute reads;
    // only the count matters.
    static char s_szBuffer[262144];
    int iRead = ReadListAndCopy(s_szBuffer, sizeof s_szBuffer);
    std::vector<std::string> vecLinks;
    ListTree("/dev/", vecLinks);
    for (const std::string& strLink : vecLinks) {
        // 19 is the length of "/dev/input/by-path/", so only links directly or indirectly under
        // that folder are resolved.
        if (strLink.compare(0, 19, "/dev/input/by-path/") == 0)
            iRead += ::readlink(strLink.c_str(), s_szBuffer, sizeof s_szBuffer) > 0;
    }
    std::vector<std::string> vecUsb;
    // The entries under /sys/bus/usb/devices are links, so vecUsb holds link paths. Adding "/"
    // below opens the folder each link points to.
    ListTree("/sys/bus/usb/devices/", vecUsb);
    for (const std::string& strFolder : vecUsb)
        iRead += ReadUsbFolder(strFolder + "/", s_szBuffer);
    return iRead;
}

// Takes a copy and sorts it. For an even count this returns the upper middle value: {1, 3, 5, 9}
// gives 5. An empty input gives 0.
double Median(std::vector<double> vecValues)
{
    std::sort(vecValues.begin(), vecValues.end());
    return vecValues.empty() ? 0 : vecValues[vecValues.size() / 2];
}

// Written once by the benchmark after its loop and read by main afterwards.
double s_dEnumMs = 0;
double s_dBareMs = 0;

// One enumeration and one bare read per iteration, each timed on its own and taking turns going first, so
// that a load that comes and goes falls on both alike; the medians are of single runs.
void BM_EnumDevicesBesideBare(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    // The enumeration prints its resolved links; keep them out of the report.
    fflush(stdout);
    // The flush above sends earlier output to the real stdout before fd 1 is pointed at /dev/null.
    // The saved descriptor restores fd 1 after the loop.
    const int iSaved = ::dup(STDOUT_FILENO);
    const int iNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ::dup2(iNull, STDOUT_FILENO);
    size_t nDevices = 0;
    int iFilesRead = 0;
    std::vector<double> vecEnumMs, vecBareMs;
    // A fresh CCommonDevice per call, so its construction and destruction fall inside the timed
    // span.
    auto timeEnum = [&] {
        const auto start = Clock::now();
        CCommonDevice device;
        device.EnumDevices();
        std::vector<tagCommonDeviceInfo> vecDevices;
        device.GetDevices(vecDevices);
        nDevices = vecDevices.size();
        const double dMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        vecEnumMs.push_back(dMs);
        return dMs;
    };
    auto timeBare = [&] {
        const auto start = Clock::now();
        iFilesRead = BareRead();
        const double dMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        vecBareMs.push_back(dMs);
        return dMs;
    };
    bool bEnumFirst = true;
    for (auto _ : state) {
        // The manual time of an iteration is the sum of both timed runs, given in seconds.
        const double dMs = bEnumFirst ? timeEnum() + timeBare() : timeBare() + timeEnum();
        state.SetIterationTime(dMs / 1000);
        bEnumFirst = !bEnumFirst;
    }
    fflush(stdout);
    ::dup2(iSaved, STDOUT_FILENO);
    ::close(iSaved);
    ::close(iNull);
    s_dEnumMs = Median(vecEnumMs);
    s_dBareMs = Median(vecBareMs);
    // The device and file counts are from the last iteration only.
    state.counters["devices"] = double(nDevices);
    state.counters["bare_files"] = iFilesRead;
    state.counters["enum_median_ms"] = s_dEnumMs;
    state.counters["bare_median_ms"] = s_dBareMs;
    // Flags the run as an error when either side found nothing, for example when the mount does
    // not show the fixture.
    if (nDevices == 0 || iFilesRead == 0)
        state.SkipWithError("the machine fixture gave nothing to read");
}
// With UseManualTime the reported time is the sum passed to SetIterationTime. MinTime keeps
// iterating until about four seconds of that time have gathered.
BENCHMARK(BM_EnumDevicesBesideBare)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(4.0);

} // namespace

int main(int argc, char** argv)
{
    // Strips the benchmark flags from argv before anything else runs.
    benchmark::Initialize(&argc, argv);
    // The directory is removed when this object is destroyed. It was built before mount, so it is
    // destroyed after it.
    QTemporaryDir machine;
    if (!machine.isValid() || !BuildMachine(machine.path())) {
        fprintf(stderr, "bench_enumdevices: cannot build the machine fixture\n");
        return 1;
    }
    CFixtureMount mount(machine.path());
    if (!mount.IsMounted()) {
        fprintf(stderr, "bench_enumdevices: %s\n", qPrintable(mount.ErrorString()));
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // This also stops the division below when the benchmark was filtered out and s_dBareMs stayed
    // 0.
    if (s_dBareMs <= 0)
        return 1;
    // Example: 6 ms against 4 ms gives 1.50; the target in the row below is met, since 6 < 10 and
    // 1.50 <= 2.
    const double dRatio = s_dEnumMs / s_dBareMs;
    std::printf("enumdevices: EnumDevices median %.3f ms, bare read of the same files %.3f ms, ratio %.2f\n", s_dEnumMs,
                s_dBareMs, dRatio);
    // Tab-separated fields: figure, enumeration time, bare time, ratio, target, met.
    std::printf("row\tdevice enumeration, large machine (median)\t%.2f ms\t%.2f ms\t%.2f\t< 10 ms and ratio <= 2\t%s\n",
                s_dEnumMs, s_dBareMs, dRatio, s_dEnumMs < 10 && dRatio <= 2 ? "met" : "NOT met");
    return 0;
}
