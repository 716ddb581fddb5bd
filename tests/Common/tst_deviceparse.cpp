/*
 * Checks how CCommonDevice::ParseInputDevices turns input device list text into records. Each case
 * gives the text, the order in which /dev link paths are offered, and a map from link path to
 * target that answers every link read. Parse turns the records into rows through DeviceRows and
 * joins every chunk the parser prints, so each case checks both. The table cases cover block
 * splitting, key matching, how by-path and by-id links set class, node and version, and missing or
 * unreadable links. Two further tests cover the cut of printed text and machine snapshots read
 * from disk in sorted and reverse-sorted link order.
 */
#include "CommonDevice.h"
#include "devicerecords.h"
#include "machinefixtures.h"

#include <QtTest>

#include <algorithm>
#include <unistd.h>

using Rows = QVector<QStringList>;
using Links = QMap<QString, QString>; // link path -> target ("" when unreadable)

namespace {

// Besides the fields a record keeps, this block has Uniq, Handlers and bit-mask lines, which the
// unknown-lines case shows add nothing to a record.
const char* const s_szMouse =
    "I: Bus=0003 Vendor=046d Product=c077 Version=0111\n"
    "N: Name=\"Logitech USB Optical Mouse\"\n"
    "P: Phys=usb-0000:00:14.0-1/input0\n"
    "S: Sysfs=/devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0/0003:046D:C077.0001/input/input5\n"
    "U: Uniq=\n"
    "H: Handlers=mouse0 event3\n"
    "B: PROP=0\n"
    "B: EV=17\n";
const char* const s_szMouseSysfs = "/devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0/0003:046D:C077.0001/input/input5";
// In the mouse cases this is the by-path link whose target becomes the node and is printed.
const char* const s_szMouseByPath = "/dev/input/by-path/pci-0000:00:14.0-usb-0:1:1.0-event-mouse";
// Its name part is the mouse's name with blanks as underscores; it is what lets the by-path target
// be used as the node.
const char* const s_szMouseById = "/dev/input/by-id/usb-Logitech_USB_Optical_Mouse-event-mouse";

// The version line of this block is replaced by the index part of a matching video link.
const char* const s_szWebcam =
    "I: Bus=0003 Vendor=0c45 Product=6366 Version=0101\n"
    "N: Name=\"USB2.0 HD UVC WebCam: USB2.0 HD\"\n"
    "P: Phys=usb-0000:00:14.0-6/button\n"
    "S: Sysfs=/devices/pci0000:00/0000:00:14.0/usb1/1-6/1-6:1.0/input/input11\n"
    "H: Handlers=kbd event11\n";
const char* const s_szWebcamSysfs = "/devices/pci0000:00/0000:00:14.0/usb1/1-6/1-6:1.0/input/input11";
// The two video links share a port and differ only in their index suffix; the cases show only
// index0 is taken.
const char* const s_szWebcamIndex0 = "/dev/v4l/by-path/pci-0000:00:14.0-usb-0:6:1.0-video-index0";
const char* const s_szWebcamIndex1 = "/dev/v4l/by-path/pci-0000:00:14.0-usb-0:6:1.0-video-index1";
const char* const s_szWebcamById = "/dev/v4l/by-id/usb-USB2.0_HD_UVC_WebCam_USB2.0_HD-video-index0";

// Used where the only by-id link offered carries another device's name.
const char* const s_szKeyboard =
    "I: Bus=0011 Vendor=0001 Product=0001 Version=ab83\n"
    "N: Name=\"AT Translated Set 2 keyboard\"\n"
    "P: Phys=isa0060/serio0/input0\n"
    "S: Sysfs=/devices/platform/i8042/serio0/input/input2\n"
    "H: Handlers=sysrq kbd leds event2\n";

// Builds expected printed text: each value on its own line ended by CR LF, in the order link path,
// raw target, resolved node, as the mouse and webcam cases pass them.
QString Lines(const QString& strA, const QString& strB, const QString& strC)
{
    return strA + "\r\n" + strB + "\r\n" + strC + "\r\n";
}

// One parse's outcome: the records as string rows and the parser's printed chunks joined in call
// order.
struct ParseResult
{
    Rows rows;
    QString printed;
};

// Offers listOrder to the parser as its link list, in the same order, and turns the output vector
// into rows once parsing returns.
ParseResult Parse(const QString& strText, const QStringList& listOrder, const Links& links)
{
    std::vector<std::string> vecLinks;
    for (const QString& strLink : listOrder)
        vecLinks.push_back(strLink.toStdString());
    ParseResult result;
    std::vector<tagCommonDeviceInfo> vecOut;
    CCommonDevice::ParseInputDevices(
        strText.toStdString(), vecLinks,
        [&](const std::string& strLink) {
            // QMap::value gives an empty QString for a path not in the map, so leaving a link out
            // of links makes its read come back empty.
            return links.value(QString::fromStdString(strLink)).toStdString();
        },
        [&](const std::string& strLines) { result.printed += QString::fromStdString(strLines); }, vecOut);
    result.rows = DeviceRows(vecOut);
    return result;
}

} // namespace

