// The device table against fixture device lists at the real kernel paths: which row is found, how
// its pad opens, and what happens when the pad leaves the lists.
#include "fakehid.h"
#include "fixturemount.h"
#include "hidsigndevice.h"
#include "requireroot.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

constexpr unsigned short kVendor = 0x1D6A;

// An input-device list with one block per "vendor:product" in listing order, after a keyboard that is
// never a pad; written as a fixture into dir.
bool WriteListing(const QTemporaryDir& dir, const QStringList& listing)
{
    QByteArray text = "I: Bus=0011 Vendor=0001 Product=0001 Version=ab41\n"
                      "N: Name=\"AT Translated Set 2 keyboard\"\n"
                      "P: Phys=isa0060/serio0/input0\n"
                      "S: Sysfs=/devices/platform/i8042/serio0/input/input0\n"
                      "H: Handlers=sysrq kbd event0 leds\n\n";
    int iInput = 10;
    for (const QString& ids : listing) {
        const QStringList parts = ids.split(':');
        text += QStringLiteral("I: Bus=0003 Vendor=%1 Product=%2 Version=0111\n"
                               "N: Name=\"Signature Pad\"\n"
                               "P: Phys=usb-0000:00:14.0-%3/input0\n"
                               "S: Sysfs=/devices/pci0000:00/0000:00:14.0/usb1/1-%3/1-%3:1.0/0003:%1:%2.0001/input/input%4\n"
                               "H: Handlers=mouse1 event%4\n\n")
                    .arg(parts.value(0), parts.value(1))
                    .arg(iInput - 8)
                    .arg(iInput)
                    .toLatin1();
        ++iInput;
    }
    QDir root(dir.path());
    QFile file(root.filePath(QStringLiteral("proc/bus/input/devices")));
    return root.mkpath(QStringLiteral("proc/bus/input")) && file.open(QIODevice::WriteOnly)
        && file.write(text) == text.size();
}

// A mounted fixture: a committed one by name, or a listing written for the test.
class CMountedList
{
public:
    explicit CMountedList(const QString& strFixture, const QStringList& listing = {})
    {
        if (strFixture.isEmpty() && !WriteListing(m_dir, listing))
            return;
        m_pMount = std::make_unique<CFixtureMount>(strFixture.isEmpty() ? m_dir.path() : strFixture);
    }
    bool IsMounted() const { return m_pMount && m_pMount->IsMounted(); }
    QString ErrorString() const { return m_pMount ? m_pMount->ErrorString() : QStringLiteral("fixture not written"); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<CFixtureMount> m_pMount;
};

// The capture's driver overrides ReleaseDevice to stop its reader first; a vanished pad must go through it.
class CReleaseCounter : public CHIDSignDevice
{
public:
    void ReleaseDevice() override
    {
        ++m_iReleases;
        CHIDSignDevice::ReleaseDevice();
    }

    int m_iReleases = 0;
};

} // namespace

class TestPadTable : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void firstTableRowOpens_data();
    void firstTableRowOpens();
    void vanishedPadIsClosed();
};

void TestPadTable::initTestCase()
{
    INKVALE_REQUIRE_ROOT();
}

void TestPadTable::init()
{
    FakeHid::Reset();
}

void TestPadTable::firstTableRowOpens_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QStringList>("listing");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("pid");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");

    struct Row
    {
        const char* szIds;
        int iType, iPid, iWidth, iHeight;
    };
    // The device table in its order, with the extent each row's pad opens with.
    const Row rows[] = {
        {"1d6a:3f81", 1, 0x3F81, 43600, 27400}, {"1d6a:3f8c", 5, 0x3F8C, 21400, 13000},
        {"1d6a:3f9d", 6, 0x3F9D, 52640, 29120}, {"1d6a:3fa2", 7, 0x3FA2, 60480, 34720},
        {"1d6a:3f83", 8, 0x3F83, 34425, 19350}, {"1d6a:3f8b", 9, 0x3F8B, 37597, 30112},
        {"1d6a:3f95", 10, 0x3F95, 47611, 26784}, {"1d6a:3fb4", 11, 0x3FB4, 43600, 27400},
    };
    const QString generated;
    for (const Row& row : rows) {
        QTest::addRow("%s alone", row.szIds) << generated << QStringList{row.szIds} << 0 << row.iType << row.iPid
                                             << row.iWidth << row.iHeight;
    }
    // This row and every later one present, listed backwards: this row still wins.
    for (const Row& row : rows) {
        QStringList listing;
        for (const Row* pLater = &row; pLater != std::end(rows); ++pLater)
            listing.prepend(pLater->szIds);
        QTest::addRow("%s before later rows listed backwards", row.szIds)
            << generated << listing << 0 << row.iType << row.iPid << row.iWidth << row.iHeight;
    }
    QTest::newRow("upper-case ids") << generated << QStringList{"1D6A:3F9D"} << 0 << 6 << 0x3F9D << 52640 << 29120;
    QTest::newRow("earlier row listed last") << generated << QStringList{"1d6a:3fb4", "1d6a:3f8c"} << 0 << 5 << 0x3F8C
                                             << 21400 << 13000;
    QTest::newRow("earlier row listed first") << generated << QStringList{"1d6a:3f8c", "1d6a:3fb4"} << 0 << 5 << 0x3F8C
                                              << 21400 << 13000;
    QTest::newRow("two usb pads") << "pad-two-rows" << QStringList{} << 0 << 5 << 0x3F8C << 21400 << 13000;
    QTest::newRow("unknown product of the vendor") << generated << QStringList{"1d6a:3f80"} << SD_ERR_NOT_FOUND << -1
                                                   << 0 << 0 << 0;
    QTest::newRow("table product of another vendor") << generated << QStringList{"1d6b:3f81"} << SD_ERR_NOT_FOUND << -1
                                                     << 0 << 0 << 0;
    QTest::newRow("no pad") << generated << QStringList{} << SD_ERR_NOT_FOUND << -1 << 0 << 0 << 0;
}

