// The signing window: its form, settings, button layout, confirmation, countdown and close handling.
#include "SignWindow.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTranslator>
#include <QWindow>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

// Parses a JSON literal written in the tests into the layout array that SetSignButtonsInfo takes.
// A parse error calls qFatal and stops the whole run rather than failing one row, so a typo in a
// data row cannot pass for an ignored layout. If the text parses to an object, document.array()
// yields an empty array.
QJsonArray Layout(const char* pszJson)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(pszJson), &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad layout in test: %s", pszJson);
    return document.array();
}

// The countdown timer is told apart from other direct child timers only by its Qt::VeryCoarseTimer
// type. The result is null when the window has no such timer, and
// countdown_of_zero_or_less_is_ignored expects that after a window only ever got SetCountdown(0,
// true).
QTimer* CountdownTimer(CSignWindow& window)
{
    for (QTimer* pTimer : window.findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (pTimer->timerType() == Qt::VeryCoarseTimer)
            return pTimer;
    }
    return nullptr;
}

// The countdown label is the only direct child label 128 x 128.
QLabel* CountdownLabel(CSignWindow& window)
{
    // The CTipLabel cast keeps the tip banner out, and the exact size keeps the title out: the
    // title is 900 x 128 in title_spans_the_top_when_set, so it never matches.
    for (QLabel* pLabel : window.findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!qobject_cast<CTipLabel*>(pLabel) && pLabel->size() == QSize(128, 128))
            return pLabel;
    }
    return nullptr;
}

// Emits timeout through the meta-object system, so one countdown second passes at once instead of
// after a real second. A failing QVERIFY here returns only from this helper; the calling test
// carries on, and its next checks then fail.
void Tick(QTimer* pTimer)
{
    QVERIFY(QMetaObject::invokeMethod(pTimer, "timeout"));
}

// Ink at a desktop point inside the window, then a pen lift.
void Dot(CSignWindow& window, QPoint point)
{
    // The reset test later finds a raw record with penWidth 7 at this same point, so these two
    // calls are what put samples into GetSignRawData.
    window.on_sign(point.x(), point.y(), 600, 1);
    window.on_sign(point.x(), point.y(), 0, 2);
}

} // namespace

// Every test slot gets a fresh window from init and loses it in cleanup, so layouts, titles,
// countdowns and ink never carry over from one test to the next. Tests that need the other
// constructor flag build a window of their own.
class TestSignWindow : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this before every test function, and again before each row of a data-driven
    // test.
    void init();
    void cleanup();

    void is_a_hidden_frameless_tool_window();
    void buttons_carry_texts_tooltips_and_names();
    void style_sheet_styles_the_buttons();
    void translated_texts_come_from_the_catalogue();
    // QtTest runs each slot without the _data suffix once per row that its _data partner adds,
    // fetching the columns with QFETCH.
    void default_row_along_the_bottom_edge_data();
    void default_row_along_the_bottom_edge();
    void layout_element_places_a_button_data();
    void layout_element_places_a_button();
    void layout_text_lasts_one_show();
    void later_element_overrides_earlier();
    void layout_visibility_overrides_show_return_button();
    void mouse_reaches_a_button_under_the_labels_data();
    void mouse_reaches_a_button_under_the_labels();
    void find_button_ignores_case_data();
    void find_button_ignores_case();
    void show_with_no_size_only_empties_the_samples_data();
    void show_with_no_size_only_empties_the_samples();
    void show_places_the_window();
    void background_image_cuts_the_window_shape();
    void title_spans_the_top_when_set();
    void ok_without_ink_does_nothing();
    void ok_is_accepted_once_per_show();
    void no_confirm_mode_accepts_ok_without_ink();
    void reset_erases_the_ink_and_keeps_the_window();
    void return_button_clears_hides_and_signals();
    void close_requests_leave_the_window_open_data();
    void close_requests_leave_the_window_open();
    void countdown_counts_down_and_hides_data();
    void countdown_counts_down_and_hides();
    void countdown_of_zero_or_less_is_ignored();
    void ended_countdown_leaves_no_number_in_the_next_show();
    void opacity_only_from_zero_to_one_data();
    void opacity_only_from_zero_to_one();
    void tip_info_reaches_the_banner();
    void resize_shows_the_kept_tip_without_timeout();

private:
    // Owned here, so the window is destroyed, and with it its timers and child labels, when
    // cleanup resets the pointer.
    std::unique_ptr<CSignWindow> m_pWindow;
};

void TestSignWindow::init()
{
    // With false, OK is accepted only once there is ink. no_confirm_mode_accepts_ok_without_ink
    // uses true, which accepts OK on a blank pad.
    m_pWindow = std::make_unique<CSignWindow>(nullptr, false);
}

void TestSignWindow::cleanup()
{
    m_pWindow.reset();
}

void TestSignWindow::is_a_hidden_frameless_tool_window()
{
    QVERIFY(m_pWindow->isHidden());
    const Qt::WindowFlags flags = m_pWindow->windowFlags();
    QVERIFY(flags.testFlag(Qt::Tool));
    QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
    // Before any ink, SignIsEmpty is true and even the unconfirmed image is null.
    QVERIFY(m_pWindow->SignIsEmpty() == true);
    QVERIFY(m_pWindow->GetSignImage(false).isNull());
}

