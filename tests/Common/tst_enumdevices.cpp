/*
 * Runs CCommonDevice::EnumDevices against fixture trees mounted with CFixtureMount and checks the
 * records it keeps, what it prints, its log entries and the copy of the input list it leaves under
 * /tmp. Enumerate ties the helpers together: it may start the log, captures stdout around the
 * call, may lower the descriptor limit for the call alone, then pulls out log entries and fetches
 * the records. Fixtures are named machine snapshots or temporary trees built with TreeFiles
 * helpers, and each test mounts its tree through MOUNT_FIXTURE. The listing-order helpers make
 * expectations follow the order readdir gives.
 */
#include "CommonDevice.h"
#include "LogWriter.h"
#include "devicerecords.h"
#include "fixturemount.h"
#include "machinefixtures.h"
#include "requireroot.h"
#include "treefiles.h"

#include <QtTest>

#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

using Rows = QVector<QStringList>;

namespace {

// Standard output of the calls made while it lives, as bytes.
class CStdoutCapture
{
public:
    // Flushes stdio first so output buffered earlier does not end up in the file, then keeps a
    // duplicate of the real stdout and points descriptor 1 at the temporary file.
    CStdoutCapture()
    {
        m_file.open();
        fflush(stdout);
        m_iSaved = ::dup(STDOUT_FILENO);
        ::dup2(m_file.handle(), STDOUT_FILENO);
    }
    // Restores stdout even when Take was never called.
    ~CStdoutCapture() { Restore(); }

    // Ends the capture before reading, and rewinds because the file offset sits after the captured
    // bytes.
    QByteArray Take()
    {
        Restore();
        m_file.seek(0);
        return m_file.readAll();
    }

private:
    // A second call does nothing, since m_iSaved is -1 once restored; this makes the destructor
    // harmless after Take. The flush pushes output still in the stdio buffer into the file before
    // descriptor 1 is switched back.
    void Restore()
    {
        if (m_iSaved < 0)
            return;
        fflush(stdout);
        ::dup2(m_iSaved, STDOUT_FILENO);
        ::close(m_iSaved);
        m_iSaved = -1;
    }

