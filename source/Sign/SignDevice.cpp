#include "SignDevice.h"

#include "ZMouse.h"
#include "padscreen.h"
#include "signlock.h"

#include <QDebug>
#include <QGuiApplication>
#include <QPainter>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <cwchar>

namespace {

const char* const kCursorResource = ":/sign_resource/default_sign_screen_cursor.png";

// A stage-1 match always maps as 1280 x 800.
constexpr int kKnownScreenDefaultWidth = 1280;
constexpr int kKnownScreenDefaultHeight = 800;

// Height-to-width ratios are compared in single precision, their difference in double.
bool RatiosWithin(float fA, float fB, double dTolerance)
{
    return static_cast<double>(std::fabs(fA - fB)) < dTolerance;
}

// A screen of zero width or height makes the ratio infinite or undefined: such a side becomes 0
// instead of an undefined conversion.
int Truncated(float fValue)
{
    if (!std::isfinite(fValue) || std::fabs(fValue) >= 2147483520.0f)
        return 0;
    return static_cast<int>(fValue);
}

// One axis of the pad-to-screen mapping; a zero active side maps every sample to the screen's edge
// instead of dividing by zero.
int MapAxis(int iResolution, int iArea, int iOffset)
{
    if (iArea == 0)
        return 0;
    return static_cast<int>(static_cast<double>(iResolution) / static_cast<double>(iArea) * static_cast<double>(iOffset));
}

void LogFoundBy(const char* szStage, const QScreen* pScreen)
{
    const QSizeF sizeMM = pScreen->physicalSize();
    qDebug() << szStage << sizeMM.width() << "x" << sizeMM.height() << "mm";
}

} // namespace

CSignDevice::CSignDevice(QObject* parent)
    : QThread(parent)
{
    SignSync::LockCreated(m_lock);
    m_pixCursor.load(QString::fromLatin1(kCursorResource));
    Reset();
    connect(qGuiApp, &QGuiApplication::screenAdded, this, &CSignDevice::RefreshScreenList);
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &CSignDevice::RefreshScreenList);
}

CSignDevice::~CSignDevice()
{
    CloseDevice();
    if (pSignDevice.data() == this)
        s_bInstanceDestroyed = true;
    SignSync::LockDestroyed(m_lock);
}

QSharedPointer<CSignDevice> CSignDevice::GetInstance()
{
    if (s_bInstanceDestroyed)
        return QSharedPointer<CSignDevice>();
    if (!pSignDevice)
        pSignDevice.reset(new CSignDevice(nullptr));
    return pSignDevice;
}

void CSignDevice::Reset()
{
    CSignWriteLocker lock(m_lock);
    m_iDeviceType = -1;
    m_usVID = 0;
    m_usPID = 0;
}

int CSignDevice::InitDevice()
{
    int iResult = OpenPad();
    if (iResult == 0)
        iResult = GetScreenInfo();
    if (iResult == 0)
        iResult = ConfirmPad();
    if (iResult != 0)
        qDebug().noquote() << QStringLiteral("CHIDSignDevice::InitDevice() result = ") + QString::number(iResult);
    return iResult;
}

int CSignDevice::OpenPad()
{
    if (HasOpenPad())
        return 0;
    // The pad is closed, but a reader that read from the old handle may still be ending (after a read
    // error, or after a failed presence check closed the pad under it): it must be gone before a new
    // handle exists, or it could take the new handle for the one it saw fail.
    StopSign();
    CSignWriteLocker lock(m_lock);
    return CHIDSignDevice::InitDevice();
}

int CSignDevice::ConfirmPad()
{
    // A vanished pad is released inside: the reader, which reads only under the read lock, finds the
    // handle gone at its next read and ends.
    CSignWriteLocker lock(m_lock);
    return CheckDevice();
}

bool CSignDevice::HasOpenPad()
{
    CSignWriteLocker lock(m_lock);
    return m_pHidDevice != nullptr;
}

// Addresses that name the thread's start and end to ThreadSanitizer. Not an atomic's address: an
// atomic store there would replace what the note carries.
const void* CSignDevice::ThreadStartToken() const
{
    return static_cast<const QThread*>(this);
}