void TestSignWindow::buttons_carry_texts_tooltips_and_names()
{
    // FindButton returns null for a name it does not know, as find_button_ignores_case shows, so
    // all three are checked before any dereference.
    QPushButton* pOk = m_pWindow->FindButton(QStringLiteral("okButton"));
    QPushButton* pReset = m_pWindow->FindButton(QStringLiteral("resetButton"));
    QPushButton* pReturn = m_pWindow->FindButton(QStringLiteral("returnButton"));
    QVERIFY(pOk && pReset && pReturn);
    QCOMPARE(pOk->text(), QStringLiteral("OK"));
    QCOMPARE(pOk->toolTip(), QStringLiteral("OK"));
    QCOMPARE(pReset->text(), QStringLiteral("Reset"));
    QCOMPARE(pReset->toolTip(), QStringLiteral("Reset"));
    QCOMPARE(pReturn->text(), QStringLiteral("Close"));
    // Unlike OK and Reset, the return button has no tooltip, and it starts hidden until
    // ShowReturnButton or a layout element shows it.
    QVERIFY(pReturn->toolTip().isEmpty());
    QVERIFY(!pOk->isHidden());
    QVERIFY(!pReset->isHidden());
    QVERIFY(pReturn->isHidden());
}

void TestSignWindow::style_sheet_styles_the_buttons()
{
    const QString strSheet = m_pWindow->styleSheet();
    // startsWith pins the plain button rule as the very first rule of the sheet; the hover rule
    // only has to appear somewhere after it.
    QVERIFY(strSheet.startsWith(QStringLiteral("CSignWindow QPushButton{min-height: 35px; min-width: 30px; "
                                               "font-size:20px; border-radius:8px; border: 1px solid rgb(153,24,30); "
                                               "color: rgb(153,24,30); background: rgb(255,255,255);}")));
    QVERIFY(strSheet.contains(QStringLiteral("CSignWindow QPushButton::hover{border: 1px solid rgb(153,24,30); "
                                             "color: rgb(255,255,255); background: rgb(153,24,30);}")));

    // The pixel checks need the sheet to be applied to a real, exposed window. In 400 x 300 the
    // default OK sits at (180, 250), 100 x 40.
    m_pWindow->ShowSignWindow(0, 0, 400, 300);
    QVERIFY(QTest::qWaitForWindowExposed(m_pWindow.get()));
    const QImage button = m_pWindow->FindButton(QStringLiteral("okButton"))->grab().toImage();
    // y 20 is half-way down the 40 px button, below the 8 px corner radius. So column 0 is on the
    // straight 1 px border, and column 8 is inside the white face.
    QCOMPARE(button.pixelColor(8, 20), QColor(255, 255, 255)); // white face
    QCOMPARE(button.pixelColor(0, 20), QColor(153, 24, 30));  // dark red border
    // The sheet's font-size:20px shows up as a pixel size, not a point size.
    QCOMPARE(m_pWindow->FindButton(QStringLiteral("okButton"))->font().pixelSize(), 20);
}

void TestSignWindow::translated_texts_come_from_the_catalogue()
{
    QTranslator translator;
    // QVERIFY on the load makes a missing catalogue fail here rather than in a confusing
    // comparison against the English texts.
    QVERIFY(translator.load(QStringLiteral(":/Inkvale_zh_CN.qm")));
    QCoreApplication::installTranslator(&translator);
    CSignWindow window(nullptr, false);
    // The translator is removed before any text is read, yet the translated texts stay: they are
    // fixed while the constructor runs.
    QCoreApplication::removeTranslator(&translator);

    QCOMPARE(window.FindButton(QStringLiteral("okButton"))->text(), QString::fromUtf8(u8"确认"));
    QCOMPARE(window.FindButton(QStringLiteral("okButton"))->toolTip(), QString::fromUtf8(u8"确认"));
    QCOMPARE(window.FindButton(QStringLiteral("resetButton"))->text(), QString::fromUtf8(u8"重置"));
    QCOMPARE(window.FindButton(QStringLiteral("resetButton"))->toolTip(), QString::fromUtf8(u8"重置"));
    // The return button gets no tooltip check, matching the untranslated window, where its tooltip
    // is empty.
    QCOMPARE(window.FindButton(QStringLiteral("returnButton"))->text(), QString::fromUtf8(u8"关闭"));
}

void TestSignWindow::default_row_along_the_bottom_edge_data()
{
    QTest::addColumn<QSize>("windowSize");
    QTest::addColumn<QPoint>("okPlace");
    QTest::addColumn<QPoint>("resetPlace");
    QTest::addColumn<QPoint>("returnPlace");

    // The row is anchored to the bottom-right corner: Reset at width - 110, OK at width - 220,
    // Close at width - 330, all at height - 50. For 1280 x 800 that gives 1170, 1060 and 950 at y
    // 750, with a 10 px gap between buttons and 10 px margins.
    QTest::newRow("pad screen 1280 x 800") << QSize(1280, 800) << QPoint(1060, 750) << QPoint(1170, 750) << QPoint(950, 750);
    QTest::newRow("800 x 400") << QSize(800, 400) << QPoint(580, 350) << QPoint(690, 350) << QPoint(470, 350);
    // Nothing clamps the row: at 200 wide, OK starts at 200 - 220 = -20 and Close at -130, off the
    // left edge.
    QTest::newRow("narrower than the row") << QSize(200, 100) << QPoint(-20, 50) << QPoint(90, 50) << QPoint(-130, 50);
}

