/*
 * Drives the desktop pointer on Linux: moves go through QCursor, while button presses, releases
 * and relative motion are written as evdev input_event records into a mouse's event node. The node
 * is found by scanning /proc/bus/input/devices for the first handler line naming both a mouse and
 * an event node, and the result lives in the class's statics. OpenMouseDevice starts that search
 * only while none has been counted. Each simulate call either borrows the caller's descriptor or
 * opens and closes the node through CEventNode. It ends its records with a SYN_REPORT so the
 * kernel delivers them as one frame.
 */
#include "ZMouse.h"

#include "commontool.h"

#include <QByteArray>
#include <QCursor>
#include <QFile>
#include <QStringList>

#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <linux/input.h>
#include <sys/time.h>
#include <unistd.h>

// Each WriteRecord writes sizeof(input_event) bytes, and this pins that size so a platform with
// another record layout stops the build instead of writing misshaped records.
static_assert(sizeof(input_event) == 24, "evdev records are 24 bytes on this platform");

// Never opened as it stands: only a successful search makes the path usable, and it replaces it.
QString ZMouse::s_strMouseDevice = QStringLiteral("/dev/input/event3");
// Counts searches, stopping at s_iMaxSearchCount; OpenMouseDevice searches only while it is 0, so
// one search, failed or not, settles the node for every later open.
int ZMouse::s_iInitMouseDeviceTimes = 0;
// Set by each search, and read by OpenMouseDevice before it tries the path.
bool ZMouse::s_bInitDeviceSuccess = false;

namespace {

constexpr int s_iMaxSearchCount = 999;

// The node one operation writes to: the caller's descriptor, or one opened for the operation and
// closed when it ends, whatever the outcome.
class CEventNode
{
public:
    // A negative descriptor asks for the node to be opened here, and m_bOwned records that, so a
    // descriptor passed in is never closed; if the open fails, m_iFd is -1 and IsOpen is false.
    explicit CEventNode(int iFd)
        : m_iFd(iFd >= 0 ? iFd : ZMouse::OpenMouseDevice())
        , m_bOwned(iFd < 0)
    {
    }
    ~CEventNode()
    {
        if (m_bOwned && m_iFd >= 0)
            ::close(m_iFd);
    }
    // Copying is removed so two objects can never close the same owned descriptor.
    CEventNode(const CEventNode&) = delete;
    CEventNode& operator=(const CEventNode&) = delete;

    bool IsOpen() const { return m_iFd >= 0; }
    int Fd() const { return m_iFd; }

private:
    const int m_iFd;
    const bool m_bOwned;
};

timeval EventTime()
{
    timeval time {};
    // Read once per operation, so every record of one report carries the same timestamp.
    CCommonTool::gettimeofday(&time, nullptr);
    return time;
}

// A record only half written is not an event the kernel would have sent: it counts as a failure.
bool WriteRecord(int iFd, const timeval& time, unsigned short usType, unsigned short usCode, int iValue)
{
    // Zeroing first clears padding and any field not set below, so every byte written is defined.
    input_event event;
    std::memset(&event, 0, sizeof event);
    event.input_event_sec = time.tv_sec;
    event.input_event_usec = time.tv_usec;
    event.type = usType;
    event.code = usCode;
    event.value = iValue;
    // A short write and a -1 from write both fail this comparison.
    return ::write(iFd, &event, sizeof event) == static_cast<ssize_t>(sizeof event);
}

bool KeyCodeOf(ZMouse::MouseType type, int& iCode)
{
    switch (type) {
    case ZMouse::MOUSE_LEFT:
        iCode = BTN_LEFT;
        return true;
    case ZMouse::MOUSE_RIGHT:
        iCode = BTN_RIGHT;
        return true;
    }
    // A value outside the two enumerators gives no code, and the caller writes nothing.
    return false;
}

} // namespace

ZMouse::ZMouse(QObject* parent)
    : QObject(parent)
{
}

bool ZMouse::MoveTo(int x, int y)
{
    QCursor::setPos(x, y);
    // Reports success unconditionally, so callers cannot learn whether the cursor moved.
    return true;
}

bool ZMouse::MoveTo(const QPoint& point)
{
    return MoveTo(point.x(), point.y());
}

QPoint ZMouse::GetPos()
{
    return QCursor::pos();
}

