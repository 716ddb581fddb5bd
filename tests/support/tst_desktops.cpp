// The test desktops as Qt sees them. On the two-screen desktop this process sees two screens side by
// side with their own physical sizes, the second one can be unplugged and plugged back and the
// primary moved; then every layout under tests/support/desktops is set up in turn on the same
// server and checked through a fresh Qt client, since millimetres reach only clients that connect
// after they are set.
#include "requireroot.h"
#include "testdesktop.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Screens are matched by their top-left corner rather than by their index in the list, because Qt
// puts the primary first. Returns null when no screen starts at the point.
QScreen* ScreenAt(const QPoint& point)
{
    for (QScreen* pScreen : QGuiApplication::screens())
        if (pScreen->geometry().topLeft() == point)
            return pScreen;
    return nullptr;
}

// "NAME WxH+X+Y WMMxHMM[ primary]" per screen, from a Qt client started now.
QStringList ScreensOfNewClient(QString* pstrError)
{
    QProcess client;
    // The client program's path comes from INKVALE_QTSCREENS. It is started afresh on every call,
    // so each answer reflects the server as it is now.
    client.start(qEnvironmentVariable("INKVALE_QTSCREENS"), QStringList());
    // A failure to start, a crash, a non-zero exit or 30 s without finishing all give an empty
    // list and set the error. pstrError must not be null.
    if (!client.waitForFinished(30000) || client.exitStatus() != QProcess::NormalExit || client.exitCode() != 0) {
        *pstrError = QStringLiteral("inkvale_qtscreens failed: %1 %2")
                         .arg(client.errorString(), QString::fromLocal8Bit(client.readAllStandardError()));
        return {};
    }
    // Empty parts are dropped, so the newline after the last screen adds no entry.
    return QString::fromLocal8Bit(client.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString WriteLayout(const QTemporaryDir& dir, const QByteArray& text)
{
    // An empty return means the write failed. The file lives only as long as the temporary folder
    // does.
    const QString strPath = dir.filePath(QStringLiteral("layout"));
    QFile file(strPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return QString();
    return strPath;
}

} // namespace

// Test functions run in their declared order. The early ones expect the server to still have the
// two-screen layout it started with, and each of them restores whatever it changes.
class tst_Desktops : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void screens_side_by_side_data();
    void screens_side_by_side();
    void second_screen_unplugs_and_comes_back();
    void primary_moves();
    void layout_errors_data();
    void layout_errors();
    // Lays the server out anew for each row: keep it last.
    void layouts_as_a_new_client_sees_them_data();
    void layouts_as_a_new_client_sees_them();
    void cleanupTestCase();
};

void tst_Desktops::initTestCase()
{
    // Skips the whole run without root, or when a wrapper left a skip reason.
    INKVALE_REQUIRE_ROOT();
    // QScreen* must be a registered meta-type so that QSignalSpy can store the screenAdded
    // argument, which is read back in second_screen_unplugs_and_comes_back.
    qRegisterMetaType<QScreen*>();
    // These tests change the X server through RandR, so Qt has to be connected to that server
    // through its xcb plugin.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY(CTestDesktop::IsTwoScreen());
}

void tst_Desktops::screens_side_by_side_data()
{
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QSizeF>("millimetres");

    // The main screen sits at the origin with 520x290 mm. The pad's screen starts at x = 1920,
    // right where the main screen ends, and has its own 216x135 mm.
    QTest::newRow("main screen") << QRect(0, 0, 1920, 1080) << QSizeF(520, 290);
    QTest::newRow("pad screen, to its right") << QRect(1920, 0, 1280, 800) << QSizeF(216, 135);
}

void tst_Desktops::screens_side_by_side()
{
    QFETCH(QRect, geometry);
    QFETCH(QSizeF, millimetres);

    // Checking the count first means a missing screen fails here plainly, instead of only as a
    // null pointer below.
    QCOMPARE(QGuiApplication::screens().size(), 2);
    const QScreen* pScreen = ScreenAt(geometry.topLeft());
    QVERIFY(pScreen);
    QCOMPARE(pScreen->geometry(), geometry);
    QCOMPARE(pScreen->physicalSize(), millimetres);
}

void tst_Desktops::second_screen_unplugs_and_comes_back()
{
    QSignalSpy removed(qApp, &QGuiApplication::screenRemoved);
    QSignalSpy added(qApp, &QGuiApplication::screenAdded);
    QString strError;

    QVERIFY2(CTestDesktop::SetSecondScreen(false, &strError), qPrintable(strError));
    // Qt learns of the change through its event loop, so the signal may already have arrived or
    // must still be waited for; QSignalSpy::wait gives up after its default 5 s.
    QVERIFY(removed.count() == 1 || removed.wait());
    QCOMPARE(removed.count(), 1);
    QCOMPARE(QGuiApplication::screens().size(), 1);
    // With DUMMY1 gone, only the main screen remains and it stays primary.
    QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1920, 1080));

    // Plugging the screen back reuses the mode and position from the layout file, so the geometry
    // below must match the original.
    QVERIFY2(CTestDesktop::SetSecondScreen(true, &strError), qPrintable(strError));
    QVERIFY(added.count() == 1 || added.wait());
    QCOMPARE(added.count(), 1);
    QCOMPARE(QGuiApplication::screens().size(), 2);
    // The screen is taken from the signal's first argument, so the check is on the object Qt
    // announced rather than on a position in the list.
    const QScreen* pBack = added.first().first().value<QScreen*>();
    QVERIFY(pBack);
    QCOMPARE(pBack->geometry(), QRect(1920, 0, 1280, 800));
    QCOMPARE(pBack->physicalSize(), QSizeF(216, 135));
    // No further removal may fire while the output comes back.
    QCOMPARE(removed.count(), 1);
}

