// inkvale_grab FILE [X Y WIDTH HEIGHT]: a PNG picture (8-bit RGB) of the whole X desktop or of that
// part of it, as the server shows it now. The same pixels always give the same bytes, so two grabs
// compare with cmp. Exit code 1 when the part lies outside the desktop or the file cannot be written.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The shift and width of a visual's colour mask, to take 8 bits of that channel out of a pixel.
struct tagChannel
{
    int iShift = 0;
    unsigned long ulMax = 0;

    explicit tagChannel(unsigned long ulMask)
    {
        while (ulMask && !(ulMask & 1)) {
            ulMask >>= 1;
            ++iShift;
        }
        ulMax = ulMask;
    }
    png_byte Of(unsigned long ulPixel) const
    {
        return ulMax ? static_cast<png_byte>(((ulPixel >> iShift) & ulMax) * 255 / ulMax) : 0;
    }
};

bool WritePng(const char* szFile, int iWidth, int iHeight, const std::vector<png_byte>& vecRgb)
{
    FILE* pFile = std::fopen(szFile, "wb");
    if (!pFile)
        return false;
    png_structp pPng = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop pInfo = pPng ? png_create_info_struct(pPng) : nullptr;
    bool bOk = pInfo && !setjmp(png_jmpbuf(pPng));
    if (bOk) {
        png_init_io(pPng, pFile);
        png_set_compression_level(pPng, 1); // grabs are compared and thrown away: speed over size
        png_set_IHDR(pPng, pInfo, iWidth, iHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(pPng, pInfo);
        for (int y = 0; y < iHeight; ++y)
            png_write_row(pPng, vecRgb.data() + static_cast<size_t>(y) * iWidth * 3);
        png_write_end(pPng, pInfo);
    }
    png_destroy_write_struct(&pPng, pInfo ? &pInfo : nullptr);
    return std::fclose(pFile) == 0 && bOk;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 6) {
        std::fputs("usage: inkvale_grab FILE [X Y WIDTH HEIGHT]\n", stderr);
        return 2;
    }
    Display* pDisplay = XOpenDisplay(nullptr);
    if (!pDisplay) {
        std::fputs("inkvale_grab: cannot open the display\n", stderr);
        return 2;
    }
    const Window root = DefaultRootWindow(pDisplay);
    XWindowAttributes attributes {};
    XGetWindowAttributes(pDisplay, root, &attributes);
    int iX = 0, iY = 0, iWidth = attributes.width, iHeight = attributes.height;
    if (argc == 6) {
        iX = std::atoi(argv[2]);
        iY = std::atoi(argv[3]);
        iWidth = std::atoi(argv[4]);
        iHeight = std::atoi(argv[5]);
    }
    if (iX < 0 || iY < 0 || iWidth <= 0 || iHeight <= 0 || iX + iWidth > attributes.width
        || iY + iHeight > attributes.height) {
        std::fprintf(stderr, "inkvale_grab: %dx%d+%d+%d is not inside the %dx%d desktop\n", iWidth, iHeight, iX, iY,
                     attributes.width, attributes.height);
        XCloseDisplay(pDisplay);
        return 1;
    }
    XImage* pImage = XGetImage(pDisplay, root, iX, iY, iWidth, iHeight, AllPlanes, ZPixmap);
    if (!pImage) {
        std::fputs("inkvale_grab: the server gave no picture\n", stderr);
        XCloseDisplay(pDisplay);
        return 1;
    }
    const tagChannel red(attributes.visual->red_mask), green(attributes.visual->green_mask),
        blue(attributes.visual->blue_mask);
    std::vector<png_byte> vecRgb(static_cast<size_t>(iWidth) * iHeight * 3);
    png_byte* pOut = vecRgb.data();
    // 32-bit pixels in this machine's byte order (the usual case) are read straight; XGetPixel is slow.
    const std::uint32_t uiOne = 1;
    const bool bHostLsb = *reinterpret_cast<const unsigned char*>(&uiOne) == 1;
    const bool bRaw = pImage->bits_per_pixel == 32 && (pImage->byte_order == LSBFirst) == bHostLsb;
    for (int y = 0; y < iHeight; ++y)
        for (int x = 0; x < iWidth; ++x) {
            unsigned long ulPixel;
            if (bRaw) {
                std::uint32_t uiPixel;
                std::memcpy(&uiPixel, pImage->data + static_cast<size_t>(y) * pImage->bytes_per_line + x * 4, 4);
                ulPixel = uiPixel;
            } else {
                ulPixel = XGetPixel(pImage, x, y);
            }
            *pOut++ = red.Of(ulPixel);
            *pOut++ = green.Of(ulPixel);
            *pOut++ = blue.Of(ulPixel);
        }
    XDestroyImage(pImage);
    XCloseDisplay(pDisplay);
    if (!WritePng(argv[1], iWidth, iHeight, vecRgb)) {
        std::fprintf(stderr, "inkvale_grab: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