void TestSignWindow::default_row_along_the_bottom_edge()
{
    QFETCH(QSize, windowSize);
    QFETCH(QPoint, okPlace);
    QFETCH(QPoint, resetPlace);
    QFETCH(QPoint, returnPlace);

    // Twice: the second show must not drift from what the first left behind.
    for (int iShow = 0; iShow < 2; ++iShow) {
        m_pWindow->ShowSignWindow(0, 0, windowSize.width(), windowSize.height());
        QCOMPARE(m_pWindow->FindButton(QStringLiteral("okButton"))->geometry(), QRect(okPlace, QSize(100, 40)));
        QCOMPARE(m_pWindow->FindButton(QStringLiteral("resetButton"))->geometry(), QRect(resetPlace, QSize(100, 40)));
        QCOMPARE(m_pWindow->FindButton(QStringLiteral("returnButton"))->geometry(), QRect(returnPlace, QSize(100, 40)));
    }
    QVERIFY(m_pWindow->FindButton(QStringLiteral("okButton"))->isVisible());
    QVERIFY(m_pWindow->FindButton(QStringLiteral("resetButton"))->isVisible());
    // Without ShowReturnButton or a layout element, the return button keeps its place in the row
    // but stays hidden.
    QVERIFY(!m_pWindow->FindButton(QStringLiteral("returnButton"))->isVisible());
}

void TestSignWindow::layout_element_places_a_button_data()
{
    QTest::addColumn<QByteArray>("layout");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QString>("text");

    // Worked for 1000 x 600: OK at 1000 - 220 = 780, 600 - 50 = 550. Reset and Close lie 110 px to
    // either side of it.
    const QRect ok(780, 550, 100, 40); // default places in 1000 x 600
    const QRect reset(890, 550, 100, 40);
    const QRect ret(670, 550, 100, 40);

    // Percent shares are of the window's width: 50% and 75% of 1000 give sides 500 and 750, so x
    // 500, width 250. px and bare numbers are plain pixels: top 10, bottom 60, height 50.
    QTest::newRow("share, px and bare numbers")
        << QByteArray(R"([{"name":"okButton","rect":{"left":"50%","right":"75%","top":"10px","bottom":"60"}}])")
        << "okButton" << QRect(500, 10, 250, 50) << true << "OK";
    // Each side is rounded on its own: 10.5 goes to 11 and 110.4 goes to 110, giving width 99;
    // 40.5 goes to 41, giving height 41.
    QTest::newRow("pixels round half up")
        << QByteArray(R"([{"name":"okButton","rect":{"left":"10.5","right":"110.4px","top":"0","bottom":"40.5"}}])")
        << "okButton" << QRect(11, 0, 99, 41) << true << "OK";
    // Sides must be JSON strings; numeric sides leave the whole rect unused, and OK keeps its
    // default place.
    QTest::newRow("rect values as JSON numbers change nothing")
        << QByteArray(R"([{"name":"okButton","rect":{"left":50,"right":300,"top":10,"bottom":60}}])")
        << "okButton" << ok << true << "OK";
    // Names match without regard to case. An element naming the return button without a visible
    // key leaves it hidden.
    QTest::newRow("capital RETURNBUTTON without visible stays hidden")
        << QByteArray(R"([{"name":"RETURNBUTTON"}])") << "returnButton" << ret << false << "Close";
    QTest::newRow("return button with visible 1 shows with its text")
        << QByteArray(R"([{"name":"RETURNBUTTON","visible":1}])") << "returnButton" << ret << true << "Close";
    // visible counts as true for a nonzero number, a decimal string such as "2" or JSON true. It
    // counts as false for 0 and for a string that reads as no number, as "yes" shows below.
    QTest::newRow("visible as decimal text")
        << QByteArray(R"([{"name":"returnButton","visible":"2"}])") << "returnButton" << ret << true << "Close";
    QTest::newRow("visible as bool") << QByteArray(R"([{"name":"returnButton","visible":true}])") << "returnButton" << ret
                                     << true << "Close";
    QTest::newRow("visible 0 hides OK") << QByteArray(R"([{"name":"okbutton","visible":0}])") << "okButton" << ok << false
                                        << "OK";
    QTest::newRow("visible as text that is no number hides")
        << QByteArray(R"([{"name":"resetButton","visible":"yes"}])") << "resetButton" << reset << false << "Reset";
    // Only a non-empty JSON string replaces a button's label; an empty string or a number keeps
    // the default.
    QTest::newRow("text replaces the label") << QByteArray(R"([{"name":"resetButton","text":"Clear"}])") << "resetButton"
                                             << reset << true << "Clear";
    QTest::newRow("empty text keeps the label") << QByteArray(R"([{"name":"resetButton","text":""}])") << "resetButton"
                                                << reset << true << "Reset";
    QTest::newRow("text that is no string keeps the label")
        << QByteArray(R"([{"name":"resetButton","text":42}])") << "resetButton" << reset << true << "Reset";
    // A rect whose right side is not past its left side, or that lacks a side, is dropped whole,
    // and the button keeps its default place.
    QTest::newRow("inverted rect") << QByteArray(R"([{"name":"okButton","rect":{"left":"300","right":"100","top":"0","bottom":"50"}}])")
                                   << "okButton" << ok << true << "OK";
    QTest::newRow("empty rect") << QByteArray(R"([{"name":"okButton","rect":{"left":"100","right":"100","top":"0","bottom":"50"}}])")
                                << "okButton" << ok << true << "OK";
    QTest::newRow("missing side") << QByteArray(R"([{"name":"okButton","rect":{"left":"100","right":"200","top":"0"}}])")
                                  << "okButton" << ok << true << "OK";
    // A side that reads as no number counts as -1.
    QTest::newRow("percent and px mixed") << QByteArray(R"([{"name":"okButton","rect":{"left":"10%px","right":"200","top":"0","bottom":"50"}}])")
                                          << "okButton" << QRect(-1, 0, 201, 50) << true << "OK";
    QTest::newRow("no number") << QByteArray(R"([{"name":"okButton","rect":{"left":"abc","right":"200","top":"0","bottom":"50"}}])")
                               << "okButton" << QRect(-1, 0, 201, 50) << true << "OK";
    // Here right reads as -1, which is left of 0, so the rect is inverted and dropped, and OK
    // keeps its default place.
    QTest::newRow("no number on the far side")
        << QByteArray(R"([{"name":"okButton","rect":{"left":"0","right":"abc","top":"0","bottom":"50"}}])") << "okButton" << ok
        << true << "OK";
    QTest::newRow("negative sides") << QByteArray(R"([{"name":"okButton","rect":{"left":"-50","right":"-10","top":"-40","bottom":"-5"}}])")
                                    << "okButton" << QRect(-49, -39, 40, 35) << true << "OK";
    // Sides that do not fit an int, spans too wide for a widget, and shares that blow up all leave
    // the rect unused.
    QTest::newRow("sides beyond the int range")
        << QByteArray(R"([{"name":"okButton","rect":{"left":"-1e12","right":"1e12","top":"0","bottom":"50"}}])") << "okButton"
        << ok << true << "OK";
    QTest::newRow("sides too far apart for a widget")
        << QByteArray(R"([{"name":"okButton","rect":{"left":"-2000000000","right":"2000000000","top":"0","bottom":"50"}}])")
        << "okButton" << ok << true << "OK";
    QTest::newRow("huge share") << QByteArray(R"([{"name":"okButton","rect":{"left":"0","right":"1e300%","top":"0","bottom":"50"}}])")
                                << "okButton" << ok << true << "OK";
    // A rect given as a string is ignored, like any other rect that is not an object.
    QTest::newRow("rect that is no object") << QByteArray(R"([{"name":"okButton","rect":"0,0,10,10"}])") << "okButton" << ok
                                            << true << "OK";
    // Non-object elements are skipped, and the nested array is not descended into, so its visible
    // 0 never reaches OK; the empty object names no button.
    QTest::newRow("elements that are no objects")
        << QByteArray(R"([1,"okButton",null,true,[{"name":"okButton","visible":0}],{}])") << "okButton" << ok << true << "OK";
    // Unknown names, numeric names and elements with no name change nothing, so OK stays visible
    // in its default place.
    QTest::newRow("unknown and non-text names")
        << QByteArray(R"([{"name":"cancelButton","visible":0},{"name":7,"visible":0},{"visible":0}])") << "okButton" << ok
        << true << "OK";
}

