// The pad reader's speed against bare Qt doing the same hop, measured in one run.
#include "fakehid.h"
#include "tst_signdeviceprobe.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Unpaced samples per throughput run. The waiting, the rate and the counter checks all use this
// count.
constexpr int kThroughputSamples = 200000;
// Paced samples per delay run. It must stay at or below 2048 so each sample's pressure is unique
// and can index g_vecRead.
constexpr int kPacedSamples = 1000;
constexpr int kRepetitions = 5;

// Set in main to a device on main's stack before any benchmark runs, and used by all of them.
CSignDeviceProbe* g_pDevice = nullptr;

// Every repetition's figure, reader and bare side by side; the summary takes their medians.
struct tagFigures
{
    // One entry per repetition.
    std::vector<double> vecReaderDirect, vecBareDirect;
    std::vector<double> vecReaderQueued, vecBareQueued;
    // Cleared by the first queued repetition in which either side lost a sample, and never set
    // again.
    bool bQueuedLossless = true;
    // Not lists: each delay benchmark overwrites its value on every iteration.
    double dReaderP99 = 0, dBareP99 = 0;
    std::vector<double> vecReaderIdle, vecBareIdle;
};
tagFigures g_figures;

// A true median: for an even count it averages the two middle values, so {1, 3, 5, 9} gives 4.
double Median(std::vector<double> vecValues)
{
    if (vecValues.empty())
        return 0;
    std::sort(vecValues.begin(), vecValues.end());
    const std::size_t uMiddle = vecValues.size() / 2;
    return vecValues.size() % 2 ? vecValues[uMiddle] : (vecValues[uMiddle - 1] + vecValues[uMiddle]) / 2;
}

// x = (i * 37) % 20000 and y = 5000 + i % 3000. The pressure i % 2048 + 1 equals i for i up to
// 2048. The paced script adds "wait 3" after every report.
std::string Samples(int iCount, bool bPaced)
{
    std::string strScript;
    strScript.reserve(std::size_t(iCount) * (bPaced ? 34 : 25));
    for (int i = 1; i <= iCount; ++i) {
        // Pressure carries the sample's number; x wanders so that no long press is taken.
        strScript += QuillmereReport((i * 37) % 20000, 5000 + i % 3000, i % 2048 + 1);
        if (bPaced)
            strScript += "wait 3\n";
    }
    return strScript;
}

// The count is atomic because with a direct connection OnPen runs on the emitting thread while the
// GUI thread polls it. Relaxed order is enough, since only the count itself is read.
class CCounter : public QObject
{
public:
    std::atomic<int> m_iCount{0};
    void OnPen(int, int, int, int) { m_iCount.fetch_add(1, std::memory_order_relaxed); }
};

// Q_OBJECT gives the signal its meta-object code, which comes from the signdevice.moc include at
// the end of the file.
class CBareEmitter : public QObject
{
    Q_OBJECT
signals:
    void signal_pen(int iX, int iY, int iPressure, int iAction);
};

