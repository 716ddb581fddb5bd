// Linked against the real hidapi: prints every report it reads, to show that a preloaded fake pad
// answers in the real library's place. Usage: fakehidprobe VVVV PPPP READS
#include <hidapi/hidapi.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s VID PID READS (hex, hex, decimal)\n", argv[0]);
        return 2;
    }
    const auto usVid = static_cast<unsigned short>(std::strtoul(argv[1], nullptr, 16));
    const auto usPid = static_cast<unsigned short>(std::strtoul(argv[2], nullptr, 16));
    const long lReads = std::strtol(argv[3], nullptr, 10);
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
    hid_set_nonblocking(pDev, 1);
    for (long i = 0; i < lReads; ++i) {
        unsigned char buf[64] = {};
        const int iRead = hid_read(pDev, buf, sizeof buf);
        if (iRead < 0) {
            std::printf("error %ls\n", hid_error(pDev));
            break;
        }
        if (iRead == 0) {
            std::printf("none\n");
            continue;
        }
        for (int j = 0; j < iRead; ++j)
            std::printf(j ? " %02x" : "%02x", buf[j]);
        std::printf("\n");
    }
    hid_close(pDev);
    hid_exit();
    return 0;
}
