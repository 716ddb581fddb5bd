/*
 * Drives one signature capture on a pad. Initialize opens the device, starts it signing and
 * connects its pen samples to this object. StartSign clips the requested rectangle to the pad
 * screen, reuses or builds the signing window, pushes the stored settings into it and shows it at
 * the screen origin plus that offset. Samples queued from the reader thread pass through
 * slotPenAction, which forwards only those inside the visible window. When the window reports OK,
 * StopSignWin hides it and keeps the confirmed image. With a task open, SetStatus and StopSignWin
 * mirror the status and a PNG into that task's files, and Release closes the device and drops the
 * window.
 */
#include "SignManager.h"

#include "commontoolqtwithoutgui.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDebug>
#include <QPainter>

#include <algorithm>

// The shared facade, built on the first GetInstance call and then handed out to every caller.
QSharedPointer<CSignManager> CSignManager::s_pSignManager;
// Set only by the destructor of the shared instance; once true, GetInstance returns null instead
// of building a new facade during exit.
bool CSignManager::s_bInstanceDestroyed = false;

namespace {

// Suffixes of a task's files in m_taskFiles: the status file holds the status as decimal text, and
// the image file holds PNG bytes; the image suffix is also the format name given to QImage::save.
const char* const kStatusSuffix = "status";
const char* const kImageSuffix = "png";

// The device as it is, without creating one (at exit, or before any initialisation).
QSharedPointer<CSignDevice> ExistingDevice()
{
    // Reads the static pointer rather than calling GetInstance, so a Release from a destructor or
    // before any Initialize finds null instead of making a device; once the device itself is
    // destroyed it also answers null.
    return CSignDevice::s_bInstanceDestroyed ? QSharedPointer<CSignDevice>() : CSignDevice::pSignDevice;
}

// The signature on opaque white, for formats that keep no transparency or would turn it black.
QImage OnWhite(const QImage& image)
{
    // Format_RGB888 has no alpha channel, so the white fill and the drawn image together make the
    // result: a fully transparent pixel stays white, and opaque ink covers it.
    QImage flat(image.size(), QImage::Format_RGB888);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    return flat;
}

// The part of the start rectangle that lies on the pad screen (iScreenWidth x iScreenHeight, in its own
// coordinates): the pen reaches nothing beyond the screen, and a window no larger than it keeps its canvas
// small. A rectangle that misses the screen keeps no area. The sums are 64-bit, where the corners of any
// int rectangle fit.
QRect WindowOnScreen(int iScreenWidth, int iScreenHeight, int x, int y, int w, int h)
{
    // Worked example: on a 1280 x 800 screen, x -100, y 700, w 300, h 200 gives left 0, top 700,
    // right min(200, 1280) = 200 and bottom min(900, 800) = 800, so QRect(0, 700, 200, 100).
    const qint64 nLeft = std::max<qint64>(x, 0);
    const qint64 nTop = std::max<qint64>(y, 0);
    const qint64 nRight = std::min<qint64>(qint64(x) + w, iScreenWidth);
    const qint64 nBottom = std::min<qint64>(qint64(y) + h, iScreenHeight);
    if (nRight <= nLeft || nBottom <= nTop)
        return QRect(std::clamp(x, 0, iScreenWidth), std::clamp(y, 0, iScreenHeight), 0, 0);
    return QRect(int(nLeft), int(nTop), int(nRight - nLeft), int(nBottom - nTop));
}

} // namespace

// The -1 pen widths and the invalid default colours mean "not set": PushSettings forwards them
// only once a setter has stored a usable value, so the window keeps its own defaults until then.
CSignManager::CSignManager(QObject* parent)
    : QObject(parent),
      m_pSignWindow(nullptr),
      m_iStatus(SD_NODEVICE),
      m_iMinPenWidth(-1),
      m_iMaxPenWidth(-1),
      m_fWindowOpacity(0.7f),
      m_iCountdown(-1),
      m_bShowCountdown(false),
      m_bConnected(false)
{
}

CSignManager::~CSignManager()
{
    // Without the application (at exit) a widget can no longer be hidden or deleted safely.
    if (!QCoreApplication::instance())
        m_pSignWindow = nullptr;
    // With the pointer cleared above, Release still closes the device but skips the window work in
    // StopSignWin and DropWindow.
    Release();
    // Only the shared instance raises the flag; a facade built directly with the constructor
    // leaves GetInstance unaffected.
    if (s_pSignManager.data() == this)
        s_bInstanceDestroyed = true;
}