const void* CSignDevice::ThreadEndToken() const
{
    return static_cast<const CHIDSignDevice*>(this);
}

int CSignDevice::StartSign()
{
    if (!HasOpenPad())
        return SD_ERR_NOT_OPENED;
    if (isRunning())
        return 0;
    m_bRunning = true;
    SignSync::HappensBefore(ThreadStartToken());
    start(InheritPriority);
    return 0;
}

void CSignDevice::StopSign()
{
    m_bRunning = false;
    if (isRunning())
        wait();
    // Also when the thread had already ended: what it did is seen from here on.
    SignSync::HappensAfter(ThreadEndToken());
}

void CSignDevice::CloseDevice()
{
    StopSign();
    CSignWriteLocker lock(m_lock);
    ReleaseDevice();
}

int CSignDevice::SetCallback(SignCallback pfnCallback)
{
    CSignWriteLocker lock(m_lock);
    m_pfnCallback = pfnCallback;
    return 0;
}

int CSignDevice::GetPressureMax()
{
    return m_iPressureMax;
}

void CSignDevice::run()
{
    SignSync::HappensAfter(ThreadStartToken());
    {
        CSignReadLocker lock(m_lock);
        if (!m_pHidDevice || static_cast<unsigned>(m_iDeviceType) > 11u)
            m_bRunning = false;
    }
    while (m_bRunning) {
        int x = 0;
        int y = 0;
        int pressure = 0;
        int readResult = 0;
        int sx = 0;
        int sy = 0;
        int iScreenX = 0;
        int iScreenY = 0;
        bool bSample = false;
        SignCallback pfnCallback = nullptr;
        const hid_device* pFailed = nullptr;
        QString strError;
        {
            CSignReadLocker lock(m_lock);
            if (!m_pHidDevice) {
                m_bRunning = false;
                break;
            }
            bSample = ReadData(x, y, pressure, readResult);
            if (bSample) {
                MapToScreen(x, y, sx, sy);
                iScreenX = m_iScreenX;
                iScreenY = m_iScreenY;
                pfnCallback = m_pfnCallback;
            } else if (readResult < 0) {
                pFailed = m_pHidDevice;
                const wchar_t* pszError = hid_error(m_pHidDevice);
                // The real library answers "Success" when it has nothing to say.
                if (pszError && std::wcscmp(pszError, L"Success") != 0)
                    strError = QString::fromWCharArray(pszError);
            }
        }
        if (bSample) {
            if (pfnCallback)
                pfnCallback(sx, sy, pressure);
            RecognizeAction(sx + iScreenX, sy + iScreenY, pressure);
            continue;
        }
        if (pFailed) {
            qDebug().noquote() << QStringLiteral("hid_error(): %1").arg(strError);
            m_bRunning = false;
            ReleaseAfterReadError(pFailed);
            break;
        }
        msleep(1);
    }
    SignSync::HappensBefore(ThreadEndToken());
}

void CSignDevice::ReleaseAfterReadError(const hid_device* pFailed)
{
    CSignWriteLocker lock(m_lock);
    // The GUI thread may have closed the failed handle meanwhile; it opens a new one only after this
    // thread has ended, so a handle still set is the one that failed.
    if (m_pHidDevice == pFailed)
        ReleaseDevice();
}

void CSignDevice::MapToScreen(int x, int y, int& sx, int& sy) const
{
    sx = MapAxis(m_iResolutionWidth, m_iAreaWidth, x - m_iAreaLeft);
    sy = MapAxis(m_iResolutionHeight, m_iAreaHeight, y - m_iAreaTop);
}

void CSignDevice::EmitAction(int x, int y, int pressure, int iAction)
{
    const bool bMouseMode = m_bMouseMode.load(std::memory_order_relaxed);
    emit signal_signInfo(x, y, pressure, iAction);
    if (!bMouseMode)
        return;
    switch (iAction) {
    case SIGN_ACTION_DOWN:
        ZMouse::Press(ZMouse::MOUSE_LEFT);
        break;
    case SIGN_ACTION_MOVE:
        ZMouse::MoveTo(x, y);
        break;
    case SIGN_ACTION_UP:
        ZMouse::MouseUp(ZMouse::MOUSE_LEFT);
        break;
    default:
        break;
    }
}

