#pragma once
// Runs a piece of a test as another user: in a forked child (forkedchild.h) that drops root for the
// given user, group and supplementary groups (the ids need no account), and hands the piece's int back.
// Needs root (INKVALE_REQUIRE_ROOT()); the child does nothing but the piece, so it never runs QtTest.
#include "forkedchild.h"

#include <climits>
#include <cstdio>
#include <functional>
#include <vector>

#include <grp.h>
#include <unistd.h>

// What RunAsUser answers when the child could not become the user or did not report.
constexpr int kRunAsUserFailed = INT_MIN;

inline int RunAsUser(uid_t nUid, gid_t nGid, const std::vector<gid_t>& vecGroups, const std::function<int()>& piece)
{
    const tagChildRun run = RunInChild([&] {
        if (setgroups(vecGroups.size(), vecGroups.data()) == 0 && setresgid(nGid, nGid, nGid) == 0 &&
            setresuid(nUid, nUid, nUid) == 0)
            std::printf("%d", piece());
    });
    bool bNumber = false;
    const int iResult = run.strOutput.toInt(&bNumber);
    return run.bExited && bNumber ? iResult : kRunAsUserFailed;
}
