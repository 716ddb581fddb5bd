#ifndef TST_SIGNDEVICEPROBE_H
#define TST_SIGNDEVICEPROBE_H
// The capture's pad reader with its protected state within a test's reach, and what the reader tests
// share: reports in the pad's layout, a receiver of the pen signal on the GUI thread, a log capture.
#include "SignDevice.h"

#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>

#include <mutex>
#include <string>

class CSignDeviceProbe : public CSignDevice
{
public:
    // Stands in for the table search: the pad (1d6a:3f8c, type 5, unless told) is present while
    // m_bPresent holds, and is released like a vanished one when it is not.
    bool m_bStandInSearch = false;
    bool m_bPresent = true;
    unsigned short m_usStandInPID = 0x3F8C;
    int m_iStandInType = 5;

    void StandInFor(unsigned short usPID, int iType)
    {
        m_bStandInSearch = true;
        m_usStandInPID = usPID;
        m_iStandInType = iType;
    }

    int CheckDevice() override
    {
        if (!m_bStandInSearch)
            return CSignDevice::CheckDevice();
        if (!m_bPresent) {
            ReleaseDevice();
            return SD_ERR_NOT_FOUND;
        }
        m_iDeviceType = m_iStandInType;
        m_usVID = 0x1D6A;
        m_usPID = m_usStandInPID;
        return 0;
    }

    void SetExtent(int iWidth, int iHeight)
    {
        m_iPhysicalWidth = iWidth;
        m_iPhysicalHeight = iHeight;
    }
    void SetDefault(int iWidth, int iHeight)
    {
        m_iDefaultWidth = iWidth;
        m_iDefaultHeight = iHeight;
    }
    void SetScreenPos(int iX, int iY)
    {
        m_iScreenX = iX;
        m_iScreenY = iY;
    }
    // Left, top, width, height, then right and bottom.
    QVector<int> Area() const
    {
        return {m_iAreaLeft, m_iAreaTop, m_iAreaWidth, m_iAreaHeight, m_iAreaRight, m_iAreaBottom};
    }
    // A mapping chosen for exact numbers: screen at posScreen of rectArea.size() / iShrink pixels.
    void SetMapping(const QPoint& posScreen, const QRect& rectArea, int iShrink)
    {
        m_iScreenX = posScreen.x();
        m_iScreenY = posScreen.y();
        m_iResolutionWidth = rectArea.width() / iShrink;
        m_iResolutionHeight = rectArea.height() / iShrink;
        m_iAreaLeft = rectArea.left();
        m_iAreaTop = rectArea.top();
        m_iAreaWidth = rectArea.width();
        m_iAreaHeight = rectArea.height();
        m_iAreaRight = m_iAreaLeft + m_iAreaWidth;
        m_iAreaBottom = m_iAreaTop + m_iAreaHeight;
    }
    // Keeps the resolution: the mapping's divisors alone become 0.
    void ZeroArea()
    {
        m_iAreaWidth = 0;
        m_iAreaHeight = 0;
    }
    QScreen* SignScreen() const { return m_pSignScreen; }
    bool HasHandle() const { return m_pHidDevice != nullptr; }
};

// One Quillmere report (type 1 and 5 to 11): id 2, x, y, status, pressure.
inline std::string QuillmereReport(int iX, int iY, int iPressure)
{
    const unsigned char bytes[8] = {2,
                                    static_cast<unsigned char>(iX & 0xff),
                                    static_cast<unsigned char>(iX >> 8),
                                    static_cast<unsigned char>(iY & 0xff),
                                    static_cast<unsigned char>(iY >> 8),
                                    0,
                                    static_cast<unsigned char>(iPressure & 0xff),
                                    static_cast<unsigned char>(iPressure >> 8)};
    std::string strLine;
    for (unsigned char c : bytes)
        strLine += QString::asprintf("%02x ", c).toStdString();
    return strLine + "\n";
}

struct tagPenAction
{
    int iX, iY, iPressure, iAction;
    bool operator==(const tagPenAction& other) const
    {
        return iX == other.iX && iY == other.iY && iPressure == other.iPressure && iAction == other.iAction;
    }
};
Q_DECLARE_METATYPE(tagPenAction)
Q_DECLARE_METATYPE(QVector<tagPenAction>)

// Receives the pen signal the way the facade does: queued, on the GUI thread.
class CPenReceiver : public QObject
{
public:
    explicit CPenReceiver(CSignDevice* pDevice)
    {
        connect(pDevice, &CSignDevice::signal_signInfo, this, &CPenReceiver::OnPen, Qt::QueuedConnection);
    }
    void OnPen(int iX, int iY, int iPressure, int iAction) { m_vecActions.push_back({iX, iY, iPressure, iAction}); }

    QVector<tagPenAction> m_vecActions;
};

// Collects Qt's debug lines from every thread while it lives.
class CLogCapture
{
public:
    CLogCapture() { s_pCurrent = this; m_pPrevious = qInstallMessageHandler(&CLogCapture::Handle); }
    ~CLogCapture() { qInstallMessageHandler(m_pPrevious); s_pCurrent = nullptr; }
    QStringList Lines()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }
    bool Contains(const QString& strLine) { return Lines().contains(strLine); }

private:
    static void Handle(QtMsgType, const QMessageLogContext&, const QString& strMessage)
    {
        std::lock_guard<std::mutex> lock(s_pCurrent->m_mutex);
        s_pCurrent->m_lines << strMessage;
    }

    inline static CLogCapture* s_pCurrent = nullptr;
    QtMessageHandler m_pPrevious = nullptr;
    std::mutex m_mutex;
    QStringList m_lines;
};

#endif // TST_SIGNDEVICEPROBE_H
