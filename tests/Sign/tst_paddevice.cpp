// Opening and releasing the pad through the fake pad, with the table search stood in for, so that
// these run without the machine's device lists.
#include "fakehid.h"
#include "padprobe.h"

#include <QtTest>

#include <memory>

namespace {

// This is the vendor id that CPadProbe::SetIds stores, so the pad set in the fake matches what the
// driver opens.
constexpr unsigned short kVendor = 0x1D6A;

// A table search that always finds the pad it was given.
class CFoundPad : public CPadProbe
{
public:
    CFoundPad(unsigned short usPID, int iType) : m_usFoundPID(usPID), m_iFoundType(iType) {}

    // Counting the calls lets a test check whether InitDevice ran a search. The override stores
    // the given ids and type and returns 0 as a found result.
    int CheckDevice() override
    {
        ++m_iChecks;
        SetIds(m_usFoundPID, m_iFoundType);
        return 0;
    }

    int m_iChecks = 0;

private:
    unsigned short m_usFoundPID;
    int m_iFoundType;
};

// This is a snapshot of the five getters as one value, so a single QCOMPARE checks them all and a
// failure prints all five through toString.
struct PadState
{
    int iStatus, iType, iWidth, iHeight, iPressureMax;
    bool operator==(const PadState& other) const
    {
        return iStatus == other.iStatus && iType == other.iType && iWidth == other.iWidth
            && iHeight == other.iHeight && iPressureMax == other.iPressureMax;
    }
};

// The fake pad's call log as one line per call, with what tells a right call from a wrong one.
QStringList CallsMade()
{
    QStringList listCalls;
    for (const FakeHid::Call& call : FakeHid::CallLog()) {
        QString strCall = QString::fromStdString(call.strFunction);
        // hid_open lines carry vid:pid in hex and whether a serial was passed, and set_nonblocking
        // lines carry the flag. Any other call is listed by name alone.
        if (call.strFunction == "hid_open")
            strCall += QString::asprintf(" %04x:%04x %s", call.usVid, call.usPid,
                                         call.bSerial ? qPrintable("serial \"" + QString::fromStdWString(call.strSerial) + "\"")
                                                      : "no serial");
        else if (call.strFunction == "hid_set_nonblocking")
            strCall += QString::asprintf(" %d", call.iNonblocking);
        listCalls << strCall;
    }
    return listCalls;
}

PadState StateOf(CHIDSignDevice& device)
{
    return {device.GetDeviceStatus(), device.GetDeviceType(), device.GetPhysicalWidth(), device.GetPhysicalHeight(),
            device.GetPressureMax()};
}

} // namespace

// This declaration is needed before PadState can be a QTest data column.
Q_DECLARE_METATYPE(PadState)

namespace QTest {
template <>
char* toString(const PadState& state)
{
    // qstrdup allocates with new[], which matches the delete[] QTest uses on the returned string.
    return qstrdup(QString::asprintf("status %d type %d extent %dx%d pressure %d", state.iStatus, state.iType,
                                     state.iWidth, state.iHeight, state.iPressureMax)
                       .toLatin1()
                       .constData());
}
} // namespace QTest

class TestPadDevice : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void freshDeviceHasNoPad();
    void familyInitOpensWithExtent_data();
    void familyInitOpensWithExtent();
    void initDeviceChoosesFamilyByType_data();
    void initDeviceChoosesFamilyByType();
    void initDeviceOnOpenPadTouchesNothing();
    void failedOpenLeavesPadClosed();
    void releaseKeepsLastPadValues();
    void destructionClosesPad();
    void padCallsInOrder_data();
    void padCallsInOrder();
};

void TestPadDevice::init()
{
    // Resetting before each test empties the call log and counters. Every test then starts with
    // pad 1d6a:3f81 present unless it says otherwise.
    FakeHid::Reset();
    FakeHid::SetPad(kVendor, 0x3F81);
}

