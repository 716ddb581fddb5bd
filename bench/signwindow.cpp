// The signing window's two hot paths beside their bare counterparts, measured in the same run under Xvfb:
// - the ink step (one sample through on_sign: the segment on the canvas and its repaint request) on a shown
//   1920 x 1080 window at maximum width 30, against a bare QPainter segment of width 30 on an image of that
//   size; and, for the road to the screen, the ink step together with the paint that shows it;
// - GetSignImage plus PNG encoding of a signature with an ink box of about 1200 x 400, against ImageMagick's
//   `convert canvas.png -trim out.png` on the same canvas.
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

// Times each sample on its own, so the median and p99 are of single samples, not of batches.
void RecordSamples(benchmark::State& state, const char* pszName, std::vector<double>& samples)
{
    if (samples.empty())
        return;
    std::sort(samples.begin(), samples.end());
    Percentiles p;
    p.dMedian = samples[samples.size() / 2];
    p.dP99 = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
    state.counters["median_us"] = p.dMedian;
    state.counters["p99_us"] = p.dP99;
    s_percentiles[pszName] = p;
}

void Nothing(long) {}

// Only step is timed; between runs after each sample, outside the timing.
template <typename Step, typename Between = decltype(&Nothing)>
void TimeEachSample(benchmark::State& state, const char* pszName, Step step, Between between = &Nothing)
{
    std::vector<double> samples;
    samples.reserve(1 << 20);
    long iSample = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        step(iSample);
        const auto end = Clock::now();
        const double dSeconds = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(dSeconds);
        if (samples.size() < samples.capacity())
            samples.push_back(dSeconds * 1e6);
        between(iSample);
        ++iSample;
    }
    RecordSamples(state, pszName, samples);
}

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

void BM_BareSegment(benchmark::State& state)
{
    QImage canvas(kInkWindow, QImage::Format_ARGB32);
    canvas.fill(QColor(255, 255, 255, 0));
    QPainter painter(&canvas);
    painter.setPen(QPen(QBrush(Qt::black), 30, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    TimeEachSample(state, "bare", [&painter](long iSample) { painter.drawLine(PathPoint(iSample), PathPoint(iSample + 1)); });
}

void BM_InkStep(benchmark::State& state)
{
    auto pWindow = ShownInkWindow();
    TimeEachSample(
        state, "ink",
        [&pWindow](long iSample) {
            const QPoint point = PathPoint(iSample + 1);
            pWindow->on_sign(point.x(), point.y(), kMaxPress, 4); // full pressure: width 30
        },
        [](long) { QCoreApplication::processEvents(); }); // the repaint, as the event loop would run it
}

void BM_InkStepAndPaint(benchmark::State& state)
{
    auto pWindow = ShownInkWindow();
    TimeEachSample(state, "inkpaint", [&pWindow](long iSample) {
        const QPoint point = PathPoint(iSample + 1);
        pWindow->on_sign(point.x(), point.y(), kMaxPress, 4);
        QCoreApplication::processEvents();
    });
}

// A signature whose ink box is 1200 x 400 in a window of 1280 x 800.
std::unique_ptr<CSignWindow> SignedWindow()
{
    auto pWindow = std::make_unique<CSignWindow>(nullptr, false);
    pWindow->SetMinPenWidth(3);
    pWindow->SetMaxPenWidth(12);
    pWindow->SetMaxPress(kMaxPress);
    pWindow->ShowSignWindow(0, 0, 1280, 800);
    for (int iStroke = 0; iStroke < 8; ++iStroke) {
        for (int i = 0; i <= 300; ++i) {
            const double t = i / 300.0;
            const int x = 40 + iStroke * 150 + int(150 * t);
            const int y = 200 + int(200 + 199 * std::sin(t * 6.2832 * (iStroke + 1) / 2.0));
            pWindow->on_sign(x, y, 300 + int(1700 * std::sin(t * 3.1416)), 4);
        }
        pWindow->on_sign(0, 0, 0, 2);
    }
    return pWindow;
}

void BM_SignImagePng(benchmark::State& state)
{
    auto pWindow = SignedWindow();
    const QSize inkSize = pWindow->GetSignImage(false).size();
    state.counters["image_w"] = inkSize.width();
    state.counters["image_h"] = inkSize.height();
    TimeEachSample(state, "png", [&pWindow](long) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        pWindow->GetSignImage(false).save(&buffer, "PNG");
        benchmark::DoNotOptimize(bytes.data());
    });
}

void BM_ConvertTrim(benchmark::State& state)
{
    QTemporaryDir folder;
    auto pWindow = SignedWindow();
    // A maximum width beyond the window makes the crop the whole canvas.
    pWindow->SetMaxPenWidth(1 << 20);
    const QString strCanvas = folder.filePath(QStringLiteral("canvas.png"));
    const QString strOut = folder.filePath(QStringLiteral("out.png"));
    if (!pWindow->GetSignImage(false).save(strCanvas)) {
        state.SkipWithError("cannot write the canvas");
        return;
    }
    TimeEachSample(state, "convert", [&](long) {
        if (QProcess::execute(QStringLiteral("convert"), {strCanvas, QStringLiteral("-trim"), strOut}) != 0)
            state.SkipWithError("convert failed");
    });
}

BENCHMARK(BM_BareSegment)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_InkStep)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_InkStepAndPaint)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_SignImagePng)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ConvertTrim)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

const Percentiles* Find(const char* pszName)
{
    const auto found = s_percentiles.find(pszName);
    return found == s_percentiles.end() ? nullptr : &found->second;
}

void PrintSummary()
{
    const Percentiles* pBare = Find("bare");
    const Percentiles* pInk = Find("ink");
    const Percentiles* pInkPaint = Find("inkpaint");
    const Percentiles* pPng = Find("png");
    const Percentiles* pConvert = Find("convert");
    if (pBare && pInk) {
        std::printf("signwindow: ink step median %.2f us (p99 %.2f us), bare QPainter segment of width 30 %.2f us "
                    "(p99 %.2f us), ratio %.2f; target median < 15 us: %s\n",
                    pInk->dMedian, pInk->dP99, pBare->dMedian, pBare->dP99, pInk->dMedian / pBare->dMedian,
                    pInk->dMedian < 15.0 ? "met" : "NOT met");
    }
    if (pInkPaint) {
        std::printf("signwindow: ink step with its paint median %.2f us, p99 %.2f us (pen-to-ink targets p50 <= 500 us, "
                    "p99 <= 2000 us: %s)\n",
                    pInkPaint->dMedian, pInkPaint->dP99,
                    pInkPaint->dMedian <= 500 && pInkPaint->dP99 <= 2000 ? "met" : "NOT met");
    }
    if (pPng && pConvert) {
        const double dRatio = pPng->dMedian / pConvert->dMedian;
        std::printf("signwindow: GetSignImage + PNG median %.2f ms, convert -trim median %.2f ms, ratio %.3f; "
                    "target < 30 ms and ratio <= 0.25: %s\n",
                    pPng->dMedian / 1000, pConvert->dMedian / 1000, dRatio,
                    pPng->dMedian < 30000 && dRatio <= 0.25 ? "met" : "NOT met");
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
