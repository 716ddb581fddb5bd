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

// Times each sample on its own, so the median and p99 are of single samples, not of batches.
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
        vecMs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        bOk = bOk && !bytes.isEmpty();
    };
    auto trim = [&] {
        const auto start = Clock::now();
        const int iExit = QProcess::execute(strConvert, listArgs);
        vecConvert.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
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

BENCHMARK(BM_BareSegment)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_InkStep)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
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
