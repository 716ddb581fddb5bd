// The ink step of the signing window: pen widths, button taps, the valid signing area, the ink box, the
// cropped signature image and the raw stroke data, all driven through on_sign with desktop points.
#include "SignWindow.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

// The window's place on the desktop in these tests.
const QPoint kOrigin(100, 200);

// One pen sample in window coordinates, replayed through Pen in
// valid_area_joins_the_first_point_inside; a pressure of 0 lifts the pen.
struct Sample
{
    int x;
    int y;
    int pressure;
};

// Parses the raw data as JSON and returns its "data" array, one object per recorded sample with
// penWidth, x and y; a window that recorded nothing gives an empty array.
QJsonArray RecordedSamples(CSignWindow& window)
{
    return QJsonDocument::fromJson(window.GetSignRawData()).object().value(QStringLiteral("data")).toArray();
}

// Reduces the recorded samples to their positions, so the tests can compare whole strokes at once;
// a lift or leaving the window shows up as (-1, -1).
QVector<QPoint> InkPoints(CSignWindow& window)
{
    QVector<QPoint> points;
    for (const QJsonValue& value : RecordedSamples(window)) {
        const QJsonObject sample = value.toObject();
        points << QPoint(sample.value(QStringLiteral("x")).toInt(), sample.value(QStringLiteral("y")).toInt());
    }
    return points;
}

// Counts the pixels with any alpha at all, so antialiased edges count as ink too; with pen width 1
// each dot adds exactly one pixel.
int InkPixels(const QImage& image)
{
    int iCount = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            iCount += qAlpha(image.pixel(x, y)) != 0;
    }
    return iCount;
}

// The smallest rectangle holding every pixel with ink.
QRect InkBox(const QImage& image)
{
    // Starts null; uniting a null rectangle with a 1 x 1 one gives that one, so an image with no
    // ink returns a null box.
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// Exact QColor equality, so only pixels of precisely that colour are counted; blended edge pixels
// are not.
int PixelsOfColor(const QImage& image, const QColor& color)
{
    int iCount = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            iCount += image.pixelColor(x, y) == color;
    }
    return iCount;
}

// The areas of the paint events a widget receives.
class CPaintRecorder : public QObject
{
public:
    // Installs itself on the widget, so it must be made after the widget is shown and settled if
    // earlier paints are not to be counted.
    explicit CPaintRecorder(QWidget* pWidget) { pWidget->installEventFilter(this); }
    // Every paint rectangle received, in order; the tests clear it between steps.
    QVector<QRect> m_areas;

protected:
    bool eventFilter(QObject* pObject, QEvent* pEvent) override
    {
        if (pEvent->type() == QEvent::Paint)
            m_areas << static_cast<QPaintEvent*>(pEvent)->rect();
        // The base filter returns false, so the paint event still reaches the widget.
        return QObject::eventFilter(pObject, pEvent);
    }
};

} // namespace

class TestSignWindowInk : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void pen_width_follows_pressure_data();
    void pen_width_follows_pressure();
    void pen_width_rule_data();
    void pen_width_rule();
    void crop_rectangle_data();
    void crop_rectangle();
    void crop_holds_the_canvas_pixels_data();
    void crop_holds_the_canvas_pixels();
    void stroke_is_one_joined_line();
    void raw_data_of_one_dot_byte_for_byte();
    void raw_data_colour_is_opaque_and_signed_data();
    void raw_data_colour_is_opaque_and_signed();
    void lift_and_leaving_the_window_record_markers();
    void samples_only_while_visible();
    void inside_test_counts_every_edge_data();
    void inside_test_counts_every_edge();
    void stroke_on_a_button_taps_it_and_draws_nothing();
    void pen_taps_the_first_button_holding_the_point_data();
    void pen_taps_the_first_button_holding_the_point();
    void pen_sliding_off_a_button_starts_ink_there();
    void hidden_button_is_not_tapped();
    void stroke_on_reset_clears_the_ink();
    void valid_area_joins_the_first_point_inside();
    void button_outside_the_valid_area_still_answers();
    void reentering_while_pressing_starts_with_a_dot();
    void reset_keeps_the_samples();
    void disabled_signing_counts_as_empty_but_records();
    void resize_erases_the_ink();
    void show_empties_the_samples();
    void ink_step_repaints_only_what_it_touched();

private:
    void ShowWindow(int iWidth = 800, int iHeight = 400);
    // Adds kOrigin so that tests can speak in window coordinates while on_sign receives desktop
    // coordinates; a pressure of 0 is a lift.
    void Pen(int x, int y, int iPressure) { m_pWindow->on_sign(kOrigin.x() + x, kOrigin.y() + y, iPressure, 4); }
    void Dot(int x, int y, int iPressure = 600)
    {
        // A press followed by a lift at the same point: one ink sample and one (-1, -1) marker.
        Pen(x, y, iPressure);
        Pen(x, y, 0);
    }

    std::unique_ptr<CSignWindow> m_pWindow;
};

void TestSignWindowInk::init()
{
    // QtTest calls init before every test function and every data row, so each row starts with a
    // new, unshown window and its default settings.
    m_pWindow = std::make_unique<CSignWindow>(nullptr, false);
}