void TestSignWindow::layout_element_places_a_button()
{
    QFETCH(QByteArray, layout);
    QFETCH(QString, button);
    QFETCH(QRect, geometry);
    QFETCH(bool, visible);
    QFETCH(QString, text);

    // The layout is stored first and applied by the show that follows; the 10, 20 offset moves
    // only the window, not the button geometry inside it.
    m_pWindow->SetSignButtonsInfo(Layout(layout.constData()));
    m_pWindow->ShowSignWindow(10, 20, 1000, 600);
    QPushButton* pButton = m_pWindow->FindButton(button);
    QCOMPARE(pButton->geometry(), geometry);
    QCOMPARE(pButton->isVisible(), visible);
    QCOMPARE(pButton->text(), text);
}

void TestSignWindow::layout_text_lasts_one_show()
{
    m_pWindow->SetSignButtonsInfo(
        Layout(R"([{"name":"okButton","text":"Done","rect":{"left":"0","right":"200","top":"0","bottom":"80"}}])"));
    m_pWindow->ShowSignWindow(0, 0, 1000, 600);
    QCOMPARE(m_pWindow->FindButton(QStringLiteral("okButton"))->text(), QStringLiteral("Done"));
    QCOMPARE(m_pWindow->FindButton(QStringLiteral("okButton"))->geometry(), QRect(0, 0, 200, 80));

    // An empty array clears the stored layout, and the next show rebuilds the default label and
    // the default place (780, 550).
    m_pWindow->SetSignButtonsInfo(QJsonArray());
    m_pWindow->ShowSignWindow(0, 0, 1000, 600);
    QCOMPARE(m_pWindow->FindButton(QStringLiteral("okButton"))->text(), QStringLiteral("OK"));
    QCOMPARE(m_pWindow->FindButton(QStringLiteral("okButton"))->geometry(), QRect(780, 550, 100, 40));
}

void TestSignWindow::later_element_overrides_earlier()
{
    // Both elements name the same button because of case-insensitive matching; the second one's
    // visible and text win.
    m_pWindow->SetSignButtonsInfo(Layout(R"([{"name":"okButton","visible":0,"text":"First"},
                                              {"name":"OKBUTTON","visible":1,"text":"Second"}])"));
    m_pWindow->ShowSignWindow(0, 0, 1000, 600);
    QVERIFY(m_pWindow->FindButton(QStringLiteral("okButton"))->isVisible());
    QCOMPARE(m_pWindow->FindButton(QStringLiteral("okButton"))->text(), QStringLiteral("Second"));
}

