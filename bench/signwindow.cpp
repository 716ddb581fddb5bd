// The signing window's two hot paths beside their bare counterparts, measured in the same run under Xvfb:
// - the ink step (one sample through on_sign: the segment on the canvas and its repaint request) on a shown
//   1920 x 1080 window at maximum width 30, against a bare QPainter segment of width 30 on an image of that
//   size; and, for the road to the screen, the ink step together with the paint that shows it;
// - the facade's GetSignImageData in PNG and in JPEG (the crop to the ink, JPEG's white background, the
//   encoding) of a full-HD signature (ink box about 1200 x 400 on 1920 x 1080), against ImageMagick's
//   `convert canvas.png -trim out.png` on the same canvas, the three in turns.
#include "SignManager.h"
#include "SignWindow.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const QSize kInkWindow(1920, 1080);
const int kMaxPress = 2048;

// Points along a looping path a few pixels apart, as a pad at 300 Hz delivers them.
QPoint PathPoint(long iSample)
{
    const double t = double(iSample % 4000) / 4000.0 * 6.2832;
    return QPoint(960 + int(700 * std::sin(t * 3)), 540 + int(380 * std::sin(t * 2 + 0.5)));
}

struct Percentiles
{
    double dMedian = 0;
    double dP99 = 0;
};

std::map<std::string, Percentiles> s_percentiles;

// The median and p99 of samples each timed on its own, so they are of single steps, not of batches.
void RecordSamples(benchmark::State& state, const char* pszName, std::vector<double>& samples)
{
    if (samples.empty())
        return;
    std::sort(samples.begin(), samples.end());
    Percentiles p;
    p.dMedian = samples[samples.size() / 2];
    p.dP99 = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
    state.counters[std::string(pszName) + "_median_us"] = p.dMedian;
    state.counters[std::string(pszName) + "_p99_us"] = p.dP99;
    s_percentiles[pszName] = p;
}

const Percentiles* Find(const char* pszName)
{
    const auto found = s_percentiles.find(pszName);
    return found == s_percentiles.end() ? nullptr : &found->second;
}