void TestSignWindowInk::cleanup()
{
    // Destroys the window so that no state carries over into the next row.
    m_pWindow.reset();
}

void TestSignWindowInk::ShowWindow(int iWidth, int iHeight)
{
    // Places the window at kOrigin on the desktop; the tests pass the same size twice to check
    // that an unchanged size keeps the canvas.
    m_pWindow->ShowSignWindow(kOrigin.x(), kOrigin.y(), iWidth, iHeight);
    QVERIFY(m_pWindow->isVisible());
}

void TestSignWindowInk::pen_width_follows_pressure_data()
{
    QTest::addColumn<int>("minWidth");
    QTest::addColumn<int>("maxWidth");
    QTest::addColumn<int>("maxPress");
    QTest::addColumn<int>("pressure");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("diameter"); // of the painted dot: an aliased round dot of odd width is one pixel less

    // 3 + 512 / 1024 x (10 - 3) = 6.5, which the rule truncates to 6; an even width paints a dot
    // as wide as the width.
    QTest::newRow("half pressure: 6.5 truncated") << 3 << 10 << 1024 << 512 << 6 << 6;
    QTest::newRow("full pressure") << 3 << 10 << 1024 << 1024 << 10 << 10;
    QTest::newRow("lightest touch") << 3 << 10 << 1024 << 1 << 3 << 2;
    // 3 + 2048 / 1024 x 7 = 17: pressure above the maximum is not cut back to the maximum width.
    QTest::newRow("twice the maximum: not clamped") << 3 << 10 << 1024 << 2048 << 17 << 16;
    QTest::newRow("equal widths") << 5 << 5 << 1024 << 700 << 5 << 4;
    QTest::newRow("equal widths beyond the maximum") << 5 << 5 << 1024 << 5000 << 5 << 4;
    // The widths fall as pressure rises: 10 + 1 / 1024 x (3 - 10) = 9.993, truncated toward zero
    // to 9.
    QTest::newRow("falling: light") << 10 << 3 << 1024 << 1 << 9 << 8;
    QTest::newRow("falling: half") << 10 << 3 << 1024 << 512 << 6 << 6;
    QTest::newRow("falling: full") << 10 << 3 << 1024 << 1024 << 3 << 2;
    QTest::newRow("pad of 2048 levels") << 1 << 30 << 2048 << 1024 << 15 << 14;
    // 623 / 2047 x 23 is exactly 7, just below it in single precision, just above it in double.
    QTest::newRow("single precision: 623 of 2047") << 1 << 24 << 2047 << 623 << 7 << 6;
    // A pressure maximum of 0 or below does not divide; the width is then the maximum width, 10.
    QTest::newRow("pressure maximum 0") << 3 << 10 << 0 << 512 << 10 << 10;
    QTest::newRow("negative pressure maximum") << 3 << 10 << -1024 << 512 << 10 << 10;
}

void TestSignWindowInk::pen_width_follows_pressure()
{
    QFETCH(int, minWidth);
    QFETCH(int, maxWidth);
    QFETCH(int, maxPress);
    QFETCH(int, pressure);
    QFETCH(int, width);
    QFETCH(int, diameter);

    // The widths and pressure maximum are set before the window is shown, and the single press at
    // (400, 200) is recorded with the width the rule gives.
    m_pWindow->SetMinPenWidth(minWidth);
    m_pWindow->SetMaxPenWidth(maxWidth);
    m_pWindow->SetMaxPress(maxPress);
    ShowWindow();
    Pen(400, 200, pressure);
    const QJsonArray samples = RecordedSamples(*m_pWindow);
    QCOMPARE(samples.size(), 1);
    QCOMPARE(samples.at(0).toObject().value(QStringLiteral("penWidth")).toInt(), width);
    // The static rule must agree with the width the window recorded for the same inputs.
    QCOMPARE(CSignWindow::PenWidthForPressure(pressure, minWidth, maxWidth, maxPress), width);
    // The dot is painted with the width recorded.
    const QRect painted = InkBox(m_pWindow->GetSignImage(false));
    QCOMPARE(painted.width(), diameter);
    QCOMPARE(painted.height(), diameter);
}

void TestSignWindowInk::pen_width_rule_data()
{
    QTest::addColumn<int>("minWidth");
    QTest::addColumn<int>("maxWidth");
    QTest::addColumn<int>("pressure");
    QTest::addColumn<int>("maxPress");
    QTest::addColumn<int>("width");
    // 3 + 2147483647 x 7 is far beyond an int; the rule still returns an int value, here 2^30,
    // rather than wrapping.
    QTest::newRow("pressure far above the maximum stays an int") << 3 << 10 << 2147483647 << 1 << 1073741824;
    QTest::newRow("negative pressure far below") << 3 << 10 << -2147483647 << 1 << -1073741824;
    // 3 + 1023 / 1024 x 7 = 9.993, which truncates to 9 and not to 10.
    QTest::newRow("single precision: 1023 of 1024") << 3 << 10 << 1023 << 1024 << 9;
    // INT_MAX + 10 apart: half of it, rounded to single precision, not a wrapped negative width.
    QTest::newRow("widths further apart than an int holds") << -10 << 2147483647 << 512 << 1024 << 1073741824;
    QTest::newRow("widths apart the other way") << 2147483647 << -10 << 512 << 1024 << 1073741824;
    // From INT_MIN to 0 at full pressure gives exactly the maximum width, 0, with no overflow on
    // the way.
    QTest::newRow("widths from INT_MIN to 0 at full pressure") << int(-2147483647 - 1) << 0 << 1024 << 1024 << 0;
}