void TestSignWindow::layout_visibility_overrides_show_return_button()
{
    m_pWindow->ShowReturnButton(true);
    m_pWindow->ShowSignWindow(0, 0, 1000, 600);
    QVERIFY(m_pWindow->FindButton(QStringLiteral("returnButton"))->isVisible());

    // The element has no visible key, and it hides the return button even though
    // ShowReturnButton(true) was called earlier.
    m_pWindow->SetSignButtonsInfo(Layout(R"([{"name":"returnButton"}])"));
    m_pWindow->ShowSignWindow(0, 0, 1000, 600);
    QVERIFY(!m_pWindow->FindButton(QStringLiteral("returnButton"))->isVisible());
}

void TestSignWindow::mouse_reaches_a_button_under_the_labels_data()
{
    QTest::addColumn<QSize>("windowSize");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("countdown");
    QTest::addColumn<QByteArray>("layout");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QPoint>("point");

    // Sides 20 to 120 and 20 to 60 make a 100 x 40 button at (20, 20); the probe point (70, 40) is
    // its centre.
    const QByteArray okAtTopLeft(R"([{"name":"okButton","rect":{"left":"20","right":"120","top":"20","bottom":"60"}}])");
    QTest::newRow("OK at (20, 20) under the tip banner") << QSize(800, 400) << QString() << 0 << okAtTopLeft << "okButton"
                                                         << QPoint(70, 40);
    QTest::newRow("OK at (20, 20) under the title") << QSize(800, 400) << "Please sign" << 0 << okAtTopLeft << "okButton"
                                                    << QPoint(70, 40);
    // The default row lies at y 60 to 99: its upper half is under the banner and the title.
    QTest::newRow("upper half of the default OK under the title")
        << QSize(800, 110) << "Please sign" << 0 << QByteArray() << "okButton" << QPoint(630, 65);
    QTest::newRow("lower half of the default OK under the title")
        << QSize(800, 110) << "Please sign" << 0 << QByteArray() << "okButton" << QPoint(630, 95);
    // Height 150 puts the row at y 100 to 139, and Reset spans x 690 to 789. The 128 x 128
    // countdown label at (800 - 128, 32) covers x 672 to 799 and y 32 to 159, so (740, 120) lies
    // under both.
    QTest::newRow("default Reset under the countdown") << QSize(800, 150) << QString() << 9 << QByteArray() << "resetButton"
                                                       << QPoint(740, 120);
}

void TestSignWindow::mouse_reaches_a_button_under_the_labels()
{
    QFETCH(QSize, windowSize);
    QFETCH(QString, title);
    QFETCH(int, countdown);
    QFETCH(QByteArray, layout);
    QFETCH(QString, button);
    QFETCH(QPoint, point);

    // An empty title is passed for rows without one. The countdown is set only when positive,
    // since a zero countdown is ignored anyway.
    m_pWindow->SetTitle(title);
    if (countdown > 0)
        m_pWindow->SetCountdown(countdown, true);
    if (!layout.isEmpty())
        m_pWindow->SetSignButtonsInfo(Layout(layout.constData()));
    m_pWindow->ShowSignWindow(0, 0, windowSize.width(), windowSize.height());
    // The click goes through the native window, which must be exposed first.
    QVERIFY(QTest::qWaitForWindowExposed(m_pWindow.get()));
    QPushButton* pButton = m_pWindow->FindButton(button);
    QVERIFY(pButton->geometry().contains(point));
    QSignalSpy clicked(pButton, &QPushButton::clicked);

    // Through the window, as the window system delivers it: the widget under the point takes the click.
    QTest::mouseClick(m_pWindow->windowHandle(), Qt::LeftButton, Qt::NoModifier, point);
    // The labels overlap the button, so a count of one shows that they let the press and release
    // pass through to the button beneath.
    QCOMPARE(clicked.count(), 1);
}

void TestSignWindow::find_button_ignores_case_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("found");
    QTest::newRow("exact") << "resetButton" << "resetButton";
    QTest::newRow("upper case") << "OKBUTTON" << "okButton";
    QTest::newRow("mixed case") << "ReturnButton" << "returnButton";
    QTest::newRow("unknown") << "cancelButton" << QString();
    QTest::newRow("empty") << QString() << QString();
    // The match covers the whole name: a prefix such as "ok", an unknown name or an empty name all
    // give null.
    QTest::newRow("prefix only") << "ok" << QString();
}

void TestSignWindow::find_button_ignores_case()
{
    QFETCH(QString, name);
    QFETCH(QString, found);
    QPushButton* pButton = m_pWindow->FindButton(name);
    // A null result is turned into an empty QString so the rows with no button found can compare
    // against QString().
    QCOMPARE(pButton ? pButton->objectName() : QString(), found);
}

void TestSignWindow::show_with_no_size_only_empties_the_samples_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::newRow("no width") << 0 << 300;
    QTest::newRow("no height") << 400 << 0;
    QTest::newRow("negative width") << -20 << 300;
}

