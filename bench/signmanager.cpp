// Pen to ink through the whole capture: from the fake pad's hid_read returning a report to the end of the
// window update that paints and flushes its ink, with reports arriving as a 300 Hz pad sends them, on a
// shown 1280 x 800 signing window that covers the pad screen. Beside it, in the same run and with the same
// pad and pacing, two bare pipelines: a plain reader thread that hands each report to a plain widget by a
// queued signal, the widget drawing the segment on its 1280 x 800 ARGB canvas and then repainting either
// the whole canvas or only the rectangle the segment touched.
//
// The three take turns for a few rounds and each figure is over all the samples of its pipeline.
//
// Needs the two-screen desktop and the desktop-with-pad lists in a private mount namespace (signmanager.sh).
#include "SignManager.h"
#include "fakehid.h"
#include "fixturemount.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QPaintEvent>
#include <QPainter>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSamples = 3000;
constexpr int kRounds = 2;
constexpr int kWarmUp = 60;                                   // left out: the first paints map the window
constexpr std::chrono::nanoseconds kPeriod(1000000000 / 300); // a 300 Hz pad
const QRect kPadScreen(1920, 0, 1280, 800);
constexpr int kPadWidth = 21400;
constexpr int kPadHeight = 13000;

// When each report left hid_read, in the order the reports were read.
std::vector<Clock::time_point> g_vecRead(kSamples + 16);
std::atomic<int> g_iReads{0};
std::atomic<bool> g_bTiming{false};

} // namespace

// Every hid_read of this program passes here (linked with --wrap=hid_read).
extern "C" int __real_hid_read(hid_device* pDevice, unsigned char* pData, size_t nLength);
extern "C" int __wrap_hid_read(hid_device* pDevice, unsigned char* pData, size_t nLength)
{
    const int n = __real_hid_read(pDevice, pData, nLength);
    if (n > 0 && g_bTiming) {
        const int i = g_iReads.fetch_add(1);
        if (i < int(g_vecRead.size()))
            g_vecRead[i] = Clock::now();
    }
    return n;
}