void tst_Desktops::primary_moves()
{
    QSignalSpy changed(qApp, &QGuiApplication::primaryScreenChanged);
    QString strError;

    // DUMMY1 is the pad's output at x = 1920. Making it primary should emit primaryScreenChanged
    // once.
    QVERIFY2(CTestDesktop::SetPrimary(QStringLiteral("DUMMY1"), &strError), qPrintable(strError));
    QVERIFY(changed.count() == 1 || changed.wait());
    QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(1920, 0, 1280, 800));

    QVERIFY2(CTestDesktop::SetPrimary(QStringLiteral("DUMMY0"), &strError), qPrintable(strError));
    // The spy's count is cumulative, so moving the primary back makes it 2. Moving it back also
    // restores the start state for the tests that follow.
    QVERIFY(changed.count() == 2 || changed.wait());
    QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1920, 1080));
}

void tst_Desktops::layout_errors_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("reason");

    // Each row is a layout that the shell reader must refuse, paired with a fragment of the stderr
    // message it must give.
    QTest::newRow("left of the origin") << QByteArray("DUMMY0 1280x1024 -1280,0 376x301\n")
                                        << "no position is negative";
    QTest::newRow("above the origin") << QByteArray("DUMMY0 1280x1024 0,-20 376x301\n") << "no position is negative";
    QTest::newRow("two primaries") << QByteArray("DUMMY0 1024x768 0,0 270x203 primary\n"
                                                 "DUMMY1 1024x768 1024,0 270x203 primary\n")
                                   << "two primary outputs";
    // Only the start of the reader's expected-format message is matched.
    QTest::newRow("millimetres missing") << QByteArray("DUMMY0 1024x768 0,0\n") << "expected 'DUMMYn";
    QTest::newRow("no outputs") << QByteArray("# nothing\n") << "no outputs";
}

void tst_Desktops::layout_errors()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    const QString strFile = WriteLayout(dir, text);
    QVERIFY(!strFile.isEmpty());
    QString strError;
    // Outputs must fail and pass the reader's stderr through as the error.
    QVERIFY(CTestDesktop::Outputs(strFile, &strError).isEmpty());
    QVERIFY2(strError.contains(reason), qPrintable(strError));
    // ApplyLayout must refuse the same file. Because it changes the environment only on success,
    // the running layout is still named two-screen afterwards.
    QVERIFY(!CTestDesktop::ApplyLayout(strFile, &strError));
    QCOMPARE(CTestDesktop::LayoutName(), QStringLiteral("two-screen"));
}

