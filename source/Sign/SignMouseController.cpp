/*
 * Watches the system pointer and sends it back whenever it enters the sign screen while more than
 * one screen is attached. Start checks once at once, then a timer repeats CheckMouse each
 * interval. Each check records the pointer's position while it is off the sign screen. When the
 * pointer lands on the sign screen, it is clamped to the edge of the single screen it came from,
 * or returned to its last position when several overlapping screens held that point. GetInstance
 * builds one shared controller with fixed settings, and DeleteInstance stops and drops it.
 */
#include "SignMouseController.h"

#include <QCursor>
#include <QDebug>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

QSharedPointer<SignMouseController> SignMouseController::s_pMouseController;

namespace
{

constexpr int kSharedWidth = 1280;
constexpr int kSharedHeight = 800;
// Milliseconds between checks, as passed to QTimer::start.
constexpr int kSharedInterval = 1500;

// The point on the edge of rect nearest to where the pointer tried to leave it.
QPoint ClampToRect(const QPoint& pos, const QRect& rect)
{
    // Example: on a screen (0, 0, 1920, 1080), whose right edge is 1919, a pointer at (2000, 500)
    // is set back to (1919, 500).
    const int iX = pos.x() < rect.left() ? rect.left() : std::min(pos.x(), rect.right());
    const int iY = pos.y() < rect.top() ? rect.top() : std::min(pos.y(), rect.bottom());
    return QPoint(iX, iY);
}

} // namespace

SignMouseController::SignMouseController(int width, int height, int interval, QObject* parent)
    : QObject(parent),
      m_checkTimer(this),
      m_iSignScreenWidth(width),
      m_iSignScreenHeight(height),
      m_iInterval(interval)
{
    // The timer belongs to this object, so the check runs directly inside the timer's event on the
    // same thread.
    connect(&m_checkTimer, &QTimer::timeout, this, &SignMouseController::on_timeout, Qt::DirectConnection);
}

SignMouseController::~SignMouseController()
{
    Stop();
}

QSharedPointer<SignMouseController> SignMouseController::GetInstance()
{
    if (!s_pMouseController)
        s_pMouseController.reset(new SignMouseController(kSharedWidth, kSharedHeight, kSharedInterval));
    return s_pMouseController;
}

void SignMouseController::DeleteInstance()
{
    if (!s_pMouseController)
        return;
    s_pMouseController->Stop();
    s_pMouseController.reset();
}

void SignMouseController::Start()
{
    // Restarting and checking once right away lets the first correction happen without waiting a
    // full interval.
    Stop();
    on_timeout();
    m_checkTimer.start(m_iInterval);
    qDebug() << "Mouse Controller Started";
}

void SignMouseController::Stop()
{
    if (m_checkTimer.isActive())
        m_checkTimer.stop();
}

void SignMouseController::on_timeout()
{
    CheckMouse();
}

void SignMouseController::CheckMouse()
{
    const QPoint pos = QCursor::pos();
    // An unchanged position needs no work, except (0, 0), which stands for "none" and is looked at
    // on each tick.
    if (pos == m_ptLastPos && !pos.isNull())
        return;
    // With one screen there is nowhere to send the pointer back to.
    if (QGuiApplication::screens().size() <= 1)
        return;
    if (!InsideScreenDevice(pos)) {
        m_ptLastPos = pos;
        return;
    }
    // With no earlier position, e.g. when the pointer is already on the sign screen at Start, it
    // is left where it is.
    if (m_ptLastPos.isNull())
        return;

    const QList<QRect> cameFrom = GetScreenRectByPos(m_ptLastPos);
    if (cameFrom.size() > 1) {
        // Screens that show the same area: no edge to stop at, so back to where it was.
        QCursor::setPos(m_ptLastPos);
    } else if (cameFrom.size() == 1) {
        m_ptLastPos = ClampToRect(pos, cameFrom.first());
        QCursor::setPos(m_ptLastPos);
    }
}

// Example: a second screen of 1280 x 800 at (1920, 0) gives rect (1920, 0, 1280, 800); the first
// screen listed with exactly that size wins.
bool SignMouseController::GetSignScreenRect(QRect& rect, int width, int height)
{
    for (const QScreen* pScreen : QGuiApplication::screens()) {
        const QRect geometry = pScreen->geometry();
        if (geometry.width() == width && geometry.height() == height) {
            rect = QRect(geometry.topLeft(), QSize(width, height));
            return true;
        }
    }
    return false;
}

bool SignMouseController::InsideScreenDevice(QPoint pos)
{
    QRect rect;
    return GetSignScreenRect(rect, m_iSignScreenWidth, m_iSignScreenHeight) && rect.contains(pos);
}

QList<QRect> SignMouseController::GetScreenRectByPos(QPoint pos)
{
    QList<QRect> rects;
    // (0, 0) means no position here, matching m_ptLastPos.
    if (pos.isNull())
        return rects;
    for (const QScreen* pScreen : QGuiApplication::screens()) {
        if (pScreen->geometry().contains(pos))
            rects.append(pScreen->geometry());
    }
    return rects;
}
