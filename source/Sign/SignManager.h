#ifndef SIGNMANAGER_H
#define SIGNMANAGER_H

// The device header comes first: its pointer's destruction is registered before this facade's, so at exit
// the facade is destroyed first and still finds the device it releases.
#include "SignDevice.h"
#include "SignWindow.h"
#include "taskfiles.h"

#include <QColor>
#include <QImage>
#include <QJsonArray>
#include <QObject>
#include <QRect>
#include <QSharedPointer>
#include <QString>

// Capture status.
constexpr int SD_NODEVICE = -1;
constexpr int SD_READY = 0;
constexpr int SD_SIGNING = 1;
constexpr int SD_SIGNED = 2;

// More return codes of the capture (0 = success).
constexpr int SD_ERR_NO_IMAGE = -1991;
constexpr int SD_ERR_SAVE_FAILED = -1988;

// The one class through which the rest of the system drives a signature capture: it opens and closes the
// pad, owns the signing window, forwards the pen samples that fall on the window, keeps the confirmed
// image and the capture status, and mirrors a task's status and image into files of the temporary folder.
// GUI thread only.
class CSignManager : public QObject
{
    Q_OBJECT

public:
    explicit CSignManager(QObject* parent = nullptr);
    ~CSignManager() override;

    static QSharedPointer<CSignManager> GetInstance();

    // Lifecycle.
    int Initialize();
    int StartSign(int x, int y, int w, int h);
    void StopSignWin();
    void Release();
    bool IsReady();
    bool IsPositionInSignWindow(int x, int y);

    // Status and task.
    int SetStatus(int status);
    int GetStatus(QString taskID = QString());
    int ResetStatus();
    QString StartTask(QString taskID);
    QString GetCurrentTaskID();
    void CleanSignImage();

    // Settings: stored here, pushed to the window at every start, some forwarded at once.
    void SetPenColor(int rgb);
    void SetPenColor(int r, int g, int b);
    void SetPenColor(QColor color);
    void SetBackColor(QColor color);
    void SetBackImage(QImage image, bool bApplyNow);
    void SetSignWindowOpacity(float fOpacity);
    void SetMinPenWidth(int iWidth);
    void SetMaxPenWidth(int iWidth);
    void SetValidSignRect(QRect rect);
    void SetSignButtonsInfo(QJsonArray buttonsInfo);
    void SetSignWindowTitle(QString strTitle);
    void SetSignWindowCountdown(int iSeconds, bool bShow);

    // Mouse mode lives in the device.
    void EnableMouseMode(bool bEnable);
    bool IsMouseMode();

    // Window access.
    void SetSignWindow(CSignWindow* window);
    CSignWindow* GetSignWindow();
    bool IsSignWindowVisable();

    // The signature.
    QImage GetSignImage();
    int SaveSignImage(QString path);
    QByteArray GetSignImageData(QString taskID, QString format);
    QByteArray GetSignRawData();
    bool SignIsEmpty();

    // The pad and its screen.
    int GetScreenDetails(int& x, int& y, int& w, int& h);
    int GetHIDDetails(int& physicalWidth, int& physicalHeight, int& pressureMax, unsigned short& vid,
                      unsigned short& pid);

    static QSharedPointer<CSignManager> s_pSignManager;
    static bool s_bInstanceDestroyed;

signals:
    void sg_signFinished();

private slots:
    void slotPenAction(int iX, int iY, int iPressure, int iAction);
    void on_signFinished();

private:
    void PushSettings(CSignWindow* pWindow);
    void DropWindow(CSignWindow* pWindow);

    CSignWindow* m_pSignWindow;
    SignTipInfo m_tipInfo;
    QString m_strTaskID;
    QImage m_lastSignImage;
    int m_iStatus;
    QColor m_penColor;
    QColor m_backColor;
    QImage m_backImage;
    int m_iMinPenWidth;
    int m_iMaxPenWidth;
    QRect m_validSignRect;
    QJsonArray m_signButtonsInfo;
    float m_fWindowOpacity;
    QString m_strWindowTitle;
    int m_iCountdown;
    bool m_bShowCountdown;
    bool m_bConnected;
    CTaskFiles m_taskFiles;
};

#endif // SIGNMANAGER_H