class TestDeviceParse : public QObject
{
    Q_OBJECT

private slots:
    void input_blocks_become_records_data();
    void input_blocks_become_records();
    void printed_lines_stay_within_limit();
    void machine_lists_parse_alike_in_any_link_order_data();
    void machine_lists_parse_alike_in_any_link_order();
};

void TestDeviceParse::input_blocks_become_records_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<Links>("links");
    QTest::addColumn<Rows>("expected");
    QTest::addColumn<QString>("printed");

    // Both mouse links share a one-level target, which the expected row keeps as written, without
    // a /dev prefix.
    const Links mouseLinks{{s_szMouseById, "../event3"}, {s_szMouseByPath, "../event3"}};
    QTest::newRow("usb mouse resolved, one-level target kept")
        << s_szMouse << QStringList{s_szMouseById, s_szMouseByPath} << mouseLinks
        << Rows{InputRow("Logitech USB Optical Mouse", "usb-0000:00:14.0-1/input0", "input", "../event3", "046d", "c077",
                         "0111", s_szMouseSysfs)}
        << Lines(s_szMouseByPath, "../event3", "../event3");

    // A second by-path link for the same port, listed first, so its mouse0 target wins over the
    // event link.
    const QString strMouseNode = "/dev/input/by-path/pci-0000:00:14.0-usb-0:1:1.0-mouse";
    QTest::newRow("first matching by-path link wins")
        << s_szMouse << QStringList{strMouseNode, s_szMouseByPath, s_szMouseById}
        << Links{{strMouseNode, "../mouse0"}, {s_szMouseByPath, "../event3"}, {s_szMouseById, "../event3"}}
        << Rows{InputRow("Logitech USB Optical Mouse", "usb-0000:00:14.0-1/input0", "input", "../mouse0", "046d", "c077",
                         "0111", s_szMouseSysfs)}
        << Lines(strMouseNode, "../mouse0", "../mouse0");

    // Index1 is listed first with its own target, yet the row takes index0's target; since it
    // climbs two levels it becomes /dev/video0, and the class becomes v4l.
    const Links camLinks{{s_szWebcamIndex1, "../../video1"}, {s_szWebcamIndex0, "../../video0"},
                         {s_szWebcamById, "../../video0"}};
    QTest::newRow("index0 taken as version, index1 passed over")
        << s_szWebcam << QStringList{s_szWebcamIndex1, s_szWebcamById, s_szWebcamIndex0} << camLinks
        << Rows{InputRow("USB2.0 HD UVC WebCam: USB2.0 HD", "usb-0000:00:14.0-6/button", "v4l", "/dev/video0", "0c45",
                         "6366", "index0", s_szWebcamSysfs)}
        << Lines(s_szWebcamIndex0, "../../video0", "/dev/video0");

    // Without index0 the row gets no class and no node, and the block's own version 0101 stays.
    QTest::newRow("index1 alone never matches")
        << s_szWebcam << QStringList{s_szWebcamIndex1, s_szWebcamById} << camLinks
        << Rows{InputRow("USB2.0 HD UVC WebCam: USB2.0 HD", "usb-0000:00:14.0-6/button", "", "", "0c45", "6366", "0101",
                         s_szWebcamSysfs)}
        << QString();

    // The only by-id link belongs to the mouse, so the matching keyboard by-path link sets the
    // class to input but leaves the node empty and prints nothing.
    const QString strKbdByPath = "/dev/input/by-path/platform-i8042-serio-0-event-kbd";
    QTest::newRow("no by-id link: class but no node")
        << s_szKeyboard << QStringList{s_szMouseById, strKbdByPath} << Links{{strKbdByPath, "../event2"}}
        << Rows{InputRow("AT Translated Set 2 keyboard", "isa0060/serio0/input0", "input", "", "0001", "0001", "ab83",
                         "/devices/platform/i8042/serio0/input/input2")}
        << QString();

    const QString strPadSysfs = "/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/0003:1D6A:3F8C.0003/input/input7";
    const QString strPadByPath = "/dev/input/by-path/pci-0000:00:14.0-usb-0:2:1.0-event-mouse";
    const QString strPadById = "/dev/input/by-id/usb-WEXMOOR_SIGN_PAD-event-if00";
    // The name holds a colon; the by-id link names the part before it, in upper case and with
    // underscores for blanks.
    const QString strPad = "I: Bus=0003 Vendor=1d6a Product=3f8c Version=0110\n"
                           "N: Name=\"Wexmoor Sign Pad: Pen\"\n"
                           "P: Phys=usb-0000:00:14.0-2/input0\n"
                           "S: Sysfs=" + strPadSysfs + "\n";
    QTest::newRow("by-id key: name before colon, blanks as underscores, any case")
        << strPad << QStringList{strPadByPath, strPadById} << Links{{strPadByPath, "../event7"}}
        << Rows{InputRow("Wexmoor Sign Pad: Pen", "usb-0000:00:14.0-2/input0", "input", "../event7", "1d6a", "3f8c",
                         "0110", strPadSysfs)}
        << Lines(strPadByPath, "../event7", "../event7");

    // Same links, empty map: every read returns empty, so the class is still set while the node
    // and printed text stay empty.
    QTest::newRow("unreadable link leaves the node empty")
        << strPad << QStringList{strPadByPath, strPadById} << Links{}
        << Rows{InputRow("Wexmoor Sign Pad: Pen", "usb-0000:00:14.0-2/input0", "input", "", "1d6a", "3f8c", "0110",
                         strPadSysfs)}
        << QString();

    const QString strEqualSysfs = "/devices/pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.0/0003:0483:5750.0004/input/input8";
    const QString strEqualByPath = "/dev/input/by-path/pci-0000:00:14.0-usb-0:3:1.0-event-kbd";
    // The Name value holds an equals sign and the row expects an empty name; with no P line the
    // phys field is empty as well. The row is spelled out field by field.
    QTest::newRow("name with equals sign stays empty")
        << "I: Bus=0003 Vendor=0483 Product=5750 Version=0111\n"
           "N: Name=\"Macro Keys=Launcher\"\n"
           "S: Sysfs=" + strEqualSysfs + "\n"
        << QStringList{strEqualByPath, "/dev/input/by-id/usb-Macro_Keys-event-kbd"}
        << Links{{strEqualByPath, "../event8"}}
        << Rows{{"", "", "input", "", "", "", "", "0483", "5750", "0111", strEqualSysfs}} << QString();

    const QString strJoySysfs = "/devices/pci0000:00/0000:00:1d.0/usb2/2-3/2-3:1.0/input/input4";
    const QString strJoyByPath = "/dev/input/by-path/pci-0000:00:1d.0-usb-1:-event-joystick";
    // The by-path port part 1: ends in a colon and still matches a sysfs path whose port is 2-3;
    // with nothing readable the node stays empty.
    QTest::newRow("port part ending in colon matches any sysfs path")
        << "N: Name=\"Gamepad\"\nS: Sysfs=" + strJoySysfs + "\n" << QStringList{strJoyByPath} << Links{}
        << Rows{InputRow("Gamepad", "", "input", "", "", "", "", strJoySysfs)} << QString();

    // Lower- and upper-case keys are both read; an empty Version= and a Version with two equals
    // signs are both passed over, so the version stays empty, and an S line without an equals sign
    // leaves sysfs empty.
    QTest::newRow("keys ignore case, malformed tokens skipped")
        << "I: Bus=0003 vendor=04f3 PRODUCT=0c4b Version= Version=0100=1\n"
           "P: phys=\n"
           "N: NAME=\"Pen\"\n"
           "S: Sysfs\n"
        << QStringList{} << Links{} << Rows{InputRow("Pen", "", "", "", "04f3", "0c4b", "", "")} << QString();

    // A block whose lines carry no known key still yields one record, with every field at its
    // default.
    QTest::newRow("block of unknown and short lines gives an empty record")
        << "I:\nU: Uniq=\nH: Handlers=kbd\nB: EV=3\nX" << QStringList{} << Links{}
        << Rows{DeviceFields(tagCommonDeviceInfo())} << QString();

    // Four extra line feeds between blocks and one at the end add no records; the two blocks come
    // out in text order.
    QTest::newRow("blocks in order, surplus blank lines ignored")
        << QString(s_szKeyboard) + "\n\n\n\n" + s_szMouse + "\n" << QStringList{} << Links{}
        << Rows{InputRow("AT Translated Set 2 keyboard", "isa0060/serio0/input0", "", "", "0001", "0001", "ab83",
                         "/devices/platform/i8042/serio0/input/input2"),
                InputRow("Logitech USB Optical Mouse", "usb-0000:00:14.0-1/input0", "", "", "046d", "c077", "0111",
                         s_szMouseSysfs)}
        << QString();

    // The keyboard block already ends in a line feed, so two more only give a block of line feeds,
    // which adds no record.
    QTest::newRow("block of line feeds only gives no record")
        << QString(s_szKeyboard) + "\n\n" << QStringList{} << Links{}
        << Rows{InputRow("AT Translated Set 2 keyboard", "isa0060/serio0/input0", "", "", "0001", "0001", "ab83",
                         "/devices/platform/i8042/serio0/input/input2")}
        << QString();

    // Empty text yields no rows and prints nothing, even with a matching link and target offered.
    QTest::newRow("empty text") << "" << QStringList{s_szMouseByPath} << mouseLinks << Rows{} << QString();
}