void TestPadDevice::freshDeviceHasNoPad()
{
    CHIDSignDevice device;
    QCOMPARE(StateOf(device), PadState({-1, -1, 0, 0, 0}));
    // The ids start at 1 so the check shows that GetVIDPID writes the zeros.
    unsigned short usVid = 1, usPid = 1;
    device.GetVIDPID(usVid, usPid);
    QCOMPARE(usVid, 0);
    QCOMPARE(usPid, 0);
    // GetInstance returns the address of the static instance, which starts as unopened as a local
    // device.
    QCOMPARE(CHIDSignDevice::GetInstance(), &CHIDSignDevice::instance);
    QCOMPARE(StateOf(*CHIDSignDevice::GetInstance()), PadState({-1, -1, 0, 0, 0}));
}

void TestPadDevice::familyInitOpensWithExtent_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("padPresent");
    QTest::addColumn<int>("result");
    QTest::addColumn<PadState>("state");
    QTest::addColumn<bool>("open");

    // untouched is the state after a failed Tarvek open: no extent, and the type 0 that SetIds
    // set.
    const PadState untouched{-1, 0, 0, 0, 0};
    QTest::newRow("tarvek") << "Tarvek" << 0 << true << 0 << PadState{-1, 0, 21692, 13564, 1024} << true;
    QTest::newRow("tarvek xr4") << "TarvekXR4" << 2 << true << 0 << PadState{-1, 2, 21692, 13564, 1024} << true;
    QTest::newRow("tarvek v7q3") << "TarvekV7Q3" << 3 << true << 0 << PadState{-1, 3, 21692, 13564, 2048} << true;
    QTest::newRow("pembry") << "Pembry" << 4 << true << 0 << PadState{-1, 4, 21697, 13559, 2048} << true;
    // The Quillmere extent depends on the type. Types 1 and 11 share 43600x27400, and each other
    // listed type has its own size.
    QTest::newRow("quillmere type 1") << "Quillmere" << 1 << true << 0 << PadState{-1, 1, 43600, 27400, 2048} << true;
    QTest::newRow("quillmere type 5") << "Quillmere" << 5 << true << 0 << PadState{-1, 5, 21400, 13000, 2048} << true;
    QTest::newRow("quillmere type 6") << "Quillmere" << 6 << true << 0 << PadState{-1, 6, 52640, 29120, 2048} << true;
    QTest::newRow("quillmere type 7") << "Quillmere" << 7 << true << 0 << PadState{-1, 7, 60480, 34720, 2048} << true;
    QTest::newRow("quillmere type 8") << "Quillmere" << 8 << true << 0 << PadState{-1, 8, 34425, 19350, 2048} << true;
    QTest::newRow("quillmere type 9") << "Quillmere" << 9 << true << 0 << PadState{-1, 9, 37597, 30112, 2048} << true;
    QTest::newRow("quillmere type 10") << "Quillmere" << 10 << true << 0 << PadState{-1, 10, 47611, 26784, 2048} << true;
    QTest::newRow("quillmere type 11") << "Quillmere" << 11 << true << 0 << PadState{-1, 11, 43600, 27400, 2048} << true;
    // Opened before the extent is looked up: the handle stays with the driver until released.
    QTest::newRow("quillmere type without extent") << "Quillmere" << 2 << true << SD_ERR_UNSUPPORTED_TYPE
                                                   << PadState{-1, 2, 0, 0, 0} << true;
    QTest::newRow("tarvek pad missing") << "Tarvek" << 0 << false << SD_ERR_OPEN_FAILED << untouched << false;
    QTest::newRow("quillmere pad missing") << "Quillmere" << 1 << false << SD_ERR_OPEN_FAILED
                                           << PadState{-1, 1, 0, 0, 0} << false;
    QTest::newRow("pembry pad missing") << "Pembry" << 4 << false << SD_ERR_OPEN_FAILED << PadState{-1, 4, 0, 0, 0}
                                        << false;
}

