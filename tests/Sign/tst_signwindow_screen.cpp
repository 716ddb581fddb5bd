// The signing window on the X server: a scripted signature shows where it was drawn, in the pen colour,
// with the buttons; the small repaints of the ink step leave the same pixels as a repaint of everything.
#include "SignWindow.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

// The window's rectangle in screen coordinates. Samples are kept in window pixels and shifted by
// its top-left both when they are fed to the window and when the screen is grabbed.
const QRect kWindow(200, 150, 1280, 800);
const QColor kPenColor(0, 0, 200);

// One scripted pen report in window pixels; a pressure of 0 is a pen lift.
struct Sample
{
    int x;
    int y;
    int pressure;
};

// Three strokes as a pad at 300 Hz would deliver them: a few pixels apart, pressure swelling and fading,
// each ended by a pen lift. Window pixels.
QVector<Sample> ScriptedSignature()
{
    QVector<Sample> samples;
    // Each stroke lays iSteps + 1 samples along a straight line, plus a sine wobble of amplitude
    // dWave that makes two full waves (t * 2π * 2). Pressure is 200 at both ends and about 2000 in
    // the middle (sin(t * π)); at t = 0.5 it is 200 + 1800 = 2000. One lift sample at the end
    // point closes the stroke.
    auto stroke = [&samples](QPointF start, QPointF end, double dWave, int iSteps) {
        for (int i = 0; i <= iSteps; ++i) {
            const double t = double(i) / iSteps;
            const QPointF point = start + (end - start) * t + QPointF(0, dWave * std::sin(t * 6.2832 * 2));
            const int iPressure = int(200 + 1800 * std::sin(t * 3.1416));
            samples << Sample{int(point.x()), int(point.y()), iPressure};
        }
        samples << Sample{int(end.x()), int(end.y()), 0};
    };
    // Gives 161, 121 and 201 touching samples, with one lift after each: 486 reports in all.
    stroke(QPointF(120, 300), QPointF(520, 420), 90, 160);
    stroke(QPointF(560, 250), QPointF(610, 600), 30, 120);
    stroke(QPointF(650, 500), QPointF(1100, 380), 120, 200);
    return samples;
}

QImage GrabWindowArea()
{
    // Runs the pending events first, so that paints already queued reach the server before the
    // grab.
    QCoreApplication::processEvents();
    return QGuiApplication::primaryScreen()->grabWindow(0, kWindow.x(), kWindow.y(), kWindow.width(), kWindow.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Scans row by row and returns the first pixel where the images differ, or (-1, -1) when none
// does. Only the size of a bounds the scan.
QPoint FirstDifference(const QImage& a, const QImage& b)
{
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y))
                return QPoint(x, y);
        }
    }
    return QPoint(-1, -1);
}

// Red rises with x and blue with y, so every pixel of the image differs from its neighbours.
QImage Gradient(QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixelColor(x, y, QColor(x * 255 / size.width(), 200, y * 255 / size.height()));
    }
    return image;
}

} // namespace

class TestSignWindowScreen : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void signature_shows_where_it_was_drawn();
    void buttons_invert_under_the_pointer();
    void small_repaints_match_a_full_repaint_data();
    void small_repaints_match_a_full_repaint();

private:
    void ShowAndSettle();
    void DrawScript(bool bLetEachSamplePaint);

    // Made fresh in init and destroyed in cleanup, so each test starts from a new window.
    std::unique_ptr<CSignWindow> m_pWindow;
};

void TestSignWindowScreen::init()
{
    m_pWindow = std::make_unique<CSignWindow>(nullptr, false);
    m_pWindow->SetPenColor(kPenColor);
    m_pWindow->SetMinPenWidth(3);
    m_pWindow->SetMaxPenWidth(30);
    // A maximum of 2048 lies above the script's peak pressure of about 2000.
    m_pWindow->SetMaxPress(2048);
}

void TestSignWindowScreen::cleanup()
{
    m_pWindow.reset();
    // Lets the events the destroyed window left behind run before the next test shows its window.
    QCoreApplication::processEvents();
}

void TestSignWindowScreen::ShowAndSettle()
{
    m_pWindow->ShowSignWindow(kWindow.x(), kWindow.y(), kWindow.width(), kWindow.height());
    QVERIFY(QTest::qWaitForWindowExposed(m_pWindow.get()));
    // The short wait after exposure gives the first full paint time to land before anything is
    // drawn or grabbed.
    QTest::qWait(50);
}

void TestSignWindowScreen::DrawScript(bool bLetEachSamplePaint)
{
    for (const Sample& sample : ScriptedSignature()) {
        // The last argument is 4 for a touching sample and 2 for a lift.
        m_pWindow->on_sign(kWindow.x() + sample.x, kWindow.y() + sample.y, sample.pressure, sample.pressure > 0 ? 4 : 2);
        // Processing events after every sample makes the window paint each step of ink on its own,
        // instead of once for the whole script.
        if (bLetEachSamplePaint)
            QCoreApplication::processEvents();
    }
}