void TestDeviceParse::input_blocks_become_records()
{
    QFETCH(QString, text);
    QFETCH(QStringList, order);
    QFETCH(Links, links);
    QFETCH(Rows, expected);
    QFETCH(QString, printed);

    // In every table case the printed text is empty exactly when no node was resolved.
    const ParseResult result = Parse(text, order, links);
    COMPARE_ROWS(result.rows, expected);
    QCOMPARE(result.printed, printed);
}

void TestDeviceParse::printed_lines_stay_within_limit()
{
    const QString strSysfs = "/devices/pci0000:00/0000:00:14.0/usb1/1-4/1-4:1.0/input/input6";
    // The long by-path link and target make the three printed lines far longer than the print
    // limit.
    const QString strByPath = "/dev/input/by-path/pci-0000:00:14.0-usb-0:4:1.0-" + QString(1500, 'x');
    const QString strTarget = "../../" + QString(1000, 'y');
    const ParseResult result = Parse("N: Name=\"Long\"\nS: Sysfs=" + strSysfs + "\n",
                                     {strByPath, "/dev/input/by-id/usb-Long-event"}, Links{{strByPath, strTarget}});

    // The cut is checked against the first 2047 characters of the full lines, so it may fall
    // mid-line, while field 6 of the record keeps the whole node: /dev/ plus 1000 characters, 1005
    // in all.
    const QString strFull = Lines(strByPath, strTarget, "/dev/" + QString(1000, 'y'));
    QCOMPARE(result.printed, strFull.left(2047));
    QCOMPARE(result.rows.value(0).value(6), "/dev/" + QString(1000, 'y'));
}