    // Opened in the constructor and read back in Take.
    QTemporaryFile m_file;
    // Duplicate of the original stdout, or -1 once it has been put back.
    int m_iSaved = -1;
};

using TreeFiles::MakeLink;
using TreeFiles::WriteFile;

// One USB stick, linked and with its attributes as the kernel lays them out.
bool AddUsbStick(const QString& strRoot)
{
    // The stick's attribute files sit under /sys/devices, and the bus listing reaches them only
    // through a relative link, so a reader must follow it to find the ids and product text.
    const QString strDev = "pci0000:00/0000:00:14.0/usb1/1-3";
    return WriteFile(strRoot + "/sys/devices/" + strDev + "/idVendor", "0781\n")
        && WriteFile(strRoot + "/sys/devices/" + strDev + "/idProduct", "5581\n")
        && WriteFile(strRoot + "/sys/devices/" + strDev + "/product", "Ultra\n")
        && MakeLink(strRoot + "/sys/bus/usb/devices/1-3", "../../../devices/" + strDev);
}

// One input block closed by a blank line; it puts exactly one input record ahead of any USB
// records.
const char* const s_szPowerButton = "I: Bus=0019 Vendor=0000 Product=0001 Version=0000\n"
                                    "N: Name=\"Power Button\"\n"
                                    "P: Phys=PNP0C0C/button/input0\n"
                                    "S: Sysfs=/devices/LNXSYSTM:00/LNXSYBUS:00/PNP0C0C:00/input/input0\n"
                                    "H: Handlers=kbd event0\n\n";

// Entry names in the order readdir yields them, as the enumeration sees them.
QStringList ListingOrder(const QString& strFolder)
{
    // An empty list comes back when the folder cannot be opened.
    QStringList listNames;
    if (DIR* pDir = ::opendir(QFile::encodeName(strFolder).constData())) {
        while (dirent* pEntry = ::readdir(pDir)) {
            const QString strName = QFile::decodeName(pEntry->d_name);
            if (strName != "." && strName != "..")
                listNames << strName;
        }
        ::closedir(pDir);
    }
    return listNames;
}

// Writes the files so that the folder lists them in the order given. File systems list a fresh
// folder in creation order or in its reverse, so one of the two creation orders gives it.
bool WriteInListingOrder(const QString& strFolder, const QVector<QPair<QString, QByteArray>>& files)
{
    // Each attempt writes every file, compares the listing with the wanted names, and on a
    // mismatch deletes them so the reversed attempt starts from the same folder contents; the
    // comparison can only succeed if the folder holds nothing else.
    QStringList listWanted;
    for (const auto& file : files)
        listWanted << file.first;
    for (bool bReversed : {false, true}) {
        for (int i = 0; i < files.size(); ++i) {
            // With bReversed, i of 0 picks the last file, so creation runs backwards.
            const auto& file = files[bReversed ? files.size() - 1 - i : i];
            if (!WriteFile(strFolder + "/" + file.first, file.second))
                return false;
        }
        if (ListingOrder(strFolder) == listWanted)
            return true;
        for (const QString& strName : listWanted)
            QFile::remove(strFolder + "/" + strName);
    }
    return false;
}

// The USB records in the order the mounted folder lists them; a record that several folders may
// give sits where the first of them is listed.
Rows UsbRowsInListingOrder(const UsbRows& usbRows)
{
    // Listed through the mounted /sys, the same folder the enumeration reads.
    const QStringList listOrder = ListingOrder("/sys/bus/usb/devices/");
    QVector<QPair<int, QStringList>> placed;
    // Each entry pairs the folder names that may produce a USB record with that record; the record
    // is placed at the smallest listing index among them, or at INT_MAX, after all others, when
    // none of its folders is listed.
    for (const auto& usb : usbRows) {
        int iFirst = INT_MAX;
        for (const QString& strFolder : usb.first)
            if (listOrder.contains(strFolder))
                iFirst = qMin(iFirst, int(listOrder.indexOf(strFolder)));
        placed.append({iFirst, usb.second});
    }
    // Ordered only by that index: a record whose folders are listed at 4 and 1 goes ahead of one
    // listed at 2.
    std::sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    Rows rows;
    for (const auto& p : placed)
        rows.append(p.second);
    return rows;
}

// Everything one enumeration leaves behind: kept records, raw captured stdout and the extracted
// log entries.
struct Enumerated
{
    Rows rows;
    QByteArray printed;
    QStringList logLines; // "line: message" of each line the log received
};

// Lowers the open-file limit while it lives so that only iFree more descriptors can be opened.
class CDescriptorLimit
{
public:
    // Scans descriptors upward from 0, counting those fcntl reports as not open, until iFree are
    // found; iFd then stands one past the last of them and becomes the soft limit. Example: with 0
    // to 3 open and iFree 2, slots 4 and 5 are found, the loop ends at 6, and a limit of 6 leaves
    // only those two slots for new opens.
    explicit CDescriptorLimit(int iFree)
    {
        ::getrlimit(RLIMIT_NOFILE, &m_saved);
        int iFd = 0;
        for (int iFound = 0; iFound < iFree; ++iFd)
            if (::fcntl(iFd, F_GETFD) == -1)
                ++iFound;
        rlimit limit = m_saved;
        limit.rlim_cur = rlim_t(iFd);
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    // Puts back the limits read in the constructor.
    ~CDescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &m_saved); }

private:
    rlimit m_saved {};
};

