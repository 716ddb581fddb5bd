// The capture facade on the two-screen desktop with the fake pad found on the desktop-with-pad lists: the
// road of one signature from Init to Release, the lifecycle's edge cases, a pad unplugged while signing,
// and a long stroke arriving whole.
#include "tst_signmanager_support.h"

using namespace FacadeTest;

namespace {

// Builds iSteps + 1 points from `from` to `to`, both ends included, each coordinate rounded by
// QPoint's division: from (130, 150) to (230, 150) in 20 steps gives x = 130, 135, …, 230.
QVector<QPoint> Line(QPoint from, QPoint to, int iSteps)
{
    QVector<QPoint> points;
    for (int i = 0; i <= iSteps; ++i)
        points.append(from + (to - from) * i / iSteps);
    return points;
}

} // namespace

// Each test runs against a fresh facade on the two-screen desktop, mounted once for the whole
// case; the fake pad's misuse count must stay zero after every test.
class TestSignManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void roadOfOneSignature();
    void instanceIsOneObject();
    void penSignalConnectedOnce();
    void windowEdgesForwarded_data();
    void windowEdgesForwarded();
    void startAfterConfirmationEndsSigningOnEmptyCanvas();
    void oversizedStartEndsAtScreenEdges_data();
    void oversizedStartEndsAtScreenEdges();
    void releaseTwiceIsHarmless();
    void failedStartKeepsItsCode();
    void isReadyOpensPadOnly_data();
    void isReadyOpensPadOnly();
    void detailsNeedInitialisedDevice();
    void unpluggedPadRecoversAtNextStart();
    void everySampleOfLongStrokeRecorded();

private:
    // Lives from initTestCase to the end of the case, so the desktop-with-pad lists stay mounted
    // for every test.
    std::unique_ptr<CFixtureMount> m_pMount;
    // Replaced in each init through BeginFacadeTest and handed back to EndFacadeTest in cleanup,
    // so no test sees another's task files.
    std::unique_ptr<CScratchTemp> m_pTemp;
    std::unique_ptr<CSignManager> m_pManager;
};

void TestSignManager::initTestCase()
{
    // Checked before anything is mounted, since the mount below needs root.
    INKVALE_REQUIRE_ROOT();
    m_pMount = std::make_unique<CFixtureMount>(QStringLiteral("desktop-with-pad"));
    QVERIFY2(m_pMount->IsMounted(), qPrintable(m_pMount->ErrorString()));
    // The window and pad-screen constants assume exactly this desktop of two screens.
    QCOMPARE(QGuiApplication::screens().size(), 2);
}

void TestSignManager::init()
{
    BeginFacadeTest(m_pTemp, m_pManager);
    QVERIFY(m_pTemp->IsValid());
}

void TestSignManager::cleanup()
{
    EndFacadeTest(m_pTemp, m_pManager);
    QCOMPARE(FakeHid::MisuseCount(), 0);
}

