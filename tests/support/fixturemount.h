#pragma once
// A machine fixture (tests/fixtures/<name>, see its README) mounted at the real kernel paths:
// /proc/bus/input/devices, /sys/bus/usb/, /sys/devices/ (what the fixture adds), /dev/input/, and a
// private /tmp/Wexmoor. Everything else under /dev, /sys/bus, /proc/bus/input and /tmp stays as the
// machine has it (the X socket in /tmp/.X11-unix, /dev/null, /dev/pts ...). The destructor puts the
// machine's view back, so one test can mount several fixtures one after another.
//
// Needs root and a private mount namespace: register the test with MOUNT_NAMESPACE and call
// INKVALE_REQUIRE_ROOT() first. Outside such a namespace it refuses and mounts nothing.
#include <QString>

#include <vector>

class CFixtureMount
{
public:
    explicit CFixtureMount(const QString& strFixture); // a name under tests/fixtures, or a path
    ~CFixtureMount();

    bool IsMounted() const;
    QString ErrorString() const;

    static QString FixturePath(const QString& strFixture);

private:
    bool Mount();
    void Unmount();

    QString m_strFixture;
    QString m_strError;
    std::vector<QString> m_vecMounted; // real paths covered, in mount order
    bool m_bMounted = false;
    bool m_bOwnsSlot = false;

    CFixtureMount(const CFixtureMount&) = delete;
    CFixtureMount& operator=(const CFixtureMount&) = delete;
};