void TestSignWindow::show_with_no_size_only_empties_the_samples()
{
    QFETCH(int, w);
    QFETCH(int, h);
    // The first show, with a size, gets ink and an accepted OK, giving a state that the sizeless
    // show must keep.
    m_pWindow->ShowSignWindow(100, 100, 400, 300);
    Dot(*m_pWindow, QPoint(150, 150));
    m_pWindow->onclick_ok();
    const QRect before = m_pWindow->geometry();

    // A width or height of zero or less neither moves nor resizes the window. The accepted ink
    // stays, but the raw sample records are emptied, so no penWidth entry is left.
    m_pWindow->ShowSignWindow(500, 500, w, h);
    QVERIFY(m_pWindow->isVisible());
    QCOMPARE(m_pWindow->geometry(), before);
    QVERIFY(!m_pWindow->GetSignImage(true).isNull()); // still confirmed, ink kept
    QVERIFY(!m_pWindow->GetSignRawData().contains("penWidth"));

    m_pWindow->CloseSignWindow();
    // Once the window is hidden, a sizeless show does not bring it back.
    m_pWindow->ShowSignWindow(500, 500, w, h);
    QVERIFY(!m_pWindow->isVisible());
}

void TestSignWindow::show_places_the_window()
{
    m_pWindow->ShowSignWindow(320, 140, 1280, 800);
    QVERIFY(m_pWindow->isVisible());
    QCOMPARE(m_pWindow->geometry(), QRect(320, 140, 1280, 800));
    // Minimum and maximum are both the given size, so the window cannot be resized from 1280 x
    // 800.
    QCOMPARE(m_pWindow->minimumSize(), QSize(1280, 800));
    QCOMPARE(m_pWindow->maximumSize(), QSize(1280, 800));
    m_pWindow->CloseSignWindow();
    QVERIFY(!m_pWindow->isVisible());
}

void TestSignWindow::background_image_cuts_the_window_shape()
{
    // Left half opaque blue, right half fully transparent. The mask tests below show the image
    // stretched over the 400 x 200 window, so image column 50 lands on window x 200.
    QImage image(100, 50, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 50; ++x)
            image.setPixelColor(x, y, Qt::blue);
    }
    m_pWindow->SetBackImage(image);
    m_pWindow->ShowSignWindow(0, 0, 400, 200);
    const QRegion mask = m_pWindow->mask();
    QVERIFY(mask.contains(QPoint(10, 10)));
    QVERIFY(mask.contains(QPoint(190, 190)));
    QVERIFY(!mask.contains(QPoint(210, 10)));
    QVERIFY(!mask.contains(QPoint(390, 190)));

    // An opaque image leaves the whole window.
    image.fill(Qt::red);
    m_pWindow->SetBackImage(image);
    m_pWindow->ShowSignWindow(0, 0, 400, 200);
    // A fully opaque image gives an empty mask, which leaves the whole window shown.
    QVERIFY(m_pWindow->mask().isEmpty());
}

void TestSignWindow::title_spans_the_top_when_set()
{
    m_pWindow->SetTitle(QStringLiteral("Please sign"));
    m_pWindow->ShowSignWindow(0, 0, 900, 500);
    QLabel* pTitle = nullptr;
    // The banner is skipped by its CTipLabel type, so only the plain title label can match the
    // text.
    for (QLabel* pLabel : m_pWindow->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (pLabel->text() == QStringLiteral("Please sign") && !qobject_cast<CTipLabel*>(pLabel))
            pTitle = pLabel;
    }
    QVERIFY(pTitle);
    QVERIFY(pTitle->isVisible());
    // The title spans the full width and is 128 high, centred horizontally, in 60 point black.
    QCOMPARE(pTitle->geometry(), QRect(0, 0, 900, 128));
    QCOMPARE(pTitle->alignment(), Qt::AlignHCenter);
    QCOMPARE(pTitle->font().pointSize(), 60);
    QCOMPARE(pTitle->palette().color(QPalette::WindowText), QColor(Qt::black));

    m_pWindow->SetTitle(QString());
    // An empty title hides the label on the next show; the label itself is kept.
    m_pWindow->ShowSignWindow(0, 0, 900, 500);
    QVERIFY(!pTitle->isVisible());
}

void TestSignWindow::ok_without_ink_does_nothing()
{
    QSignalSpy finished(m_pWindow.get(), &CSignWindow::sg_signFinished);
    m_pWindow->ShowSignWindow(0, 0, 800, 400);
    m_pWindow->onclick_ok();
    // Both the slot and a real button click are tried, and neither emits on a blank pad in this
    // mode.
    m_pWindow->FindButton(QStringLiteral("okButton"))->click();
    QCOMPARE(finished.count(), 0);
    QVERIFY(m_pWindow->GetSignImage(true).isNull());

    // Ink comes afterwards: OK is still open to be accepted.
    Dot(*m_pWindow, QPoint(100, 100));
    m_pWindow->onclick_ok();
    QCOMPARE(finished.count(), 1);
}

