// The cursor resource compiled into every program that links the signature capture: registered
// before main, a 32 x 32 PNG with alpha of a dark arrow whose tip is the top-left corner (the grab
// paints it with that corner at the pointer).
#include <QColor>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QtTest>

int qInitResources_sign_resource();
int qCleanupResources_sign_resource();

namespace {

const QString s_strCursorPath = QStringLiteral(":/sign_resource/default_sign_screen_cursor.png");

} // namespace

class TestSignResource : public QObject
{
    Q_OBJECT

private slots:
    void cursor_reads_as_32_square_png_with_alpha();
    void cursor_is_a_dark_arrow_pointing_at_the_top_left();
    void cleanup_hides_the_cursor_until_init_again();
};

void TestSignResource::cursor_reads_as_32_square_png_with_alpha()
{
    QImageReader reader(s_strCursorPath);
    QCOMPARE(reader.format(), QByteArray("png"));
    QCOMPARE(reader.size(), QSize(32, 32));
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    QVERIFY(image.hasAlphaChannel());
    QCOMPARE(image.size(), QSize(32, 32));
}

void TestSignResource::cursor_is_a_dark_arrow_pointing_at_the_top_left()
{
    const QImage image = QImage(s_strCursorPath).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(image.size(), QSize(32, 32));

    QVERIFY2(qAlpha(image.pixel(0, 0)) > 0, "the tip is not at the top-left corner");
    QVERIFY2(image.pixelColor(0, 0).lightness() < 128, "the tip is not dark");
    for (const QPoint& corner : {QPoint(31, 0), QPoint(0, 31), QPoint(31, 31)})
        QCOMPARE(qAlpha(image.pixel(corner)), 0);

    int iDark = 0, iLight = 0, iClear = 0;
    QRect opaque;
    for (int iY = 0; iY < image.height(); ++iY)
        for (int iX = 0; iX < image.width(); ++iX) {
            const QColor colour = image.pixelColor(iX, iY);
            if (colour.alpha() == 0) {
                ++iClear;
                continue;
            }
            opaque |= QRect(iX, iY, 1, 1);
            if (colour.alpha() == 255)
                ++(colour.lightness() < 64 ? iDark : iLight);
        }
    // A pointer, not a filled square: mostly clear, and its body dark rather than its rim.
    QVERIFY2(iClear > 32 * 32 / 2, qPrintable(QString::number(iClear)));
    QVERIFY2(iDark > iLight, qPrintable(QStringLiteral("%1 dark, %2 light").arg(iDark).arg(iLight)));
    QCOMPARE(opaque.topLeft(), QPoint(0, 0));
    // Taller than wide, as an arrow pointer is.
    QVERIFY2(opaque.height() > opaque.width(), qPrintable(QStringLiteral("%1 x %2").arg(opaque.width()).arg(opaque.height())));
}

void TestSignResource::cleanup_hides_the_cursor_until_init_again()
{
    struct Restore {
        bool bArmed = true;
        ~Restore() { if (bArmed) qInitResources_sign_resource(); }
    } restore;

    QCOMPARE(qCleanupResources_sign_resource(), 1);
    QVERIFY(!QFile::exists(s_strCursorPath));
    QVERIFY(QImage(s_strCursorPath).isNull());

    restore.bArmed = false;
    QCOMPARE(qInitResources_sign_resource(), 1);
    QCOMPARE(QImage(s_strCursorPath).size(), QSize(32, 32));
}

QTEST_MAIN(TestSignResource)
#include "tst_signresource.moc"
