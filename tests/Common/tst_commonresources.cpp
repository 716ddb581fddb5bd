// The common resources: the window icon and the CJK font compiled into every program that links
// the common library, registered before main and removable at run time.
#include <QColor>
#include <QFile>
#include <QFontDatabase>
#include <QIcon>
#include <QImage>
#include <QResource>
#include <QtEndian>
#include <QtTest>

// Register and unregister the commonqt resource collection; the cleanup test expects 1 from each.
int qInitResources_commonqt();
int qCleanupResources_commonqt();

namespace {

const QString s_strIconPath = QStringLiteral(":/resource/images/favicon.ico");
const QString s_strFontPath = QStringLiteral(":/resource/others/wqy-microhei.ttc");

// The single icon image is 128 by 128 pixels.
constexpr int s_iIconSide = 128;
// Icon directory: a 6-byte header plus one 16-byte entry.
constexpr int s_iHeaderSize = 6 + 16;
// Size of the bitmap info header that follows the directory.
constexpr int s_iInfoSize = 40;
// Bytes per row of the 1-bit mask: 128 bits is 16 bytes, already a multiple of four, so rows need
// no padding.
constexpr int s_iMaskStride = s_iIconSide / 8;

// ICO fields are little-endian. Offsets are not checked here, so callers compare data.size()
// first.
quint16 Word(const QByteArray& data, int iOffset)
{
    return qFromLittleEndian<quint16>(data.constData() + iOffset);
}

quint32 DWord(const QByteArray& data, int iOffset)
{
    return qFromLittleEndian<quint32>(data.constData() + iOffset);
}

// Gives an empty array when the file can't be opened, so callers see size 0.
QByteArray ReadAll(const QString& strPath)
{
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace

class TestCommonResources : public QObject
{
    Q_OBJECT

private slots:
    void entries_are_stored_as_built_data();
    void entries_are_stored_as_built();
    void icon_is_one_bottom_up_bgra_image_with_mask();
    void icon_mask_is_clear_exactly_where_alpha_is_zero();
    void icon_reads_as_red_pen_on_transparent_128();
    void font_registers_proportional_then_mono_family();
    void cleanup_hides_both_files_until_init_again();
};

void TestCommonResources::entries_are_stored_as_built_data()
{
    QTest::addColumn<QString>("strPath");
    QTest::addColumn<int>("iAlgorithm");
    QTest::addColumn<qint64>("iSize");

    // The icon is stored zlib-compressed and the font uncompressed; both sizes are the plain byte
    // counts.
    QTest::newRow("icon zlib") << s_strIconPath << int(QResource::ZlibCompression) << qint64(67646);
    QTest::newRow("font plain") << s_strFontPath << int(QResource::NoCompression) << qint64(5177387);
}

void TestCommonResources::entries_are_stored_as_built()
{
    QFETCH(QString, strPath);
    QFETCH(int, iAlgorithm);
    QFETCH(qint64, iSize);

    const QResource resource(strPath);
    QVERIFY(resource.isValid());
    QCOMPARE(int(resource.compressionAlgorithm()), iAlgorithm);
    QCOMPARE(resource.uncompressedSize(), iSize);
    // Readers always see the plain bytes, whatever the storage.
    QCOMPARE(qint64(ReadAll(strPath).size()), iSize);
}

void TestCommonResources::icon_is_one_bottom_up_bgra_image_with_mask()
{
    const QByteArray data = ReadAll(s_strIconPath);
    // The exact size of the layout checked at the end: 22 + 40 + 128*128*4 + 128*16 = 22 + 40 +
    // 65536 + 2048 = 67646.
    QCOMPARE(data.size(), 67646);

    QCOMPARE(Word(data, 0), quint16(0)); // reserved
    QCOMPARE(Word(data, 2), quint16(1)); // icon, not cursor
    QCOMPARE(Word(data, 4), quint16(1)); // one image

    // Width and height bytes of the directory entry.
    QCOMPARE(quint8(data[6]), quint8(s_iIconSide));
    QCOMPARE(quint8(data[7]), quint8(s_iIconSide));
    QCOMPARE(Word(data, 10), quint16(1));  // planes
    QCOMPARE(Word(data, 12), quint16(32)); // bits per pixel
    // Image bytes: 67646 minus the 22-byte directory gives 67624, and the next field places the
    // image right after the directory.
    QCOMPARE(DWord(data, 14), quint32(67624));
    QCOMPARE(DWord(data, 18), quint32(s_iHeaderSize));

    const int iInfo = s_iHeaderSize;
    QCOMPARE(DWord(data, iInfo), quint32(s_iInfoSize));
    // Info header width, read as signed.
    QCOMPARE(qint32(DWord(data, iInfo + 4)), s_iIconSide);
    // Twice the height (colour rows, then mask rows) and positive: stored bottom-up.
    QCOMPARE(qint32(DWord(data, iInfo + 8)), 2 * s_iIconSide);
    // 32 bits per pixel, so each pixel is four bytes with alpha last.
    QCOMPARE(Word(data, iInfo + 14), quint16(32));
    QCOMPARE(DWord(data, iInfo + 16), quint32(0)); // uncompressed RGB

    // Directory, info header, 4 bytes per pixel, then 16 mask bytes per row; one byte too many or
    // too few fails.
    QCOMPARE(s_iHeaderSize + s_iInfoSize + s_iIconSide * s_iIconSide * 4 + s_iIconSide * s_iMaskStride,
             data.size());
}

void TestCommonResources::icon_mask_is_clear_exactly_where_alpha_is_zero()
{
    const QByteArray data = ReadAll(s_strIconPath);
    QCOMPARE(data.size(), 67646);
    const int iPixels = s_iHeaderSize + s_iInfoSize;
    const int iMask = iPixels + s_iIconSide * s_iIconSide * 4;

    for (int iRow = 0; iRow < s_iIconSide; ++iRow) {
        for (int iCol = 0; iCol < s_iIconSide; ++iCol) {
            // Alpha is the fourth byte of each pixel. Rows are stored bottom-up, so iRow counts
            // from the bottom, which is why the message says stored row.
            const quint8 alpha = quint8(data[iPixels + (iRow * s_iIconSide + iCol) * 4 + 3]);
            // Mask bits run from the most significant bit: column 9 is byte 1 of the row, bit 0x80
            // >> 1 = 0x40.
            const bool bMasked = quint8(data[iMask + iRow * s_iMaskStride + iCol / 8]) & (0x80 >> (iCol % 8));
            // A set mask bit must go with alpha 0, and a clear bit with any other alpha.
            if (bMasked != (alpha == 0))
                QFAIL(qPrintable(QStringLiteral("mask and alpha disagree at stored row %1, column %2")
                                     .arg(iRow).arg(iCol)));
        }
    }
}

void TestCommonResources::icon_reads_as_red_pen_on_transparent_128()
{
    const QIcon icon(s_strIconPath);
    QVERIFY(icon.availableSizes().contains(QSize(s_iIconSide, s_iIconSide)));

    const QImage image(s_strIconPath);
    QCOMPARE(image.size(), QSize(s_iIconSide, s_iIconSide));
    // QImage rows run top-down, but all four corners are checked, so row order doesn't matter
    // here.
    for (const QPoint& corner : {QPoint(0, 0), QPoint(127, 0), QPoint(0, 127), QPoint(127, 127)})
        QCOMPARE(qAlpha(image.pixel(corner)), 0);

    int iRed = 0;
    for (int iY = 0; iY < image.height(); ++iY)
        for (int iX = 0; iX < image.width(); ++iX) {
            const QColor colour = image.pixelColor(iX, iY);
            // Counts opaque pixels whose red is more than twice both green and blue.
            if (colour.alpha() == 255 && colour.red() > 2 * colour.green() && colour.red() > 2 * colour.blue())
                ++iRed;
        }
    // 128*128/20 = 16384/20 = 819 in integer division, so at least 820 such pixels are needed.
    QVERIFY2(iRed > s_iIconSide * s_iIconSide / 20, "the icon shows hardly any opaque red");
}

void TestCommonResources::font_registers_proportional_then_mono_family()
{
    const int iId = QFontDatabase::addApplicationFont(s_strFontPath);
    QVERIFY(iId != -1);
    const QStringList listFamilies = QFontDatabase::applicationFontFamilies(iId);
    // Removed right after reading, so the registration does not outlast this test.
    QFontDatabase::removeApplicationFont(iId);
    // Compared as an ordered list, proportional family first.
    QCOMPARE(listFamilies, QStringList({QStringLiteral("WenQuanYi Micro Hei"),
                                        QStringLiteral("WenQuanYi Micro Hei Mono")}));
}

void TestCommonResources::cleanup_hides_both_files_until_init_again()
{
    // If a check fails and returns early, the destructor registers the resources again, so later
    // tests still find the files.
    struct Restore {
        bool bArmed = true;
        ~Restore() { if (bArmed) qInitResources_commonqt(); }
    } restore;

    // While unregistered, neither path can be opened.
    QCOMPARE(qCleanupResources_commonqt(), 1);
    for (const QString& strPath : {s_strIconPath, s_strFontPath}) {
        QFile file(strPath);
        QVERIFY2(!file.open(QIODevice::ReadOnly), qPrintable(strPath));
    }

    // Disarmed before registering by hand, so the destructor does not register a second time.
    restore.bArmed = false;
    QCOMPARE(qInitResources_commonqt(), 1);
    for (const QString& strPath : {s_strIconPath, s_strFontPath}) {
        QFile file(strPath);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(strPath));
    }
}

QTEST_MAIN(TestCommonResources)
#include "tst_commonresources.moc"
