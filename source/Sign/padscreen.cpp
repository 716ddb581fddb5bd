/*
 * Matches a screen's physical size against the pads' own screen sizes and maps a device type to
 * the pixel size its pad expects. Each side is rounded to whole millimetres before the match, so a
 * reported 215.6 x 135.4 counts as 216 x 135 and is known.
 */
#include "padscreen.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

struct tagScreenSize
{
    int iWidthMM;
    int iHeightMM;
};

// Tested in this order.
constexpr tagScreenSize kKnownPadScreens[] = {{216, 135}, {220, 140}, {410, 256}, {339, 212}};

// Halves round up: 135.5 gives 136, while 135.49 gives 135.
int RoundMillimetres(qreal rSize)
{
    return static_cast<int>(std::floor(rSize + 0.5));
}

} // namespace

namespace PadScreen {

bool IsKnownSize(const QSizeF& sizeMillimetres)
{
    const int iWidth = RoundMillimetres(sizeMillimetres.width());
    const int iHeight = RoundMillimetres(sizeMillimetres.height());
    return std::any_of(std::begin(kKnownPadScreens), std::end(kKnownPadScreens),
                       [&](const tagScreenSize& size) { return size.iWidthMM == iWidth && size.iHeightMM == iHeight; });
}

// A type not listed here, including a negative one, gets 0 x 0.
QSize DefaultResolution(int iDeviceType)
{
    switch (iDeviceType) {
    case 6:
    case 7:
    case 8:
    case 10:
        return QSize(1920, 1080);
    case 5:
        return QSize(800, 400);
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
        return QSize(1280, 800);
    default:
        return QSize(0, 0);
    }
}

} // namespace PadScreen