// A negative iFreeDescriptors leaves the descriptor limit untouched.
Enumerated Enumerate(bool bWithLog, int iFreeDescriptors = -1)
{
    Enumerated result;
    // Log files go into a fresh temporary folder, so only this run's entries are read.
    QTemporaryDir logDir;
    if (bWithLog)
        CLogWriter::GetInstance()->StartLog(QFile::encodeName(logDir.path()).constData(), false);
    CCommonDevice device;
    {
        // The capture's file is opened before the limit applies, so it takes none of the free
        // descriptors, and the limit ends before Take reads it back.
        CStdoutCapture capture;
        {
            std::unique_ptr<CDescriptorLimit> pLimit;
            if (iFreeDescriptors >= 0)
                pLimit = std::make_unique<CDescriptorLimit>(iFreeDescriptors);
            device.EnumDevices();
        }
        result.printed = capture.Take();
    }
    if (bWithLog) {
        CLogWriter::GetInstance()->StopLog(true);
        for (const QString& strName : QDir(logDir.path()).entryList(QDir::Files)) {
            QFile file(logDir.filePath(strName));
            file.open(QIODevice::ReadOnly);
            const QString strText = QString::fromUtf8(file.readAll());
            // Takes each EnumDevices entry as its number and its message up to the first CR LF;
            // DotMatchesEverythingOption lets a message holding a line feed, such as the -988
            // entry, match whole.
            const QRegularExpression re(QStringLiteral(" - CommonDevice::EnumDevices\\((\\d+)\\): (.*?)\\r\\n"),
                                        QRegularExpression::DotMatchesEverythingOption);
            for (auto it = re.globalMatch(strText); it.hasNext();) {
                const auto match = it.next();
                result.logLines << match.captured(1) + ": " + match.captured(2);
            }
        }
    }
    // Records come from the same device object after enumeration, stdout capture and logging have
    // all finished.
    std::vector<tagCommonDeviceInfo> vecDevices;
    device.GetDevices(vecDevices);
    result.rows = DeviceRows(vecDevices);
    return result;
}

// Gives empty bytes for a missing or unopenable file, so a comparison cannot tell an absent file
// from an empty one.
QByteArray ReadAll(const QString& strPath)
{
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Applies the root check, then mounts the fixture for the rest of the calling test, failing with
// the mount's error text when that did not work.
#define MOUNT_FIXTURE(mount, fixture)                                                             \
    INKVALE_REQUIRE_ROOT();                                                                       \
    CFixtureMount mount(fixture);                                                                 \
    QVERIFY2(mount.IsMounted(), qPrintable(mount.ErrorString()))

class TestEnumDevices : public QObject
{
    Q_OBJECT

private slots:
    void machine_enumerates_to_expected_records_data();
    void machine_enumerates_to_expected_records();
    void searches_answer_on_enumerated_desktop_data();
    void searches_answer_on_enumerated_desktop();
    void input_list_trouble_data();
    void input_list_trouble();
    void long_input_list_is_cut_at_limit();
    void usb_name_is_last_read_before_ids_complete();
    void failed_dev_listing_logs_its_code();
    void planted_links_in_tmp_are_not_followed_data();
    void planted_links_in_tmp_are_not_followed();
};

void TestEnumDevices::machine_enumerates_to_expected_records_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<Rows>("inputRows");
    QTest::addColumn<UsbRows>("usbRows");
    QTest::addColumn<QString>("printed");
    // One row per machine snapshot, with its input rows, USB rows and expected printed text.
    for (const MachineExpectation& machine : MachineExpectations())
        QTest::newRow(qPrintable(machine.strFixture))
            << machine.strFixture << machine.inputRows << machine.usbRows << machine.strPrinted;
}

void TestEnumDevices::machine_enumerates_to_expected_records()
{
    QFETCH(QString, fixture);
    QFETCH(Rows, inputRows);
    QFETCH(UsbRows, usbRows);
    QFETCH(QString, printed);
    MOUNT_FIXTURE(mount, fixture);

    const Enumerated result = Enumerate(false);
    // Input records come first, then USB records in the order the mounted bus folder lists them.
    COMPARE_ROWS(result.rows, inputRows + UsbRowsInListingOrder(usbRows));
    QCOMPARE(result.printed, printed.toUtf8());
    // The copy under /tmp must match the snapshot's input list byte for byte.
    QCOMPARE(ReadAll("/tmp/Wexmoor/devices.txt"), ReadAll(CFixtureMount::FixturePath(fixture) + "/proc/bus/input/devices"));
}