// An idle GUI thread: it sleeps until an event comes (a timer wakes it now and then, should one never come).
template <typename Done>
void RunIdleEventLoopUntil(Done done)
{
    // The timer has no slot. Its timeout event alone makes the blocking processEvents return so
    // done() is checked again.
    QTimer wake;
    wake.start(100);
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// Waits on the GUI thread until the receiver has counted every sample: running the event loop for a
// queued connection, yielding for a direct one. The producer's end is asked only every few
// milliseconds, so the waiting side touches nothing the producer uses per sample (asking the fake pad
// each turn would contend for its lock). Lost samples never arrive: false some time after the end.
template <typename ProducerDone>
bool WaitForEverySample(const CCounter& counter, Qt::ConnectionType eType, ProducerDone producerDone)
{
    // sinceDone stays invalid until the producer is first seen done. From then on, two seconds are
    // allowed for the rest to arrive.
    QElapsedTimer sinceLook;
    QElapsedTimer sinceDone;
    sinceLook.start();
    while (counter.m_iCount.load(std::memory_order_relaxed) < kThroughputSamples) {
        // Queued slots run only inside processEvents here, at most 5 ms at a time. Direct slots
        // run on the producer thread, so the GUI thread only yields.
        if (eType == Qt::QueuedConnection)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        else
            QThread::yieldCurrentThread();
        if (sinceLook.elapsed() < 5)
            continue;
        sinceLook.restart();
        if (!sinceDone.isValid() && producerDone())
            sinceDone.start();
        // Example: the producer finishes at t and the count still stands at 199990 at t + 2 s, so
        // the result is false.
        if (sinceDone.isValid() && sinceDone.elapsed() > 2000)
            return false;
    }
    return true;
}

// Samples per second from the reader's start to the receiver's last slot, through eType; 0 if any was lost.
double ReaderThroughput(Qt::ConnectionType eType)
{
    // counter lives on the GUI thread, so with QueuedConnection each OnPen is posted to the GUI
    // thread's event queue.
    CCounter counter;
    QObject::connect(g_pDevice, &CSignDevice::signal_signInfo, &counter, &CCounter::OnPen, eType);
    FakeHid::SetScript(Samples(kThroughputSamples, false));
    const auto start = Clock::now();
    // The clock started before StartSign, so the reader's start-up is part of the measured time.
    g_pDevice->StartSign();
    const bool bAll = WaitForEverySample(counter, eType, [] { return FakeHid::ScriptDone(); });
    const double dSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    g_pDevice->StopSign();
    // Runs any queued slot calls still pending before the counter is disconnected and leaves
    // scope.
    QCoreApplication::processEvents();
    QObject::disconnect(g_pDevice, nullptr, &counter, nullptr);
    // A rate of 0 marks a lost sample; Throughput and PrintRows read it that way.
    return bAll ? kThroughputSamples / dSeconds : 0;
}

// The same hop bare: a thread of its own emits four ints back to back to the same receiver.
double BareThroughput(Qt::ConnectionType eType)
{
    CBareEmitter emitter;
    CCounter counter;
    QObject::connect(&emitter, &CBareEmitter::signal_pen, &counter, &CCounter::OnPen, eType);
    std::atomic<bool> bDone{false};
    // The emitter belongs to the GUI thread but emits from this worker. A direct connection runs
    // OnPen on the worker; a queued one posts it to the GUI thread.
    QThread* pThread = QThread::create([&] {
        for (int i = 0; i < kThroughputSamples; ++i)
            emit emitter.signal_pen(i, i, i, 4);
        bDone = true;
    });
    const auto start = Clock::now();
    pThread->start();
    const bool bAll = WaitForEverySample(counter, eType, [&] { return bDone.load(); });
    const double dSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    // A QThread must not be destroyed while it runs, so the wait comes before the delete.
    pThread->wait();
    delete pThread;
    QCoreApplication::processEvents();
    return bAll ? kThroughputSamples / dSeconds : 0;
}

// One repetition: reader and bare back to back, in turns first, so drift on a busy machine falls on both.
void Throughput(benchmark::State& state, Qt::ConnectionType eType, std::vector<double>& vecReader, std::vector<double>& vecBare)
{
    for (auto _ : state) {
        // The vector sizes persist across repetitions, so reader and bare alternate going first,
        // with the reader first in repetition one.
        const bool bReaderFirst = vecReader.size() % 2 == 0;
        double dReader = 0;
        double dBare = 0;
        if (bReaderFirst)
            dReader = ReaderThroughput(eType);
        dBare = BareThroughput(eType);
        if (!bReaderFirst)
            dReader = ReaderThroughput(eType);
        if (eType == Qt::QueuedConnection)
            g_figures.bQueuedLossless = g_figures.bQueuedLossless && dReader > 0 && dBare > 0;
        vecReader.push_back(dReader);
        vecBare.push_back(dBare);
        // The manual time is the reader's time for its samples. A lost run (dReader 0) is clamped
        // to 1 sample/s and so reports 200000 seconds.
        state.SetIterationTime(kThroughputSamples / std::max(dReader, 1.0));
        state.counters["reader_per_s"] = dReader;
        state.counters["bare_per_s"] = dBare;
    }
}

void DirectThroughput(benchmark::State& state)
{
    Throughput(state, Qt::DirectConnection, g_figures.vecReaderDirect, g_figures.vecBareDirect);
}

void QueuedThroughput(benchmark::State& state)
{
    Throughput(state, Qt::QueuedConnection, g_figures.vecReaderQueued, g_figures.vecBareQueued);
}

// Read times by sample number, taken by the per-sample callback right after the read.
std::vector<Clock::time_point> g_vecRead(kPacedSamples + 2);
// Delays in microseconds. CDelayReceiver pushes to it on the GUI thread, and each delay benchmark
// iteration clears it first.
std::vector<double> g_vecDelay;

// Uses the pressure as the sample number and ignores values outside 1 to kPacedSamples.
void NoteRead(int, int, int iPressure)
{
    if (iPressure > 0 && iPressure <= kPacedSamples)
        g_vecRead[std::size_t(iPressure)] = Clock::now();
}

// Index floor(n * 0.99), clamped to the last element: n = 1000 gives index 990 and n = 1 gives 0.
// An empty input gives 0.
double P99(std::vector<double> vecValues)
{
    if (vecValues.empty())
        return 0;
    std::sort(vecValues.begin(), vecValues.end());
    return vecValues[std::min(vecValues.size() - 1, std::size_t(double(vecValues.size()) * 0.99))];
}

class CDelayReceiver : public QObject
{
public:
    std::atomic<int> m_iCount{0};
    // Measures from the read time stored for this sample number to the moment the slot runs.
    void OnPen(int, int, int iPressure, int)
    {
        if (iPressure > 0 && iPressure <= kPacedSamples)
            g_vecDelay.push_back(std::chrono::duration<double, std::micro>(Clock::now() - g_vecRead[std::size_t(iPressure)]).count());
        m_iCount.fetch_add(1);
    }
};

void ReaderDelay(benchmark::State& state)
{
    for (auto _ : state) {
        g_vecDelay.clear();
        CDelayReceiver receiver;
        QObject::connect(g_pDevice, &CSignDevice::signal_signInfo, &receiver, &CDelayReceiver::OnPen, Qt::QueuedConnection);
        // The callback is set before StartSign, so the first sample's read time is recorded too.
        g_pDevice->SetCallback(&NoteRead);
        FakeHid::SetScript(Samples(kPacedSamples, true));
        g_pDevice->StartSign();
        RunIdleEventLoopUntil([&] { return receiver.m_iCount.load() >= kPacedSamples; });
        g_pDevice->StopSign();
        // The callback is cleared so later benchmarks using g_pDevice no longer write into
        // g_vecRead.
        g_pDevice->SetCallback(nullptr);
        QObject::disconnect(g_pDevice, nullptr, &receiver, nullptr);
        // With Iterations(1) this is the p99 of the single run's 1000 delays.
        g_figures.dReaderP99 = P99(g_vecDelay);
    }
    state.counters["p99_us"] = g_figures.dReaderP99;
}

void BareDelay(benchmark::State& state)
{
    for (auto _ : state) {
        g_vecDelay.clear();
        CBareEmitter emitter;
        CDelayReceiver receiver;
        QObject::connect(&emitter, &CBareEmitter::signal_pen, &receiver, &CDelayReceiver::OnPen, Qt::QueuedConnection);
        // The worker stores the time just before each emission, the point where NoteRead would
        // record the reader's time.
        QThread* pThread = QThread::create([&] {
            for (int i = 1; i <= kPacedSamples; ++i) {
                // 3 ms apart, the same pacing the reader gets from the paced script, so one run
                // lasts about three seconds.
                QThread::msleep(3);
                g_vecRead[std::size_t(i)] = Clock::now();
                emit emitter.signal_pen(i, i, i, 4);
            }
        });
        pThread->start();
        RunIdleEventLoopUntil([&] { return receiver.m_iCount.load() >= kPacedSamples; });
        // The worker must finish before its QThread is deleted.
        pThread->wait();
        delete pThread;
        g_figures.dBareP99 = P99(g_vecDelay);
    }
    state.counters["p99_us"] = g_figures.dBareP99;
}

// CLOCK_PROCESS_CPUTIME_ID counts the CPU time of every thread in the process.
double ProcessCpuSeconds()
{
    timespec time{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
    return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

// Processor share of one core while the main thread sleeps for dSeconds.
double CoreShare(double dSeconds)
{
    const double dCpuStart = ProcessCpuSeconds();
    const auto start = Clock::now();
    QThread::msleep(static_cast<unsigned long>(dSeconds * 1000));
    const double dWall = std::chrono::duration<double>(Clock::now() - start).count();
    return (ProcessCpuSeconds() - dCpuStart) / dWall * 100.0;
}

double ReaderIdleShare()
{
    // An empty script opens the pad with nothing to read. The 100 ms pause keeps the reader's
    // start-up out of the measured second.
    FakeHid::SetScript(std::string());
    g_pDevice->StartSign();
    QThread::msleep(100);
    const double dShare = CoreShare(1.0);
    g_pDevice->StopSign();
    return dShare;
}

double BareIdleShare()
{
    // The bare side is a thread sleeping 1 ms per turn until bRun goes false.
    std::atomic<bool> bRun{true};
    QThread* pThread = QThread::create([&] {
        while (bRun.load())
            QThread::msleep(1);
    });
    pThread->start();
    QThread::msleep(100);
    const double dShare = CoreShare(1.0);
    bRun = false;
    pThread->wait();
    delete pThread;
    return dShare;
}

void IdleShare(benchmark::State& state)
{
    for (auto _ : state) {
        // The same alternation as in Throughput, driven by the size of the idle vector.
        const bool bReaderFirst = g_figures.vecReaderIdle.size() % 2 == 0;
        double dReader = 0;
        if (bReaderFirst)
            dReader = ReaderIdleShare();
        const double dBare = BareIdleShare();
        if (!bReaderFirst)
            dReader = ReaderIdleShare();
        g_figures.vecReaderIdle.push_back(dReader);
        g_figures.vecBareIdle.push_back(dBare);
        state.counters["reader_core_percent"] = dReader;
        state.counters["bare_core_percent"] = dBare;
    }
}

// A rate as a short text: "3.41M", "182k".
std::string Rate(double dPerSecond)
{
    char szText[32];
    if (dPerSecond >= 1e6)
        std::snprintf(szText, sizeof szText, "%.2fM", dPerSecond / 1e6);
    else
        std::snprintf(szText, sizeof szText, "%.0fk", dPerSecond / 1e3);
    return szText;
}

// One line of the benchmark table, tab-separated after the word "row".
void Row(const std::string& strFigure, const std::string& strResult, const std::string& strBare, double dRatio,
         const std::string& strTarget, bool bMet)
{
    // Tab-separated fields: figure, result, bare result, ratio, target, and "met" or "NOT met".
    std::printf("row\t%s\t%s\t%s\t%.2f\t%s\t%s\n", strFigure.c_str(), strResult.c_str(), strBare.c_str(),
                dRatio, strTarget.c_str(), bMet ? "met" : "NOT met");
}

double Ratio(double dValue, double dBare)
{
    // Gives 0 when the bare figure is 0 or negative, for instance when a benchmark did not run.
    return dBare > 0 ? dValue / dBare : 0;
}

std::string Format(const char* szFormat, double dValue)
{
    char szText[64];
    // szFormat must take exactly one double.
    std::snprintf(szText, sizeof szText, szFormat, dValue);
    return szText;
}

void PrintRows()
{
    const tagFigures& f = g_figures;
    // For example " (median of 5)" after the throughput figures.
    const auto reps = [](const std::vector<double>& vec) { return " (median of " + std::to_string(vec.size()) + ")"; };
    const double dReaderDirect = Median(f.vecReaderDirect);
    const double dBareDirect = Median(f.vecBareDirect);
    // The target is an absolute rate for the reader; the ratio to the bare side is printed but not
    // tested.
    Row("reader alone: read, map, classify, emit to a direct receiver" + reps(f.vecReaderDirect), Rate(dReaderDirect) + " samples/s",
        "bare direct emission " + Rate(dBareDirect) + "/s", Ratio(dReaderDirect, dBareDirect), ">= 2,000,000 samples/s",
        dReaderDirect >= 2000000);
    // A repetition that lost a sample counts 0, so losses also pull the median down.
    const double dReaderQueued = Median(f.vecReaderQueued);
    const double dBareQueued = Median(f.vecBareQueued);
    const double dQueuedRatio = Ratio(dReaderQueued, dBareQueued);
    // Met only if no queued repetition lost a sample and the median ratio is at least 0.80.
    Row("end to end, queued to a slot on the GUI thread" + reps(f.vecReaderQueued),
        Rate(dReaderQueued) + " samples/s" + (f.bQueuedLossless ? ", none lost" : ", SAMPLES LOST"),
        "bare queued four ints " + Rate(dBareQueued) + "/s", dQueuedRatio, "ratio >= 0.80, none lost",
        f.bQueuedLossless && dQueuedRatio >= 0.8);
    Row("read to GUI slot delay, paced like a pad (p99 of " + std::to_string(kPacedSamples) + " samples)",
        Format("%.1f us", f.dReaderP99), "bare queued hop " + Format("%.1f us", f.dBareP99),
        Ratio(f.dReaderP99, f.dBareP99), "p99 <= 100 us", f.dReaderP99 > 0 && f.dReaderP99 <= 100);
    const double dReaderIdle = Median(f.vecReaderIdle);
    const double dBareIdle = Median(f.vecBareIdle);
    // The target is the reader's median share alone; the bare poll's share is shown for
    // comparison.
    Row("idle open pad, 1 ms sleeps" + reps(f.vecReaderIdle),
        Format("%.2f%% of a core", dReaderIdle), "bare 1 ms poll " + Format("%.2f%%", dBareIdle),
        Ratio(dReaderIdle, dBareIdle), "< 2% of a core", dReaderIdle < 2.0);
}

} // namespace

int main(int argc, char** argv)
{
    // Provides the event loop that queued connections, QTimer and processEvents rely on in the
    // benchmarks.
    QGuiApplication app(argc, argv);
    // The fake pad's ids are set before InitDevice, which must open it.
    FakeHid::Reset();
    FakeHid::SetPad(0x1d6a, 0x3f8c);
    CSignDeviceProbe device;
    device.m_bStandInSearch = true;
    // Any nonzero return is treated as failure to open.
    if (device.InitDevice() != 0) {
        std::fprintf(stderr, "signdevice: the fake pad did not open\n");
        return 1;
    }
    // Valid until main returns, and all benchmarks run before that.
    g_pDevice = &device;

    // Iterations(1) makes each repetition one call of the function, so five repetitions leave five
    // entries in each vector.
    benchmark::RegisterBenchmark("throughput_direct_reader_and_bare", DirectThroughput)
        ->UseManualTime()->Iterations(1)->Repetitions(kRepetitions);
    benchmark::RegisterBenchmark("throughput_queued_reader_and_bare", QueuedThroughput)
        ->UseManualTime()->Iterations(1)->Repetitions(kRepetitions);
    benchmark::RegisterBenchmark("reader_delay_paced", ReaderDelay)->Iterations(1);
    benchmark::RegisterBenchmark("bare_queued_delay_paced", BareDelay)->Iterations(1);
    // Three repetitions, so the idle rows are medians of three.
    benchmark::RegisterBenchmark("idle_reader_and_bare_1ms_poll", IdleShare)->Iterations(1)->Repetitions(3);
    // Called after registration so command-line flags such as a filter apply to these benchmarks.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    device.CloseDevice();

    // The figures come from the benchmarks. Any that was filtered out leaves empty vectors and 0
    // values, so its row prints zeros and "NOT met".
    PrintRows();
    return 0;
}

#include "signdevice.moc"