void TestDeviceParse::machine_lists_parse_alike_in_any_link_order_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<bool>("reversed");
    QTest::addColumn<Rows>("expected");
    QTest::addColumn<QString>("printed");
    // Each snapshot is listed twice, sorted and reversed, with one shared expectation for rows and
    // printed text.
    for (const MachineExpectation& machine : MachineExpectations()) {
        for (bool bReversed : {false, true}) {
            QTest::newRow(qPrintable(machine.strFixture + (bReversed ? " reversed" : "")))
                << machine.strFixture << bReversed << machine.inputRows << machine.strPrinted;
        }
    }
}

// The fixtures' links must resolve the same whatever order a file system lists them in.
void TestDeviceParse::machine_lists_parse_alike_in_any_link_order()
{
    QFETCH(QString, fixture);
    QFETCH(bool, reversed);
    QFETCH(Rows, expected);
    QFETCH(QString, printed);

    // The input list comes from the snapshot folder in the source tree named by the environment
    // variable, not from the running machine.
    const QString strRoot = qEnvironmentVariable("INKVALE_SOURCE_DIR") + "/tests/fixtures/" + fixture;
    QFile fileList(strRoot + "/proc/bus/input/devices");
    QVERIFY2(fileList.open(QIODevice::ReadOnly), qPrintable(fileList.fileName()));
    const QString strText = QString::fromUtf8(fileList.readAll());

    QStringList listLinks;
    Links links;
    // Recursive walk of the snapshot's /dev, taking system entries too, so every symlink in it is
    // found.
    QDirIterator it(strRoot + "/dev", QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString strPath = it.next();
        if (!it.fileInfo().isSymLink())
            continue;
        // The buffer starts zeroed and readlink may fill at most 1023 bytes, so the target text
        // ends in a null; a read of zero bytes or an error fails the test.
        char szTarget[1024] = {};
        QVERIFY(::readlink(QFile::encodeName(strPath).constData(), szTarget, sizeof(szTarget) - 1) > 0);
        // Drops the snapshot root and its four-character /dev, then puts /dev back, giving paths
        // like those in the table cases.
        const QString strLink = "/dev" + strPath.mid(strRoot.size() + 4);
        listLinks << strLink;
        links.insert(strLink, QString::fromUtf8(szTarget));
    }
    // Sorting removes the iteration order of the walk, and reversing then gives the second order
    // the case compares.
    std::sort(listLinks.begin(), listLinks.end());
    if (reversed)
        std::reverse(listLinks.begin(), listLinks.end());

    const ParseResult result = Parse(strText, listLinks, links);
    COMPARE_ROWS(result.rows, expected);
    QCOMPARE(result.printed, printed);
}

QTEST_APPLESS_MAIN(TestDeviceParse)
#include "tst_deviceparse.moc"
