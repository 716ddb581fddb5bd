#pragma once
// What the facade tests share: the fake pad 1d6a:3f8c (type 5, 21400 x 13000, pressure up to 2048) found
// on the desktop-with-pad lists, its screen (the two-screen desktop's 1280 x 800 screen at (1920, 0)),
// reports aimed at desktop points, a private temporary folder with its task folder, and the window's
// recorded samples read back from its raw data.
#include "SignManager.h"
#include "fakehid.h"
#include "fixturemount.h"
#include "requireroot.h"
#include "scopedenv.h"

#include <QDir>
#include <QSignalSpy>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <memory>
#include <string>

namespace FacadeTest {

constexpr unsigned short kVendor = 0x1d6a;
constexpr unsigned short kProduct = 0x3f8c;
constexpr int kPadWidth = 21400;
constexpr int kPadHeight = 13000;
constexpr int kPressureMax = 2048;
const QRect kPadScreen(1920, 0, 1280, 800);

// The reader's mapping of one axis, for the whole pad on the whole screen.
inline int MapAxis(int iPad, int iScreen, int iExtent)
{
    return static_cast<int>(static_cast<double>(iScreen) / static_cast<double>(iExtent) * static_cast<double>(iPad));
}

// The smallest pad coordinate that the reader maps onto this screen pixel.
inline int PadAxis(int iPixel, int iScreen, int iExtent)
{
    int iPad = static_cast<int>(static_cast<double>(iPixel) * iExtent / iScreen);
    while (iPad > 0 && MapAxis(iPad - 1, iScreen, iExtent) >= iPixel)
        --iPad;
    while (MapAxis(iPad, iScreen, iExtent) < iPixel)
        ++iPad;
    return iPad;
}

// One pen report of the pad's family that lands on the desktop point (iX, iY).
inline std::string ReportAt(int iX, int iY, int iPressure)
{
    const int iPadX = PadAxis(iX - kPadScreen.x(), kPadScreen.width(), kPadWidth);
    const int iPadY = PadAxis(iY - kPadScreen.y(), kPadScreen.height(), kPadHeight);
    char szLine[64];
    std::snprintf(szLine, sizeof szLine, "02 %02x %02x %02x %02x 00 %02x %02x\n", iPadX & 0xff, iPadX >> 8,
                  iPadY & 0xff, iPadY >> 8, iPressure & 0xff, iPressure >> 8);
    return szLine;
}

// A pressed stroke along the points, lifted at the last one.
inline std::string Stroke(const QVector<QPoint>& points, int iPressure = kPressureMax / 2)
{
    std::string strScript;
    for (const QPoint& point : points)
        strScript += ReportAt(point.x(), point.y(), iPressure);
    if (!points.isEmpty())
        strScript += ReportAt(points.last().x(), points.last().y(), 0);
    return strScript;
}

struct tagRecord
{
    int x;
    int y;
    int penWidth;
    bool operator==(const tagRecord& other) const
    {
        return x == other.x && y == other.y && penWidth == other.penWidth;
    }
};

inline QVector<tagRecord> RecordsOf(const QByteArray& rawData)
{
    QVector<tagRecord> records;
    const QJsonArray data = QJsonDocument::fromJson(rawData).object().value(QLatin1String("data")).toArray();
    for (const QJsonValue& value : data) {
        const QJsonObject record = value.toObject();
        records.append({record.value(QLatin1String("x")).toInt(), record.value(QLatin1String("y")).toInt(),
                        record.value(QLatin1String("penWidth")).toInt()});
    }
    return records;
}

// Feeds a script to the running reader and waits until the window has recorded iRecords samples.
inline bool FeedAndWait(CSignManager& manager, const std::string& strScript, int iRecords, int iTimeout = 20000)
{
    if (!FakeHid::AppendScript(strScript))
        return false;
    return QTest::qWaitFor([&] { return RecordsOf(manager.GetSignRawData()).size() >= iRecords; }, iTimeout);
}

// StartSign(350, 50, 640, 480) on the pad screen.
const QRect kWindow(kPadScreen.x() + 350, kPadScreen.y() + 50, 640, 480);
// Inside the OK button of a 640 x 480 window (its default place, 220 px from the right, 50 from the bottom).
const QPoint kOnOk(kWindow.x() + 470, kWindow.y() + 450);
// Inside the canvas, away from every button.
const QPoint kCanvasMiddle(kWindow.x() + 200, kWindow.y() + 200);

// Writes the ink into the shown window, then taps OK; true once the facade has told of the confirmation.
inline bool InkAndConfirm(CSignManager& manager, const QVector<QPoint>& ink)
{
    QSignalSpy finished(&manager, &CSignManager::sg_signFinished);
    const int iRecords = RecordsOf(manager.GetSignRawData()).size() + ink.size() + 1;
    if (!FeedAndWait(manager, Stroke(ink), iRecords))
        return false;
    FakeHid::AppendScript(Stroke({kOnOk, kOnOk, kOnOk}));
    return finished.count() > 0 || finished.wait(10000);
}

inline QByteArray ReadAll(const QString& strPath)
{
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool WriteAll(const QString& strPath, const QByteArray& data)
{
    QFile file(strPath);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

// A temporary folder of the test's own, with or without its task folder, named by TMPDIR while it lives.
class CScratchTemp
{
public:
    explicit CScratchTemp(bool bTaskFolder = true)
        : m_dir(QStringLiteral("/tmp/tst_signmanager-XXXXXX")), m_env("TMPDIR", QFile::encodeName(m_dir.path()))
    {
        if (bTaskFolder)
            QDir(m_dir.path()).mkdir(QStringLiteral("grab_tmp"));
    }
    QString Path() const { return m_dir.path(); }
    QString TaskFile(const QString& strName) const { return m_dir.path() + QLatin1String("/grab_tmp/") + strName; }
    bool IsValid() const { return m_dir.isValid(); }

private:
    QTemporaryDir m_dir;
    CScopedEnv m_env;
};

// Each test: the pad plugged in with an empty script, a temporary folder of its own and a fresh facade.
inline void BeginFacadeTest(std::unique_ptr<CScratchTemp>& pTemp, std::unique_ptr<CSignManager>& pManager)
{
    FakeHid::Reset();
    FakeHid::SetPad(kVendor, kProduct);
    pTemp = std::make_unique<CScratchTemp>();
    pManager = std::make_unique<CSignManager>();
}

inline void EndFacadeTest(std::unique_ptr<CScratchTemp>& pTemp, std::unique_ptr<CSignManager>& pManager)
{
    if (pManager)
        pManager->Release();
    pManager.reset();
    // The released window is deleted through the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    pTemp.reset();
}

} // namespace FacadeTest

Q_DECLARE_METATYPE(FacadeTest::tagRecord)

namespace QTest {
template <>
inline char* toString(const FacadeTest::tagRecord& record)
{
    return qstrdup(QString::asprintf("(%d, %d, width %d)", record.x, record.y, record.penWidth).toLatin1().constData());
}
} // namespace QTest
