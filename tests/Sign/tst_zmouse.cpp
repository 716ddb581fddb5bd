// Pointer injection against fixture machines: the first mouse's event node found in the kernel's
// input-device list, the evdev records written into it, and the search made once per process. The
// search state lives once per process, so every case that may search runs in a forked child.
#include "ZMouse.h"
#include "evdevrecords.h"
#include "fixturemount.h"
#include "forkedchild.h"
#include "requireroot.h"
#include "treefiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <map>
#include <memory>

#include <fcntl.h>
#include <linux/input.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>

namespace {

const QString s_strNodes = QStringLiteral("/dev/input");

const char* BoolText(bool b)
{
    return b ? "true" : "false";
}

qint64 NowMicroseconds()
{
    timeval time {};
    ::gettimeofday(&time, nullptr);
    return qint64(time.tv_sec) * 1000000 + time.tv_usec;
}

// One device block of an input-device list; only its handler line matters to the search.
QByteArray DeviceBlock(int iIndex, const QString& strHandlers)
{
    return QStringLiteral("I: Bus=0003 Vendor=046d Product=c0%1 Version=0111\n"
                          "N: Name=\"Input device %1\"\n"
                          "P: Phys=usb-0000:00:14.0-%1/input0\n"
                          "S: Sysfs=/devices/pci0000:00/0000:00:14.0/usb1/1-%1/1-%1:1.0/input/input%1\n"
                          "U: Uniq=\n"
                          "H: %2\n"
                          "B: PROP=0\n"
                          "B: EV=17\n\n")
        .arg(iIndex + 10)
        .arg(strHandlers)
        .toUtf8();
}

QByteArray Listing(const QStringList& listHandlers)
{
    QByteArray text;
    for (int i = 0; i < listHandlers.size(); ++i)
        text += DeviceBlock(i, listHandlers.at(i));
    return text;
}

// A committed fixture by name, or a machine written for the case: its handler lines (no list at
// all when bNoList) and its /dev/input entries, "event3" for an empty node, "event3>../full" for a link.
class CMachine
{
public:
    CMachine(const QString& strFixture, const QStringList& listHandlers, const QStringList& listNodes, bool bNoList)
    {
        if (strFixture.isEmpty() && !Write(listHandlers, listNodes, bNoList))
            return;
        m_pMount = std::make_unique<CFixtureMount>(strFixture.isEmpty() ? m_dir.path() : strFixture);
    }
    bool IsMounted() const { return m_pMount && m_pMount->IsMounted(); }
    QString ErrorString() const { return m_pMount ? m_pMount->ErrorString() : QStringLiteral("machine not written"); }

private:
    bool Write(const QStringList& listHandlers, const QStringList& listNodes, bool bNoList)
    {
        const QDir root(m_dir.path());
        if (!root.mkpath(QStringLiteral("dev/input")) || !root.mkpath(QStringLiteral("proc/bus/input")))
            return false;
        if (!bNoList && !TreeFiles::WriteFile(root.filePath(QStringLiteral("proc/bus/input/devices")), Listing(listHandlers)))
            return false;
        for (const QString& strNode : listNodes) {
            const QStringList parts = strNode.split(QLatin1Char('>'));
            const QString strPath = root.filePath(QStringLiteral("dev/input/") + parts.first());
            if (parts.size() > 1 ? !TreeFiles::MakeLink(strPath, parts.at(1)) : !TreeFiles::WriteFile(strPath, {}))
                return false;
        }
        return true;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<CFixtureMount> m_pMount;
};

// Descriptors the process holds on anything under /dev/input: a button operation must leave none.
int HeldNodeDescriptors()
{
    int iHeld = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& strFd : fds.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        if (QFileInfo(fds.filePath(strFd)).symLinkTarget().startsWith(s_strNodes + QLatin1Char('/')))
            ++iHeld;
    return iHeld;
}

// The nodes under /dev/input that hold any bytes, with their sizes.
QStringList WrittenNodes()
{
    QStringList listWritten;
    const QDir nodes(s_strNodes);
    for (const QFileInfo& info : nodes.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::Name))
        if (info.size() > 0)
            listWritten << QStringLiteral("%1 (%2 bytes)").arg(info.fileName()).arg(info.size());
    return listWritten;
}

// Records come in groups that share one time stamp (one write call each); the groups follow each
// other in time, all within [iBefore, iAfter].
QString StampError(const std::vector<tagEvdevRecord>& vecRecords, int iGroup, qint64 iBefore, qint64 iAfter)
{
    qint64 iPrevious = iBefore;
    for (size_t i = 0; i < vecRecords.size(); ++i) {
        const qint64 iStamp = EvdevRecordMicroseconds(vecRecords[i]);
        if (vecRecords[i].iMicroseconds < 0 || vecRecords[i].iMicroseconds >= 1000000)
            return QStringLiteral("record %1: microseconds %2 out of range").arg(i).arg(vecRecords[i].iMicroseconds);
        if (i % iGroup != 0 && iStamp != EvdevRecordMicroseconds(vecRecords[i - 1]))
            return QStringLiteral("record %1 has its own time stamp within one call").arg(i);
        if (iStamp < iPrevious || iStamp > iAfter)
            return QStringLiteral("record %1 stamped %2, outside %3 .. %4").arg(i).arg(iStamp).arg(iPrevious).arg(iAfter);
        iPrevious = iStamp;
    }
    return {};
}

using Operation = std::function<bool()>;

// The button operations by the name a row gives, each reporting its result as "<name> <result>".
const std::map<QString, Operation>& Operations()
{
    static const std::map<QString, Operation> mapOperations = {
        {"Press left", [] { return ZMouse::Press(ZMouse::MOUSE_LEFT); }},
        {"Press right", [] { return ZMouse::Press(ZMouse::MOUSE_RIGHT); }},
        {"MouseUp left", [] { return ZMouse::MouseUp(ZMouse::MOUSE_LEFT); }},
        {"MouseUp right", [] { return ZMouse::MouseUp(ZMouse::MOUSE_RIGHT); }},
        {"Click left", [] { return ZMouse::Click(ZMouse::MOUSE_LEFT); }},
        {"Click right", [] { return ZMouse::Click(ZMouse::MOUSE_RIGHT); }},
        {"Press 2", [] { return ZMouse::Press(ZMouse::MouseType(2)); }},
        {"MouseUp -1", [] { return ZMouse::MouseUp(ZMouse::MouseType(-1)); }},
        {"Click 2", [] { return ZMouse::Click(ZMouse::MouseType(2)); }},
        {"Press at point", [] { return ZMouse::Press(QPoint(100, 200), ZMouse::MOUSE_LEFT); }},
        {"MouseUp at point", [] { return ZMouse::MouseUp(QPoint(110, 210), ZMouse::MOUSE_RIGHT); }},
        {"Click at point", [] { return ZMouse::Click(QPoint(120, 220), ZMouse::MOUSE_LEFT); }},
        {"Press at x y", [] { return ZMouse::Press(130, 230, ZMouse::MOUSE_RIGHT); }},
        {"MouseUp at x y", [] { return ZMouse::MouseUp(140, 240, ZMouse::MOUSE_LEFT); }},
        {"Click at x y", [] { return ZMouse::Click(150, 250, ZMouse::MOUSE_RIGHT); }},
        {"key press and release", [] { return ZMouse::simulate_key(-1, BTN_LEFT); }},
        {"key value 5", [] { return ZMouse::simulate_key(-1, BTN_MIDDLE, 5); }},
        {"relative move", [] { return ZMouse::simulate_mouse(-1, 5, -7); }},
    };
    return mapOperations;
}

void RunOperation(const QString& strName)
{
    const auto it = Operations().find(strName);
    const bool bResult = it != Operations().end() && it->second();
    std::printf("%s %s\n", qPrintable(strName), BoolText(bResult));
}

} // namespace