void TestSignWindowInk::pen_width_rule()
{
    QFETCH(int, minWidth);
    QFETCH(int, maxWidth);
    QFETCH(int, pressure);
    QFETCH(int, maxPress);
    QFETCH(int, width);
    QCOMPARE(CSignWindow::PenWidthForPressure(pressure, minWidth, maxWidth, maxPress), width);
}

void TestSignWindowInk::crop_rectangle_data()
{
    QTest::addColumn<QRect>("inkBox");
    QTest::addColumn<int>("maxWidth");
    QTest::addColumn<QRect>("crop");

    // The ink box (100, 50)-(300, 120) widened by 10 on each side is (90, 40)-(310, 130), which is
    // 221 x 91.
    QTest::newRow("inside the canvas") << QRect(QPoint(100, 50), QPoint(300, 120)) << 10 << QRect(90, 40, 221, 91);
    QTest::newRow("near every edge: the whole canvas") << QRect(QPoint(2, 3), QPoint(797, 398)) << 10 << QRect(0, 0, 800, 400);
    // (10, 20) widened by 10 gives x from 0 to 20 once clamped at the left edge, and y from 10 to
    // 30: 21 x 21 at (0, 10).
    QTest::newRow("a dot near the corner") << QRect(10, 20, 1, 1) << 10 << QRect(0, 10, 21, 21);
    QTest::newRow("no widening") << QRect(10, 20, 1, 1) << 0 << QRect(10, 20, 1, 1);
    // A negative maximum width does not shrink the box; the ink box comes back unchanged.
    QTest::newRow("negative maximum keeps the ink") << QRect(QPoint(100, 50), QPoint(300, 120)) << -10
                                                    << QRect(QPoint(100, 50), QPoint(300, 120));
    // A maximum of INT_MAX widens past every edge without overflow, and the result is clamped to
    // the whole 800 x 400 canvas.
    QTest::newRow("huge maximum") << QRect(400, 200, 1, 1) << 2147483647 << QRect(0, 0, 800, 400);
}

void TestSignWindowInk::crop_rectangle()
{
    QFETCH(QRect, inkBox);
    QFETCH(int, maxWidth);
    QFETCH(QRect, crop);
    // The canvas is 800 x 400, the size ShowWindow uses by default.
    QCOMPARE(CSignWindow::SignImageRect(inkBox, maxWidth, QSize(800, 400)), crop);
}

void TestSignWindowInk::crop_holds_the_canvas_pixels_data()
{
    QTest::addColumn<int>("minWidth");
    QTest::addColumn<int>("maxWidth");
    QTest::addColumn<int>("pressure");
    QTest::addColumn<bool>("oneStroke"); // the points joined by one stroke, else a dot at each
    QTest::addColumn<QVector<QPoint>>("points");
    QTest::addColumn<QRect>("crop");

    // Two dots far apart: the crop covers both, each widened by the maximum width of 10.
    QTest::newRow("ink box (100, 50)-(300, 120)") << 10 << 10 << 600 << false << QVector<QPoint>{{100, 50}, {300, 120}}
                                                  << QRect(90, 40, 221, 91);
    QTest::newRow("single dot at (10, 20)") << 10 << 10 << 600 << false << QVector<QPoint>{{10, 20}} << QRect(0, 10, 21, 21);
    QTest::newRow("ink box (2, 3)-(797, 398)") << 10 << 10 << 600 << false << QVector<QPoint>{{2, 3}, {797, 398}}
                                               << QRect(0, 0, 800, 400);
    // A width of 20 paints a disc 20 pixels across, which the margin of 10 still holds.
    QTest::newRow("width 20 within the margin of maximum 10") << 3 << 10 << 2487 << false << QVector<QPoint>{{400, 200}}
                                                              << QRect(390, 190, 21, 21);
    // Ink wider than twice the margin: the crop grows to the painted pixels.
    QTest::newRow("minimum 30 above maximum 3: a dot of width 29") << 30 << 3 << 1 << false << QVector<QPoint>{{400, 200}}
                                                                   << QRect(386, 186, 28, 28);
    // Width 3 + 3 x 7 = 24 is wider than twice the margin of 10, so the crop is the painted disc,
    // 24 x 24 around (400, 200).
    QTest::newRow("three times the pressure maximum: width 24 over maximum 10")
        << 3 << 10 << 3072 << false << QVector<QPoint>{{400, 200}} << QRect(388, 188, 24, 24);
    // The stroke from (300, 200) to (340, 230) with width 24 paints from 288 to 351 across and
    // from 188 to 241 down: 64 x 54.
    QTest::newRow("a stroke of width 24 over maximum 10") << 3 << 10 << 3072 << true << QVector<QPoint>{{300, 200}, {340, 230}}
                                                          << QRect(288, 188, 64, 54);
    // About 900 wide at (10, 20), the disc reaches 460 to the right and is cut by the top, left
    // and bottom edges of the canvas.
    QTest::newRow("a dot of width 900 near the corner") << 3 << 10 << 131219 << false << QVector<QPoint>{{10, 20}}
                                                        << QRect(0, 0, 460, 400);
}

