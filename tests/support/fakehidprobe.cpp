// Linked against the real hidapi: prints every report it reads, to show that a preloaded fake pad
// answers in the real library's place. Usage: fakehidprobe VVVV PPPP COUNT [FLAGS]
//   COUNT reads, each printed (a report in hex, "none" for 0), or with FLAGS, comma-separated:
//   reports     read until COUNT reports, printing only those (1 ms pause after an empty read)
//   blocking    leave the handle blocking (implies reports)
//   leave-open  skip hid_close before hid_exit
#include <hidapi/hidapi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <thread>

namespace {

bool HasFlag(const std::string& strFlags, const char* szFlag)
{
    return ("," + strFlags + ",").find("," + std::string(szFlag) + ",") != std::string::npos;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: %s VID PID COUNT [reports,blocking,leave-open] (hex, hex, decimal)\n", argv[0]);
        return 2;
    }
    const auto usVid = static_cast<unsigned short>(std::strtoul(argv[1], nullptr, 16));
    const auto usPid = static_cast<unsigned short>(std::strtoul(argv[2], nullptr, 16));
    const long lCount = std::strtol(argv[3], nullptr, 10);
    const std::string strFlags = argc == 5 ? argv[4] : "";
    const bool bBlocking = HasFlag(strFlags, "blocking");
    const bool bReports = bBlocking || HasFlag(strFlags, "reports");
    // Lines reach a test reading the pipe as they are printed.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (hid_init() != 0) {
        std::printf("init failed\n");
        return 1;
    }
    hid_device* pDev = hid_open(usVid, usPid, nullptr);
    if (!pDev) {
        std::printf("open failed\n");
        hid_exit();
        return 1;
    }
    if (!bBlocking)
        hid_set_nonblocking(pDev, 1);
    for (long i = 0; i < lCount;) {
        unsigned char buf[64] = {};
        const int iRead = hid_read(pDev, buf, sizeof buf);
        if (iRead < 0) {
            std::printf("error %ls\n", hid_error(pDev));
            break;
        }
        if (iRead == 0) {
            if (bReports) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            std::printf("none\n");
            ++i;
            continue;
        }
        for (int j = 0; j < iRead; ++j)
            std::printf(j ? " %02x" : "%02x", buf[j]);
        std::printf("\n");
        ++i;
    }
    if (!HasFlag(strFlags, "leave-open"))
        hid_close(pDev);
    hid_exit();
    return 0;
}