QSharedPointer<CSignManager> CSignManager::GetInstance()
{
    if (s_bInstanceDestroyed)
        return QSharedPointer<CSignManager>();
    if (!s_pSignManager)
        s_pSignManager.reset(new CSignManager(nullptr));
    return s_pSignManager;
}

// Both device calls report 0 on success, and a missing device counts as SD_ERR_NOT_FOUND. Any
// failure runs Release, which closes the device and leaves the status at SD_NODEVICE before the
// code is returned.
int CSignManager::Initialize()
{
    const QSharedPointer<CSignDevice> device = CSignDevice::GetInstance();
    int iResult = device ? device->InitDevice() : SD_ERR_NOT_FOUND;
    if (iResult == 0)
        iResult = device->StartSign();
    if (iResult == 0) {
        // StartSign calls Initialize every time, so this flag keeps repeated calls from stacking
        // duplicate connections that would deliver each sample several times; Release clears it
        // together with the disconnect.
        if (!m_bConnected) {
            // Queued: the samples are emitted on the reader thread and belong on this one.
            connect(device.data(), &CSignDevice::signal_signInfo, this, &CSignManager::slotPenAction,
                    Qt::QueuedConnection);
            m_bConnected = true;
        }
        SetStatus(SD_READY);
    } else {
        Release();
        qDebug() << "CSignManager::Initialize() result ==" << iResult;
    }
    return iResult;
}

int CSignManager::StartSign(int x, int y, int w, int h)
{
    const int iResult = Initialize();
    // On failure Initialize has already released and dropped the window, so StopSignWin finds
    // nothing; the status is then overwritten with the failure code, which is what GetStatus
    // reports afterwards.
    if (iResult != 0) {
        StopSignWin();
        SetStatus(iResult);
        return iResult;
    }
    const QSharedPointer<CSignDevice> device = CSignDevice::GetInstance();
    int iScreenX = 0, iScreenY = 0, iScreenWidth = 0, iScreenHeight = 0;
    // The start rectangle is in pad-screen coordinates. A screen at (1920, 0) and an onScreen of
    // (0, 700, 200, 100) put the window at (1920, 700), sized 200 x 100.
    device->GetScreenPos(iScreenX, iScreenY);
    device->GetResolution(iScreenWidth, iScreenHeight);
    const QRect onScreen = WindowOnScreen(iScreenWidth, iScreenHeight, x, y, w, h);

    // A running capture is stopped first, which may keep its confirmed image and set SD_SIGNED;
    // CleanSignImage then discards that image and the canvas, so the new capture starts blank.
    StopSignWin();
    CleanSignImage();
    CSignWindow* pWindow = m_pSignWindow;
    // A window is built here only when none exists, with confirmation required. Only this path
    // connects its finished signal; a window installed by SetSignWindow gets no such connection
    // from this code.
    if (!pWindow) {
        pWindow = new CSignWindow(nullptr, false);
        connect(pWindow, &CSignWindow::sg_signFinished, this, &CSignManager::on_signFinished);
    }
    // Settings go in before ShowSignWindow, which lays out the title, countdown and buttons from
    // them; the pressure maximum sets the scale of the pressure-to-width mapping.
    PushSettings(pWindow);
    pWindow->SetMaxPress(device->GetPressureMax());
    pWindow->SetWindowOpacity(static_cast<double>(m_fWindowOpacity));
    if (!m_tipInfo.strTipMessage.isEmpty())
        pWindow->SetSignTipInfo(m_tipInfo);
    pWindow->ShowSignWindow(iScreenX + onScreen.x(), iScreenY + onScreen.y(), onScreen.width(), onScreen.height());
    SetStatus(SD_SIGNING);
    m_pSignWindow = pWindow;
    // Enabling makes paintEvent draw the background and ink; StopSignWin disables it again.
    pWindow->SetEnableSign(true);
    return 0;
}

// Colours count as set when valid and widths when above 0, so unset ones leave the window's own
// values, while the rest are sent as stored, empty values included. The window ignores a countdown
// of 0 or less, so the default -1 keeps whatever countdown it already had.
void CSignManager::PushSettings(CSignWindow* pWindow)
{
    if (m_penColor.isValid())
        pWindow->SetPenColor(m_penColor);
    if (m_backColor.isValid())
        pWindow->SetBackColor(m_backColor);
    if (m_iMinPenWidth > 0)
        pWindow->SetMinPenWidth(m_iMinPenWidth);
    if (m_iMaxPenWidth > 0)
        pWindow->SetMaxPenWidth(m_iMaxPenWidth);
    pWindow->SetTitle(m_strWindowTitle);
    pWindow->SetCountdown(m_iCountdown, m_bShowCountdown);
    pWindow->SetValidSignRect(m_validSignRect);
    pWindow->SetSignButtonsInfo(m_signButtonsInfo);
    pWindow->SetBackImage(m_backImage);
}

