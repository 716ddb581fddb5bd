/*
 * Expected enumeration results for the machine fixtures under tests/fixtures/. Each entry gives
 * the input rows in block order, the USB rows keyed by the folders that may produce them, and the
 * text printed to standard output. MachineExpectations builds one entry for the laptop fixture and
 * one for desktop-with-pad from the row builders in devicerecords.h. PrintedLines gives the three
 * CR LF-ended lines printed for each device that has a node.
 */
#ifndef MACHINEFIXTURES_H
#define MACHINEFIXTURES_H

#include "devicerecords.h"

#include <QPair>
#include <QString>
#include <QVector>

// Folders that may give a USB record (the first one listed does), and the record.
using UsbRows = QVector<QPair<QStringList, QStringList>>;

// What enumerating each machine under tests/fixtures/ must give.
struct MachineExpectation
{
    // Folder name under tests/fixtures/.
    QString strFixture;
    QVector<QStringList> inputRows;            // in block order
    UsbRows usbRows;
    QString strPrinted;                        // standard output, CR LF included
};

inline QString PrintedLines(const QString& strLink, const QString& strTarget, const QString& strNode)
{
    // The link, its target and the node. The third line equals the path column of the matching
    // input row: ../event3 for the laptop mouse and /dev/video0 for the webcam, whose target
    // ../../video0 differs from it.
    return strLink + "\r\n" + strTarget + "\r\n" + strNode + "\r\n";
}

inline QVector<MachineExpectation> MachineExpectations()
{
    // Shared sysfs prefix of the devices on the first xHCI bus.
    const QString strXhci = "/devices/pci0000:00/0000:00:14.0/usb1";
    const QString strPowerSysfs = "/devices/LNXSYSTM:00/LNXSYBUS:00/PNP0C0C:00/input/input0";
    const QString strMouseByPath = "/dev/input/by-path/pci-0000:00:14.0-usb-0:1:1.0-event-mouse";
    const QString strCamByPath = "/dev/v4l/by-path/pci-0000:00:14.0-usb-0:6:1.0-video-index0";

    MachineExpectation laptop;
    laptop.strFixture = "laptop";
    // Rows with an empty path column print nothing. The laptop has two rows with a path, the mouse
    // and the webcam, so strPrinted below holds two three-line groups.
    laptop.inputRows = {
        InputRow("Power Button", "PNP0C0C/button/input0", "", "", "0000", "0001", "0000", strPowerSysfs),
        InputRow("AT Translated Set 2 keyboard", "isa0060/serio0/input0", "input", "", "0001", "0001", "ab83",
                 "/devices/platform/i8042/serio0/input/input2"),
        InputRow("Logitech USB Optical Mouse", "usb-0000:00:14.0-1/input0", "input", "../event3", "046d", "c077", "0111",
                 strXhci + "/1-1/1-1:1.0/0003:046D:C077.0001/input/input5"),
        InputRow("SYNA7DB5:01 06CB:7E7E Touchpad", "i2c-SYNA7DB5:01", "", "", "06cb", "7e7e", "0100",
                 "/devices/pci0000:00/0000:00:15.0/i2c_designware.0/i2c-0/i2c-SYNA7DB5:01/0018:06CB:7E7E.0002/input/input9"),
        InputRow("USB2.0 HD UVC WebCam: USB2.0 HD", "usb-0000:00:14.0-6/button", "v4l", "/dev/video0", "0c45", "6366",
                 "index0", strXhci + "/1-6/1-6:1.0/input/input11"),
    };
    // Each folder list holds a single folder here: usb1 gives the 0002 root hub and usb2 the 0003
    // one.
    laptop.usbRows = {{{"usb1"}, UsbRow("xHCI Host Controller", "1d6b", "0002")},
                      {{"usb2"}, UsbRow("xHCI Host Controller", "1d6b", "0003")}};
    laptop.strPrinted = PrintedLines(strMouseByPath, "../event3", "../event3")
        + PrintedLines(strCamByPath, "../../video0", "/dev/video0");

    const QString strKbdByPath = "/dev/input/by-path/pci-0000:00:14.0-usb-0:1:1.0-event-kbd";
    const QString strDeskMouseByPath = "/dev/input/by-path/pci-0000:00:14.0-usb-0:3:1.0-event-mouse";
    const QString strPadByPath = "/dev/input/by-path/pci-0000:00:14.0-usb-0:2:1.0-event-mouse";

    MachineExpectation desktop;
    desktop.strFixture = "desktop-with-pad";
    // Three rows have a path (keyboard, mouse, pad), matching the three groups in strPrinted.
    desktop.inputRows = {
        InputRow("Power Button", "PNP0C0C/button/input0", "", "", "0000", "0001", "0000", strPowerSysfs),
        InputRow("PC Speaker", "isa0061/input0", "", "", "001f", "0001", "0100", "/devices/platform/pcspkr/input/input1"),
        InputRow("Logitech USB Keyboard", "usb-0000:00:14.0-1/input0", "input", "../event2", "046d", "c31c", "0110",
                 strXhci + "/1-1/1-1:1.0/0003:046D:C31C.0001/input/input2"),
        InputRow("Logitech USB Optical Mouse", "usb-0000:00:14.0-3/input0", "input", "../event3", "046d", "c077", "0111",
                 strXhci + "/1-3/1-3:1.0/0003:046D:C077.0002/input/input3"),
        InputRow("Wexmoor Sign Pad SP-1000", "usb-0000:00:14.0-2/input0", "input", "../event7", "1d6a", "3f8c", "0110",
                 strXhci + "/1-2/1-2:1.0/0003:1D6A:3F8C.0003/input/input7"),
        // A Name holding "=" is no key-value pair: no name, so no by-id check and no node.
        {"", "usb-0000:00:14.0-4/input0", "input", "", "", "", "", "0483", "5750", "0111",
         strXhci + "/1-4/1-4:1.0/0003:0483:5750.0004/input/input9"},
    };
    // usb1 and usb3 may both yield the 0002 hub; by the rule on UsbRows, only usb1 is expected to
    // give it.
    desktop.usbRows = {{{"usb1", "usb3"}, UsbRow("xHCI Host Controller", "1d6b", "0002")},
                       {{"usb2"}, UsbRow("xHCI Host Controller", "1d6b", "0003")},
                       {{"3-1"}, UsbRow("Ultra", "0781", "5581")}};
    // Groups follow block order, not port order: the pad on port 2 prints after the mouse on port
    // 3.
    desktop.strPrinted = PrintedLines(strKbdByPath, "../event2", "../event2")
        + PrintedLines(strDeskMouseByPath, "../event3", "../event3")
        + PrintedLines(strPadByPath, "../event7", "../event7");

    return {laptop, desktop};
}

#endif // MACHINEFIXTURES_H
