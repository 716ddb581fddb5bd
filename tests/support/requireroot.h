#pragma once
// Tests that mount fixtures or start an X server need root; without it they skip and say why.
// The wrappers (with-mount-namespace.sh, with-desktop.sh) put their own reason into
// INKVALE_SKIP_REASON when they could not set up what the test needs.
#include <QtTest>
#include <unistd.h>

#define INKVALE_REQUIRE_ROOT()                                                                    \
    do {                                                                                          \
        if (::geteuid() != 0)                                                                     \
            QSKIP("needs root (a private mount namespace or an Xorg server); run the tests as root"); \
        const QByteArray inkvaleSkipReason = qgetenv("INKVALE_SKIP_REASON");                      \
        if (!inkvaleSkipReason.isEmpty())                                                         \
            QSKIP(inkvaleSkipReason.constData());                                                 \
    } while (false)