// The window is disabled and hidden, then its image is taken with confirmation required. An
// unconfirmed or inkless window yields null: the kept image is cleared and the status returns to
// SD_READY. Otherwise the image is kept, mirrored as a PNG for the current task, and the status
// becomes SD_SIGNED.
void CSignManager::StopSignWin()
{
    if (!m_pSignWindow)
        return;
    m_pSignWindow->SetEnableSign(false);
    m_pSignWindow->CloseSignWindow();
    // The only assignment that puts an image into m_lastSignImage.
    m_lastSignImage = m_pSignWindow->GetSignImage(true);
    if (m_lastSignImage.isNull()) {
        SetStatus(SD_READY);
        return;
    }
    if (!m_strTaskID.isEmpty()) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // A failed write loses only the mirror: the image is still kept here.
        if (m_lastSignImage.save(&buffer, kImageSuffix))
            m_taskFiles.Write(m_strTaskID, QString::fromLatin1(kImageSuffix), png);
    }
    SetStatus(SD_SIGNED);
}

// The device is disconnected before it closes, so no new samples reach slotPenAction. The capture
// is then stopped, its image is discarded by CleanSignImage, and the window is scheduled for
// deletion, so the next StartSign builds a fresh one.
void CSignManager::Release()
{
    if (const QSharedPointer<CSignDevice> device = ExistingDevice()) {
        disconnect(device.data(), &CSignDevice::signal_signInfo, this, &CSignManager::slotPenAction);
        device->CloseDevice();
        m_bConnected = false;
    }
    StopSignWin();
    CleanSignImage();
    if (m_pSignWindow) {
        disconnect(m_pSignWindow, &CSignWindow::sg_signFinished, this, &CSignManager::on_signFinished);
        DropWindow(m_pSignWindow);
        m_pSignWindow = nullptr;
    }
    SetStatus(SD_NODEVICE);
}

// Deletion waits for the event loop; with no application object the window is left as it is.
void CSignManager::DropWindow(CSignWindow* pWindow)
{
    if (QCoreApplication::instance())
        pWindow->deleteLater();
}

// The window emits its signal from onclick_ok. A null confirmed image here means there is nothing
// to keep, so the click is ignored; without a window the check is skipped and the signal still
// goes out.
void CSignManager::on_signFinished()
{
    if (m_pSignWindow && m_pSignWindow->GetSignImage(true).isNull())
        return;
    StopSignWin();
    emit sg_signFinished();
}

// Pen coordinates are compared with the geometry of this top-level window, which is in desktop
// coordinates; samples outside it are dropped here and never reach the window.
void CSignManager::slotPenAction(int iX, int iY, int iPressure, int iAction)
{
    if (IsPositionInSignWindow(iX, iY))
        m_pSignWindow->on_sign(iX, iY, iPressure, iAction);
}

// The strict comparisons leave out the window's left column and top row: with x 100 and width 200,
// x 101 to 299 pass, where QRect::contains would also take 100.
bool CSignManager::IsPositionInSignWindow(int x, int y)
{
    if (!m_pSignWindow || !m_pSignWindow->isVisible())
        return false;
    const QRect rect = m_pSignWindow->geometry();
    return rect.x() < x && x < rect.x() + rect.width() && rect.y() < y && y < rect.y() + rect.height();
}

// Any status other than SD_NODEVICE counts as ready without touching the device. Otherwise only
// InitDevice runs, with no StartSign and no sample connection, and success moves the status to
// SD_READY.
bool CSignManager::IsReady()
{
    if (m_iStatus != SD_NODEVICE)
        return true;
    const QSharedPointer<CSignDevice> device = CSignDevice::GetInstance();
    if (!device || device->InitDevice() != 0)
        return false;
    SetStatus(SD_READY);
    return true;
}

// Returns the status that was replaced. With a task open, each change is also written as decimal
// text in the local 8-bit encoding, e.g. SD_SIGNED as "2"; a failed write is not reported.
int CSignManager::SetStatus(int status)
{
    const int iPrevious = m_iStatus;
    m_iStatus = status;
    if (!m_strTaskID.isEmpty())
        m_taskFiles.Write(m_strTaskID, QString::fromLatin1(kStatusSuffix), QString::number(status).toLocal8Bit());
    return iPrevious;
}