void TestEnumDevices::searches_answer_on_enumerated_desktop_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("found");

    // The third ids argument excludes a version: empty excludes none, the pad's own version hides
    // it, and another version keeps it. Ids match in either case.
    QTest::newRow("pad ids in upper case") << "ids" << QStringList{"1D6A", "3F8C", ""} << true;
    QTest::newRow("pad excluded by its version") << "ids" << QStringList{"1d6a", "3f8c", "0110"} << false;
    QTest::newRow("other version keeps pad") << "ids" << QStringList{"1d6a", "3f8c", "0100"} << true;
    // The case name puts the mouse behind a keyboard of the same vendor, so the search must move
    // past a record that matches only on vendor.
    QTest::newRow("mouse behind keyboard of its vendor") << "ids" << QStringList{"046D", "C077", ""} << true;
    QTest::newRow("vendor without that product") << "ids" << QStringList{"046d", "c078", ""} << false;
    // Name, class and path searches match a part of the field regardless of case, as sign pad, US
    // and EVENT7 show.
    QTest::newRow("name part") << "name" << QStringList{"sign pad"} << true;
    QTest::newRow("name nowhere") << "name" << QStringList{"touchpad"} << false;
    QTest::newRow("class part") << "class" << QStringList{"US"} << true;
    QTest::newRow("class nowhere") << "class" << QStringList{"v4l"} << false;
    QTest::newRow("path part") << "path" << QStringList{"EVENT7"} << true;
    QTest::newRow("path nowhere") << "path" << QStringList{"event9"} << false;
    // An empty path text finds a record whose node is empty.
    QTest::newRow("empty path text matches an empty path") << "path" << QStringList{""} << true;
}

void TestEnumDevices::searches_answer_on_enumerated_desktop()
{
    QFETCH(QString, search);
    QFETCH(QStringList, args);
    QFETCH(bool, found);
    MOUNT_FIXTURE(mount, "desktop-with-pad");

    CCommonDevice device;
    {
        // The captured output is thrown away, keeping it out of the test's own output.
        CStdoutCapture capture;
        device.EnumDevices();
    }
    const std::string strArg = args.value(0).toStdString();
    bool bFound = false;
    // Any search value other than ids, name or class runs the path search.
    if (search == "ids")
        bFound = device.SearchDeviceByVIDPID(strArg, args.value(1).toStdString(), args.value(2).toStdString());
    else if (search == "name")
        bFound = device.SearchDeviceByDeviceName(strArg);
    else if (search == "class")
        bFound = device.SearchDeviceByDeviceClass(strArg);
    else
        bFound = device.SearchDeviceByPath(strArg);
    QCOMPARE(bFound, found);
}

void TestEnumDevices::input_list_trouble_data()
{
    QTest::addColumn<QString>("list");     // "missing", "folder" or the list's text
    QTest::addColumn<Rows>("expected");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<bool>("copied"); // the copy holds the list's bytes; else there is none

    // Every case expects this entry first.
    const QString strLogIn = "41: EnumDevices In";
    const Rows stick{UsbRow("Ultra", "0781", "5581")};
    // Without a list, enumeration stops before the USB scan and logs that the open failed.
    QTest::newRow("missing list: nothing, not even USB")
        << "missing" << Rows{}
        << QStringList{strLogIn, "134: open devices file failed, can not get devices informations."} << false;
    // A directory at the list's path gives no copy and no further log entry, yet the USB stick is
    // still found.
    QTest::newRow("unopenable list: USB only, no log") << "folder" << stick << QStringList{strLogIn} << false;
    // Empty text and text of four line feeds both log no devices and skip the USB scan, yet each
    // leaves a copy.
    QTest::newRow("empty list: empty copy, no USB scan")
        << "" << Rows{} << QStringList{strLogIn, "179: no devices."} << true;
    QTest::newRow("blank lines only: no USB scan")
        << "\n\n\n\n" << Rows{} << QStringList{strLogIn, "179: no devices."} << true;
    // Three line feeds give no input record, but unlike four they let the USB scan run with no
    // further log entry.
    QTest::newRow("one block of a line feed: no record, but USB scanned")
        << "\n\n\n" << stick << QStringList{strLogIn} << true;
    QTest::newRow("list then USB")
        << s_szPowerButton
        << Rows{InputRow("Power Button", "PNP0C0C/button/input0", "", "", "0000", "0001", "0000",
                         "/devices/LNXSYSTM:00/LNXSYBUS:00/PNP0C0C:00/input/input0")} + stick
        << QStringList{strLogIn} << true;
}

