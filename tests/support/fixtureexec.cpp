// inkvale_fixture_exec FIXTURE PROGRAM [ARGS...]: puts a machine fixture (tests/fixtures/<name>, or a
// path) at the real kernel paths and becomes PROGRAM, which keeps this process id. Run it in a private
// mount namespace (unshare --mount --propagation private, INKVALE_OUTER_MOUNT_NS naming the namespace
// it came from); the mounts end with it.
#include "fixturemount.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fputs("usage: inkvale_fixture_exec FIXTURE PROGRAM [ARGS...]\n", stderr);
        return 2;
    }
    // The exec keeps the mounts (no destructor runs): the program runs on them, and the namespace
    // goes with it.
    const CFixtureMount mount(QString::fromLocal8Bit(argv[1]));
    if (!mount.IsMounted()) {
        std::fprintf(stderr, "inkvale_fixture_exec: %s: %s\n", argv[1], qPrintable(mount.ErrorString()));
        return 1;
    }
    ::execvp(argv[2], argv + 2);
    std::fprintf(stderr, "inkvale_fixture_exec: cannot run %s: %s\n", argv[2], std::strerror(errno));
    return 127;
}
