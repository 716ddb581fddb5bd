#pragma once
// Runs a piece of the test in a forked child and hands back what it printed. For code with state
// that lives once per process (a search made on first use): each child starts from the parent's
// state and leaves the parent's untouched. The child shares the parent's mount namespace, so it sees
// the fixture the parent mounted, and the parent reads back what the child wrote there.
//
// The body runs before any QtTest macro could report: it prints what the test should check
// (results, positions) with printf, and the parent compares the whole text. It must not talk to an
// X server through the parent's connection (a test on a display keeps such cases in the parent).
#include <QByteArray>

#include <cerrno>
#include <cstdio>
#include <functional>

#include <sys/wait.h>
#include <unistd.h>

struct tagChildRun
{
    bool bExited = false; // ended through _exit(0) after the body, not by a signal or a failed fork
    QByteArray strOutput; // everything the child wrote to standard output
};

inline tagChildRun RunInChild(const std::function<void()>& body)
{
    tagChildRun run;
    int aiPipe[2];
    if (::pipe(aiPipe) != 0)
        return run;
    // Whatever the parent still buffers would otherwise be flushed a second time by the child.
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(aiPipe[0]);
        ::close(aiPipe[1]);
        return run;
    }
    if (pid == 0) {
        ::close(aiPipe[0]);
        ::dup2(aiPipe[1], STDOUT_FILENO);
        ::close(aiPipe[1]);
        body();
        std::fflush(stdout);
        ::_exit(0); // no exit handlers: they belong to the parent
    }
    ::close(aiPipe[1]);
    char acBuffer[4096];
    for (ssize_t iRead; (iRead = ::read(aiPipe[0], acBuffer, sizeof acBuffer)) != 0;) {
        if (iRead > 0)
            run.strOutput.append(acBuffer, int(iRead));
        else if (errno != EINTR)
            break;
    }
    ::close(aiPipe[0]);
    int iStatus = 0;
    while (::waitpid(pid, &iStatus, 0) < 0 && errno == EINTR) {
    }
    run.bExited = WIFEXITED(iStatus) && WEXITSTATUS(iStatus) == 0;
    return run;
}