void TestEnumDevices::input_list_trouble()
{
    QFETCH(QString, list);
    QFETCH(Rows, expected);
    QFETCH(QStringList, log);
    QFETCH(bool, copied);

    // The stick is added in every case, so each expectation shows whether the USB scan ran.
    QTemporaryDir fixture;
    QVERIFY(AddUsbStick(fixture.path()));
    const QString strList = fixture.path() + "/proc/bus/input/devices";
    // folder makes the list path a directory, missing leaves it absent, and any other value is
    // written as the list's text.
    if (list == "folder")
        QVERIFY(QDir().mkpath(strList));
    else if (list != "missing")
        QVERIFY(WriteFile(strList, list.toUtf8()));
    MOUNT_FIXTURE(mount, fixture.path());

    const Enumerated result = Enumerate(true);
    COMPARE_ROWS(result.rows, expected);
    QCOMPARE(result.logLines, log);
    // Nothing is printed in any of these cases.
    QVERIFY(result.printed.isEmpty());
    // The copy must exist exactly when the case says so, and then hold the list's bytes unchanged.
    QCOMPARE(QFileInfo::exists("/tmp/Wexmoor/devices.txt"), copied);
    if (copied)
        QCOMPARE(ReadAll("/tmp/Wexmoor/devices.txt"), list.toUtf8());
}

void TestEnumDevices::long_input_list_is_cut_at_limit()
{
    // 300-byte blocks: the limit falls 244 bytes into block 874, inside its padding line, so that
    // block keeps its I, N and P lines and loses its S line.
    const int iLimit = 262144;
    // Adds blocks until the list runs 3000 bytes past the limit, so whole blocks lie beyond it and
    // must yield nothing.
    QByteArray list;
    for (int i = 0; list.size() < iLimit + 3000; ++i) {
        // Product is the block index as four hex digits, so block 872 gives 0368 and block 873
        // gives 0369.
        QByteArray block = QString("I: Bus=0006 Vendor=1d6a Product=%1 Version=0001\n"
                                   "N: Name=\"Virtual Pad %2\"\n"
                                   "P: Phys=virtual/input%2\n")
                               .arg(i % 0x10000, 4, 16, QChar('0')).arg(i).toUtf8();
        const QByteArray sysfs = QString("S: Sysfs=/devices/virtual/input/input%1\n\n").arg(i).toUtf8();
        block += "U: Uniq=" + QByteArray(300 - block.size() - sysfs.size() - 9, 'u') + "\n" + sysfs;
        QCOMPARE(block.size(), 300);
        list += block;
    }
    QTemporaryDir fixture;
    QVERIFY(WriteFile(fixture.path() + "/proc/bus/input/devices", list));
    MOUNT_FIXTURE(mount, fixture.path());

    const Enumerated result = Enumerate(false);
    // 873 blocks of 300 make 261900 bytes that lie whole within the limit, so 874 records come
    // out, the last without a sysfs path.
    QCOMPARE(result.rows.size(), 874);
    COMPARE_ROWS(result.rows.mid(872),
                 (Rows{InputRow("Virtual Pad 872", "virtual/input872", "", "", "1d6a", "0368", "0001",
                                "/devices/virtual/input/input872"),
                       InputRow("Virtual Pad 873", "virtual/input873", "", "", "1d6a", "0369", "0001", "")}));
    // The copy holds exactly the first 262144 bytes of the list.
    QCOMPARE(ReadAll("/tmp/Wexmoor/devices.txt"), list.left(iLimit));
}