void TestSignWindowScreen::signature_shows_where_it_was_drawn()
{
    ShowAndSettle();
    DrawScript(true);
    const QImage screen = GrabWindowArea();

    // Records with a negative x are the pen lifts, so they are skipped; every other record must be
    // in the pen colour on screen.
    const QJsonArray samples =
        QJsonDocument::fromJson(m_pWindow->GetSignRawData()).object().value(QStringLiteral("data")).toArray();
    int iInk = 0;
    for (const QJsonValue& value : samples) {
        const QJsonObject sample = value.toObject();
        const QPoint point(sample.value(QStringLiteral("x")).toInt(), sample.value(QStringLiteral("y")).toInt());
        if (point.x() < 0)
            continue;
        ++iInk;
        QCOMPARE(screen.pixelColor(point), kPenColor);
    }
    // 483 = 161 + 121 + 201, the touching samples; the three lifts are not counted.
    QCOMPARE(iInk, 483);
    // Far from every stroke the window shows no ink.
    QVERIFY(screen.pixelColor(60, 60) != kPenColor);
    QVERIFY(screen.pixelColor(1200, 700) != kPenColor);

    for (const char* pszName : {"okButton", "resetButton"}) {
        const QRect button = m_pWindow->FindButton(QLatin1String(pszName))->geometry();
        // Each button's left edge is in the border colour, and 8 px further in the face is white.
        QCOMPARE(screen.pixelColor(button.left(), button.center().y()), QColor(153, 24, 30));
        QCOMPARE(screen.pixelColor(button.left() + 8, button.center().y()), QColor(255, 255, 255));
    }
    const QRect ok = m_pWindow->FindButton(QStringLiteral("okButton"))->geometry();
    // The geometry is in window pixels, not screen pixels.
    QCOMPARE(ok, QRect(1060, 750, 100, 40));
}

void TestSignWindowScreen::buttons_invert_under_the_pointer()
{
    // (10, 10) lies outside the window, which starts at (200, 150), so the button starts without
    // the pointer over it.
    QCursor::setPos(10, 10);
    ShowAndSettle();
    const QRect ok = m_pWindow->FindButton(QStringLiteral("okButton"))->geometry();
    const QPoint face(ok.left() + 8, ok.center().y());
    QCOMPARE(GrabWindowArea().pixelColor(face), QColor(255, 255, 255));

    // The button geometry is window-relative, so the window's top-left is added to reach screen
    // coordinates. QTRY_COMPARE keeps grabbing until the hover repaint shows.
    QCursor::setPos(kWindow.topLeft() + ok.center());
    QTRY_COMPARE(GrabWindowArea().pixelColor(face), QColor(153, 24, 30));
    QCursor::setPos(10, 10);
    QTRY_COMPARE(GrabWindowArea().pixelColor(face), QColor(255, 255, 255));
}

void TestSignWindowScreen::small_repaints_match_a_full_repaint_data()
{
    QTest::addColumn<QColor>("backColor");
    QTest::addColumn<bool>("backImage");
    QTest::addColumn<QString>("tip");

    // A white with alpha 0; the image row passes an invalid QColor instead.
    QTest::newRow("clear background") << QColor(255, 255, 255, 0) << false << QString();
    QTest::newRow("background colour") << QColor(240, 230, 200) << false << QString();
    QTest::newRow("stretched background image") << QColor() << true << QString();
    QTest::newRow("tip banner over the ink") << QColor(255, 255, 255) << false << QStringLiteral("Sign above the line");
}

void TestSignWindowScreen::small_repaints_match_a_full_repaint()
{
    QFETCH(QColor, backColor);
    QFETCH(bool, backImage);
    QFETCH(QString, tip);

    m_pWindow->SetBackColor(backColor);
    if (backImage)
        m_pWindow->SetBackImage(Gradient(QSize(333, 217))); // stretched by an uneven factor
    ShowAndSettle();
    if (!tip.isEmpty()) {
        SignTipInfo info;
        info.strTipMessage = tip;
        info.iFontSize = 120; // a banner reaching down over the first stroke
        m_pWindow->SetSignTipInfo(info);
        // Gives the banner time to show before ink is drawn under it.
        QTest::qWait(20);
    }
    DrawScript(true);
    const QImage stepByStep = GrabWindowArea();
    // (120, 300) is the first stroke's first sample. It must be ink unless the 120 px banner
    // covers it.
    QVERIFY(stepByStep.pixelColor(120, 300) == kPenColor || !tip.isEmpty());

    // repaint() paints the whole window at once; its grab must equal the one built up sample by
    // sample.
    m_pWindow->repaint();
    const QImage whole = GrabWindowArea();
    const QPoint difference = FirstDifference(stepByStep, whole);
    QVERIFY2(difference == QPoint(-1, -1),
             qPrintable(QStringLiteral("first differing pixel at %1, %2").arg(difference.x()).arg(difference.y())));
}

QTEST_MAIN(TestSignWindowScreen)
#include "tst_signwindow_screen.moc"