void TestSignWindowInk::crop_holds_the_canvas_pixels()
{
    QFETCH(int, minWidth);
    QFETCH(int, maxWidth);
    QFETCH(int, pressure);
    QFETCH(bool, oneStroke);
    QFETCH(QVector<QPoint>, points);
    QFETCH(QRect, crop);

    m_pWindow->SetMinPenWidth(minWidth);
    m_pWindow->SetMaxPenWidth(maxWidth);
    // Blue ink on a yellow background, so ink, clear canvas and the window's own pixels can be
    // told apart in the grab.
    m_pWindow->SetPenColor(0, 0, 255);
    m_pWindow->SetBackColor(QColor(255, 255, 0)); // the window shows yellow where the image is clear
    ShowWindow();
    for (const QPoint& point : points) {
        // With oneStroke the points are pressed in turn without lifting, so they are joined;
        // otherwise each becomes its own dot.
        if (oneStroke)
            Pen(point.x(), point.y(), pressure);
        else
            Dot(point.x(), point.y(), pressure);
    }
    // The final lift ends the stroke in the joined case; after dots it adds one more marker and no
    // ink.
    Pen(points.last().x(), points.last().y(), 0);
    QVERIFY(!m_pWindow->SignIsEmpty());

    const QImage image = m_pWindow->GetSignImage(false);
    // Only the size is checked against the crop; the loop below checks pixel by pixel that the
    // image matches what the window shows.
    QCOMPARE(image.size(), crop.size());
    QVERIFY(image.hasAlphaChannel());
    // The buttons sit outside every crop but the whole-canvas one; compare only the ink there.
    const QImage window = m_pWindow->grab().toImage();
    // The united geometry of OK and Reset; clear image pixels under the buttons show the button
    // and not the background.
    const QRect buttons = m_pWindow->FindButton(QStringLiteral("okButton"))->geometry()
                              .united(m_pWindow->FindButton(QStringLiteral("resetButton"))->geometry());
    int iInk = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Maps the image pixel back to the window through the crop's top left corner.
            const QPoint onWindow = crop.topLeft() + QPoint(x, y);
            const QRgb pixel = image.pixel(x, y);
            // A fully clear image pixel must show the plain background in the window, unless a
            // button covers it.
            if (qAlpha(pixel) == 0) {
                if (!buttons.contains(onWindow))
                    QCOMPARE(window.pixelColor(onWindow), QColor(255, 255, 0));
                continue;
            }
            ++iInk;
            // Ink pixels must be exactly the pen colour, with no blending, both in the image and
            // in the window.
            QCOMPARE(QColor::fromRgba(pixel), QColor(0, 0, 255));
            QCOMPARE(window.pixelColor(onWindow), QColor(0, 0, 255));
        }
    }
    // Every ink pixel that the window shows is in the image; each dot is a disc at least about 10
    // pixels across, cut by the canvas edge near a corner.
    QCOMPARE(iInk, PixelsOfColor(window, QColor(0, 0, 255)));
    // A lower bound of 20 ink pixels per point; the message shows the actual count when it fails.
    QVERIFY2(iInk >= 20 * points.size(), qPrintable(QString::number(iInk)));
}

void TestSignWindowInk::stroke_is_one_joined_line()
{
    // Equal minimum and maximum give width 4 at every pressure, so the stroke has a constant width
    // and a margin of 4.
    m_pWindow->SetMinPenWidth(4);
    m_pWindow->SetMaxPenWidth(4);
    ShowWindow();
    // An L-shaped stroke pressed throughout: right 100 pixels, then down 50 pixels, then a lift.
    Pen(100, 100, 500);
    Pen(200, 100, 500);
    Pen(200, 150, 500);
    Pen(200, 150, 0);
    const QImage image = m_pWindow->GetSignImage(false);
    // (100, 100) maps to (4, 4) in the image, (200, 100) to (104, 4) and (200, 150) to (104, 54).
    QCOMPARE(image.size(), QSize(109, 59)); // ink box (100, 100)-(200, 150) widened by 4
    // Along the whole path the ink is unbroken.
    for (int x = 4; x <= 104; ++x)
        QVERIFY2(qAlpha(image.pixel(x, 4)) == 255, qPrintable(QString::number(x)));
    for (int y = 4; y <= 54; ++y)
        QVERIFY2(qAlpha(image.pixel(104, y)) == 255, qPrintable(QString::number(y)));
    // (4, 54) is the image point for (100, 150), the corner the path never visits, so it must stay
    // clear.
    QCOMPARE(qAlpha(image.pixel(4, 54)), 0);
}