class TestZMouse : public QObject
{
    Q_OBJECT

private slots:
    void first_mouse_handler_line_names_the_node_data();
    void first_mouse_handler_line_names_the_node();
    void button_operations_write_records_and_close_the_node_data();
    void button_operations_write_records_and_close_the_node();
    void without_a_usable_node_nothing_is_written_and_no_second_search_data();
    void without_a_usable_node_nothing_is_written_and_no_second_search();
    void callers_descriptor_gets_the_records_and_stays_open_data();
    void callers_descriptor_gets_the_records_and_stays_open();
};

void TestZMouse::first_mouse_handler_line_names_the_node_data()
{
    QTest::addColumn<QString>("strFixture");
    QTest::addColumn<QStringList>("listHandlers");
    QTest::addColumn<QStringList>("listNodes");
    QTest::addColumn<QString>("strNode");

    const QString generated;
    const QStringList committed;
    QTest::newRow("laptop") << "laptop" << committed << committed << "/dev/input/event3";
    QTest::newRow("desktop with pad: the mouse before the pad") << "desktop-with-pad" << committed << committed
                                                                << "/dev/input/event3";
    QTest::newRow("minimal") << "minimal" << committed << committed << "/dev/input/event3";
    QTest::newRow("second mouse's numbers") << generated << QStringList {"Handlers=mouse1 event12"}
                                            << QStringList {"event3", "event12"} << "/dev/input/event12";
    QTest::newRow("keyboard first") << generated << QStringList {"Handlers=sysrq kbd event0 leds", "Handlers=mouse0 event5"}
                                    << QStringList {"event0", "event3", "event5"} << "/dev/input/event5";
    QTest::newRow("first of two mice") << generated << QStringList {"Handlers=mouse0 event7", "Handlers=mouse1 event3"}
                                       << QStringList {"event3", "event7"} << "/dev/input/event7";
    QTest::newRow("blank at the line end") << generated << QStringList {"Handlers=mouse0 event9 "}
                                           << QStringList {"event3", "event9"} << "/dev/input/event9";
    QTest::newRow("doubled blank") << generated << QStringList {"Handlers=mouse0  event8"}
                                   << QStringList {"event3", "event8"} << "/dev/input/event8";
    QTest::newRow("upper case") << generated << QStringList {"HANDLERS=MOUSE0 EVENT5"}
                                << QStringList {"event3", "event5", "EVENT5"} << "/dev/input/EVENT5";
}

