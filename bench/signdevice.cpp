// The pad reader's speed against bare Qt doing the same hop, measured in one run.
#include "fakehid.h"
#include "tst_signdeviceprobe.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kThroughputSamples = 200000;
constexpr int kPacedSamples = 1000;

CSignDeviceProbe* g_pDevice = nullptr;

double g_dReaderDirect = 0;
double g_dBareDirect = 0;
double g_dReaderQueued = 0;
double g_dBareQueued = 0;
bool g_bQueuedLossless = true;
double g_dReaderP99 = 0;
double g_dBareP99 = 0;
double g_dReaderIdle = 0;
double g_dBareIdle = 0;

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

class CCounter : public QObject
{
public:
    std::atomic<int> m_iCount{0};
    void OnPen(int, int, int, int) { m_iCount.fetch_add(1, std::memory_order_relaxed); }
};

class CBareEmitter : public QObject
{
    Q_OBJECT
signals:
    void signal_pen(int iX, int iY, int iPressure, int iAction);
};

template <typename Done>
void RunEventLoopUntil(Done done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void ReaderDirect(benchmark::State& state)
{
    for (auto _ : state) {
        CCounter counter;
        QObject::connect(g_pDevice, &CSignDevice::signal_signInfo, &counter, &CCounter::OnPen, Qt::DirectConnection);
        FakeHid::SetScript(Samples(kThroughputSamples, false));
        const auto start = Clock::now();
        g_pDevice->StartSign();
        while (counter.m_iCount.load() < kThroughputSamples)
            QThread::yieldCurrentThread();
        const double dSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        g_pDevice->StopSign();
        QObject::disconnect(g_pDevice, nullptr, &counter, nullptr);
        g_dReaderDirect = kThroughputSamples / dSeconds;
        state.SetIterationTime(dSeconds);
    }
    state.counters["samples_per_s"] = g_dReaderDirect;
}

void BareDirect(benchmark::State& state)
{
    for (auto _ : state) {
        CBareEmitter emitter;
        CCounter counter;
        QObject::connect(&emitter, &CBareEmitter::signal_pen, &counter, &CCounter::OnPen, Qt::DirectConnection);
        const auto start = Clock::now();
        for (int i = 0; i < kThroughputSamples; ++i)
            emit emitter.signal_pen(i, i, i, 4);
        const double dSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        g_dBareDirect = kThroughputSamples / dSeconds;
        state.SetIterationTime(dSeconds);
    }
    state.counters["samples_per_s"] = g_dBareDirect;
}

void ReaderQueued(benchmark::State& state)
{
    for (auto _ : state) {
        CCounter counter;
        QObject::connect(g_pDevice, &CSignDevice::signal_signInfo, &counter, &CCounter::OnPen, Qt::QueuedConnection);
        FakeHid::SetScript(Samples(kThroughputSamples, false));
        const auto start = Clock::now();
        g_pDevice->StartSign();
        // Lost samples would never arrive: give up some time after the last was read.
        QElapsedTimer sinceDone;
        RunEventLoopUntil([&] {
            if (counter.m_iCount.load() >= kThroughputSamples)
                return true;
            if (!FakeHid::ScriptDone())
                return false;
            if (!sinceDone.isValid())
                sinceDone.start();
            return sinceDone.elapsed() > 2000;
        });
        const double dSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        g_pDevice->StopSign();
        QCoreApplication::processEvents();
        g_bQueuedLossless = g_bQueuedLossless && counter.m_iCount.load() == kThroughputSamples;
        QObject::disconnect(g_pDevice, nullptr, &counter, nullptr);
        g_dReaderQueued = kThroughputSamples / dSeconds;
        state.SetIterationTime(dSeconds);
    }
    state.counters["samples_per_s"] = g_dReaderQueued;
}

void BareQueued(benchmark::State& state)
{
    for (auto _ : state) {
        CBareEmitter emitter;
        CCounter counter;
        QObject::connect(&emitter, &CBareEmitter::signal_pen, &counter, &CCounter::OnPen, Qt::QueuedConnection);
        QThread* pThread = QThread::create([&] {
            for (int i = 0; i < kThroughputSamples; ++i)
                emit emitter.signal_pen(i, i, i, 4);
        });
        const auto start = Clock::now();
        pThread->start();
        RunEventLoopUntil([&] { return counter.m_iCount.load() >= kThroughputSamples; });
        const double dSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        pThread->wait();
        delete pThread;
        g_dBareQueued = kThroughputSamples / dSeconds;
        state.SetIterationTime(dSeconds);
    }
    state.counters["samples_per_s"] = g_dBareQueued;
}

// Read times by sample number, taken by the per-sample callback right after the read.
std::vector<Clock::time_point> g_vecRead(kPacedSamples + 2);
std::vector<double> g_vecDelay;

void NoteRead(int, int, int iPressure)
{
    if (iPressure > 0 && iPressure <= kPacedSamples)
        g_vecRead[std::size_t(iPressure)] = Clock::now();
}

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
        g_pDevice->SetCallback(&NoteRead);
        FakeHid::SetScript(Samples(kPacedSamples, true));
        g_pDevice->StartSign();
        // An idle GUI thread: it waits for events instead of polling.
        RunEventLoopUntil([&] { return receiver.m_iCount.load() >= kPacedSamples; });
        g_pDevice->StopSign();
        g_pDevice->SetCallback(nullptr);
        QObject::disconnect(g_pDevice, nullptr, &receiver, nullptr);
        g_dReaderP99 = P99(g_vecDelay);
    }
    state.counters["p99_us"] = g_dReaderP99;
}