// Walks one task through Initialize, StartSign, ink, confirmation on OK, the saved files and
// Release, checking the status at each step.
void TestSignManager::roadOfOneSignature()
{
    QCOMPARE(m_pManager->Initialize(), 0);
    QCOMPARE(m_pManager->GetStatus(), SD_READY);
    const QString strTask = m_pManager->StartTask(QStringLiteral("road-1"));

    QSignalSpy finished(m_pManager.get(), &CSignManager::sg_signFinished);
    QCOMPARE(m_pManager->StartSign(350, 50, 640, 480), 0);
    QCOMPARE(m_pManager->GetStatus(), SD_SIGNING);
    CSignWindow* pWindow = m_pManager->GetSignWindow();
    QVERIFY(pWindow);
    QVERIFY(m_pManager->IsSignWindowVisable());
    QCOMPARE(pWindow->geometry(), kWindow);

    // A stroke of 21 samples from (130, 150) to (230, 150) in the window.
    const QVector<QPoint> ink = Line(kWindow.topLeft() + QPoint(130, 150), kWindow.topLeft() + QPoint(230, 150), 20);
    // 21 samples plus the record for the pen lift, which closes the stroke as (-1, -1, 0).
    QVERIFY(FeedAndWait(*m_pManager, Stroke(ink), ink.size() + 1));
    const QVector<tagRecord> records = RecordsOf(m_pManager->GetSignRawData());
    // Records hold window coordinates, so the first sample at window offset (130, 150) comes back
    // as exactly that.
    QCOMPARE(records.first(), (tagRecord{130, 150, 6}));
    QCOMPARE(records.last(), (tagRecord{-1, -1, 0}));
    QVERIFY(!m_pManager->SignIsEmpty());
    // No image exists until the signature is confirmed.
    QVERIFY(m_pManager->GetSignImage().isNull());

    // A stroke that begins on OK confirms; its later samples find the window gone.
    FakeHid::AppendScript(Stroke({kOnOk, kOnOk, kOnOk}));
    // The finished signal comes on the first OK sample; the wait allows up to 10 seconds for the
    // reader to deliver it.
    QVERIFY(finished.wait(10000));
    QTRY_VERIFY(FakeHid::ScriptDone());
    // Gives the queued samples after OK time to land, so a second finished signal would show in
    // the count below.
    QTest::qWait(50);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(m_pManager->GetStatus(), SD_SIGNED);
    QVERIFY(!m_pManager->IsSignWindowVisable());

    // The ink box widened by the maximum pen width (10) on every side.
    const QImage image = m_pManager->GetSignImage();
    QCOMPARE(image, pWindow->GetSignImage(true));
    // The ink spans x 130 to 230 (101 px) on one row; adding 10 on every side gives 121 x 21.
    QCOMPARE(image.size(), QSize(121, 21));
    // Pixel (60, 10) lies on the line's middle row; the corner checked next lies outside the
    // stroke and stays transparent.
    QCOMPARE(image.pixelColor(60, 10), QColor(Qt::black));
    QCOMPARE(image.pixelColor(0, 0).alpha(), 0);

    QCOMPARE(ReadAll(m_pTemp->TaskFile(strTask + QLatin1String(".status"))), QByteArray("2"));
    const QImage fromFile = QImage::fromData(ReadAll(m_pTemp->TaskFile(strTask + QLatin1String(".png"))), "PNG");
    // The saved PNG is compared after conversion, because its decoded format may differ from the
    // image in memory.
    QCOMPARE(fromFile.convertToFormat(image.format()), image);

    // Release drops the window, the pad and the image but keeps the task id, whose own status
    // follows the facade's to SD_NODEVICE.
    m_pManager->Release();
    QCOMPARE(m_pManager->GetStatus(), SD_NODEVICE);
    QVERIFY(!m_pManager->GetSignWindow());
    QVERIFY(!FakeHid::IsOpen());
    QVERIFY(m_pManager->GetSignImage().isNull());
    QCOMPARE(m_pManager->GetStatus(strTask), SD_NODEVICE);
    QCOMPARE(m_pManager->GetCurrentTaskID(), strTask);
}

void TestSignManager::instanceIsOneObject()
{
    // GetInstance hands back one shared object on every call, and it starts without a device.
    const QSharedPointer<CSignManager> first = CSignManager::GetInstance();
    QVERIFY(first);
    QCOMPARE(CSignManager::GetInstance().data(), first.data());
    QCOMPARE(first->GetStatus(), SD_NODEVICE);
    QVERIFY(!CSignManager::s_bInstanceDestroyed);
}

// A second connection would hand every sample to the window twice.
void TestSignManager::penSignalConnectedOnce()
{
    // Repeated Initialize and StartSign must not add connections: one dot must still give exactly
    // two records, its sample and its lift.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(m_pManager->Initialize(), 0);
    QCOMPARE(m_pManager->StartSign(350, 50, 640, 480), 0);
    QCOMPARE(m_pManager->StartSign(350, 50, 640, 480), 0);
    QVERIFY(FeedAndWait(*m_pManager, Stroke({kCanvasMiddle}), 2));
    // Lets any duplicate queued deliveries arrive before the records are counted.
    QTest::qWait(50);
    QCOMPARE(RecordsOf(m_pManager->GetSignRawData()).size(), 2);

    // A full Release and a new Initialize must not add a connection either.
    m_pManager->Release();
    QCOMPARE(m_pManager->Initialize(), 0);
    QCOMPARE(m_pManager->StartSign(350, 50, 640, 480), 0);
    QVERIFY(FeedAndWait(*m_pManager, Stroke({kCanvasMiddle}), 2));
    QTest::qWait(50);
    QCOMPARE(RecordsOf(m_pManager->GetSignRawData()).size(), 2);
}