void TestSignWindow::ok_is_accepted_once_per_show()
{
    QSignalSpy finished(m_pWindow.get(), &CSignWindow::sg_signFinished);
    m_pWindow->ShowSignWindow(0, 0, 800, 400);
    Dot(*m_pWindow, QPoint(100, 100));
    // GetSignImage(true) hands out an image only once OK has been accepted in this show;
    // GetSignImage(false) does not wait for that.
    QVERIFY(m_pWindow->GetSignImage(true).isNull());
    QVERIFY(!m_pWindow->GetSignImage(false).isNull());

    m_pWindow->FindButton(QStringLiteral("okButton"))->click();
    // A second OK in the same show, by button or by slot, emits nothing more: the count stays at
    // one.
    m_pWindow->onclick_ok();
    QCOMPARE(finished.count(), 1);
    QVERIFY(!m_pWindow->GetSignImage(true).isNull());
    QVERIFY(!m_pWindow->GetSignImage(false).isNull());

    // The next show of the same size keeps the ink; confirmation starts afresh.
    m_pWindow->ShowSignWindow(0, 0, 800, 400);
    QVERIFY(m_pWindow->GetSignImage(true).isNull());
    m_pWindow->onclick_ok();
    QCOMPARE(finished.count(), 2);
}

void TestSignWindow::no_confirm_mode_accepts_ok_without_ink()
{
    // With true, OK is accepted without ink, yet still only once per show, as the two calls below
    // and the count of one show.
    CSignWindow window(nullptr, true);
    QSignalSpy finished(&window, &CSignWindow::sg_signFinished);
    window.ShowSignWindow(0, 0, 800, 400);
    window.onclick_ok();
    window.onclick_ok();
    QCOMPARE(finished.count(), 1);
    QVERIFY(window.GetSignImage(true).isNull()); // nothing drawn

    Dot(window, QPoint(50, 60));
    // In this mode the confirmed image appears as soon as there is ink, with no OK at all.
    QVERIFY(!window.GetSignImage(true).isNull());

    // Ink and no OK since the show: the image is handed out all the same.
    window.ShowSignWindow(0, 0, 800, 400);
    QVERIFY(!window.GetSignImage(true).isNull());
}

void TestSignWindow::reset_erases_the_ink_and_keeps_the_window()
{
    m_pWindow->ShowSignWindow(0, 0, 800, 400);
    Dot(*m_pWindow, QPoint(100, 100));
    m_pWindow->FindButton(QStringLiteral("resetButton"))->click();
    QVERIFY(m_pWindow->isVisible());
    QVERIFY(m_pWindow->SignIsEmpty());
    QVERIFY(m_pWindow->GetSignImage(false).isNull());
    // Reset clears the drawn image, but the raw data still holds the sample from the dot at (100,
    // 100) with pen width 7.
    QVERIFY(m_pWindow->GetSignRawData().contains(R"({"penWidth":7,"x":100,"y":100})"));
}

void TestSignWindow::return_button_clears_hides_and_signals()
{
    QSignalSpy returned(m_pWindow.get(), &CSignWindow::signalReturn);
    m_pWindow->ShowReturnButton(true);
    m_pWindow->ShowSignWindow(0, 0, 800, 400);
    Dot(*m_pWindow, QPoint(100, 100));
    // The return button emits signalReturn, hides the window and erases the ink in one click.
    m_pWindow->FindButton(QStringLiteral("returnButton"))->click();
    QCOMPARE(returned.count(), 1);
    QVERIFY(!m_pWindow->isVisible());
    QVERIFY(m_pWindow->SignIsEmpty());
}

void TestSignWindow::close_requests_leave_the_window_open_data()
{
    QTest::addColumn<bool>("throughWindowSystem");
    QTest::newRow("widget close") << false;
    QTest::newRow("window system close") << true;
}

void TestSignWindow::close_requests_leave_the_window_open()
{
    QFETCH(bool, throughWindowSystem);
    m_pWindow->ShowSignWindow(0, 0, 800, 400);
    QVERIFY(QTest::qWaitForWindowExposed(m_pWindow.get()));
    // Both close paths must return false, so the window refuses to close. processEvents then lets
    // any queued hide run before visibility is checked.
    const bool bClosed = throughWindowSystem ? m_pWindow->windowHandle()->close() : m_pWindow->close();
    QVERIFY(!bClosed);
    QCoreApplication::processEvents();
    QVERIFY(m_pWindow->isVisible());
}

void TestSignWindow::countdown_counts_down_and_hides_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<bool>("showLabel");
    QTest::newRow("2 with the label") << 2 << true;
    QTest::newRow("3 with the label") << 3 << true;
    QTest::newRow("3 without the label") << 3 << false;
}

void TestSignWindow::countdown_counts_down_and_hides()
{
    QFETCH(int, seconds);
    QFETCH(bool, showLabel);
    m_pWindow->SetCountdown(seconds, showLabel);
    m_pWindow->ShowSignWindow(0, 0, 1000, 600);
    QTimer* pTimer = CountdownTimer(*m_pWindow);
    QVERIFY(pTimer);
    QVERIFY(pTimer->isActive());
    // The countdown ticks every 1000 ms and repeats until it reaches zero.
    QCOMPARE(pTimer->interval(), 1000);
    QVERIFY(!pTimer->isSingleShot());
    QLabel* pLabel = CountdownLabel(*m_pWindow);
    QVERIFY(pLabel);
    QCOMPARE(pLabel->isVisible(), showLabel);
    if (showLabel) {
        // The label sits 128 px in from the right edge, 32 px down, in 60 point red.
        QCOMPARE(pLabel->pos(), QPoint(1000 - 128, 32));
        QCOMPARE(pLabel->font().pointSize(), 60);
        QCOMPARE(pLabel->palette().color(QPalette::WindowText), QColor(Qt::red));
    }

    QSignalSpy finished(m_pWindow.get(), &CSignWindow::sg_signFinished);
    // For 3 seconds the label reads 3, 2 and 1 before each tick; the third tick hides the window
    // and stops the timer. Running out never counts as a finished signature.
    for (int iLeft = seconds; iLeft > 0; --iLeft) {
        QVERIFY(m_pWindow->isVisible());
        if (showLabel)
            QCOMPARE(pLabel->text(), QString::number(iLeft));
        Tick(pTimer);
    }
    QVERIFY(!m_pWindow->isVisible());
    QVERIFY(!pTimer->isActive());
    QCOMPARE(finished.count(), 0);
}