void TestPadDevice::familyInitOpensWithExtent()
{
    QFETCH(QString, family);
    QFETCH(int, type);
    QFETCH(bool, padPresent);
    QFETCH(int, result);
    QFETCH(PadState, state);
    QFETCH(bool, open);

    // The map holds the family inits as member pointers so one test body can call whichever init
    // the row names.
    const QMap<QString, int (CHIDSignDevice::*)()> inits = {
        {"Quillmere", &CHIDSignDevice::InitQuillmereDevice}, {"Tarvek", &CHIDSignDevice::InitTarvekDevice},
        {"TarvekXR4", &CHIDSignDevice::InitTarvekXR4Device}, {"TarvekV7Q3", &CHIDSignDevice::InitTarvekV7Q3Device},
        {"Pembry", &CHIDSignDevice::InitPembryDevice},
    };
    if (!padPresent)
        FakeHid::RemovePad();

    CPadProbe device;
    device.SetIds(0x3F81, type);
    // Calling a family init directly skips InitDevice, so hid_init is never called and the status
    // stays -1.
    QCOMPARE((device.*inits.value(family))(), result);
    QCOMPARE(StateOf(device), state);
    QCOMPARE(device.HasHandle(), open);
    QCOMPARE(FakeHid::IsOpen(), open);
    // A LastNonblocking of -1 means hid_set_nonblocking was never called. An open pad is set to
    // nonblocking (1).
    QCOMPARE(FakeHid::LastNonblocking(), open ? 1 : -1);
    QCOMPARE(FakeHid::CallCount("hid_init"), 0);
    // Even when the pad is missing, the first call is an open by vendor and product id without a
    // serial.
    QCOMPARE(CallsMade().value(0), QString("hid_open 1d6a:3f81 no serial"));
}

void TestPadDevice::initDeviceChoosesFamilyByType_data()
{
    QTest::addColumn<int>("type");
    // initResult is what the fake's hid_init returns. A value of -1 makes InitDevice fail with
    // SD_ERR_HID_INIT_FAILED.
    QTest::addColumn<int>("initResult");
    QTest::addColumn<int>("result");
    QTest::addColumn<PadState>("state");

    QTest::newRow("tarvek") << 0 << 0 << 0 << PadState{0, 0, 21692, 13564, 1024};
    QTest::newRow("quillmere") << 9 << 0 << 0 << PadState{0, 9, 37597, 30112, 2048};
    // Of the rows here, only type 0 and type 9 open through InitDevice. Types 2, 3, 4 and 12 are
    // refused, with status -1 and no extent.
    QTest::newRow("tarvek xr4 has no init") << 2 << 0 << SD_ERR_UNSUPPORTED_TYPE << PadState{-1, 2, 0, 0, 0};
    QTest::newRow("tarvek v7q3 has no init") << 3 << 0 << SD_ERR_UNSUPPORTED_TYPE << PadState{-1, 3, 0, 0, 0};
    QTest::newRow("pembry has no init") << 4 << 0 << SD_ERR_UNSUPPORTED_TYPE << PadState{-1, 4, 0, 0, 0};
    QTest::newRow("type 12") << 12 << 0 << SD_ERR_UNSUPPORTED_TYPE << PadState{-1, 12, 0, 0, 0};
    QTest::newRow("hid_init fails") << 1 << -1 << SD_ERR_HID_INIT_FAILED << PadState{-1, 1, 0, 0, 0};
}

void TestPadDevice::initDeviceChoosesFamilyByType()
{
    QFETCH(int, type);
    QFETCH(int, initResult);
    QFETCH(int, result);
    QFETCH(PadState, state);

    FakeHid::SetInitResult(initResult);
    CFoundPad device(0x3F81, type);
    QCOMPARE(device.InitDevice(), result);
    QCOMPARE(StateOf(device), state);
    QCOMPARE(device.m_iChecks, 1);
    // hid_init runs once even for refused types, so it comes before the type is checked. On
    // failure hid_open is never reached.
    QCOMPARE(FakeHid::CallCount("hid_init"), 1);
    QCOMPARE(FakeHid::IsOpen(), result == 0);
    if (result != 0)
        QCOMPARE(FakeHid::CallCount("hid_open"), 0);
}

void TestPadDevice::initDeviceOnOpenPadTouchesNothing()
{
    CFoundPad device(0x3F81, 1);
    QCOMPARE(device.InitDevice(), 0);
    const int iCalls = FakeHid::TotalCalls();

    // A second init on an open pad returns 0 at once, with no new search and no calls into the
    // library.
    QCOMPARE(device.InitDevice(), 0);
    QCOMPARE(device.m_iChecks, 1);
    QCOMPARE(FakeHid::TotalCalls(), iCalls);
    QCOMPARE(device.GetDeviceStatus(), 0);
}

