// Times programs that leave at their first paint: bench_startup_runner ROUNDS WARMUP NAME=PROGRAM...
// Each round starts every program once, one after the other, in an order rotated from round to round, so
// that a load that comes and goes weighs on all of them alike; the warm-up rounds are not counted. Prints
// per program the median wall time from spawn to exit with its quartiles, and the median processor time
// (user plus system), as "startup<TAB>NAME<TAB>median ms<TAB>q1 ms<TAB>q3 ms<TAB>cpu median ms".
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace {

struct tagProgram
{
    std::string strName;
    std::string strPath;
    std::vector<double> vecWallMs;
    std::vector<double> vecCpuMs;
};

double Quantile(std::vector<double> vecValues, double dAt)
{
    std::sort(vecValues.begin(), vecValues.end());
    return vecValues[std::min(vecValues.size() - 1, size_t(dAt * double(vecValues.size() - 1) + 0.5))];
}

bool RunOnce(tagProgram& program, bool bKeep)
{
    char* argv[] = {program.strPath.data(), nullptr};
    pid_t pid = 0;
    const auto start = std::chrono::steady_clock::now();
    if (posix_spawn(&pid, program.strPath.c_str(), nullptr, nullptr, argv, environ) != 0) {
        std::fprintf(stderr, "startup: cannot start %s\n", program.strPath.c_str());
        return false;
    }
    int iStatus = 0;
    rusage usage{};
    if (wait4(pid, &iStatus, 0, &usage) != pid || !WIFEXITED(iStatus) || WEXITSTATUS(iStatus) != 0) {
        std::fprintf(stderr, "startup: %s did not exit cleanly\n", program.strName.c_str());
        return false;
    }
    const auto end = std::chrono::steady_clock::now();
    if (bKeep) {
        auto ms = [](const timeval& tv) { return double(tv.tv_sec) * 1e3 + double(tv.tv_usec) / 1e3; };
        program.vecWallMs.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        program.vecCpuMs.push_back(ms(usage.ru_utime) + ms(usage.ru_stime));
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_startup_runner ROUNDS WARMUP NAME=PROGRAM...\n");
        return 2;
    }
    const int iRounds = std::atoi(argv[1]);
    const int iWarmUp = std::atoi(argv[2]);
    std::vector<tagProgram> vecPrograms;
    for (int i = 3; i < argc; ++i) {
        const char* pszEqual = std::strchr(argv[i], '=');
        if (!pszEqual) {
            std::fprintf(stderr, "startup: \"%s\" is not NAME=PROGRAM\n", argv[i]);
            return 2;
        }
        vecPrograms.push_back({std::string(argv[i], size_t(pszEqual - argv[i])), pszEqual + 1, {}, {}});
    }
    if (iRounds < 1 || iWarmUp < 0)
        return 2;
    const size_t n = vecPrograms.size();
    for (int iRound = 0; iRound < iWarmUp + iRounds; ++iRound) {
        for (size_t i = 0; i < n; ++i) {
            if (!RunOnce(vecPrograms[(i + size_t(iRound)) % n], iRound >= iWarmUp))
                return 1;
        }
    }
    for (const tagProgram& program : vecPrograms) {
        std::printf("startup\t%s\t%.2f\t%.2f\t%.2f\t%.2f\n", program.strName.c_str(), Quantile(program.vecWallMs, 0.5),
                    Quantile(program.vecWallMs, 0.25), Quantile(program.vecWallMs, 0.75),
                    Quantile(program.vecCpuMs, 0.5));
    }
    return 0;
}