void tst_Desktops::layouts_as_a_new_client_sees_them_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QStringList>("screens"); // in Qt's order: the primary first

    // Expected lines use the qtscreens format, "<name> <w>x<h>+<x>+<y> <w mm>x<h mm>", with "
    // primary" added on one screen.
    QTest::newRow("two-screen") << "two-screen"
                                << QStringList{"DUMMY0 1920x1080+0+0 520x290 primary", "DUMMY1 1280x800+1920+0 216x135"};
    QTest::newRow("pad-410mm") << "pad-410mm"
                               << QStringList{"DUMMY0 1920x1080+0+0 520x290 primary", "DUMMY1 1920x1200+1920+0 410x256"};
    QTest::newRow("full-hd-right") << "full-hd-right"
                                   << QStringList{"DUMMY0 1280x1024+0+0 376x301 primary", "DUMMY1 1920x1080+1280+0 477x268"};
    QTest::newRow("ratio-16-10") << "ratio-16-10"
                                 << QStringList{"DUMMY0 1280x1024+0+0 376x301 primary", "DUMMY1 1680x1050+1280+0 474x296"};
    QTest::newRow("ratio-16-9") << "ratio-16-9"
                                << QStringList{"DUMMY0 1280x1024+0+0 376x301 primary", "DUMMY1 1600x900+1280+0 344x194"};
    // 1600 x 800 is no mode the server starts with: the layout makes it.
    QTest::newRow("ratio-2-1") << "ratio-2-1"
                               << QStringList{"DUMMY0 1280x1024+0+0 376x301 primary", "DUMMY1 1600x800+1280+0 344x172"};
    QTest::newRow("single") << "single" << QStringList{"DUMMY0 1024x768+0+0 270x203 primary"};
    // Mirror puts both outputs at the origin with the same pixels but different millimetres, so
    // only the physical size tells them apart.
    QTest::newRow("mirror") << "mirror"
                            << QStringList{"DUMMY0 1024x768+0+0 270x203 primary", "DUMMY1 1024x768+0+0 344x258"};
    // Here the primary sits at x = 1024, and Qt still lists it first.
    QTest::newRow("primary-right") << "primary-right"
                                   << QStringList{"DUMMY0 1280x1024+1024+0 376x301 primary", "DUMMY1 1024x768+0+0 270x203"};
    QTest::newRow("extended") << "extended"
                              << QStringList{"DUMMY0 1280x1024+0+0 376x301 primary", "DUMMY1 1024x768+1280+0 270x203"};
    // 1600 x 1010 is no mode the server starts with either.
    QTest::newRow("ratio-near-16-10") << "ratio-near-16-10"
                                      << QStringList{"DUMMY0 1280x1024+0+0 376x301 primary", "DUMMY1 1600x1010+1280+0 344x217"};
    // Three outputs: two mirrored at the origin, and a third one to their right starting at x =
    // 1024.
    QTest::newRow("mirror-sign") << "mirror-sign"
                                 << QStringList{"DUMMY0 1024x768+0+0 270x203 primary", "DUMMY1 1024x768+0+0 344x258",
                                                "DUMMY2 1280x800+1024+0 286x179"};
    QTest::newRow("two-sign") << "two-sign"
                              << QStringList{"DUMMY0 1280x800+0+0 286x179 primary", "DUMMY1 1280x800+1280+0 216x135"};
    QTest::newRow("stacked") << "stacked"
                             << QStringList{"DUMMY0 1920x1080+0+0 520x290 primary", "DUMMY1 1280x800+0+1080 216x135"};
    // Not a stored layout: the primary is the second output of the file, and Qt lists it first.
    QTest::newRow("primary second in the file")
        << "DUMMY0 1920x1080 0,0 520x290\nDUMMY1 1280x800 1920,0 216x135 primary\n"
        << QStringList{"DUMMY1 1280x800+1920+0 216x135 primary", "DUMMY0 1920x1080+0+0 520x290"};
}

void tst_Desktops::layouts_as_a_new_client_sees_them()
{
    QFETCH(QString, layout);
    QFETCH(QStringList, screens);

    QTemporaryDir dir;
    // Text that contains a newline is layout content, not a name. It is written to a temporary
    // file, and ApplyLayout takes that path as it stands because it contains a slash.
    if (layout.contains(QLatin1Char('\n')))
        layout = WriteLayout(dir, layout.toUtf8());
    QString strError;
    // On success ApplyLayout rewrites INKVALE_DESKTOP, which is how cleanupTestCase learns which
    // layout the last row left behind.
    QVERIFY2(CTestDesktop::ApplyLayout(layout, &strError), qPrintable(strError));
    // A child process is asked, because this process is not sure to see the new millimetres.
    const QStringList listSeen = ScreensOfNewClient(&strError);
    QVERIFY2(!listSeen.isEmpty(), qPrintable(strError));
    QCOMPARE(listSeen, screens);
}

void tst_Desktops::cleanupTestCase()
{
    // Returns the server to two-screen when a row left another layout; the result is ignored as
    // the run is ending. Off any desktop, LayoutName is empty and nothing is done.
    if (CTestDesktop::LayoutName() != QLatin1String("two-screen") && !CTestDesktop::LayoutName().isEmpty())
        CTestDesktop::ApplyLayout(QStringLiteral("two-screen"));
}

QTEST_MAIN(tst_Desktops)
#include "tst_desktops.moc"