// The window's left column and top row are not forwarded, while right() and bottom() are; QRect's
// right() is left + width - 1, so right() + 1 is the first column outside.
void TestSignManager::windowEdgesForwarded_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("forwarded");

    QTest::newRow("left column") << QPoint(kWindow.left(), kWindow.top() + 100) << false;
    QTest::newRow("top row") << QPoint(kWindow.left() + 100, kWindow.top()) << false;
    QTest::newRow("top left corner") << kWindow.topLeft() << false;
    QTest::newRow("second column") << QPoint(kWindow.left() + 1, kWindow.top() + 100) << true;
    QTest::newRow("second row") << QPoint(kWindow.left() + 100, kWindow.top() + 1) << true;
    QTest::newRow("right column") << QPoint(kWindow.right(), kWindow.top() + 100) << true;
    QTest::newRow("bottom row") << QPoint(kWindow.left() + 100, kWindow.bottom()) << true;
    QTest::newRow("right of the window") << QPoint(kWindow.right() + 1, kWindow.top() + 100) << false;
    QTest::newRow("below the window") << QPoint(kWindow.left() + 100, kWindow.bottom() + 1) << false;
}

void TestSignManager::windowEdgesForwarded()
{
    QFETCH(QPoint, point);
    QFETCH(bool, forwarded);

    QCOMPARE(m_pManager->StartSign(350, 50, 640, 480), 0);
    QCOMPARE(m_pManager->IsPositionInSignWindow(point.x(), point.y()), forwarded);
    // The sample and its lift, then a dot in the middle that shows everything before it has arrived.
    const int iBefore = forwarded ? 2 : 0;
    QVERIFY(FeedAndWait(*m_pManager, Stroke({point}) + Stroke({kCanvasMiddle}), iBefore + 2));
    const QVector<tagRecord> records = RecordsOf(m_pManager->GetSignRawData());
    QCOMPARE(records.size(), iBefore + 2);
    // The middle dot lands at index iBefore only if nothing else was recorded before it.
    QCOMPARE(records.at(iBefore).x, kCanvasMiddle.x() - kWindow.x());
    if (forwarded)
        QCOMPARE(records.first(), (tagRecord{point.x() - kWindow.x(), point.y() - kWindow.y(), 6}));
}

void TestSignManager::startAfterConfirmationEndsSigningOnEmptyCanvas()
{
    // An empty name still yields a task id, used below to find the task's image file.
    const QString strTask = m_pManager->StartTask(QString());
    QCOMPARE(m_pManager->StartSign(350, 50, 640, 480), 0);
    QVERIFY(InkAndConfirm(*m_pManager, {kCanvasMiddle, kCanvasMiddle + QPoint(20, 10)}));
    QCOMPARE(m_pManager->GetStatus(), SD_SIGNED);

    // The old image is kept once more on the way (its file written again), then dropped.
    const QString strImageFile = m_pTemp->TaskFile(strTask + QLatin1String(".png"));
    // The file is removed so that its reappearance proves the next StartSign wrote the old image
    // again.
    QVERIFY(QFile::remove(strImageFile));
    QCOMPARE(m_pManager->StartSign(350, 50, 640, 480), 0);
    QVERIFY(QFile::exists(strImageFile));
    QCOMPARE(m_pManager->GetStatus(), SD_SIGNING);
    // Both the facade's status and the task's status return to signing, with an empty canvas and
    // no image.
    QCOMPARE(m_pManager->GetStatus(strTask), SD_SIGNING);
    QVERIFY(m_pManager->SignIsEmpty());
    QVERIFY(m_pManager->GetSignImage().isNull());
    QVERIFY(m_pManager->GetSignWindow()->GetSignImage(false).isNull());
    QVERIFY(m_pManager->IsSignWindowVisable());
}

void TestSignManager::oversizedStartEndsAtScreenEdges_data()
{
    // Four numbers, not a QRect: QRect's own corner sums overflow on the extreme rows.
    QTest::addColumn<QVector<int>>("request");
    QTest::addColumn<QRect>("window");
    QTest::addColumn<bool>("shown");

    // Requests are relative to the pad screen, which the rows place at x 1920, 1280 x 800: "too
    // wide" starts at 1920 + 1000 = 2920 and keeps 1280 - 1000 = 280 columns.
    QTest::newRow("fits") << QVector<int>{350, 50, 640, 480} << kWindow << true;
    QTest::newRow("too wide") << QVector<int>{1000, 50, 640, 480} << QRect(2920, 50, 280, 480) << true;
    QTest::newRow("too tall") << QVector<int>{0, 500, 640, 480} << QRect(1920, 500, 640, 300) << true;
    // The pen reaches nothing off the screen: the window is the part of the rectangle on it.
    QTest::newRow("left of and above the screen") << QVector<int>{-10, -20, 100, 100} << QRect(1920, 0, 90, 80) << true;
    QTest::newRow("far beyond every edge") << QVector<int>{-100000, -100000, 200000, 200000} << kPadScreen << true;
    QTest::newRow("widest rectangle") << QVector<int>{0, 0, INT_MAX, INT_MAX} << kPadScreen << true;
    QTest::newRow("from the most negative corner") << QVector<int>{INT_MIN, INT_MIN, INT_MAX, INT_MAX} << QRect() << false;
    QTest::newRow("most negative x") << QVector<int>{INT_MIN, 50, 640, 480} << QRect() << false;
    QTest::newRow("most negative y") << QVector<int>{50, INT_MIN, 640, 480} << QRect() << false;
    QTest::newRow("largest x") << QVector<int>{INT_MAX, 50, 640, 480} << QRect() << false;
    QTest::newRow("largest y, widest") << QVector<int>{50, INT_MAX, INT_MAX, INT_MAX} << QRect() << false;
    QTest::newRow("most negative width") << QVector<int>{50, 50, INT_MIN, 480} << QRect() << false;
    // No room left: no size reaches the window, and nothing is shown.
    QTest::newRow("starts at the right edge") << QVector<int>{1280, 50, 640, 480} << QRect() << false;
    QTest::newRow("starts beyond the bottom edge") << QVector<int>{0, 900, 640, 480} << QRect() << false;
    QTest::newRow("ends left of the screen") << QVector<int>{-700, 50, 640, 480} << QRect() << false;
    QTest::newRow("negative width") << QVector<int>{10, 10, -5, 100} << QRect() << false;
}