void TestSignWindowInk::raw_data_of_one_dot_byte_for_byte()
{
    ShowWindow();
    // Pressure 1 with the default settings records penWidth 3, as the expected bytes show.
    Pen(10, 20, 1); // width 3 at the lightest touch
    Pen(10, 20, 0);
    // The bytes pin the whole format: the canvas position and size on the desktop, the pen colour
    // as a signed int, each sample, and the lift as penWidth 0 at (-1, -1).
    QCOMPARE(m_pWindow->GetSignRawData(),
             QByteArray(R"({"canvas":{"h":400,"w":800,"x":100,"y":200},"color":-16777216,)"
                        R"("data":[{"penWidth":3,"x":10,"y":20},{"penWidth":0,"x":-1,"y":-1}]})"));

    // A window never shown still gives valid JSON with an empty data array and the default opaque
    // black colour, 0xff000000 as a signed int.
    CSignWindow unshown(nullptr, false);
    const QJsonObject empty = QJsonDocument::fromJson(unshown.GetSignRawData()).object();
    QCOMPARE(empty.value(QStringLiteral("data")).toArray().size(), 0);
    QCOMPARE(empty.value(QStringLiteral("color")).toInt(), -16777216);
}

void TestSignWindowInk::raw_data_colour_is_opaque_and_signed_data()
{
    QTest::addColumn<QColor>("color");
    QTest::addColumn<int>("value");
    // Opaque white is 0xffffffff, which reads as -1 as a signed int.
    QTest::newRow("white") << QColor(255, 255, 255) << -1;
    QTest::newRow("red") << QColor(255, 0, 0) << int(0xffff0000u);
    // The alpha of 128 is dropped and recorded as opaque: 0xff0000ff.
    QTest::newRow("half transparent blue") << QColor(0, 0, 255, 128) << int(0xff0000ffu);
}

void TestSignWindowInk::raw_data_colour_is_opaque_and_signed()
{
    QFETCH(QColor, color);
    QFETCH(int, value);
    m_pWindow->SetPenColor(color);
    const QJsonObject raw = QJsonDocument::fromJson(m_pWindow->GetSignRawData()).object();
    QCOMPARE(raw.value(QStringLiteral("color")).toInt(), value);

    // The int overload takes 0xRRGGBB with no alpha; all three overloads must record the same
    // value.
    m_pWindow->SetPenColor(int(color.rgb() & 0xffffff));
    QCOMPARE(QJsonDocument::fromJson(m_pWindow->GetSignRawData()).object().value(QStringLiteral("color")).toInt(), value);
    m_pWindow->SetPenColor(color.red(), color.green(), color.blue());
    QCOMPARE(QJsonDocument::fromJson(m_pWindow->GetSignRawData()).object().value(QStringLiteral("color")).toInt(), value);
}

void TestSignWindowInk::lift_and_leaving_the_window_record_markers()
{
    ShowWindow();
    // Two samples inside the window, then one pressed at x = -5, past the left edge.
    Pen(10, 10, 500);
    Pen(20, 10, 500);
    Pen(-5, 10, 500); // off the left edge while pressing
    Pen(900, 10, 0);  // lift outside
    Pen(30, 10, 0);   // lift inside
    // Leaving while pressing, the lift outside and the lift inside each record a (-1, -1) marker;
    // nothing is recorded for the ink point itself outside.
    QCOMPARE(InkPoints(*m_pWindow), (QVector<QPoint>{{10, 10}, {20, 10}, {-1, -1}, {-1, -1}, {-1, -1}}));
    const QJsonArray samples = RecordedSamples(*m_pWindow);
    // The marker recorded for leaving the window has penWidth 0, like a lift.
    QCOMPARE(samples.at(2).toObject().value(QStringLiteral("penWidth")).toInt(), 0);
}

void TestSignWindowInk::samples_only_while_visible()
{
    // Before the first show, on_sign records nothing.
    Pen(10, 10, 500);
    QCOMPARE(RecordedSamples(*m_pWindow).size(), 0);
    ShowWindow();
    // After closing, samples are again ignored and the sign stays empty.
    m_pWindow->CloseSignWindow();
    Pen(10, 10, 500);
    QCOMPARE(RecordedSamples(*m_pWindow).size(), 0);
    QVERIFY(m_pWindow->SignIsEmpty());
}

void TestSignWindowInk::inside_test_counts_every_edge_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("inside");
    // At (100, 200) with size 800 x 400 the window holds x from 100 to 899 and y from 200 to 599,
    // both ends included.
    QTest::newRow("top left") << QPoint(100, 200) << true;
    QTest::newRow("bottom right") << QPoint(899, 599) << true;
    QTest::newRow("left of it") << QPoint(99, 300) << false;
    QTest::newRow("above it") << QPoint(300, 199) << false;
    QTest::newRow("right of it") << QPoint(900, 300) << false;
    QTest::newRow("below it") << QPoint(300, 600) << false;
}

void TestSignWindowInk::inside_test_counts_every_edge()
{
    QFETCH(QPoint, point);
    QFETCH(bool, inside);
    // An unshown window holds no point, not even its future corner.
    QVERIFY(!m_pWindow->IsInsideWindow(point.x(), point.y()));
    ShowWindow();
    QCOMPARE(m_pWindow->IsInsideWindow(point.x(), point.y()), inside);
}

