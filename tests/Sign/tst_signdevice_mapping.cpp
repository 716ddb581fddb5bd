// The active area: which part of the pad is mapped onto the pad screen, for screens of the default's
// ratio, taller, wider, and of no usable size.
#include "fakehid.h"
#include "padscreen.h"
#include "tst_signdeviceprobe.h"

#include <QtTest>

class TestSignDeviceMapping : public QObject
{
    Q_OBJECT

private slots:
    // Clears the fake HID state before every test function and every data row, so no case sees
    // what an earlier one left behind.
    void init() { FakeHid::Reset(); }
    void activeAreaFollowsScreenRatio_data();
    void activeAreaFollowsScreenRatio();
    void resolutionGettersGiveWhatWasSet();
    void knownPadScreenSizes_data();
    void knownPadScreenSizes();
};

void TestSignDeviceMapping::activeAreaFollowsScreenRatio_data()
{
    QTest::addColumn<QSize>("extent");
    QTest::addColumn<QSize>("sizeDefault");
    QTest::addColumn<QSize>("screen");
    // Each expected right is left plus width, and each bottom is top plus height; in the wider
    // row, 1437 + 24525 = 25962.
    QTest::addColumn<QVector<int>>("area"); // left, top, width, height, right, bottom

    const QSize quillmere(43600, 27400);
    // The screen's ratio, 800/1280 = 0.625, equals the default's, so the whole pad is used,
    // although the pad's own ratio is 27400/43600, about 0.628.
    QTest::newRow("default ratio: whole pad") << quillmere << QSize(1280, 800) << QSize(1280, 800)
                                              << QVector<int>{0, 0, 43600, 27400, 43600, 27400};
    // The ratio is 1080/1920 = 0.5625. The height is 43600 × 0.5625 = 24525, and the top is (27400
    // − 24525) / 2 = 1437.5, truncated to 1437.
    QTest::newRow("wider: full width, centred down") << quillmere << QSize(1280, 800) << QSize(1920, 1080)
                                                     << QVector<int>{0, 1437, 43600, 24525, 43600, 25962};
    // The ratio is 600/800 = 0.75. The width is 27400 / 0.75, truncated to 36533, and the left is
    // (43600 − 36533) / 2, truncated to 3533.
    QTest::newRow("taller: full height, centred across") << quillmere << QSize(1280, 800) << QSize(800, 600)
                                                         << QVector<int>{3533, 0, 36533, 27400, 40066, 27400};
    // The same arithmetic on this pad: 37597 × 0.5625 truncates to 21148, and the top is (30112 −
    // 21148) / 2 = 4482.
    QTest::newRow("no default: full width") << QSize(37597, 30112) << QSize(0, 0) << QSize(1920, 1080)
                                            << QVector<int>{0, 4482, 37597, 21148, 37597, 25630};
    // 0.63125 against 0.625: within 0.01, so the whole pad, although the pad itself is 0.607.
    QTest::newRow("near the default ratio: whole pad") << QSize(21400, 13000) << QSize(1280, 800) << QSize(1280, 808)
                                                       << QVector<int>{0, 0, 21400, 13000, 21400, 13000};
    // Taller than the default but wider than the pad: the area reaches past the pad's left edge.
    QTest::newRow("taller, wider than the pad: negative left")
        << QSize(37597, 30112) << QSize(1920, 1080) << QSize(1280, 1000)
        << QVector<int>{-473, 0, 38543, 30112, 38070, 30112};
    // Screens of no width or height leave a zero side (the mapping guards it) instead of an
    // undefined conversion.
    QTest::newRow("no width") << quillmere << QSize(1280, 800) << QSize(0, 800)
                              << QVector<int>{21800, 0, 0, 27400, 21800, 27400};
    // A zero height keeps the full width and puts the empty area at half the pad's height, 27400 /
    // 2 = 13700.
    QTest::newRow("no height") << quillmere << QSize(1280, 800) << QSize(1280, 0)
                               << QVector<int>{0, 13700, 43600, 0, 43600, 13700};
    // With both sides zero, the result equals the no-height row: full width and zero height,
    // centred down.
    QTest::newRow("no size") << quillmere << QSize(1280, 800) << QSize(0, 0)
                             << QVector<int>{0, 13700, 43600, 0, 43600, 13700};
}