namespace {

// Window pixels along a loop that stays off the window's edges and buttons, a few pixels a step.
QPoint PathPoint(int i)
{
    const double t = double(i) / 900.0 * 6.2832;
    return QPoint(640 + int(560 * std::sin(t * 3)), 360 + int(300 * std::sin(t * 2 + 0.5)));
}

// The report of the pad 1d6a:3f8c that the reader maps onto this point of the pad screen.
std::string ReportAt(QPoint inScreen, int iPressure)
{
    auto padAxis = [](int iPixel, int iScreen, int iExtent) {
        auto map = [&](int iPad) { return int(double(iScreen) / double(iExtent) * double(iPad)); };
        int iPad = int(double(iPixel) * iExtent / iScreen);
        while (iPad > 0 && map(iPad - 1) >= iPixel)
            --iPad;
        while (map(iPad) < iPixel)
            ++iPad;
        return iPad;
    };
    const int x = padAxis(inScreen.x(), kPadScreen.width(), kPadWidth);
    const int y = padAxis(inScreen.y(), kPadScreen.height(), kPadHeight);
    char szLine[64];
    std::snprintf(szLine, sizeof szLine, "02 %02x %02x %02x %02x 00 %02x %02x\n", x & 0xff, x >> 8, y & 0xff, y >> 8,
                  iPressure & 0xff, iPressure >> 8);
    return szLine;
}

// Where the inked samples become visible: the end of each update of the top-level window.
class CInkClock
{
public:
    void Inked() { ++m_iInked; }
    void UpdateDone()
    {
        const Clock::time_point now = Clock::now();
        for (; m_iShown < m_iInked && m_iShown < int(m_vecShown.size()); ++m_iShown)
            m_vecShown[m_iShown] = now;
    }
    int Shown() const { return m_iShown; }
    const std::vector<Clock::time_point>& ShownTimes() const { return m_vecShown; }

private:
    int m_iInked = 0;
    int m_iShown = 0;
    std::vector<Clock::time_point> m_vecShown = std::vector<Clock::time_point>(kSamples);
};

class CTimedSignWindow : public CSignWindow
{
public:
    explicit CTimedSignWindow(CInkClock& clock) : CSignWindow(nullptr, false), m_clock(clock)
    {
        connect(this, &CSignWindow::signal_update_sign_window, this, [this] { m_clock.Inked(); });
    }

protected:
    bool event(QEvent* pEvent) override
    {
        const bool bUpdate = pEvent->type() == QEvent::UpdateRequest;
        const bool bResult = CSignWindow::event(pEvent);
        if (bUpdate)
            m_clock.UpdateDone();
        return bResult;
    }

private:
    CInkClock& m_clock;
};

// The bare widget: a canvas of the screen's size, a segment per sample, then a whole or partial repaint.
class CBareCanvas : public QWidget
{
public:
    CBareCanvas(CInkClock& clock, bool bWhole) : m_clock(clock), m_bWhole(bWhole)
    {
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        m_canvas.fill(QColor(255, 255, 255, 0));
        m_pen = QPen(Qt::black, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    }

    void OnSample(int x, int y)
    {
        const QPoint point(x, y);
        const QPoint from = m_last.x() < 0 ? point : m_last;
        m_last = point;
        QPainter painter(&m_canvas);
        painter.setPen(m_pen);
        painter.drawLine(from, point);
        m_clock.Inked();
        if (m_bWhole)
            update();
        else
            update(QRect(from, point).normalized().adjusted(-4, -4, 4, 4));
    }

protected:
    void paintEvent(QPaintEvent* pEvent) override
    {
        QPainter painter(this);
        painter.drawImage(pEvent->rect().topLeft(), m_canvas, pEvent->rect());
    }
    bool event(QEvent* pEvent) override
    {
        const bool bUpdate = pEvent->type() == QEvent::UpdateRequest;
        const bool bResult = QWidget::event(pEvent);
        if (bUpdate)
            m_clock.UpdateDone();
        return bResult;
    }

private:
    CInkClock& m_clock;
    bool m_bWhole;
    QImage m_canvas{kPadScreen.size(), QImage::Format_ARGB32};
    QPen m_pen;
    QPoint m_last{-1, -1};
};

// The bare reader: polls the pad as the capture's reader does, and queues each sample to the canvas.
class CBareReader : public QThread
{
public:
    explicit CBareReader(CBareCanvas& canvas) : m_canvas(canvas) {}
    std::atomic<bool> m_bRunning{true};

protected:
    void run() override
    {
        hid_device* pDevice = hid_open(0x1d6a, 0x3f8c, nullptr);
        if (!pDevice)
            return;
        hid_set_nonblocking(pDevice, 1);
        unsigned char buf[256];
        while (m_bRunning) {
            const int n = hid_read(pDevice, buf, sizeof buf);
            if (n >= 8 && buf[0] == 2) {
                const int x = int(double(kPadScreen.width()) / kPadWidth * (buf[1] | buf[2] << 8));
                const int y = int(double(kPadScreen.height()) / kPadHeight * (buf[3] | buf[4] << 8));
                QMetaObject::invokeMethod(&m_canvas, [this, x, y] { m_canvas.OnSample(x, y); }, Qt::QueuedConnection);
            } else {
                QThread::msleep(1);
            }
        }
        hid_close(pDevice);
    }

private:
    CBareCanvas& m_canvas;
};

// The delays of one pipeline over all its rounds, and whether every round showed every sample.
struct tagSeries
{
    std::vector<double> vecMs;
    bool bComplete = true;
};

struct tagFigures
{
    double dP50 = 0;
    double dP99 = 0;
    double dMax = 0;
    int iCount = 0;
};

tagFigures Figures(std::vector<double> vecMs)
{
    tagFigures figures;
    if (vecMs.empty())
        return figures;
    std::sort(vecMs.begin(), vecMs.end());
    figures.dP50 = vecMs[vecMs.size() / 2];
    figures.dP99 = vecMs[std::min(vecMs.size() - 1, vecMs.size() * 99 / 100)];
    figures.dMax = vecMs.back();
    figures.iCount = int(vecMs.size());
    return figures;
}

// Appends the reports at 300 Hz from a thread of its own, while the GUI thread runs its event loop; adds the
// delay of each sample past the warm-up to the series.
void Measure(const CInkClock& clock, tagSeries& series)
{
    std::vector<std::string> vecReports;
    for (int i = 0; i < kSamples; ++i)
        vecReports.push_back(ReportAt(PathPoint(i), 1200 + (i * 37) % 800));
    g_iReads = 0;
    g_bTiming = true;
    std::thread feeder([&] {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < kSamples; ++i) {
            std::this_thread::sleep_until(start + kPeriod * i);
            FakeHid::AppendScript(vecReports[i]);
        }
    });
    // A real event loop, so the GUI thread sleeps until a sample wakes it, as in the program.
    QEventLoop loop;
    QTimer check;
    QElapsedTimer timer;
    timer.start();
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (clock.Shown() >= kSamples || timer.elapsed() > 60000)
            loop.quit();
    });
    check.start(50);
    loop.exec();
    feeder.join();
    g_bTiming = false;

    const int iCount = std::min({clock.Shown(), g_iReads.load(), kSamples});
    series.bComplete = series.bComplete && iCount == kSamples;
    for (int i = kWarmUp; i < iCount; ++i)
        series.vecMs.push_back(std::chrono::duration<double, std::milli>(clock.ShownTimes()[i] - g_vecRead[i]).count());
}