bool ZMouse::InitMouseDevice()
{
    if (s_iInitMouseDeviceTimes < s_iMaxSearchCount)
        ++s_iInitMouseDeviceTimes;

    QFile file(QStringLiteral("/proc/bus/input/devices"));
    if (!file.open(QIODevice::ReadOnly)) {
        std::printf("open devices file failed.\n");
        s_bInitDeviceSuccess = false;
        return false;
    }

    bool bFound = false;
    // readLine returns an empty array only at end of file; a blank line still holds its newline,
    // so it does not end the loop.
    for (QByteArray line = file.readLine(); !line.isEmpty(); line = file.readLine()) {
        const QString strLine = QString::fromUtf8(line);
        // A mouse's handler line reads like "H: Handlers=mouse0 event3": its event node comes last.
        if (!strLine.contains(QLatin1String("Handlers"), Qt::CaseInsensitive)
            || !strLine.contains(QLatin1String("mouse"), Qt::CaseInsensitive)
            || !strLine.contains(QLatin1String("event"), Qt::CaseInsensitive))
            continue;
        // Doubled spaces are collapsed so the last part is the node name; "H: Handlers=mouse0
        // event3" splits into three parts and gives /dev/input/event3.
        const QStringList listParts = strLine.trimmed().replace(QLatin1String("  "), QLatin1String(" ")).split(QLatin1Char(' '));
        s_strMouseDevice = QStringLiteral("/dev/input/%1").arg(listParts.last());
        std::printf("mouse event: %s\n", s_strMouseDevice.toUtf8().constData());
        bFound = true;
        break;
    }
    file.close();
    // A failed search leaves s_strMouseDevice as it was, but this flag keeps OpenMouseDevice from
    // opening it.
    s_bInitDeviceSuccess = bFound;
    return bFound;
}

int ZMouse::OpenMouseDevice()
{
    // The only place that starts the search: after a failed one, every later open fails at once.
    if (s_iInitMouseDeviceTimes == 0)
        InitMouseDevice();
    if (!s_bInitDeviceSuccess)
        return -1;
    // Read-write because the simulate calls write records into the node; a -1 from open passes
    // straight to the caller.
    return ::open(s_strMouseDevice.toUtf8().constData(), O_RDWR);
}

bool ZMouse::simulate_key(int iFd, int iKeyCode, int iValue)
{
    const CEventNode node(iFd);
    if (!node.IsOpen())
        return false;
    const timeval time = EventTime();
    return WriteRecord(node.Fd(), time, EV_KEY, static_cast<unsigned short>(iKeyCode), iValue)
        && WriteRecord(node.Fd(), time, EV_SYN, SYN_REPORT, 0);
}

bool ZMouse::simulate_key(int iFd, int iKeyCode)
{
    const CEventNode node(iFd);
    if (!node.IsOpen())
        return false;
    // The node is opened once here and its descriptor handed down, so the inner calls neither
    // reopen nor close it; the release is not written if the press fails.
    return simulate_key(node.Fd(), iKeyCode, 1) && simulate_key(node.Fd(), iKeyCode, 0);
}

bool ZMouse::simulate_mouse(int iFd, int iDx, int iDy)
{
    const CEventNode node(iFd);
    if (!node.IsOpen())
        return false;
    const timeval time = EventTime();
    // Relative X, then Y, then SYN_REPORT; once a write fails, the later ones are not attempted.
    return WriteRecord(node.Fd(), time, EV_REL, REL_X, iDx) && WriteRecord(node.Fd(), time, EV_REL, REL_Y, iDy)
        && WriteRecord(node.Fd(), time, EV_SYN, SYN_REPORT, 0);
}

bool ZMouse::Press(MouseType type)
{
    int iCode = 0;
    return KeyCodeOf(type, iCode) && simulate_key(-1, iCode, 1);
}

bool ZMouse::MouseUp(MouseType type)
{
    int iCode = 0;
    return KeyCodeOf(type, iCode) && simulate_key(-1, iCode, 0);
}

bool ZMouse::Click(MouseType type)
{
    int iCode = 0;
    return KeyCodeOf(type, iCode) && simulate_key(-1, iCode);
}

bool ZMouse::Press(const QPoint& point, MouseType type)
{
    // The cursor is placed first so the button record acts at the new position; MoveTo's result is
    // not checked.
    MoveTo(point);
    return Press(type);
}

bool ZMouse::MouseUp(const QPoint& point, MouseType type)
{
    MoveTo(point);
    return MouseUp(type);
}

bool ZMouse::Click(const QPoint& point, MouseType type)
{
    MoveTo(point);
    return Click(type);
}

bool ZMouse::Press(int x, int y, MouseType type)
{
    return Press(QPoint(x, y), type);
}

bool ZMouse::MouseUp(int x, int y, MouseType type)
{
    return MouseUp(QPoint(x, y), type);
}

bool ZMouse::Click(int x, int y, MouseType type)
{
    return Click(QPoint(x, y), type);
}