void TestSignManager::oversizedStartEndsAtScreenEdges()
{
    QFETCH(QVector<int>, request);
    QFETCH(QRect, window);
    QFETCH(bool, shown);

    // Even when nothing is shown, StartSign succeeds and the facade is signing.
    QCOMPARE(m_pManager->StartSign(request[0], request[1], request[2], request[3]), 0);
    QCOMPARE(m_pManager->GetStatus(), SD_SIGNING);
    QCOMPARE(m_pManager->IsSignWindowVisable(), shown);
    if (shown)
        QCOMPARE(m_pManager->GetSignWindow()->geometry(), window);
}

void TestSignManager::releaseTwiceIsHarmless()
{
    QCOMPARE(m_pManager->StartSign(350, 50, 640, 480), 0);
    m_pManager->Release();
    // A second Release must make no call on the pad at all.
    const int iCalls = FakeHid::TotalCalls();
    m_pManager->Release();
    QCOMPARE(FakeHid::TotalCalls(), iCalls);
    QCOMPARE(m_pManager->GetStatus(), SD_NODEVICE);
    QVERIFY(!m_pManager->GetSignWindow());
    QVERIFY(!FakeHid::IsOpen());
    QCOMPARE(FakeHid::MisuseCount(), 0);
}

void TestSignManager::failedStartKeepsItsCode()
{
    const QString strTask = m_pManager->StartTask(QStringLiteral("failed-start"));
    // With the pad gone, opening fails with -1997; both debug lines are required, since a missing
    // ignored message fails the test.
    FakeHid::RemovePad();
    QTest::ignoreMessage(QtDebugMsg, "CHIDSignDevice::InitDevice() result = -1997");
    QTest::ignoreMessage(QtDebugMsg, "CSignManager::Initialize() result == -1997");
    QCOMPARE(m_pManager->StartSign(350, 50, 640, 480), SD_ERR_OPEN_FAILED);
    QCOMPARE(m_pManager->GetStatus(), SD_ERR_OPEN_FAILED);
    QCOMPARE(m_pManager->GetStatus(strTask), SD_ERR_OPEN_FAILED);
    QVERIFY(!m_pManager->GetSignWindow());
    // IsReady answers true here while the failure's status stays in place.
    QVERIFY(m_pManager->IsReady());
    QCOMPARE(m_pManager->GetStatus(), SD_ERR_OPEN_FAILED);

    // The details answer from what the last search held.
    int x = 0, y = 0, w = 0, h = 0;
    QCOMPARE(m_pManager->GetScreenDetails(x, y, w, h), 0);
    QCOMPARE(QRect(x, y, w, h), kPadScreen);
}

void TestSignManager::isReadyOpensPadOnly_data()
{
    QTest::addColumn<bool>("padPresent");
    QTest::addColumn<bool>("ready");
    QTest::addColumn<int>("status");

    QTest::newRow("pad present") << true << true << SD_READY;
    QTest::newRow("pad absent") << false << false << SD_NODEVICE;
}

