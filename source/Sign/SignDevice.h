#ifndef SIGNDEVICE_H
#define SIGNDEVICE_H

#include "hidsigndevice.h"

#include <QPixmap>
#include <QPointer>
#include <QReadWriteLock>
#include <QScreen>
#include <QSharedPointer>
#include <QThread>

#include <atomic>

// More return codes of the capture (0 = success).
constexpr int SD_ERR_NOT_OPENED = -1994;

// Pen actions carried by signal_signInfo.
constexpr int SIGN_ACTION_DOWN = 1;
constexpr int SIGN_ACTION_UP = 2;
constexpr int SIGN_ACTION_MOVE = 4;
constexpr int SIGN_ACTION_LONG_PRESS = 255;

// The pad as the capture sees it: the driver, the reader thread that maps each pen sample onto the
// pad's screen and classifies it into a pen action, and the search for that screen.
//
// Threads: everything runs on the GUI thread but run(), RecognizeAction() and the callback. m_lock
// guards the mapping, the callback and the pad handle; the GUI thread takes it in write mode only,
// the reader thread in read mode once per read, so the reader may also close the handle it holds.
class CSignDevice : public QThread, public CHIDSignDevice
{
    Q_OBJECT

public:
    // Called on the reader thread with the position relative to the pad screen.
    using SignCallback = void (*)(int iX, int iY, int iPressure);

    explicit CSignDevice(QObject* parent = nullptr);
    ~CSignDevice() override;

    static QSharedPointer<CSignDevice> GetInstance();

    void Reset();
    int InitDevice() override;
    int StartSign();
    void StopSign();
    void CloseDevice();
    int SetCallback(SignCallback pfnCallback);
    int GetPressureMax() override;
    void RecognizeAction(int x, int y, int pressure);

    // The pad screen and the mapping onto it.
    void SetResolution(int width, int height);
    void GetResolution(int& width, int& height);
    void GetDefaultResolution(int& width, int& height);
    void GetPhysicalResolution(int& width, int& height);
    void GetScreenPos(int& x, int& y);
    int GetScreenInfo();
    QPixmap GrabScreen(bool bDrawCursor);

    // Inline, so every file that includes this header registers the pointer's destruction before its
    // own statics: the facade's pointer is destroyed first and still finds this object.
    inline static QSharedPointer<CSignDevice> pSignDevice;
    inline static bool s_bInstanceDestroyed = false;

signals:
    void signal_signInfo(int iX, int iY, int iPressure, int iAction);

private slots:
    void RefreshScreenList();

protected:
    void run() override;

    QReadWriteLock m_lock;
    std::atomic<bool> m_bRunning{false};
    SignCallback m_pfnCallback = nullptr;
    int m_iResolutionWidth = 0;
    int m_iResolutionHeight = 0;
    int m_iDefaultWidth = 0;
    int m_iDefaultHeight = 0;
    int m_iAreaLeft = 0;
    int m_iAreaTop = 0;
    int m_iAreaRight = 0;
    int m_iAreaBottom = 0;
    int m_iAreaWidth = 0;
    int m_iAreaHeight = 0;
    int m_iScreenX = -1;
    int m_iScreenY = -1;
    int m_iMinX = -1;
    int m_iMaxX = -1;
    int m_iMinY = -1;
    int m_iMaxY = -1;
    int m_iStillCount = 0;
    bool m_bLongPressSent = false;

public:
    std::atomic<bool> m_bMouseMode{false};

protected:
    int m_iLastPressure = -1;
    QPixmap m_pixCursor;
    QPointer<QScreen> m_pSignScreen;

private:
    // Callers hold m_lock in write mode.
    void ApplyResolution(int iWidth, int iHeight);
    void TakeScreen(QScreen* pScreen, int iDefaultWidth, int iDefaultHeight, int iWidth, int iHeight);
    int OpenPad();
    int ConfirmPad();
    bool HasOpenPad();
    void ReleaseAfterReadError(const hid_device* pFailed);
    void MapToScreen(int x, int y, int& sx, int& sy) const;
    void EmitAction(int x, int y, int pressure, int iAction);
    const void* ThreadStartToken() const;
    const void* ThreadEndToken() const;
};

#endif // SIGNDEVICE_H