void TestSignWindowInk::stroke_on_a_button_taps_it_and_draws_nothing()
{
    ShowWindow(1280, 800);
    QSignalSpy finished(m_pWindow.get(), &CSignWindow::sg_signFinished);
    QSignalSpy okClicked(m_pWindow->FindButton(QStringLiteral("okButton")), &QPushButton::clicked);
    // (1070, 760) lies on OK, which spans (1060, 750) to (1159, 789) in a 1280 x 800 window.
    Pen(1070, 760, 500); // on OK, no ink yet: nothing to confirm
    Pen(1071, 761, 500);
    // Each sample pressed on the button taps it: two samples, two clicks, yet no finish while
    // there is no ink.
    QCOMPARE(okClicked.count(), 2);
    QCOMPARE(finished.count(), 0);
    Pen(1071, 761, 0);
    QVERIFY(m_pWindow->SignIsEmpty());
    // Samples on a button record no ink; only the lift marker is kept.
    QCOMPARE(InkPoints(*m_pWindow), QVector<QPoint>{QPoint(-1, -1)});

    Dot(400, 300);
    Pen(1100, 770, 500); // every touching sample on the button taps it again
    Pen(1110, 770, 500);
    Pen(1110, 770, 0);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(okClicked.count(), 4);
    // The first lift, the dot and its lift, then the lift after the button; the button samples
    // themselves are not recorded.
    QCOMPARE(InkPoints(*m_pWindow), (QVector<QPoint>{{-1, -1}, {400, 300}, {-1, -1}, {-1, -1}}));
    // Only the dot is in the image: 21 x 21, the dot widened by 10 on each side.
    QCOMPARE(m_pWindow->GetSignImage(true).size(), QSize(21, 21));
}

void TestSignWindowInk::pen_taps_the_first_button_holding_the_point_data()
{
    QTest::addColumn<QByteArray>("layout");
    QTest::addColumn<QRect>("validArea");
    QTest::addColumn<QVector<QPoint>>("stroke"); // pressing throughout, lifted at the end
    QTest::addColumn<int>("okTaps");
    QTest::addColumn<int>("resetTaps");
    QTest::addColumn<bool>("ink");

    // In 1280 x 800: OK from (1060, 750) to (1159, 789), Reset from (1170, 750) to (1269, 789).
    const QByteArray row;
    // A null rectangle, which these rows use as the valid area for the whole window.
    const QRect anywhere;
    QTest::newRow("OK's top left corner") << row << anywhere << QVector<QPoint>{{1060, 750}} << 1 << 0 << false;
    QTest::newRow("OK's top right corner") << row << anywhere << QVector<QPoint>{{1159, 750}} << 1 << 0 << false;
    QTest::newRow("OK's bottom left corner") << row << anywhere << QVector<QPoint>{{1060, 789}} << 1 << 0 << false;
    QTest::newRow("OK's bottom right corner") << row << anywhere << QVector<QPoint>{{1159, 789}} << 1 << 0 << false;
    QTest::newRow("Reset's bottom right corner") << row << anywhere << QVector<QPoint>{{1269, 789}} << 0 << 1 << false;
    // Each row one pixel past an edge of OK: no tap, and the press becomes ink.
    QTest::newRow("one pixel left of OK") << row << anywhere << QVector<QPoint>{{1059, 770}} << 0 << 0 << true;
    QTest::newRow("one pixel right of OK") << row << anywhere << QVector<QPoint>{{1160, 770}} << 0 << 0 << true;
    QTest::newRow("one pixel above OK") << row << anywhere << QVector<QPoint>{{1100, 749}} << 0 << 0 << true;
    QTest::newRow("one pixel below OK") << row << anywhere << QVector<QPoint>{{1100, 790}} << 0 << 0 << true;
    // Reset is moved onto exactly OK's rectangle; where both hold the point, only OK is tapped.
    QTest::newRow("Reset laid over OK: OK wins")
        << QByteArray(R"([{"name":"resetButton","rect":{"left":"1060","right":"1160","top":"750","bottom":"790"}}])")
        << anywhere << QVector<QPoint>{{1100, 770}} << 1 << 0 << false;
    // A stroke that has begun on the canvas does not tap a button it slides onto.
    QTest::newRow("stroke from the canvas onto OK") << row << anywhere << QVector<QPoint>{{900, 770}, {1100, 770}} << 0 << 0
                                                    << true;
    // The pen pressed outside the valid area: the stroke has begun though nothing was drawn.
    QTest::newRow("stroke from outside the valid area onto OK")
        << row << QRect(0, 0, 400, 300) << QVector<QPoint>{{900, 770}, {1100, 770}} << 0 << 0 << false;
    // A fresh tap on OK works even though OK lies outside the valid area.
    QTest::newRow("tap on OK outside the valid area") << row << QRect(0, 0, 400, 300) << QVector<QPoint>{{1100, 770}} << 1
                                                      << 0 << false;
}

void TestSignWindowInk::pen_taps_the_first_button_holding_the_point()
{
    QFETCH(QByteArray, layout);
    QFETCH(QRect, validArea);
    QFETCH(QVector<QPoint>, stroke);
    QFETCH(int, okTaps);
    QFETCH(int, resetTaps);
    QFETCH(bool, ink);

    // Layout and valid area are set before showing, so the window lays out the buttons at show
    // time.
    m_pWindow->SetSignButtonsInfo(QJsonDocument::fromJson(layout).array());
    m_pWindow->SetValidSignRect(validArea);
    ShowWindow(1280, 800);
    QSignalSpy okClicked(m_pWindow->FindButton(QStringLiteral("okButton")), &QPushButton::clicked);
    QSignalSpy resetClicked(m_pWindow->FindButton(QStringLiteral("resetButton")), &QPushButton::clicked);
    for (const QPoint& point : stroke)
        Pen(point.x(), point.y(), 500);
    // The lift ends the stroke at its last point.
    Pen(stroke.last().x(), stroke.last().y(), 0);
    QCOMPARE(okClicked.count(), okTaps);
    QCOMPARE(resetClicked.count(), resetTaps);
    // ink is true when the stroke left ink on the canvas.
    QCOMPARE(!m_pWindow->SignIsEmpty(), ink);
}