// An empty ID gives the in-memory status; any other ID reads that task's status file, whether or
// not it is the current task. A missing file or text that is not a base-10 integer gives
// SD_NODEVICE. Content is cut at the first zero byte, so "2" followed by a zero and more bytes
// reads as 2.
int CSignManager::GetStatus(QString taskID)
{
    if (taskID.isEmpty())
        return m_iStatus;
    QByteArray content;
    if (!m_taskFiles.Read(taskID, QString::fromLatin1(kStatusSuffix), content))
        return SD_NODEVICE;
    const int iEnd = content.indexOf('\0');
    bool bOk = false;
    const int iStatus = QString::fromLocal8Bit(iEnd < 0 ? content : content.left(iEnd)).toInt(&bOk, 10);
    return bOk ? iStatus : SD_NODEVICE;
}

// Returns the status from before the reset, as SetStatus does.
int CSignManager::ResetStatus()
{
    CleanSignImage();
    return SetStatus(SD_READY);
}

// An empty ID opens a new task under a fresh UUID. Nothing is written yet: the task's files appear
// with the next SetStatus or kept image.
QString CSignManager::StartTask(QString taskID)
{
    m_strTaskID = taskID.isEmpty() ? CCommonToolQTWithoutGUI::CreateUUID() : taskID;
    CleanSignImage();
    return m_strTaskID;
}

QString CSignManager::GetCurrentTaskID()
{
    return m_strTaskID;
}

void CSignManager::CleanSignImage()
{
    m_lastSignImage = QImage();
    if (m_pSignWindow)
        m_pSignWindow->CleanSignImage();
}

// The alpha byte is forced opaque, so 0xFF0000 gives opaque red whatever the top byte held.
void CSignManager::SetPenColor(int rgb)
{
    SetPenColor(QColor::fromRgb(QRgb(rgb) | 0xff000000u));
}

void CSignManager::SetPenColor(int r, int g, int b)
{
    SetPenColor(QColor(r, g, b));
}

// Kept for later starts and passed on at once to an existing window.
void CSignManager::SetPenColor(QColor color)
{
    m_penColor = color;
    if (m_pSignWindow)
        m_pSignWindow->SetPenColor(color);
}

void CSignManager::SetBackColor(QColor color)
{
    m_backColor = color;
    if (m_pSignWindow)
        m_pSignWindow->SetBackColor(color);
}

// Without bApplyNow the image is only stored, and it reaches the window at the next StartSign.
void CSignManager::SetBackImage(QImage image, bool bApplyNow)
{
    m_backImage = image;
    if (bApplyNow && m_pSignWindow)
        m_pSignWindow->SetBackImage(image);
}

// Only stored: StartSign passes it on, and the window ignores values outside 0 to 1.
void CSignManager::SetSignWindowOpacity(float fOpacity)
{
    m_fWindowOpacity = fOpacity;
}

void CSignManager::SetMinPenWidth(int iWidth)
{
    m_iMinPenWidth = iWidth;
    if (m_pSignWindow)
        m_pSignWindow->SetMinPenWidth(iWidth);
}

void CSignManager::SetMaxPenWidth(int iWidth)
{
    m_iMaxPenWidth = iWidth;
    if (m_pSignWindow)
        m_pSignWindow->SetMaxPenWidth(iWidth);
}

// Stored only; like the title, countdown and buttons below, it reaches the window at the next
// StartSign.
void CSignManager::SetValidSignRect(QRect rect)
{
    m_validSignRect = rect;
}

void CSignManager::SetSignButtonsInfo(QJsonArray buttonsInfo)
{
    m_signButtonsInfo = buttonsInfo;
}

void CSignManager::SetSignWindowTitle(QString strTitle)
{
    m_strWindowTitle = strTitle;
}

void CSignManager::SetSignWindowCountdown(int iSeconds, bool bShow)
{
    m_iCountdown = iSeconds;
    m_bShowCountdown = bShow;
}

// GetInstance is used here, so setting the mode can create the device; the flag lives on the
// device object.
void CSignManager::EnableMouseMode(bool bEnable)
{
    if (const QSharedPointer<CSignDevice> device = CSignDevice::GetInstance())
        device->m_bMouseMode = bEnable;
}

bool CSignManager::IsMouseMode()
{
    const QSharedPointer<CSignDevice> device = CSignDevice::GetInstance();
    return device && device->m_bMouseMode;
}