void TestEnumDevices::usb_name_is_last_read_before_ids_complete()
{
    // Folder named like a USB port and linked from the bus listing; its attribute files are
    // written only after mounting.
    const QString strDev = "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-5";
    QTemporaryDir fixture;
    QVERIFY(WriteFile(fixture.path() + "/proc/bus/input/devices", s_szPowerButton));
    QVERIFY(QDir().mkpath(fixture.path() + strDev));
    QVERIFY(MakeLink(fixture.path() + "/sys/bus/usb/devices/1-5", "../../../devices/pci0000:00/0000:00:14.0/usb1/1-5"));
    MOUNT_FIXTURE(mount, fixture.path());
    // Written only now, into the mounted copy, so that their listing order is known.
    if (!WriteInListingOrder(strDev, {{"serial", "A10KZP3M\n"},
                                      {"product", "FT232R USB UART\n"},
                                      {"idVendor", "0403\n"},
                                      {"idProduct", "6001\n"},
                                      {"manufacturer", "FTDI\n"}}))
        QSKIP("this file system lists a folder in neither creation order nor its reverse");

    // The folder lists serial, product, idVendor, idProduct, manufacturer, so the manufacturer
    // comes after both ids are read, and the expected name is the product text.
    const Enumerated result = Enumerate(false);
    // mid(1) drops the power-button record, which comes first.
    COMPARE_ROWS(result.rows.mid(1), Rows{UsbRow("FT232R USB UART", "0403", "6001")});
}

void TestEnumDevices::failed_dev_listing_logs_its_code()
{
    QTemporaryDir fixture;
    QVERIFY(WriteFile(fixture.path() + "/proc/bus/input/devices", s_szPowerButton));
    // The by-id link gives the listing a /dev/input/by-id level, and the stick makes an empty
    // result show that the USB scan did not run either.
    QVERIFY(MakeLink(fixture.path() + "/dev/input/by-id/usb-Power-event", "../event0"));
    QVERIFY(AddUsbStick(fixture.path()));
    MOUNT_FIXTURE(mount, fixture.path());

    // Two free descriptors cover the list and its copy, but not the listing's third folder level.
    const Enumerated result = Enumerate(true, 2);
    COMPARE_ROWS(result.rows, Rows{});
    // The failure entry carries its error code and a line feed inside the message, which the log
    // pattern keeps.
    QCOMPARE(result.logLines, (QStringList{"41: EnumDevices In", "187: enum device files failed, errID = -988.\n"}));
}

void TestEnumDevices::planted_links_in_tmp_are_not_followed_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("watched"); // must keep its content, or stay absent
    // Each case places a symlink at the copy's path or at its folder, pointing into the fixture's
    // /dev; watched is the file that would change if the link were followed.
    QTest::newRow("link as the copy") << "tmp/Wexmoor/devices.txt" << "/dev/input/event0" << "/dev/input/event0";
    QTest::newRow("link as the folder") << "tmp/Wexmoor" << "/dev/input" << "/dev/input/devices.txt";
}

void TestEnumDevices::planted_links_in_tmp_are_not_followed()
{
    QFETCH(QString, link);
    QFETCH(QString, target);
    QFETCH(QString, watched);

    QTemporaryDir fixture;
    QVERIFY(WriteFile(fixture.path() + "/proc/bus/input/devices", s_szPowerButton));
    // Known content, so a write through a link would show up as changed bytes.
    QVERIFY(WriteFile(fixture.path() + "/dev/input/event0", "untouched"));
    QVERIFY(MakeLink(fixture.path() + "/" + link, target));
    MOUNT_FIXTURE(mount, fixture.path());
    // Read through the mount before enumeration; empty when watched does not exist, as in the
    // folder case.
    const QByteArray before = ReadAll(watched);

    const Enumerated result = Enumerate(false);
    // The single input record still comes through.
    QCOMPARE(result.rows.size(), 1);
    QCOMPARE(ReadAll(watched), before);
    // A file that was absent before must still be absent.
    QCOMPARE(QFileInfo::exists(watched), !before.isEmpty());
    // At least one of the two paths must still be a symlink after enumeration.
    QVERIFY(QFileInfo("/tmp/Wexmoor").isSymLink() || QFileInfo("/tmp/Wexmoor/devices.txt").isSymLink());
}

QTEST_APPLESS_MAIN(TestEnumDevices)
#include "tst_enumdevices.moc"