void TestZMouse::first_mouse_handler_line_names_the_node()
{
    INKVALE_REQUIRE_ROOT();
    QFETCH(QString, strFixture);
    QFETCH(QStringList, listHandlers);
    QFETCH(QStringList, listNodes);
    QFETCH(QString, strNode);

    CMachine machine(strFixture, listHandlers, listNodes, false);
    QVERIFY2(machine.IsMounted(), qPrintable(machine.ErrorString()));

    const qint64 iBefore = NowMicroseconds();
    const tagChildRun run = RunInChild([] { RunOperation(QStringLiteral("Press left")); });
    const qint64 iAfter = NowMicroseconds();
    QVERIFY(run.bExited);
    QCOMPARE(QString::fromUtf8(run.strOutput), QStringLiteral("mouse event: %1\nPress left true\n").arg(strNode));

    const std::vector<tagEvdevRecord> vecRecords = ReadEvdevRecords(strNode);
    QCOMPARE(EvdevRecordText(vecRecords), QStringLiteral("1 272 1 | 0 0 0"));
    const QString strStampError = StampError(vecRecords, 2, iBefore, iAfter);
    QVERIFY2(strStampError.isEmpty(), qPrintable(strStampError));
    QCOMPARE(WrittenNodes(), QStringList {QStringLiteral("%1 (48 bytes)").arg(QFileInfo(strNode).fileName())});
}

void TestZMouse::button_operations_write_records_and_close_the_node_data()
{
    QTest::addColumn<QString>("strOperation");
    QTest::addColumn<bool>("bResult");
    QTest::addColumn<QString>("strRecords");
    QTest::addColumn<int>("iPerStamp");
    QTest::addColumn<QPoint>("pos"); // where the pointer ends; (-1, -1): left where it was

    const QPoint unmoved(-1, -1);
    const QString click = QStringLiteral("1 %1 1 | 0 0 0 | 1 %1 0 | 0 0 0");
    QTest::newRow("Press left") << "Press left" << true << "1 272 1 | 0 0 0" << 2 << unmoved;
    QTest::newRow("Press right") << "Press right" << true << "1 273 1 | 0 0 0" << 2 << unmoved;
    QTest::newRow("MouseUp left") << "MouseUp left" << true << "1 272 0 | 0 0 0" << 2 << unmoved;
    QTest::newRow("MouseUp right") << "MouseUp right" << true << "1 273 0 | 0 0 0" << 2 << unmoved;
    QTest::newRow("Click left") << "Click left" << true << click.arg(272) << 2 << unmoved;
    QTest::newRow("Click right") << "Click right" << true << click.arg(273) << 2 << unmoved;
    QTest::newRow("Press at point") << "Press at point" << true << "1 272 1 | 0 0 0" << 2 << QPoint(100, 200);
    QTest::newRow("MouseUp at point") << "MouseUp at point" << true << "1 273 0 | 0 0 0" << 2 << QPoint(110, 210);
    QTest::newRow("Click at point") << "Click at point" << true << click.arg(272) << 2 << QPoint(120, 220);
    QTest::newRow("Press at x y") << "Press at x y" << true << "1 273 1 | 0 0 0" << 2 << QPoint(130, 230);
    QTest::newRow("MouseUp at x y") << "MouseUp at x y" << true << "1 272 0 | 0 0 0" << 2 << QPoint(140, 240);
    QTest::newRow("Click at x y") << "Click at x y" << true << click.arg(273) << 2 << QPoint(150, 250);
    QTest::newRow("key press and release") << "key press and release" << true << click.arg(272) << 2 << unmoved;
    QTest::newRow("key with any value") << "key value 5" << true << "1 274 5 | 0 0 0" << 2 << unmoved;
    QTest::newRow("relative move") << "relative move" << true << "2 0 5 | 2 1 -7 | 0 0 0" << 3 << unmoved;
    // No such button: refused before the node is looked for.
    QTest::newRow("Press 2") << "Press 2" << false << "" << 1 << unmoved;
    QTest::newRow("MouseUp -1") << "MouseUp -1" << false << "" << 1 << unmoved;
    QTest::newRow("Click 2") << "Click 2" << false << "" << 1 << unmoved;
}