double MicrosecondsOf(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

constexpr size_t kKeptSamples = 1 << 20;

std::unique_ptr<CSignWindow> ShownInkWindow()
{
    auto pWindow = std::make_unique<CSignWindow>(nullptr, false);
    pWindow->SetMinPenWidth(3);
    pWindow->SetMaxPenWidth(30);
    pWindow->SetMaxPress(kMaxPress);
    pWindow->ShowSignWindow(0, 0, kInkWindow.width(), kInkWindow.height());
    QCoreApplication::processEvents();
    return pWindow;
}

// Per iteration one bare segment and one ink step, each timed on its own, so that a load that comes and goes
// falls on both alike; the repaint the step asks for runs between iterations, outside the timing, as the
// event loop would run it.
void BM_InkStepBesideBare(benchmark::State& state)
{
    auto pWindow = ShownInkWindow();
    QImage canvas(kInkWindow, QImage::Format_ARGB32);
    canvas.fill(QColor(255, 255, 255, 0));
    QPainter painter(&canvas);
    painter.setPen(QPen(QBrush(Qt::black), 30, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    std::vector<double> vecBare, vecInk;
    vecBare.reserve(kKeptSamples);
    vecInk.reserve(kKeptSamples);
    long iSample = 0;
    for (auto _ : state) {
        const QPoint from = PathPoint(iSample);
        const QPoint to = PathPoint(iSample + 1);
        auto start = Clock::now();
        painter.drawLine(from, to);
        const double dBare = MicrosecondsOf(start);
        start = Clock::now();
        pWindow->on_sign(to.x(), to.y(), kMaxPress, 4); // full pressure: width 30
        const double dInk = MicrosecondsOf(start);
        state.SetIterationTime((dBare + dInk) / 1e6);
        if (vecInk.size() < kKeptSamples) {
            vecBare.push_back(dBare);
            vecInk.push_back(dInk);
        }
        QCoreApplication::processEvents();
        ++iSample;
    }
    RecordSamples(state, "bare", vecBare);
    RecordSamples(state, "ink", vecInk);
}

// For the road to the screen: the ink step together with the paint that shows it.
void BM_InkStepAndPaint(benchmark::State& state)
{
    auto pWindow = ShownInkWindow();
    std::vector<double> vecSamples;
    vecSamples.reserve(kKeptSamples);
    long iSample = 0;
    for (auto _ : state) {
        const QPoint point = PathPoint(++iSample);
        const auto start = Clock::now();
        pWindow->on_sign(point.x(), point.y(), kMaxPress, 4);
        QCoreApplication::processEvents();
        const double dMicroseconds = MicrosecondsOf(start);
        state.SetIterationTime(dMicroseconds / 1e6);
        if (vecSamples.size() < kKeptSamples)
            vecSamples.push_back(dMicroseconds);
    }
    RecordSamples(state, "inkpaint", vecSamples);
}

// A signature on a full-HD window: strokes filling an ink box of about 1200 x 400 on 1920 x 1080, the window
// handed to the facade, so the image comes out as an integrator gets it.
CSignWindow* SignedFullHdWindow()
{
    auto* pWindow = new CSignWindow(nullptr, true); // no confirmation needed to take the image
    pWindow->SetMinPenWidth(3);
    pWindow->SetMaxPenWidth(12);
    pWindow->SetMaxPress(kMaxPress);
    pWindow->ShowSignWindow(0, 0, kInkWindow.width(), kInkWindow.height());
    for (int iStroke = 0; iStroke < 8; ++iStroke) {
        for (int i = 0; i <= 300; ++i) {
            const double t = i / 300.0;
            const int x = 360 + iStroke * 150 + int(150 * t);
            const int y = 340 + int(200 + 199 * std::sin(t * 6.2832 * (iStroke + 1) / 2.0));
            pWindow->on_sign(x, y, 300 + int(1700 * std::sin(t * 3.1416)), 4);
        }
        pWindow->on_sign(0, 0, 0, 2);
    }
    return pWindow;
}

// GetSignImageData in PNG and in JPEG (crop, the white background for JPEG, encoding) and ImageMagick's
// trim of the saved canvas, in turns in each iteration so that a passing load weighs on all three alike.
void BM_SignImageBesideConvert(benchmark::State& state)
{
    QTemporaryDir folder;
    CSignManager manager;
    CSignWindow* pWindow = SignedFullHdWindow();
    manager.SetSignWindow(pWindow);
    const QSize inkSize = manager.GetSignImage().size();
    state.counters["image_w"] = inkSize.width();
    state.counters["image_h"] = inkSize.height();

    // The whole canvas, as the window holds it, for convert to trim: a maximum width beyond the window makes
    // the crop the whole canvas.
    pWindow->SetMaxPenWidth(1 << 20);
    const QString strCanvas = folder.filePath(QStringLiteral("canvas.png"));
    const QString strOut = folder.filePath(QStringLiteral("out.png"));
    const bool bSaved = pWindow->GetSignImage(false).save(strCanvas);
    pWindow->SetMaxPenWidth(12);
    if (!bSaved) {
        state.SkipWithError("cannot write the canvas");
        return;
    }
    const QString strConvert = qEnvironmentVariable("INKVALE_CONVERT", QStringLiteral("convert"));
    const QStringList listArgs{strCanvas, QStringLiteral("-trim"), strOut};

    std::vector<double> vecPng, vecJpeg, vecConvert;
    bool bOk = true;
    auto encode = [&](const char* pszFormat, std::vector<double>& vecMs) {
        const auto start = Clock::now();
        const QByteArray bytes = manager.GetSignImageData(QString(), QString::fromLatin1(pszFormat));
        vecMs.push_back(MicrosecondsOf(start));
        bOk = bOk && !bytes.isEmpty();
    };
    auto trim = [&] {
        const auto start = Clock::now();
        const int iExit = QProcess::execute(strConvert, listArgs);
        vecConvert.push_back(MicrosecondsOf(start));
        bOk = bOk && iExit == 0;
    };
    long iRound = 0;
    for (auto _ : state) {
        for (int i = 0; i < 3; ++i) {
            switch ((iRound + i) % 3) {
            case 0:
                encode("PNG", vecPng);
                break;
            case 1:
                encode("JPG", vecJpeg);
                break;
            default:
                trim();
                break;
            }
        }
        state.SetIterationTime((vecPng.back() + vecJpeg.back() + vecConvert.back()) / 1e6);
        ++iRound;
    }
    if (!bOk || QImage(strOut).isNull()) {
        state.SkipWithError("an encoding or convert failed");
        return;
    }
    RecordSamples(state, "png", vecPng);
    RecordSamples(state, "jpeg", vecJpeg);
    RecordSamples(state, "convert", vecConvert);
}

BENCHMARK(BM_InkStepBesideBare)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_InkStepAndPaint)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_SignImageBesideConvert)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(25);

void PrintImageRow(const char* pszFormat, const Percentiles& image, const Percentiles& convert)
{
    const double dRatio = image.dMedian / convert.dMedian;
    std::printf("signwindow: GetSignImageData %s median %.2f ms, convert -trim median %.2f ms, ratio %.3f\n", pszFormat,
                image.dMedian / 1000, convert.dMedian / 1000, dRatio);
    std::printf("row\tcrop + %s encode, full-HD signature, vs convert -trim (median)\t%.1f ms\t%.1f ms\t%.3f\t"
                "< 30 ms and ratio <= 0.25\t%s\n",
                pszFormat, image.dMedian / 1000, convert.dMedian / 1000, dRatio,
                image.dMedian < 30000 && dRatio <= 0.25 ? "met" : "NOT met");
}

void PrintSummary()
{
    const Percentiles* pBare = Find("bare");
    const Percentiles* pInk = Find("ink");
    const Percentiles* pInkPaint = Find("inkpaint");
    const Percentiles* pConvert = Find("convert");
    if (pBare && pInk) {
        std::printf("signwindow: ink step median %.2f us (p99 %.2f us), bare QPainter segment of width 30 %.2f us "
                    "(p99 %.2f us), ratio %.2f\n",
                    pInk->dMedian, pInk->dP99, pBare->dMedian, pBare->dP99, pInk->dMedian / pBare->dMedian);
        std::printf("row\tink step, 1920 x 1080 window, width 30, vs bare QPainter segment (median)\t%.2f us\t%.2f us\t"
                    "%.2f\t< 15 us\t%s\n",
                    pInk->dMedian, pBare->dMedian, pInk->dMedian / pBare->dMedian,
                    pInk->dMedian < 15.0 ? "met" : "NOT met");
    }
    if (pInkPaint) {
        std::printf("signwindow: ink step with its paint median %.2f us, p99 %.2f us\n", pInkPaint->dMedian,
                    pInkPaint->dP99);
    }
    if (pConvert) {
        if (const Percentiles* pPng = Find("png"))
            PrintImageRow("PNG", *pPng, *pConvert);
        if (const Percentiles* pJpeg = Find("jpeg"))
            PrintImageRow("JPEG", *pJpeg, *pConvert);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintSummary();
    return 0;
}