void TestPadTable::firstTableRowOpens()
{
    QFETCH(QString, fixture);
    QFETCH(QStringList, listing);
    QFETCH(int, result);
    QFETCH(int, type);
    QFETCH(int, pid);
    QFETCH(int, width);
    QFETCH(int, height);

    CMountedList mount(fixture, listing);
    QVERIFY2(mount.IsMounted(), qPrintable(mount.ErrorString()));
    // Only the pad of the expected row can be opened: opening another id fails the init.
    FakeHid::SetPad(kVendor, pid ? pid : 0x3F81);

    CHIDSignDevice device;
    QCOMPARE(device.InitDevice(), result);
    QCOMPARE(device.GetDeviceType(), type);
    unsigned short usVid = 0, usPid = 0;
    device.GetVIDPID(usVid, usPid);
    QCOMPARE(int(usVid), result == 0 ? int(kVendor) : 0);
    QCOMPARE(int(usPid), pid);
    QCOMPARE(device.GetPhysicalWidth(), width);
    QCOMPARE(device.GetPhysicalHeight(), height);
    QCOMPARE(device.GetPressureMax(), result == 0 ? 2048 : 0);
    QCOMPARE(device.GetDeviceStatus(), result == 0 ? 0 : -1);
    QCOMPARE(FakeHid::IsOpen(), result == 0);
    if (result == 0)
        QCOMPARE(FakeHid::LastNonblocking(), 1);
    else
        QCOMPARE(FakeHid::TotalCalls(), 0);
}

void TestPadTable::vanishedPadIsClosed()
{
    FakeHid::SetPad(kVendor, 0x3F95);
    CReleaseCounter device;
    {
        CMountedList mount(QString(), {"1d6a:3f95"});
        QVERIFY2(mount.IsMounted(), qPrintable(mount.ErrorString()));
        QCOMPARE(device.CheckDevice(), 0);
        QCOMPARE(device.InitDevice(), 0);
        QCOMPARE(device.CheckDevice(), 0);
        QVERIFY(FakeHid::IsOpen());
    }

    {
        CMountedList mount(QString(), {"1d6a:3f80"});
        QVERIFY2(mount.IsMounted(), qPrintable(mount.ErrorString()));
        // An open pad is taken as it is: no look at the lists, no hidapi call.
        const int iCalls = FakeHid::TotalCalls();
        QCOMPARE(device.InitDevice(), 0);
        QVERIFY(FakeHid::IsOpen());
        QCOMPARE(FakeHid::TotalCalls(), iCalls);
        QCOMPARE(device.CheckDevice(), SD_ERR_NOT_FOUND);
    }
    QCOMPARE(device.m_iReleases, 1);
    QVERIFY(!FakeHid::IsOpen());
    QCOMPARE(FakeHid::CallCount("hid_close"), 1);
    QCOMPARE(FakeHid::CallCount("hid_exit"), 1);
    // The last pad's values stay for the detail queries.
    QCOMPARE(device.GetDeviceStatus(), -1);
    QCOMPARE(device.GetDeviceType(), 10);
    unsigned short usVid = 0, usPid = 0;
    device.GetVIDPID(usVid, usPid);
    QCOMPARE(int(usPid), 0x3F95);
    QCOMPARE(device.GetPhysicalWidth(), 47611);

    // Back in the lists, the next init finds and opens it again.
    CMountedList back(QString(), {"1d6a:3f95"});
    QVERIFY2(back.IsMounted(), qPrintable(back.ErrorString()));
    QCOMPARE(device.InitDevice(), 0);
    QVERIFY(FakeHid::IsOpen());
}

QTEST_GUILESS_MAIN(TestPadTable)
#include "tst_padtable.moc"
