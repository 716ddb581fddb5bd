#pragma once
// Runs a piece of a test as another user: in a forked child that drops root for the given user,
// group and supplementary groups (the ids need no account), and hands the piece's int back.
// Needs root (INKVALE_REQUIRE_ROOT()); the child does nothing but the piece and _exit, so it never
// runs QtTest or Qt code of the parent.
#include <cerrno>
#include <climits>
#include <functional>
#include <vector>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

// What RunAsUser answers when the child could not become the user or did not report.
constexpr int kRunAsUserFailed = INT_MIN;

inline int RunAsUser(uid_t nUid, gid_t nGid, const std::vector<gid_t>& vecGroups, const std::function<int()>& piece)
{
    int aiPipe[2] = {-1, -1};
    if (pipe(aiPipe) != 0)
        return kRunAsUserFailed;
    const pid_t nChild = fork();
    if (nChild < 0) {
        close(aiPipe[0]);
        close(aiPipe[1]);
        return kRunAsUserFailed;
    }
    if (nChild == 0) {
        close(aiPipe[0]);
        int iResult = kRunAsUserFailed;
        if (setgroups(vecGroups.size(), vecGroups.data()) == 0 && setresgid(nGid, nGid, nGid) == 0 &&
            setresuid(nUid, nUid, nUid) == 0)
            iResult = piece();
        const bool bSent = write(aiPipe[1], &iResult, sizeof(iResult)) == static_cast<ssize_t>(sizeof(iResult));
        _exit(bSent ? 0 : 1);
    }
    close(aiPipe[1]);
    int iResult = kRunAsUserFailed;
    if (read(aiPipe[0], &iResult, sizeof(iResult)) != static_cast<ssize_t>(sizeof(iResult)))
        iResult = kRunAsUserFailed;
    close(aiPipe[0]);
    int iStatus = 0;
    while (waitpid(nChild, &iStatus, 0) < 0 && errno == EINTR) {
    }
    return iResult;
}