void TestZMouse::button_operations_write_records_and_close_the_node()
{
    INKVALE_REQUIRE_ROOT();
    QFETCH(QString, strOperation);
    QFETCH(bool, bResult);
    QFETCH(QString, strRecords);
    QFETCH(int, iPerStamp);
    QFETCH(QPoint, pos);

    CMachine machine(QStringLiteral("minimal"), {}, {}, false);
    QVERIFY2(machine.IsMounted(), qPrintable(machine.ErrorString()));

    const qint64 iBefore = NowMicroseconds();
    const tagChildRun run = RunInChild([&] {
        RunOperation(strOperation);
        std::printf("held %d\n", HeldNodeDescriptors());
        if (pos != QPoint(-1, -1))
            std::printf("pointer %d %d\n", ZMouse::GetPos().x(), ZMouse::GetPos().y());
    });
    const qint64 iAfter = NowMicroseconds();
    QVERIFY(run.bExited);

    QString strExpected = bResult ? QStringLiteral("mouse event: /dev/input/event3\n") : QString();
    strExpected += QStringLiteral("%1 %2\nheld 0\n").arg(strOperation, BoolText(bResult));
    if (pos != QPoint(-1, -1))
        strExpected += QStringLiteral("pointer %1 %2\n").arg(pos.x()).arg(pos.y());
    QCOMPARE(QString::fromUtf8(run.strOutput), strExpected);

    const std::vector<tagEvdevRecord> vecRecords = ReadEvdevRecords(QStringLiteral("/dev/input/event3"));
    QCOMPARE(EvdevRecordText(vecRecords), strRecords);
    const QString strStampError = StampError(vecRecords, iPerStamp, iBefore, iAfter);
    QVERIFY2(strStampError.isEmpty(), qPrintable(strStampError));
}

void TestZMouse::without_a_usable_node_nothing_is_written_and_no_second_search_data()
{
    QTest::addColumn<QString>("strFixture");
    QTest::addColumn<QStringList>("listHandlers");
    QTest::addColumn<QStringList>("listNodes");
    QTest::addColumn<bool>("bNoList");
    QTest::addColumn<QString>("strPrinted");

    const QString generated;
    const QStringList none;
    QTest::newRow("no mouse") << "no-mouse" << none << none << false << "";
    QTest::newRow("keyboard only") << "pad-two-rows" << none << none << false << "";
    QTest::newRow("empty list") << generated << none << QStringList {"event3"} << false << "";
    QTest::newRow("no list") << generated << none << QStringList {"event3"} << true << "open devices file failed.\n";
    QTest::newRow("mouse without its node") << generated << QStringList {"Handlers=mouse0 event9"}
                                            << QStringList {"event3"} << false << "mouse event: /dev/input/event9\n";
    QTest::newRow("node that takes no writes") << generated << QStringList {"Handlers=mouse0 event4"}
                                               << QStringList {"event3", "event4>../full"} << false
                                               << "mouse event: /dev/input/event4\n";
}

void TestZMouse::without_a_usable_node_nothing_is_written_and_no_second_search()
{
    INKVALE_REQUIRE_ROOT();
    QFETCH(QString, strFixture);
    QFETCH(QStringList, listHandlers);
    QFETCH(QStringList, listNodes);
    QFETCH(bool, bNoList);
    QFETCH(QString, strPrinted);

    CMachine machine(strFixture, listHandlers, listNodes, bNoList);
    QVERIFY2(machine.IsMounted(), qPrintable(machine.ErrorString()));

    const tagChildRun run = RunInChild([] {
        RunOperation(QStringLiteral("Press left"));
        // A mouse that turns up later is not looked for: the search ran once.
        const bool bListed = TreeFiles::WriteFile(QStringLiteral("/proc/bus/input/devices"),
                                                  Listing({QStringLiteral("Handlers=mouse0 event3")}));
        std::printf("mouse listed %s\n", BoolText(bListed));
        for (const char* szOperation : {"Press left", "MouseUp left", "Click right", "relative move"})
            RunOperation(QString::fromLatin1(szOperation));
        std::printf("held %d\n", HeldNodeDescriptors());
    });
    QVERIFY(run.bExited);
    QCOMPARE(QString::fromUtf8(run.strOutput),
             strPrinted
                 + QStringLiteral("Press left false\nmouse listed true\nPress left false\nMouseUp left false\n"
                                  "Click right false\nrelative move false\nheld 0\n"));
    QCOMPARE(WrittenNodes(), QStringList());
}

