#ifndef PADSCREEN_H
#define PADSCREEN_H

#include <QSize>
#include <QSizeF>

// What the pad-screen search knows of the pads' own screens.
namespace PadScreen {

// A physical size, each side rounded to whole millimetres (halves up), equal to one of the pads'
// screen sizes.
bool IsKnownSize(const QSizeF& sizeMillimetres);

// The pixel size a pad of this device type expects of its screen; 0 x 0 when it expects none.
QSize DefaultResolution(int iDeviceType);

} // namespace PadScreen

#endif // PADSCREEN_H