void TestSignWindow::countdown_of_zero_or_less_is_ignored()
{
    m_pWindow->SetCountdown(5, true);
    // A count of zero or less is ignored as a whole, including its label flag, so the earlier 5
    // with a shown label stays.
    m_pWindow->SetCountdown(0, false);
    m_pWindow->SetCountdown(-3, false);
    m_pWindow->ShowSignWindow(0, 0, 1000, 600);
    QCOMPARE(CountdownLabel(*m_pWindow)->text(), QStringLiteral("5"));
    QVERIFY(CountdownLabel(*m_pWindow)->isVisible());

    CSignWindow plain(nullptr, false);
    plain.SetCountdown(0, true);
    plain.ShowSignWindow(0, 0, 1000, 600);
    // A window that never got a positive count has no VeryCoarse timer at all.
    QVERIFY(!CountdownTimer(plain));
}

void TestSignWindow::ended_countdown_leaves_no_number_in_the_next_show()
{
    m_pWindow->SetCountdown(1, true);
    m_pWindow->ShowSignWindow(0, 0, 1000, 600);
    Tick(CountdownTimer(*m_pWindow));
    QVERIFY(!m_pWindow->isVisible());

    // A countdown that has ended is not re-armed by the next show: the label is hidden and the
    // timer, which still exists, stays idle.
    m_pWindow->ShowSignWindow(0, 0, 1000, 600);
    QVERIFY(!CountdownLabel(*m_pWindow)->isVisible());
    QVERIFY(!CountdownTimer(*m_pWindow)->isActive());
}

void TestSignWindow::opacity_only_from_zero_to_one_data()
{
    QTest::addColumn<double>("opacity");
    QTest::addColumn<double>("applied");
    QTest::newRow("half") << 0.5 << 0.5;
    QTest::newRow("zero") << 0.0 << 0.0;
    QTest::newRow("one") << 1.0 << 1.0;
    // Values outside 0 to 1, and NaN, are rejected and leave the previous 0.7; both bounds, 0 and
    // 1, are accepted.
    QTest::newRow("above one") << 1.5 << 0.7;
    QTest::newRow("negative") << -0.1 << 0.7;
    QTest::newRow("not a number") << std::nan("") << 0.7;
}

void TestSignWindow::opacity_only_from_zero_to_one()
{
    QFETCH(double, opacity);
    QFETCH(double, applied);
    // The known 0.7 baseline lets a rejected value be told apart from an applied one.
    m_pWindow->SetWindowOpacity(0.7);
    m_pWindow->SetWindowOpacity(opacity);
    // The 0.01 tolerance allows for the opacity being stored with less precision than the double
    // passed in.
    QVERIFY(std::abs(m_pWindow->windowOpacity() - applied) < 0.01);
}

void TestSignWindow::tip_info_reaches_the_banner()
{
    CTipLabel* pTip = m_pWindow->findChild<CTipLabel*>();
    QVERIFY(pTip);
    // The banner's text starts red before any tip info is set.
    QCOMPARE(pTip->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    m_pWindow->ShowSignWindow(0, 0, 1000, 600);

    SignTipInfo info;
    info.strTipMessage = QStringLiteral("Sign inside the box");
    info.iFontSize = 30;
    info.fontColor = QColor(0, 128, 0);
    m_pWindow->SetSignTipInfo(info);
    QVERIFY(pTip->isVisible());
    QCOMPARE(pTip->text(), info.strTipMessage);
    // At 1000 wide the banner spans the full width and is 90 high at the top.
    QCOMPARE(pTip->geometry(), QRect(0, 0, 1000, 90));
    QCOMPARE(pTip->palette().color(QPalette::WindowText), QColor(0, 128, 0));
}

void TestSignWindow::resize_shows_the_kept_tip_without_timeout()
{
    CTipLabel* pTip = m_pWindow->findChild<CTipLabel*>();
    // The message is set on the banner itself, not through SetSignTipInfo.
    pTip->SetTipMessage(QStringLiteral("Kept"));
    QSignalSpy messages(m_pWindow.get(), &CSignWindow::signal_update_message);
    m_pWindow->ShowSignWindow(0, 0, 1600, 900);
    QVERIFY(messages.count() >= 1);
    QCOMPARE(messages.last().at(0).toString(), QString());
    // The last emission carries an empty message and -1. The banner still shows the kept text, at
    // 1280 x 75, with its own timer inactive.
    QCOMPARE(messages.last().at(1).toInt(), -1);
    QVERIFY(pTip->isVisible());
    QCOMPARE(pTip->text(), QStringLiteral("Kept"));
    QCOMPARE(pTip->geometry(), QRect(0, 0, 1280, 75));
    QVERIFY(!pTip->findChild<QTimer*>()->isActive());
}

QTEST_MAIN(TestSignWindow)
#include "tst_signwindow.moc"