void TestPadDevice::failedOpenLeavesPadClosed()
{
    FakeHid::RemovePad();
    CFoundPad device(0x3F81, 1);
    QCOMPARE(device.InitDevice(), SD_ERR_OPEN_FAILED);
    // After the failed open the status is 0 while nothing is open and no extent is set.
    QCOMPARE(StateOf(device), PadState({0, 1, 0, 0, 0}));
    QVERIFY(!device.HasHandle());

    // Nothing is open, so releasing leaves the status as the failed open set it.
    device.ReleaseDevice();
    QCOMPARE(device.GetDeviceStatus(), 0);
    QCOMPARE(FakeHid::CallCount("hid_close"), 0);

    // The next init searches and opens anew.
    FakeHid::SetPad(kVendor, 0x3F81);
    // The check count rises to 2, so a failed open does not skip the search on the next init.
    QCOMPARE(device.InitDevice(), 0);
    QCOMPARE(device.m_iChecks, 2);
    QVERIFY(FakeHid::IsOpen());
}

void TestPadDevice::releaseKeepsLastPadValues()
{
    FakeHid::SetPad(kVendor, 0x3F83);
    CFoundPad device(0x3F83, 8);
    QCOMPARE(device.InitDevice(), 0);

    device.ReleaseDevice();
    QVERIFY(!device.HasHandle());
    QVERIFY(!FakeHid::IsOpen());
    QCOMPARE(FakeHid::CallCount("hid_close"), 1);
    QCOMPARE(FakeHid::CallCount("hid_exit"), 1);
    // Release sets the status back to -1 but keeps the type, extent, pressure and ids of the last
    // pad.
    QCOMPARE(StateOf(device), PadState({-1, 8, 34425, 19350, 2048}));
    unsigned short usVid = 0, usPid = 0;
    device.GetVIDPID(usVid, usPid);
    QCOMPARE(usVid, kVendor);
    QCOMPARE(usPid, 0x3F83);

    // A second release makes no library calls, and the fake records no misuse such as closing a
    // closed handle.
    const int iCalls = FakeHid::TotalCalls();
    device.ReleaseDevice();
    QCOMPARE(FakeHid::TotalCalls(), iCalls);
    QCOMPARE(FakeHid::MisuseCount(), 0);
}

void TestPadDevice::destructionClosesPad()
{
    {
        CFoundPad device(0x3F81, 1);
        QCOMPARE(device.InitDevice(), 0);
    }
    // The destructor alone must close the pad and call hid_exit.
    QVERIFY(!FakeHid::IsOpen());
    QCOMPARE(FakeHid::CallCount("hid_close"), 1);
    QCOMPARE(FakeHid::CallCount("hid_exit"), 1);
}

void TestPadDevice::padCallsInOrder_data()
{
    QTest::addColumn<bool>("destroyed");
    QTest::newRow("released") << false;
    QTest::newRow("destroyed") << true;
}

void TestPadDevice::padCallsInOrder()
{
    QFETCH(bool, destroyed);

    FakeHid::SetPad(kVendor, 0x3FB4);
    auto pDevice = std::make_unique<CFoundPad>(0x3FB4, 11);
    QCOMPARE(pDevice->InitDevice(), 0);
    // Both ways of ending must give the same call sequence.
    if (destroyed)
        pDevice.reset();
    else
        pDevice->ReleaseDevice();

    // The pad is closed before the library is let go, and opened by its ids alone.
    QCOMPARE(CallsMade(), (QStringList {"hid_init", "hid_open 1d6a:3fb4 no serial", "hid_set_nonblocking 1",
                                        "hid_close", "hid_exit"}));
    // The log entries are, in order, hid_init, hid_open, set_nonblocking, hid_close and hid_exit.
    // The handle returned by the open must be the one later set nonblocking and closed.
    const std::vector<FakeHid::Call> vecCalls = FakeHid::CallLog();
    QVERIFY(vecCalls[1].pHandle != nullptr);
    QCOMPARE(vecCalls[2].pHandle, vecCalls[1].pHandle);
    QCOMPARE(vecCalls[3].pHandle, vecCalls[1].pHandle);
    QCOMPARE(FakeHid::MisuseCount(), 0);
}

// QTEST_GUILESS_MAIN gives a core application with no GUI, which is enough for the fake pad.
QTEST_GUILESS_MAIN(TestPadDevice)
#include "tst_paddevice.moc"