void TestZMouse::callers_descriptor_gets_the_records_and_stays_open_data()
{
    QTest::addColumn<int>("iOperation");
    QTest::addColumn<qint64>("iFileLimit"); // bytes the file may grow to; 0: no limit
    QTest::addColumn<bool>("bResult");
    QTest::addColumn<QString>("strRecords");
    QTest::addColumn<int>("iPerStamp");
    QTest::addColumn<qint64>("iSize");

    QTest::newRow("key pressed") << 0 << qint64(0) << true << "1 272 1 | 0 0 0" << 2 << qint64(48);
    QTest::newRow("key released") << 1 << qint64(0) << true << "1 273 0 | 0 0 0" << 2 << qint64(48);
    QTest::newRow("press and release") << 2 << qint64(0) << true << "1 272 1 | 0 0 0 | 1 272 0 | 0 0 0" << 2 << qint64(96);
    QTest::newRow("relative move") << 3 << qint64(0) << true << "2 0 3 | 2 1 -4 | 0 0 0" << 3 << qint64(72);
    QTest::newRow("relative move of nothing") << 4 << qint64(0) << true << "2 0 0 | 2 1 0 | 0 0 0" << 3 << qint64(72);
    // The report does not fit whole: a torn record is no event, so the call fails.
    QTest::newRow("room for the key, not its report") << 0 << qint64(30) << false << "1 272 1" << 2 << qint64(30);
    QTest::newRow("press fits, release does not") << 2 << qint64(60) << false << "1 272 1 | 0 0 0" << 2 << qint64(60);
    QTest::newRow("room for one motion") << 3 << qint64(24) << false << "2 0 3" << 3 << qint64(24);
}

// Needs no machine: a caller's descriptor is written as it is, without any search.
void TestZMouse::callers_descriptor_gets_the_records_and_stays_open()
{
    QFETCH(int, iOperation);
    QFETCH(qint64, iFileLimit);
    QFETCH(bool, bResult);
    QFETCH(QString, strRecords);
    QFETCH(int, iPerStamp);
    QFETCH(qint64, iSize);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString strPath = dir.filePath(QStringLiteral("node"));
    const int iFd = ::open(QFile::encodeName(strPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    QVERIFY(iFd >= 0);

    const qint64 iBefore = NowMicroseconds();
    const tagChildRun run = RunInChild([&] {
        if (iFileLimit > 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            rlimit limit {};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = rlim_t(iFileLimit);
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        bool bDone = false;
        switch (iOperation) {
        case 0: bDone = ZMouse::simulate_key(iFd, BTN_LEFT, 1); break;
        case 1: bDone = ZMouse::simulate_key(iFd, BTN_RIGHT, 0); break;
        case 2: bDone = ZMouse::simulate_key(iFd, BTN_LEFT); break;
        case 3: bDone = ZMouse::simulate_mouse(iFd, 3, -4); break;
        case 4: bDone = ZMouse::simulate_mouse(iFd, 0, 0); break;
        }
        std::printf("result %s\nstill open %s\n", BoolText(bDone), BoolText(::fcntl(iFd, F_GETFD) != -1));
    });
    const qint64 iAfter = NowMicroseconds();
    ::close(iFd);
    QVERIFY(run.bExited);
    QCOMPARE(QString::fromUtf8(run.strOutput),
             QStringLiteral("result %1\nstill open true\n").arg(BoolText(bResult)));

    QCOMPARE(QFileInfo(strPath).size(), iSize);
    const std::vector<tagEvdevRecord> vecRecords = ReadEvdevRecords(strPath);
    QCOMPARE(EvdevRecordText(vecRecords), strRecords);
    const QString strStampError = StampError(vecRecords, iPerStamp, iBefore, iAfter);
    QVERIFY2(strStampError.isEmpty(), qPrintable(strStampError));
}

QTEST_MAIN(TestZMouse)
#include "tst_zmouse.moc"