void TestSignWindowInk::pen_sliding_off_a_button_starts_ink_there()
{
    ShowWindow(1280, 800);
    QSignalSpy resetClicked(m_pWindow->FindButton(QStringLiteral("resetButton")), &QPushButton::clicked);
    QSignalSpy okClicked(m_pWindow->FindButton(QStringLiteral("okButton")), &QPushButton::clicked);
    Pen(1180, 760, 500); // on Reset
    // Still pressing with no ink drawn, the stroke has not begun, so moving onto OK taps OK as
    // well.
    Pen(1100, 760, 500); // slid onto OK: the stroke has not begun, so OK is tapped too
    Pen(1000, 760, 500); // onto the canvas: ink begins with a dot here
    Pen(990, 760, 500);
    Pen(990, 760, 0);
    QCOMPARE(resetClicked.count(), 1);
    QCOMPARE(okClicked.count(), 1);
    QCOMPARE(InkPoints(*m_pWindow), (QVector<QPoint>{{1000, 760}, {990, 760}, {-1, -1}}));
    // The ink box from (990, 760) to (1000, 760) widened by 10 is 31 x 21.
    QCOMPARE(m_pWindow->GetSignImage(false).size(), QSize(31, 21));
}

void TestSignWindowInk::hidden_button_is_not_tapped()
{
    ShowWindow(1280, 800);
    QSignalSpy returned(m_pWindow.get(), &CSignWindow::signalReturn);
    // A press where the return button lies draws ink and does not emit signalReturn.
    Pen(960, 760, 500); // where the hidden return button lies
    Pen(960, 760, 0);
    QCOMPARE(returned.count(), 0);
    QVERIFY(!m_pWindow->SignIsEmpty());
    QCOMPARE(InkPoints(*m_pWindow).first(), QPoint(960, 760));
}

void TestSignWindowInk::stroke_on_reset_clears_the_ink()
{
    ShowWindow(1280, 800);
    Dot(300, 300);
    // Pressing on Reset after a dot clears the ink and leaves the window shown.
    Pen(1175, 755, 500);
    Pen(1175, 755, 0);
    QVERIFY(m_pWindow->isVisible());
    QVERIFY(m_pWindow->SignIsEmpty());
}

void TestSignWindowInk::valid_area_joins_the_first_point_inside()
{
    m_pWindow->SetMinPenWidth(1);
    m_pWindow->SetMaxPenWidth(1);
    // Width 1 everywhere; the valid area is (100, 100)-(299, 199), both ends included.
    m_pWindow->SetValidSignRect(QRect(QPoint(100, 100), QPoint(299, 199)));
    ShowWindow();
    // Outside, outside, inside, outside, inside, lift.
    const QVector<Sample> stroke{{50, 150, 500}, {90, 150, 500}, {150, 150, 500}, {350, 150, 500}, {250, 180, 500}, {250, 180, 0}};
    for (const Sample& sample : stroke)
        Pen(sample.x, sample.y, sample.pressure);
    // Only samples inside the valid area are recorded, and leaving it records no marker.
    QCOMPARE(InkPoints(*m_pWindow), (QVector<QPoint>{{150, 150}, {250, 180}, {-1, -1}}));

    // The ink box holds only the recorded points, but the image holds the joins from outside too: from
    // (90, 150) to (350, 150), and the box's rows widened by the maximum width.
    QCOMPARE(m_pWindow->GetSignImage(false).size(), QSize(261, 33));
    // On the window the first point inside is joined to (90, 150) outside, and the way back in to
    // (350, 150); nothing is drawn before (90, 150).
    const QImage window = m_pWindow->grab().toImage();
    // On the join from (90, 150) to (150, 150).
    QCOMPARE(window.pixelColor(120, 150), QColor(Qt::black));
    // Halfway along the join from (350, 150) to (250, 180).
    QCOMPARE(window.pixelColor(300, 165), QColor(Qt::black));
    // Before (90, 150) nothing is drawn.
    QVERIFY(window.pixelColor(70, 150) != QColor(Qt::black));
}

void TestSignWindowInk::button_outside_the_valid_area_still_answers()
{
    m_pWindow->SetValidSignRect(QRect(0, 0, 400, 300));
    ShowWindow(1280, 800);
    // A dot inside the valid area gives the sign some ink.
    Dot(100, 100);
    QSignalSpy finished(m_pWindow.get(), &CSignWindow::sg_signFinished);
    Pen(1070, 760, 500);
    // A single press on OK outside the valid area finishes the sign.
    QCOMPARE(finished.count(), 1);
}