// Without a device the answer comes from opening the pad, and the reader stays stopped.
void TestSignManager::isReadyOpensPadOnly()
{
    QFETCH(bool, padPresent);
    QFETCH(bool, ready);
    QFETCH(int, status);

    if (!padPresent) {
        FakeHid::RemovePad();
        QTest::ignoreMessage(QtDebugMsg, "CHIDSignDevice::InitDevice() result = -1997");
    }
    QCOMPARE(m_pManager->GetStatus(), SD_NODEVICE);
    QCOMPARE(m_pManager->IsReady(), ready);
    QCOMPARE(m_pManager->GetStatus(), status);
    QCOMPARE(FakeHid::IsOpen(), padPresent);
    QVERIFY(!CSignDevice::GetInstance()->isRunning());
}

void TestSignManager::detailsNeedInitialisedDevice()
{
    // Every output starts at 7 so the check below proves that a call without a device writes none
    // of them.
    int x = 7, y = 7, w = 7, h = 7, iPhysicalWidth = 7, iPhysicalHeight = 7, iPressureMax = 7;
    unsigned short usVid = 7, usPid = 7;
    QTest::ignoreMessage(QtDebugMsg, "GetStatus() == SD_NODEVICE");
    QCOMPARE(m_pManager->GetScreenDetails(x, y, w, h), SD_ERR_NOT_FOUND);
    QTest::ignoreMessage(QtDebugMsg, "GetStatus() == SD_NODEVICE");
    QCOMPARE(m_pManager->GetHIDDetails(iPhysicalWidth, iPhysicalHeight, iPressureMax, usVid, usPid), SD_ERR_NOT_FOUND);
    // The two unsigned shorts are widened to int here so all nine values compare in one vector.
    QCOMPARE(QVector<int>({x, y, w, h, iPhysicalWidth, iPhysicalHeight, iPressureMax, usVid, usPid}),
             QVector<int>(9, 7));

    QCOMPARE(m_pManager->Initialize(), 0);
    QCOMPARE(m_pManager->GetScreenDetails(x, y, w, h), 0);
    QCOMPARE(QRect(x, y, w, h), kPadScreen);
    QCOMPARE(m_pManager->GetHIDDetails(iPhysicalWidth, iPhysicalHeight, iPressureMax, usVid, usPid), 0);
    QCOMPARE(QVector<int>({iPhysicalWidth, iPhysicalHeight, iPressureMax, usVid, usPid}),
             QVector<int>({kPadWidth, kPadHeight, kPressureMax, kVendor, kProduct}));
}

// A read error closes the pad and stops the reader, yet the facade still shows the window as
// signing; the next StartSign must open the pad a second time and restart the reader.
void TestSignManager::unpluggedPadRecoversAtNextStart()
{
    QCOMPARE(m_pManager->StartSign(350, 50, 640, 480), 0);
    QVERIFY(FeedAndWait(*m_pManager, Stroke({kCanvasMiddle}), 2));
    // The reader logs hid_error() with the pad's message; only the prefix is matched.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^hid_error\\(\\): ")));
    FakeHid::AppendScript("error\n");
    QTRY_VERIFY(!FakeHid::IsOpen());
    QTRY_VERIFY(!CSignDevice::GetInstance()->isRunning());
    QCOMPARE(m_pManager->GetStatus(), SD_SIGNING);
    QVERIFY(m_pManager->IsSignWindowVisable());

    QCOMPARE(m_pManager->StartSign(350, 50, 640, 480), 0);
    QCOMPARE(FakeHid::CallCount("hid_open"), 2);
    QVERIFY(FakeHid::IsOpen());
    QVERIFY(CSignDevice::GetInstance()->isRunning());
    QVERIFY(FeedAndWait(*m_pManager, Stroke({kCanvasMiddle}), 2));
}

// Every sample the reader decodes reaches the window's list, in the pad's order.
void TestSignManager::everySampleOfLongStrokeRecorded()
{
    QCOMPARE(m_pManager->StartSign(350, 50, 640, 480), 0);
    QVector<QPoint> points;
    QVector<tagRecord> expected;
    // 10000 samples in 25 rows: x runs 20 to 419 and the last row sits at y = 20 + 24 × 16 = 404.
    for (int i = 0; i < 10000; ++i) {
        // Rows of 400 samples 16 px apart, across the canvas and clear of the buttons.
        const QPoint inWindow(20 + i % 400, 20 + (i / 400) * 16);
        points.append(kWindow.topLeft() + inWindow);
        expected.append({inWindow.x(), inWindow.y(), 6});
    }
    expected.append({-1, -1, 0});
    // 10001 records, the samples and the final lift, allowed up to 60 seconds to arrive.
    QVERIFY(FeedAndWait(*m_pManager, Stroke(points), expected.size(), 60000));
    QCOMPARE(RecordsOf(m_pManager->GetSignRawData()), expected);
}

QTEST_MAIN(TestSignManager)
#include "tst_signmanager.moc"