void Settle()
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void MeasureFacade(tagSeries& series)
{
    FakeHid::Reset();
    FakeHid::SetPad(0x1d6a, 0x3f8c);
    CInkClock clock;
    CSignManager manager;
    auto* pWindow = new CTimedSignWindow(clock);
    manager.SetSignWindow(pWindow);
    if (manager.StartSign(0, 0, kPadScreen.width(), kPadScreen.height()) != 0) {
        std::fprintf(stderr, "signmanager: StartSign failed\n");
        series.bComplete = false;
        return;
    }
    Settle();
    Measure(clock, series);
    manager.Release();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void MeasureBare(bool bWhole, tagSeries& series)
{
    FakeHid::Reset();
    FakeHid::SetPad(0x1d6a, 0x3f8c);
    hid_init();
    CInkClock clock;
    CBareCanvas canvas(clock, bWhole);
    canvas.setGeometry(kPadScreen);
    canvas.show();
    CBareReader reader(canvas);
    reader.start();
    Settle();
    Measure(clock, series);
    reader.m_bRunning = false;
    reader.wait();
    hid_exit();
}

void Print(const char* szName, const tagFigures& figures)
{
    std::printf("  %-36s p50 %.3f ms  p99 %.3f ms  max %.3f ms  (%d samples)\n", szName, figures.dP50, figures.dP99,
                figures.dMax, figures.iCount);
}

void PrintRow(const char* szFigure, double dValue, const char* szBare, double dBare, double dTarget)
{
    std::printf("row\tpen to ink %s, facade vs bare %s\t%.3f ms\t%.3f ms\t%.2f\t<= %g ms\t%s\n", szFigure, szBare, dValue,
                dBare, dValue / dBare, dTarget, dValue <= dTarget ? "met" : "NOT met");
}

} // namespace

int main(int argc, char** argv)
{
    if (::geteuid() != 0) {
        std::printf("signmanager: skipped, needs root for the desktop and the fixture mount\n");
        return 0;
    }
    QApplication app(argc, argv);
    CFixtureMount mount(QStringLiteral(INKVALE_FIXTURES_DIR "/desktop-with-pad"));
    if (!mount.IsMounted()) {
        std::fprintf(stderr, "signmanager: %s\n", qPrintable(mount.ErrorString()));
        return 1;
    }
    // The pipelines take turns, round after round, so that a load that comes and goes weighs on all alike.
    tagSeries facadeSeries, wholeSeries, partialSeries;
    for (int iRound = 0; iRound < kRounds; ++iRound) {
        MeasureFacade(facadeSeries);
        MeasureBare(true, wholeSeries);
        MeasureBare(false, partialSeries);
    }
    const tagFigures facade = Figures(facadeSeries.vecMs);
    const tagFigures whole = Figures(wholeSeries.vecMs);
    const tagFigures partial = Figures(partialSeries.vecMs);

    std::printf("signmanager: pen to ink, hid_read to painted window, 300 Hz, 1280 x 800, %d rounds of %d samples\n",
                kRounds, kSamples);
    Print("facade and signing window", facade);
    Print("bare widget, whole canvas repaint", whole);
    Print("bare widget, segment rectangle only", partial);
    if (!facadeSeries.bComplete)
        std::printf("signmanager: the facade did not show every sample\n");
    const std::string strP99 = "p99 over " + std::to_string(kRounds) + " series of " + std::to_string(kSamples);
    PrintRow("p50", facade.dP50, "whole-canvas repaint", whole.dP50, 0.5);
    PrintRow("p50", facade.dP50, "segment-rectangle repaint", partial.dP50, 0.5);
    PrintRow(strP99.c_str(), facade.dP99, "whole-canvas repaint", whole.dP99, 2.0);
    PrintRow(strP99.c_str(), facade.dP99, "segment-rectangle repaint", partial.dP99, 2.0);
    return facadeSeries.bComplete ? 0 : 1;
}