void TestSignDeviceMapping::activeAreaFollowsScreenRatio()
{
    QFETCH(QSize, extent);
    QFETCH(QSize, sizeDefault);
    QFETCH(QSize, screen);
    QFETCH(QVector<int>, area);

    // The area is read only after the extent, the default and the resolution have all been set.
    CSignDeviceProbe device;
    device.SetExtent(extent.width(), extent.height());
    device.SetDefault(sizeDefault.width(), sizeDefault.height());
    device.SetResolution(screen.width(), screen.height());
    QCOMPARE(device.Area(), area);
}

void TestSignDeviceMapping::resolutionGettersGiveWhatWasSet()
{
    CSignDeviceProbe device;
    // Both are seeded with 1, so a getter that leaves them untouched fails the comparison with 0,
    // 0.
    int iWidth = 1;
    int iHeight = 1;
    device.GetDefaultResolution(iWidth, iHeight);
    QCOMPARE(QSize(iWidth, iHeight), QSize(0, 0));
    // Before any mapping, the screen position reads as -1, -1.
    device.GetScreenPos(iWidth, iHeight);
    QCOMPARE(QPoint(iWidth, iHeight), QPoint(-1, -1));

    device.SetExtent(21400, 13000);
    device.SetDefault(800, 400);
    device.SetResolution(1280, 800);
    device.GetResolution(iWidth, iHeight);
    QCOMPARE(QSize(iWidth, iHeight), QSize(1280, 800));
    device.GetDefaultResolution(iWidth, iHeight);
    QCOMPARE(QSize(iWidth, iHeight), QSize(800, 400));
    // The physical resolution is the extent passed to SetExtent.
    device.GetPhysicalResolution(iWidth, iHeight);
    QCOMPARE(QSize(iWidth, iHeight), QSize(21400, 13000));
}

void TestSignDeviceMapping::knownPadScreenSizes_data()
{
    QTest::addColumn<QSizeF>("millimetres");
    QTest::addColumn<bool>("bKnown");

    // Sizes are in millimetres, width first.
    QTest::newRow("216x135") << QSizeF(216, 135) << true;
    QTest::newRow("220x140") << QSizeF(220, 140) << true;
    QTest::newRow("410x256") << QSizeF(410, 256) << true;
    QTest::newRow("339x212") << QSizeF(339, 212) << true;
    // Each side to the nearest whole millimetre, halves up.
    QTest::newRow("halves up to 216x135") << QSizeF(215.5, 134.5) << true;
    // 216.49 and 135.49 round down to 216 and 135.
    QTest::newRow("just under the next half") << QSizeF(216.49, 135.49) << true;
    // 215.49 rounds to 215, which is not listed.
    QTest::newRow("just under a half below") << QSizeF(215.49, 135) << false;
    // 216.5 rounds up to 217.
    QTest::newRow("a half above rounds away") << QSizeF(216.5, 135) << false;
    QTest::newRow("409.5x255.5 is 410x256") << QSizeF(409.5, 255.5) << true;
    // Width and height are not swapped before matching, so the turned size does not count as
    // 216x135.
    QTest::newRow("turned on its side") << QSizeF(135, 216) << false;
    QTest::newRow("a desktop monitor") << QSizeF(520, 290) << false;
    // 0 x 0 rounds to no listed size.
    QTest::newRow("no size") << QSizeF(0, 0) << false;
}

void TestSignDeviceMapping::knownPadScreenSizes()
{
    QFETCH(QSizeF, millimetres);
    QFETCH(bool, bKnown);
    QCOMPARE(PadScreen::IsKnownSize(millimetres), bKnown);
}

// Runs every private slot of the test object, with init before each one.
QTEST_MAIN(TestSignDeviceMapping)
#include "tst_signdevice_mapping.moc"
