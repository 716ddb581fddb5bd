#ifndef ZMOUSE_H
#define ZMOUSE_H

#include <QObject>
#include <QPoint>
#include <QString>

// Lets the pen drive the desktop's pointer: moves go through Qt's cursor, button presses and
// releases are written as evdev records into the event node of the machine's first mouse, as if
// that mouse had sent them. Every working member is static.
class ZMouse : public QObject
{
    Q_OBJECT

public:
    enum MouseType {
        MOUSE_LEFT = 0,
        MOUSE_RIGHT = 1,
    };

    explicit ZMouse(QObject* parent = nullptr);

    static bool MoveTo(int x, int y);
    static bool MoveTo(const QPoint& point);
    static QPoint GetPos();

    // Looks up the first mouse's event node in the kernel's input-device list.
    static bool InitMouseDevice();
    // The node opened read-write (searched for on the first call only), or -1.
    static int OpenMouseDevice();

    // A negative descriptor: the node is opened for the call and closed again; a caller's
    // descriptor is never closed.
    static bool simulate_key(int iFd, int iKeyCode, int iValue);
    static bool simulate_key(int iFd, int iKeyCode); // press, then release
    static bool simulate_mouse(int iFd, int iDx, int iDy);

    static bool Press(MouseType type);
    static bool MouseUp(MouseType type);
    static bool Click(MouseType type);
    static bool Press(const QPoint& point, MouseType type);
    static bool MouseUp(const QPoint& point, MouseType type);
    static bool Click(const QPoint& point, MouseType type);
    static bool Press(int x, int y, MouseType type);
    static bool MouseUp(int x, int y, MouseType type);
    static bool Click(int x, int y, MouseType type);

private:
    static QString s_strMouseDevice;
    static int s_iInitMouseDeviceTimes;
    static bool s_bInitDeviceSuccess;
};

#endif // ZMOUSE_H