void BareDelay(benchmark::State& state)
{
    for (auto _ : state) {
        g_vecDelay.clear();
        CBareEmitter emitter;
        CDelayReceiver receiver;
        QObject::connect(&emitter, &CBareEmitter::signal_pen, &receiver, &CDelayReceiver::OnPen, Qt::QueuedConnection);
        QThread* pThread = QThread::create([&] {
            for (int i = 1; i <= kPacedSamples; ++i) {
                QThread::msleep(3);
                g_vecRead[std::size_t(i)] = Clock::now();
                emit emitter.signal_pen(i, i, i, 4);
            }
        });
        pThread->start();
        RunEventLoopUntil([&] { return receiver.m_iCount.load() >= kPacedSamples; });
        pThread->wait();
        delete pThread;
        g_dBareP99 = P99(g_vecDelay);
    }
    state.counters["p99_us"] = g_dBareP99;
}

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

void ReaderIdle(benchmark::State& state)
{
    for (auto _ : state) {
        FakeHid::SetScript(std::string());
        g_pDevice->StartSign();
        QThread::msleep(100);
        g_dReaderIdle = CoreShare(3.0);
        g_pDevice->StopSign();
    }
    state.counters["core_percent"] = g_dReaderIdle;
}

void BareIdle(benchmark::State& state)
{
    for (auto _ : state) {
        std::atomic<bool> bRun{true};
        std::atomic<int> iPolls{0};
        QThread* pThread = QThread::create([&] {
            while (bRun.load()) {
                iPolls.fetch_add(1, std::memory_order_relaxed);
                QThread::msleep(1);
            }
        });
        pThread->start();
        QThread::msleep(100);
        g_dBareIdle = CoreShare(3.0);
        bRun = false;
        pThread->wait();
        delete pThread;
    }
    state.counters["core_percent"] = g_dBareIdle;
}

const char* Met(bool bMet)
{
    return bMet ? "met" : "NOT met";
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    FakeHid::Reset();
    FakeHid::SetPad(0x1d6a, 0x3f8c);
    CSignDeviceProbe device;
    device.m_bStandInSearch = true;
    if (device.InitDevice() != 0) {
        std::fprintf(stderr, "signdevice: the fake pad did not open\n");
        return 1;
    }
    g_pDevice = &device;

    benchmark::RegisterBenchmark("reader_direct", ReaderDirect)->UseManualTime()->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(false);
    benchmark::RegisterBenchmark("bare_direct_emit", BareDirect)->UseManualTime()->Iterations(1)->Repetitions(3);
    benchmark::RegisterBenchmark("reader_queued", ReaderQueued)->UseManualTime()->Iterations(1)->Repetitions(3);
    benchmark::RegisterBenchmark("bare_queued_4ints", BareQueued)->UseManualTime()->Iterations(1)->Repetitions(3);
    benchmark::RegisterBenchmark("reader_delay_paced", ReaderDelay)->Iterations(1);
    benchmark::RegisterBenchmark("bare_queued_delay_paced", BareDelay)->Iterations(1);
    benchmark::RegisterBenchmark("reader_idle_open_pad", ReaderIdle)->Iterations(1);
    benchmark::RegisterBenchmark("bare_1ms_poll", BareIdle)->Iterations(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    device.CloseDevice();

    // The last repetition's figures.
    std::printf("signdevice: reader alone %.0f samples/s, bare direct emission %.0f/s, ratio %.3f (target >= 2,000,000/s: %s)\n",
                g_dReaderDirect, g_dBareDirect, g_dReaderDirect / g_dBareDirect, Met(g_dReaderDirect >= 2000000));
    std::printf("signdevice: end to end queued %.0f samples/s%s, bare queued four ints %.0f/s, ratio %.2f (target >= 0.80: %s)\n",
                g_dReaderQueued, g_bQueuedLossless ? ", none lost" : ", SAMPLES LOST", g_dBareQueued,
                g_dReaderQueued / g_dBareQueued, Met(g_bQueuedLossless && g_dReaderQueued >= 0.8 * g_dBareQueued));
    std::printf("signdevice: read to GUI slot p99 %.1f us, bare queued hop p99 %.1f us, ratio %.2f (target <= 100 us: %s)\n",
                g_dReaderP99, g_dBareP99, g_dReaderP99 / g_dBareP99, Met(g_dReaderP99 <= 100));
    std::printf("signdevice: idle open pad %.2f%% of a core, bare 1 ms poll %.2f%%, ratio %.2f (target < 2%%: %s)\n",
                g_dReaderIdle, g_dBareIdle, g_dReaderIdle / g_dBareIdle, Met(g_dReaderIdle < 2.0));
    return 0;
}

#include "signdevice.moc"