void TestSignWindowInk::reentering_while_pressing_starts_with_a_dot()
{
    // Width 1 so that each dot is one pixel and a joining line would show in InkPixels.
    m_pWindow->SetMinPenWidth(1);
    m_pWindow->SetMaxPenWidth(1);
    ShowWindow(1280, 800);
    Pen(900, 700, 500);
    // x = 1300 is past the 1280-wide window, so leaving records a marker.
    Pen(1300, 700, 500); // out on the right while pressing
    Pen(1070, 760, 500); // back in on OK, still pressing: no tap, a dot
    Pen(1070, 760, 0);
    // The first dot, the marker for leaving, the dot on re-entry and the lift marker.
    QCOMPARE(InkPoints(*m_pWindow), (QVector<QPoint>{{900, 700}, {-1, -1}, {1070, 760}, {-1, -1}}));
    // No line joins the two dots.
    const QImage image = m_pWindow->GetSignImage(false);
    QCOMPARE(InkPixels(image), 2);
}

void TestSignWindowInk::reset_keeps_the_samples()
{
    ShowWindow();
    Dot(10, 20);
    // Reset empties the canvas and its image but leaves the recorded samples.
    m_pWindow->onclick_reset();
    QVERIFY(m_pWindow->SignIsEmpty());
    QVERIFY(m_pWindow->GetSignImage(false).isNull());
    QCOMPARE(InkPoints(*m_pWindow), (QVector<QPoint>{{10, 20}, {-1, -1}}));

    // A stroke after Reset starts a new ink box.
    Dot(500, 300);
    // The new ink box holds only the new dot: 21 x 21.
    QCOMPARE(m_pWindow->GetSignImage(false).size(), QSize(21, 21));
}

void TestSignWindowInk::disabled_signing_counts_as_empty_but_records()
{
    ShowWindow();
    // Signing is disabled after showing; samples and the image are still kept.
    m_pWindow->SetEnableSign(false);
    Dot(10, 20);
    QVERIFY(m_pWindow->SignIsEmpty());
    QCOMPARE(InkPoints(*m_pWindow).size(), 2);
    QVERIFY(!m_pWindow->GetSignImage(false).isNull());
    // Nothing of the window's own shows while disabled, the ink included.
    QVERIFY(m_pWindow->grab().toImage().pixelColor(10, 20) != QColor(Qt::black));
    m_pWindow->SetEnableSign(true);
    QVERIFY(!m_pWindow->SignIsEmpty());
    // Enabling again shows the kept ink and counts it as a sign.
    QCOMPARE(m_pWindow->grab().toImage().pixelColor(10, 20), QColor(Qt::black));
}

void TestSignWindowInk::resize_erases_the_ink()
{
    ShowWindow();
    Dot(10, 20);
    // The same size again keeps the ink.
    ShowWindow(800, 400);
    QVERIFY(!m_pWindow->SignIsEmpty()); // same size: the canvas stays
    // A new size erases the canvas and its image.
    ShowWindow(640, 400);
    QVERIFY(m_pWindow->SignIsEmpty());
    QVERIFY(m_pWindow->GetSignImage(false).isNull());
    Dot(630, 390);
    // (630, 390) widened by 10 reaches (640, 400), which is clamped to (639, 399): 20 x 20.
    QCOMPARE(m_pWindow->GetSignImage(false).size(), QSize(20, 20));
}

void TestSignWindowInk::show_empties_the_samples()
{
    ShowWindow();
    Dot(10, 20);
    // Showing again, even at the same size, empties the recorded samples.
    ShowWindow();
    QCOMPARE(RecordedSamples(*m_pWindow).size(), 0);
}

void TestSignWindowInk::ink_step_repaints_only_what_it_touched()
{
    // Width 30, so the dot and the segment have round caps of radius 15.
    m_pWindow->SetMinPenWidth(30);
    m_pWindow->SetMaxPenWidth(30);
    ShowWindow();
    // Waits until the first full paints are done, so the recorder sees only the paints from the
    // ink step.
    QVERIFY(QTest::qWaitForWindowExposed(m_pWindow.get()));
    QCoreApplication::processEvents();
    CPaintRecorder recorder(m_pWindow.get());

    Pen(300, 200, 500);
    // A segment from (300, 200) to (310, 204); with caps of radius 15 it spans (285, 185) to (325,
    // 219).
    Pen(310, 204, 500);
    QTRY_VERIFY(!recorder.m_areas.isEmpty());
    QRect painted;
    for (const QRect& area : recorder.m_areas)
        painted |= area;
    // The segment with its round caps and no more than a few pixels besides.
    QVERIFY2(painted.contains(QRect(QPoint(285, 185), QPoint(325, 219))), qPrintable(QStringLiteral("%1,%2 %3x%4")
                 .arg(painted.x()).arg(painted.y()).arg(painted.width()).arg(painted.height())));
    // At most 60 x 60 repainted: about the segment, not the whole 800 x 400 window.
    QVERIFY(painted.width() <= 60 && painted.height() <= 60);

    // Emitted from outside, the repaint signal repaints the whole window.
    recorder.m_areas.clear();
    // Emitted from outside, the repaint signal repaints the whole window, so the last paint area
    // is the window's rect.
    emit m_pWindow->signal_update_sign_window();
    QTRY_VERIFY(!recorder.m_areas.isEmpty());
    QCOMPARE(recorder.m_areas.last(), m_pWindow->rect());
}

QTEST_MAIN(TestSignWindowInk)
#include "tst_signwindow_ink.moc"