void CSignDevice::RecognizeAction(int x, int y, int pressure)
{
    if (pressure <= 0) {
        m_iMinX = m_iMaxX = m_iMinY = m_iMaxY = -1;
        m_iStillCount = 0;
        m_bLongPressSent = false;
        if (m_iLastPressure > 0)
            EmitAction(x, y, 0, SIGN_ACTION_UP);
        m_iLastPressure = 0;
        return;
    }

    m_iMinX = m_iMinX == -1 ? x : std::min(m_iMinX, x);
    m_iMaxX = m_iMaxX == -1 ? x : std::max(m_iMaxX, x);
    m_iMinY = m_iMinY == -1 ? y : std::min(m_iMinY, y);
    m_iMaxY = m_iMaxY == -1 ? y : std::max(m_iMaxY, y);

    if (m_iMaxX - m_iMinX > 9 || m_iMaxY - m_iMinY > 9) {
        m_iStillCount = 0;
    } else if (++m_iStillCount > 200 && !m_bLongPressSent) {
        m_bLongPressSent = true;
        EmitAction(x, y, pressure, SIGN_ACTION_LONG_PRESS);
        return;
    }

    EmitAction(x, y, pressure, m_iLastPressure <= 0 ? SIGN_ACTION_DOWN : SIGN_ACTION_MOVE);
    m_iLastPressure = pressure;
}

void CSignDevice::SetResolution(int width, int height)
{
    CSignWriteLocker lock(m_lock);
    ApplyResolution(width, height);
}

void CSignDevice::ApplyResolution(int iWidth, int iHeight)
{
    m_iResolutionWidth = iWidth;
    m_iResolutionHeight = iHeight;
    const float fScreen = static_cast<float>(iHeight) / static_cast<float>(iWidth);
    const float fDefault = static_cast<float>(m_iDefaultHeight) / static_cast<float>(m_iDefaultWidth);
    if (RatiosWithin(fScreen, fDefault, 0.01)) {
        m_iAreaLeft = m_iAreaTop = 0;
        m_iAreaWidth = m_iAreaRight = m_iPhysicalWidth;
        m_iAreaHeight = m_iAreaBottom = m_iPhysicalHeight;
    } else if (fScreen > fDefault) {
        // Taller than the default: the full pad height, centred across.
        m_iAreaTop = 0;
        m_iAreaHeight = m_iAreaBottom = m_iPhysicalHeight;
        m_iAreaWidth = Truncated(static_cast<float>(m_iPhysicalHeight) / fScreen);
        m_iAreaLeft = (m_iPhysicalWidth - m_iAreaWidth) / 2;
        m_iAreaRight = m_iAreaLeft + m_iAreaWidth;
    } else {
        // Wider, or no default to compare with: the full pad width, centred down.
        m_iAreaLeft = 0;
        m_iAreaWidth = m_iAreaRight = m_iPhysicalWidth;
        m_iAreaHeight = Truncated(fScreen * static_cast<float>(m_iPhysicalWidth));
        m_iAreaTop = (m_iPhysicalHeight - m_iAreaHeight) / 2;
        m_iAreaBottom = m_iAreaTop + m_iAreaHeight;
    }
}

void CSignDevice::GetResolution(int& width, int& height)
{
    width = m_iResolutionWidth;
    height = m_iResolutionHeight;
}

void CSignDevice::GetDefaultResolution(int& width, int& height)
{
    width = m_iDefaultWidth;
    height = m_iDefaultHeight;
}

void CSignDevice::GetPhysicalResolution(int& width, int& height)
{
    width = m_iPhysicalWidth;
    height = m_iPhysicalHeight;
}

void CSignDevice::GetScreenPos(int& x, int& y)
{
    x = m_iScreenX;
    y = m_iScreenY;
}

void CSignDevice::TakeScreen(QScreen* pScreen, int iDefaultWidth, int iDefaultHeight, int iWidth, int iHeight)
{
    const QPoint topLeft = pScreen->geometry().topLeft();
    m_iScreenX = topLeft.x();
    m_iScreenY = topLeft.y();
    m_iDefaultWidth = iDefaultWidth;
    m_iDefaultHeight = iDefaultHeight;
    ApplyResolution(iWidth, iHeight);
    m_pSignScreen = pScreen;
}