// A null window is ignored. A replaced window is scheduled for deletion unless it is the same one;
// the new window gets its settings only when StartSign pushes them.
void CSignManager::SetSignWindow(CSignWindow* window)
{
    if (!window)
        return;
    CSignWindow* pOld = m_pSignWindow;
    m_pSignWindow = window;
    if (pOld && pOld != window)
        DropWindow(pOld);
}

CSignWindow* CSignManager::GetSignWindow()
{
    return m_pSignWindow;
}

bool CSignManager::IsSignWindowVisable()
{
    return m_pSignWindow && m_pSignWindow->isVisible();
}

// With a window, this returns the window's image with confirmation required, so it is null until
// OK is accepted; without one, it returns a copy of the kept image.
QImage CSignManager::GetSignImage()
{
    if (m_pSignWindow)
        return m_pSignWindow->GetSignImage(true);
    return m_lastSignImage.copy();
}

// QImage::save picks the format from the path's suffix; a null image and a failed save return
// different codes.
int CSignManager::SaveSignImage(QString path)
{
    const QImage image = GetSignImage();
    if (image.isNull())
        return SD_ERR_NO_IMAGE;
    return image.save(path) ? 0 : SD_ERR_SAVE_FAILED;
}

QByteArray CSignManager::GetSignImageData(QString taskID, QString format)
{
    // The 8-bit round trip makes the name match the bytes the image writer receives below; a
    // character the local encoding cannot hold comes back changed.
    const QString strFormat = QString::fromLocal8Bit(format.toLocal8Bit());
    if (!taskID.isEmpty()) {
        // Checked before the 8-bit pass too, which would end the name at a zero byte.
        QByteArray content;
        // For a task, the stored file with that suffix is returned as it is, e.g. "png" gives the
        // bytes StopSignWin mirrored; unusable suffixes and missing files give empty data.
        if (!CTaskFiles::IsUsableSuffix(format) || !m_taskFiles.Read(taskID, strFormat, content))
            return QByteArray();
        return content;
    }
    QImage image = GetSignImage();
    if (image.isNull())
        return QByteArray();
    // Any format other than PNG, in any letter case, is flattened onto white, e.g. "jpg" gives
    // white where the signature was transparent.
    if (strFormat.compare(QLatin1String("png"), Qt::CaseInsensitive) != 0)
        image = OnWhite(image);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    // An unsupported format fails the save and returns empty data.
    if (!image.save(&buffer, format.toLocal8Bit().constData()))
        return QByteArray();
    return data;
}

QByteArray CSignManager::GetSignRawData()
{
    return m_pSignWindow ? m_pSignWindow->GetSignRawData() : QByteArray();
}

// Without a window, a null kept image counts as empty.
bool CSignManager::SignIsEmpty()
{
    return m_pSignWindow ? m_pSignWindow->SignIsEmpty() : m_lastSignImage.isNull();
}

int CSignManager::GetScreenDetails(int& x, int& y, int& w, int& h)
{
    // Refused while the status is SD_NODEVICE. The device re-reads its screen before the position
    // and resolution are copied out; on any failure the outputs are left untouched.
    if (m_iStatus == SD_NODEVICE) {
        qDebug() << "GetStatus() == SD_NODEVICE";
        return SD_ERR_NOT_FOUND;
    }
    const QSharedPointer<CSignDevice> device = CSignDevice::GetInstance();
    const int iResult = device ? device->GetScreenInfo() : SD_ERR_NOT_FOUND;
    if (iResult != 0) {
        qDebug().noquote() << QStringLiteral("ZSignDevice::GetInstance()->GetScreenInfo() failed, iRet = ")
                                  + QString::number(iResult);
        return iResult;
    }
    device->GetScreenPos(x, y);
    device->GetResolution(w, h);
    return 0;
}

int CSignManager::GetHIDDetails(int& physicalWidth, int& physicalHeight, int& pressureMax, unsigned short& vid,
                                unsigned short& pid)
{
    const QSharedPointer<CSignDevice> device = CSignDevice::GetInstance();
    // Unlike GetScreenDetails, this reads the device's stored values without refreshing them; on
    // failure the outputs are left untouched.
    if (m_iStatus == SD_NODEVICE || !device) {
        qDebug() << "GetStatus() == SD_NODEVICE";
        return SD_ERR_NOT_FOUND;
    }
    device->GetPhysicalResolution(physicalWidth, physicalHeight);
    pressureMax = device->GetPressureMax();
    device->GetVIDPID(vid, pid);
    return 0;
}
