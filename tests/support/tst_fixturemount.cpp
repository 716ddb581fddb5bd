// A fixture mounted with CFixtureMount is what the code under test finds at the real kernel paths,
// the rest of the machine stays reachable, nothing of it shows outside, and unmounting restores all.
#include "fixturemount.h"
#include "requireroot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Returns the whole file, or an empty array when it cannot be opened, so a missing path and an
// empty file compare alike.
QByteArray ReadAll(const QString& strPath)
{
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Lists every entry, hidden and system ones included, sorted by name so two listings can be
// compared directly; a missing folder gives an empty list.
QStringList Entries(const QString& strDir)
{
    return QDir(strDir).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// What the machine's own namespace shows of the covered paths.
QString Outside(const QString& strScript)
{
    // Runs the script through nsenter in the mount namespace named by INKVALE_OUTER_MOUNT_NS, so
    // paths are seen through the machine's mounts rather than this process's.
    QProcess sh;
    sh.start(QStringLiteral("nsenter"), {QStringLiteral("--mount=") + qEnvironmentVariable("INKVALE_OUTER_MOUNT_NS"),
                                         QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"), strScript});
    // A failed start, a timeout of waitForFinished or a crash all yield the marker text that
    // nothing_shows_outside checks for.
    if (!sh.waitForFinished() || sh.exitStatus() != QProcess::NormalExit)
        return QStringLiteral("nsenter failed");
    // Standard error is appended, so error messages from the script are part of the compared view
    // too.
    return QString::fromLocal8Bit(sh.readAllStandardOutput() + sh.readAllStandardError());
}

// Script whose output stands for the outside view: listings of the covered folders, the input
// device list and the mount table.
const char kOutsideView[] =
    "ls -la /dev/input /sys/bus/usb 2>&1; ls /dev /sys/bus /proc/bus/input; cat /proc/bus/input/devices;"
    "cat /proc/self/mountinfo";

// Link paths in the "minimal" fixture; both are expected to lead to /dev/input/event3.
const char kMouseByPath[] = "/dev/input/by-path/pci-0000:00:14.0-usb-0:1:1.0-event-mouse";
const char kMouseById[] = "/dev/input/by-id/usb-Logitech_USB_Optical_Mouse-event-mouse";

} // namespace

// Each test builds its CFixtureMount on the stack, so leaving the scope unmounts it; the fields
// hold the machine's view from before any mount for the restore checks.
class tst_FixtureMount : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fixture_is_found_at_the_real_paths();
    void machine_entries_stay_reachable();
    void nothing_shows_outside();
    void parts_left_out_are_absent_data();
    void parts_left_out_are_absent();
    void unmount_restores_the_machine_view();
    void one_fixture_at_a_time();
    void missing_fixture_mounts_nothing();

private:
    // Snapshots are compared byte for byte after unmounting, in unmount_restores_the_machine_view
    // and missing_fixture_mounts_nothing.
    QByteArray m_mountinfo;
    QByteArray m_inputList;
    bool m_bDevInput = false;
};

void tst_FixtureMount::initTestCase()
{
    // The snapshots below are taken before any test mounts a fixture, which the later comparisons
    // rely on.
    INKVALE_REQUIRE_ROOT();
    m_mountinfo = ReadAll(QStringLiteral("/proc/self/mountinfo"));
    m_inputList = ReadAll(QStringLiteral("/proc/bus/input/devices"));
    m_bDevInput = QFileInfo::exists(QStringLiteral("/dev/input"));
}

void tst_FixtureMount::fixture_is_found_at_the_real_paths()
{
    // Source tree of the fixture, used below to show that writes through the mount do not reach
    // it.
    const QString strFixture = CFixtureMount::FixturePath(QStringLiteral("minimal"));
    CFixtureMount mount(QStringLiteral("minimal"));
    QVERIFY2(mount.IsMounted(), qPrintable(mount.ErrorString()));

    // The input device list is served verbatim from the fixture.
    QCOMPARE(ReadAll(QStringLiteral("/proc/bus/input/devices")), ReadAll(strFixture + "/proc/bus/input/devices"));

    // Only the fixture's two USB devices are listed, so the machine's own do not show.
    QCOMPARE(Entries(QStringLiteral("/sys/bus/usb/devices")), QStringList({"1-1", "1-2"}));
    QVERIFY(QFileInfo(QStringLiteral("/sys/bus/usb/devices/1-2")).isSymLink());
    QCOMPARE(QFileInfo(QStringLiteral("/sys/bus/usb/devices/1-2")).symLinkTarget(),
             QStringLiteral("/sys/devices/pci0000:00/0000:00:14.0/usb1/1-2"));
    QCOMPARE(ReadAll(QStringLiteral("/sys/bus/usb/devices/1-2/idVendor")), QByteArray("1d6a\n"));
    QCOMPARE(ReadAll(QStringLiteral("/sys/bus/usb/devices/1-2/idProduct")), QByteArray("3f8c\n"));

    char szTarget[256] = {};
    // readlink does not terminate the buffer; the zeroed buffer and the size minus one keep it a C
    // string. 9 is the length of "../event3", so the link stays relative.
    QCOMPARE(::readlink(kMouseByPath, szTarget, sizeof szTarget - 1), ssize_t(9));
    QCOMPARE(QByteArray(szTarget), QByteArray("../event3"));
    // canonicalFilePath follows every link, so the by-id link must also end at event3.
    QCOMPARE(QFileInfo(kMouseById).canonicalFilePath(), QStringLiteral("/dev/input/event3"));

    // An event node takes records and gives them back; the fixture itself stays untouched.
    const QByteArray record(24, '\x5a');
    {
        // Opening in append mode must succeed, so the node can be written while mounted.
        QFile node(QStringLiteral("/dev/input/event3"));
        QVERIFY(node.open(QIODevice::WriteOnly | QIODevice::Append));
        QCOMPARE(node.write(record), qint64(record.size()));
    }
    // Reading back gives exactly the record, so the node started empty.
    QCOMPARE(ReadAll(QStringLiteral("/dev/input/event3")), record);
    // The fixture's own event3 stays at size zero: writes land somewhere other than the source
    // tree.
    QCOMPARE(QFileInfo(strFixture + "/dev/input/event3").size(), qint64(0));

    // The enumeration's copy lands in a private /tmp/Wexmoor that starts empty.
    QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/Wexmoor")));
    // nothing_shows_outside later checks from outside that files made here do not show.
    QVERIFY(QDir().mkpath(QStringLiteral("/tmp/Wexmoor")));
    QFile copy(QStringLiteral("/tmp/Wexmoor/devices.txt"));
    QVERIFY(copy.open(QIODevice::WriteOnly));
    // The write must succeed, so the private /tmp is writable.
    QCOMPARE(copy.write("x"), qint64(1));
}

void tst_FixtureMount::machine_entries_stay_reachable()
{
    // "input" and "usb" are dropped because the fixture supplies them; removeAll on a missing name
    // does nothing.
    QStringList devBefore = Entries(QStringLiteral("/dev"));
    devBefore.removeAll(QStringLiteral("input"));
    QStringList busBefore = Entries(QStringLiteral("/sys/bus"));
    busBefore.removeAll(QStringLiteral("usb"));
    const QByteArray handlers = ReadAll(QStringLiteral("/proc/bus/input/handlers"));
    struct stat stX11Before {};
    const bool bX11 = ::stat("/tmp/.X11-unix", &stX11Before) == 0;
    QTemporaryDir earlier;
    QVERIFY(earlier.isValid());

    CFixtureMount mount(QStringLiteral("minimal"));
    QVERIFY2(mount.IsMounted(), qPrintable(mount.ErrorString()));

    QStringList devDuring = Entries(QStringLiteral("/dev"));
    // Exactly one "input" entry while mounted; every other /dev entry must match the machine's
    // listing.
    QVERIFY(devDuring.removeAll(QStringLiteral("input")) == 1);
    QCOMPARE(devDuring, devBefore);
    QStringList busDuring = Entries(QStringLiteral("/sys/bus"));
    QVERIFY(busDuring.removeAll(QStringLiteral("usb")) == 1);
    QCOMPARE(busDuring, busBefore);
    // handlers is not part of the fixture, so the machine's file must still be read.
    QCOMPARE(ReadAll(QStringLiteral("/proc/bus/input/handlers")), handlers);
    QVERIFY(!Entries(QStringLiteral("/sys/devices/pci0000:00")).isEmpty());

    // Real device nodes keep working: /dev/null takes all 4 bytes, /dev/urandom gives the 8 asked
    // for and /dev/pts is still a folder.
    QFile null(QStringLiteral("/dev/null"));
    QVERIFY(null.open(QIODevice::WriteOnly));
    QCOMPARE(null.write("gone"), qint64(4));
    QFile urandom(QStringLiteral("/dev/urandom"));
    QVERIFY(urandom.open(QIODevice::ReadOnly));
    QCOMPARE(urandom.read(8).size(), 8);
    QVERIFY(QFileInfo(QStringLiteral("/dev/pts")).isDir());

    // The X servers' socket folder is the machine's own (live, not a copy), so clients still connect.
    struct stat stX11 {};
    // Existence must match the state before mounting; equal device and inode numbers tell the same
    // folder from a look-alike.
    QCOMPARE(::stat("/tmp/.X11-unix", &stX11) == 0, bX11);
    if (bX11) {
        QCOMPARE(stX11.st_dev, stX11Before.st_dev);
        QCOMPARE(stX11.st_ino, stX11Before.st_ino);
    }
    // A temporary folder made before mounting stays visible and writable.
    QVERIFY(QFileInfo(earlier.path()).isDir());
    QVERIFY(QFile(earlier.filePath("note")).open(QIODevice::WriteOnly));
}

void tst_FixtureMount::nothing_shows_outside()
{
    // Without the outer namespace path Outside could not enter it, so the test fails with this
    // message.
    QVERIFY2(!qEnvironmentVariableIsEmpty("INKVALE_OUTER_MOUNT_NS"), "the test runs without MOUNT_NAMESPACE");
    // Every later outside view must equal this one exactly.
    const QString strBefore = Outside(kOutsideView);
    QVERIFY(!strBefore.startsWith(QLatin1String("nsenter failed")));
    // The process id keeps the marker name distinct per run.
    const QString strMarker = QStringLiteral("/tmp/Wexmoor/marker-%1").arg(QCoreApplication::applicationPid());

    CFixtureMount mount(QStringLiteral("minimal"));
    QVERIFY2(mount.IsMounted(), qPrintable(mount.ErrorString()));
    QVERIFY(QDir().mkpath(QStringLiteral("/tmp/Wexmoor")));
    QVERIFY(QFile(strMarker).open(QIODevice::WriteOnly));
    QFile node(QStringLiteral("/dev/input/event3"));
    QVERIFY(node.open(QIODevice::WriteOnly));
    QCOMPARE(node.write(QByteArray(24, '\1')), qint64(24));
    node.close();

    // Outside listings and mount table are unchanged after the mount, the marker and the write to
    // event3.
    QCOMPARE(Outside(kOutsideView), strBefore);
    // test -e fails, so echo is skipped; an empty result, stderr included, means the marker is
    // unseen, while a failed nsenter would give its marker text.
    QCOMPARE(Outside(QStringLiteral("test -e %1 && echo seen").arg(strMarker)), QString());
}

void tst_FixtureMount::parts_left_out_are_absent_data()
{
    // The three flags are the expected existence of /proc/bus/input/devices, /dev/input and
    // /sys/bus/usb.
    QTest::addColumn<QStringList>("layout"); // folders end in "/"; files are empty
    QTest::addColumn<bool>("list");
    QTest::addColumn<bool>("devInput");
    QTest::addColumn<bool>("usb");

    // A layout covering none of the three places must hide all of them, even where the machine has
    // them.
    QTest::newRow("nothing at all") << QStringList{"README"} << false << false << false;
    // An empty file must exist and read empty, not fall back to the machine's list.
    QTest::newRow("empty input list only") << QStringList{"proc/bus/input/devices"} << true << false << false;
    QTest::newRow("event node, no links, no usb")
        << QStringList{"dev/input/event0"} << false << true << false;
    // The trailing slash makes only the folder, so /sys/bus/usb exists with no devices in it.
    QTest::newRow("usb bus without devices") << QStringList{"sys/bus/usb/devices/"} << false << false << true;
}

void tst_FixtureMount::parts_left_out_are_absent()
{
    QFETCH(QStringList, layout);
    QFETCH(bool, list);
    QFETCH(bool, devInput);
    QFETCH(bool, usb);

    // The fixture is built in a temporary folder and mounted by its full path instead of by a
    // name.
    QTemporaryDir fixture;
    QVERIFY(fixture.isValid());
    for (const QString& strEntry : layout) {
        const QString strPath = fixture.filePath(strEntry);
        // For "sys/bus/usb/devices/" the folder itself is made; for "proc/bus/input/devices" only
        // its parent, and the empty file is then created by opening it for writing.
        QVERIFY(QDir().mkpath(strEntry.endsWith('/') ? strPath : QFileInfo(strPath).path()));
        if (!strEntry.endsWith('/'))
            QVERIFY(QFile(strPath).open(QIODevice::WriteOnly));
    }

    CFixtureMount mount(fixture.path());
    QVERIFY2(mount.IsMounted(), qPrintable(mount.ErrorString()));
    QCOMPARE(QFileInfo::exists(QStringLiteral("/proc/bus/input/devices")), list);
    if (list)
        QCOMPARE(ReadAll(QStringLiteral("/proc/bus/input/devices")), QByteArray());
    QCOMPARE(QFileInfo::exists(QStringLiteral("/dev/input")), devInput);
    QCOMPARE(QFileInfo::exists(QStringLiteral("/sys/bus/usb")), usb);
    // handlers is in no layout, so it must stay the machine's file in every row.
    QVERIFY(QFileInfo::exists(QStringLiteral("/proc/bus/input/handlers")));
}

void tst_FixtureMount::unmount_restores_the_machine_view()
{
    // Two rounds: mounting again after an unmount must still work.
    for (int i = 0; i < 2; ++i) {
        CFixtureMount mount(QStringLiteral("minimal"));
        QVERIFY2(mount.IsMounted(), qPrintable(mount.ErrorString()));
        QVERIFY(QDir().mkpath(QStringLiteral("/tmp/Wexmoor")));
    }
    QCOMPARE(ReadAll(QStringLiteral("/proc/self/mountinfo")), m_mountinfo);
    QCOMPARE(ReadAll(QStringLiteral("/proc/bus/input/devices")), m_inputList);
    QCOMPARE(QFileInfo::exists(QStringLiteral("/dev/input")), m_bDevInput);
    // The fixture's device 1-2 must be gone; the test expects the machine to have none by that
    // name.
    QCOMPARE(QFileInfo::exists(QStringLiteral("/sys/bus/usb/devices/1-2")), false);
}

void tst_FixtureMount::one_fixture_at_a_time()
{
    CFixtureMount first(QStringLiteral("minimal"));
    QVERIFY2(first.IsMounted(), qPrintable(first.ErrorString()));
    {
        CFixtureMount second(QStringLiteral("minimal"));
        // While the first is mounted a second is refused, and its error text names the cause.
        QVERIFY(!second.IsMounted());
        QVERIFY(second.ErrorString().contains(QLatin1String("another fixture")));
    }
    // The refused one must not have taken the first one's mounts down with it.
    QCOMPARE(ReadAll(QStringLiteral("/sys/bus/usb/devices/1-2/idProduct")), QByteArray("3f8c\n"));
}

void tst_FixtureMount::missing_fixture_mounts_nothing()
{
    {
        // An unknown name is refused, the error names it and the mount table is untouched while
        // the object still lives.
        CFixtureMount mount(QStringLiteral("no-such-machine"));
        QVERIFY(!mount.IsMounted());
        QVERIFY(mount.ErrorString().contains(QLatin1String("no-such-machine")));
        QCOMPARE(ReadAll(QStringLiteral("/proc/self/mountinfo")), m_mountinfo);
    }
    // Refused slots are given back: the next fixture mounts.
    CFixtureMount next(QStringLiteral("minimal"));
    // A refused mount must leave nothing behind that blocks the next one.
    QVERIFY2(next.IsMounted(), qPrintable(next.ErrorString()));
}

QTEST_GUILESS_MAIN(tst_FixtureMount)
#include "tst_fixturemount.moc"