int CSignDevice::GetScreenInfo()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty()) {
        qDebug() << "Get screen list failed!";
        return SD_ERR_NOT_FOUND;
    }

    for (QScreen* pScreen : screens) {
        if (PadScreen::IsKnownSize(pScreen->physicalSize())) {
            const QSize size = pScreen->size();
            CSignWriteLocker lock(m_lock);
            TakeScreen(pScreen, kKnownScreenDefaultWidth, kKnownScreenDefaultHeight, size.width(), size.height());
            return 0;
        }
    }

    const QSize sizeDefault = PadScreen::DefaultResolution(m_iDeviceType);
    for (QScreen* pScreen : screens) {
        if (pScreen->size() == sizeDefault) {
            {
                CSignWriteLocker lock(m_lock);
                TakeScreen(pScreen, sizeDefault.width(), sizeDefault.height(), sizeDefault.width(), sizeDefault.height());
            }
            LogFoundBy("width and height fixed, Physical size:", pScreen);
            return 0;
        }
    }

    const float fDefault = static_cast<float>(sizeDefault.height()) / static_cast<float>(sizeDefault.width());
    for (QScreen* pScreen : screens) {
        const QSize size = pScreen->size();
        if (RatiosWithin(fDefault, static_cast<float>(size.height()) / static_cast<float>(size.width()), 0.001)) {
            {
                CSignWriteLocker lock(m_lock);
                TakeScreen(pScreen, sizeDefault.width(), sizeDefault.height(), size.width(), size.height());
            }
            LogFoundBy("ratio fixed, Physical size:", pScreen);
            return 0;
        }
    }

    // Mirror test: every screen must show one rectangle; a rectangle left of or above the desktop
    // origin is replaced by the next screen's geometry without a comparison. It starts there at every
    // search, not at the held position and default size: those are 0 x 0 until a pad screen was
    // recognised, and stale once the screens changed, so a mirrored desktop would pass only once.
    QRect rectTest(-1, -1, 0, 0);
    for (QScreen* pScreen : screens) {
        const QRect rectScreen = pScreen->geometry();
        if (rectTest.left() < 0 || rectTest.top() < 0) {
            rectTest = rectScreen;
            continue;
        }
        if (rectScreen != rectTest) {
            {
                CSignWriteLocker lock(m_lock);
                m_pSignScreen = pScreen;
            }
            qDebug() << "!bIsExtandMode && !bIsCopyMode";
            return SD_ERR_NOT_FOUND;
        }
    }
    CSignWriteLocker lock(m_lock);
    m_iScreenX = rectTest.left();
    m_iScreenY = rectTest.top();
    ApplyResolution(rectTest.width(), rectTest.height());
    return 0;
}

void CSignDevice::RefreshScreenList()
{
    GetScreenInfo();
}

QPixmap CSignDevice::GrabScreen(bool bDrawCursor)
{
    if (!HasOpenPad())
        return QPixmap();
    if (!m_pSignScreen) {
        GetScreenInfo();
        if (!m_pSignScreen)
            return QPixmap();
    }
    QPixmap pixGrab = m_pSignScreen->grabWindow(0, 0, 0, m_iResolutionWidth, m_iResolutionHeight);
    if (bDrawCursor && !pixGrab.isNull() && !m_pixCursor.isNull()) {
        const QPoint posPointer = ZMouse::GetPos();
        const QRect rectScreen(m_iScreenX, m_iScreenY, m_iResolutionWidth, m_iResolutionHeight);
        if (rectScreen.contains(posPointer)) {
            QPainter painter(&pixGrab);
            painter.drawPixmap(posPointer.x() - m_iScreenX, posPointer.y() - m_iScreenY, m_pixCursor);
        }
    }
    return pixGrab;
}

// Here rather than in the library's shared moc unit, which everything with a meta-object pulls in:
// a program that uses only ZMouse then links no pad driver and needs no hidapi.
#include "moc_SignDevice.cpp"
