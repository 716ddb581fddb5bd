// The tip banner: its size and place over its parent, the kept text, the timed close and the top-level form.
#include "SignWindow.h"

#include <QtTest>

#include <memory>

namespace {

// Finds the label's timer as its direct QTimer child; these tests rely on it being the label's
// only one.
QTimer* TipTimer(CTipLabel& label)
{
    return label.findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
}

// The end of a timed tip, without waiting for it.
void ExpireTimer(QTimer* pTimer)
{
    // The timer must be running before its end is faked.
    QVERIFY(pTimer->isActive());
    // Emitting timeout directly runs the label's handler at once. The timer itself is not stopped
    // here, so a later isActive() check shows what the label did.
    QVERIFY(QMetaObject::invokeMethod(pTimer, "timeout"));
}

} // namespace

class TestTipLabel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void spans_the_top_of_its_parent_data();
    void spans_the_top_of_its_parent();
    void starts_hidden_with_the_default_font();
    void empty_text_shows_the_kept_tip();
    void close_clears_only_what_is_shown();
    void timed_tip_closes_once();
    void untimed_text_leaves_the_running_timer_alone();
    void font_size_of_zero_or_less_changes_nothing_data();
    void font_size_of_zero_or_less_changes_nothing();
    void font_colour_sets_the_text_colour();
    void tip_info_applies_the_record_and_shows();
    void tip_info_keeps_the_last_duration();
    void without_parent_is_a_frameless_banner_over_its_position_widget();

private:
    // 1920 × 1080 unless a test resizes it; built anew for each test.
    std::unique_ptr<QWidget> m_pParent;
};

void TestTipLabel::init()
{
    m_pParent = std::make_unique<QWidget>();
    m_pParent->resize(1920, 1080);
}

void TestTipLabel::cleanup()
{
    m_pParent.reset();
}

void TestTipLabel::spans_the_top_of_its_parent_data()
{
    QTest::addColumn<QSize>("parentSize");
    QTest::addColumn<int>("fontSize");
    QTest::addColumn<QSize>("labelSize");

    // The label's width is the parent's width up to 1280, and its height is three times the font
    // size but at least 60, capped by the parent's height. Font 25 gives 75; font 10 gives 30,
    // raised to 60; font 40 gives 120.
    QTest::newRow("wide parent, font 25") << QSize(1920, 1080) << 25 << QSize(1280, 75);
    QTest::newRow("wide parent, font 10: at least 60 high") << QSize(1920, 1080) << 10 << QSize(1280, 60);
    // Here 75 is cut to the parent's 50.
    QTest::newRow("short parent") << QSize(800, 50) << 25 << QSize(800, 50);
    QTest::newRow("narrow parent, font 40") << QSize(640, 480) << 40 << QSize(640, 120);
    QTest::newRow("empty parent") << QSize(0, 0) << 25 << QSize(0, 0);
    // Even a font size whose triple would pass the range of int still gives just the parent's
    // height.
    QTest::newRow("huge font: capped by the parent") << QSize(1920, 1080) << 1000000000 << QSize(1280, 1080);
}

void TestTipLabel::spans_the_top_of_its_parent()
{
    QFETCH(QSize, parentSize);
    QFETCH(int, fontSize);
    QFETCH(QSize, labelSize);

    m_pParent->resize(parentSize);
    CTipLabel label(m_pParent.get());
    label.SetFontSize(fontSize);
    label.UpdatePos();
    QCOMPARE(label.geometry(), QRect(QPoint(0, 0), labelSize));
    // Equal minimum and maximum pin the label to that size.
    QCOMPARE(label.minimumSize(), labelSize);
    QCOMPARE(label.maximumSize(), labelSize);
}

void TestTipLabel::starts_hidden_with_the_default_font()
{
    CTipLabel label(m_pParent.get());
    QVERIFY(label.isHidden());
    QVERIFY(label.text().isEmpty());
    QCOMPARE(label.font().pixelSize(), 25);
    QCOMPARE(label.alignment(), Qt::AlignHCenter | Qt::AlignVCenter);
    // 75 high from the default font of 25; 1280 wide, the limit under a 1920 parent.
    QCOMPARE(label.size(), QSize(1280, 75));
    QVERIFY(!TipTimer(label)->isActive());
}

void TestTipLabel::empty_text_shows_the_kept_tip()
{
    CTipLabel label(m_pParent.get());
    // A duration of -1 shows the text without a timer.
    label.slot_update_message(QStringLiteral("Sign here"), -1);
    QVERIFY(!label.isHidden());
    QCOMPARE(label.text(), QStringLiteral("Sign here"));

    label.slot_update_message(QString(), -1);
    QCOMPARE(label.text(), QStringLiteral("Sign here"));

    // SetTipMessage only keeps the text for later; what is shown changes only on the next update
    // with an empty text.
    label.SetTipMessage(QStringLiteral("Kept for later"));
    QCOMPARE(label.text(), QStringLiteral("Sign here"));
    label.slot_update_message(QString(), -1);
    QCOMPARE(label.text(), QStringLiteral("Kept for later"));
}

void TestTipLabel::close_clears_only_what_is_shown()
{
    CTipLabel label(m_pParent.get());
    label.slot_update_message(QStringLiteral("Sign here"), 3000);
    // Close hides the label, empties the shown text and stops the timer, but the kept tip survives
    // and the empty update below brings it back.
    label.Close();
    QVERIFY(label.isHidden());
    QVERIFY(label.text().isEmpty());
    QVERIFY(!TipTimer(label)->isActive());

    label.slot_update_message(QString(), -1);
    QVERIFY(!label.isHidden());
    QCOMPARE(label.text(), QStringLiteral("Sign here"));
}

void TestTipLabel::timed_tip_closes_once()
{
    CTipLabel label(m_pParent.get());
    label.slot_update_message(QStringLiteral("Three seconds"), 3000);
    QTimer* pTimer = TipTimer(label);
    QCOMPARE(pTimer->interval(), 3000);
    ExpireTimer(pTimer);
    QVERIFY(label.isHidden());
    QVERIFY(label.text().isEmpty());
    QVERIFY(!pTimer->isActive());

    // The one-argument form of the slot times the tip at 3000 ms.
    QVERIFY(QMetaObject::invokeMethod(&label, "slot_update_message", Q_ARG(QString, QStringLiteral("Default"))));
    QVERIFY(pTimer->isActive());
    QCOMPARE(pTimer->interval(), 3000);
}

void TestTipLabel::untimed_text_leaves_the_running_timer_alone()
{
    CTipLabel label(m_pParent.get());
    label.slot_update_message(QStringLiteral("First"), 3000);
    QTimer* pTimer = TipTimer(label);
    // An untimed update changes the text but leaves the earlier 3000 ms timer running.
    label.slot_update_message(QStringLiteral("Second"), -1);
    QCOMPARE(label.text(), QStringLiteral("Second"));
    QVERIFY(pTimer->isActive());
    QCOMPARE(pTimer->interval(), 3000);

    ExpireTimer(pTimer);
    QVERIFY(label.isHidden());

    // A new timed update restarts the timer with its own interval.
    label.slot_update_message(QStringLiteral("Restart"), 500);
    QCOMPARE(pTimer->interval(), 500);
}

void TestTipLabel::font_size_of_zero_or_less_changes_nothing_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("zero") << 0;
    QTest::newRow("negative") << -12;
}

void TestTipLabel::font_size_of_zero_or_less_changes_nothing()
{
    QFETCH(int, size);
    CTipLabel label(m_pParent.get());
    label.SetFontSize(30);
    // A size of zero or less is ignored, so the label stays 3 × 30 = 90 high.
    label.SetFontSize(size);
    QCOMPARE(label.font().pixelSize(), 30);
    label.UpdatePos();
    QCOMPARE(label.height(), 90);
}

void TestTipLabel::font_colour_sets_the_text_colour()
{
    CTipLabel label(m_pParent.get());
    label.SetFontColor(QColor(255, 0, 0));
    // The colour is set in all three colour groups.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        QCOMPARE(label.palette().color(group, QPalette::WindowText), QColor(255, 0, 0));
}

void TestTipLabel::tip_info_applies_the_record_and_shows()
{
    CTipLabel label(m_pParent.get());
    SignTipInfo info;
    QCOMPARE(info.iFontSize, 25);
    QCOMPARE(info.fontColor, QColor(0, 0, 0));
    QCOMPARE(info.backColor, QColor(255, 255, 255));

    info.strTipMessage = QStringLiteral("Please sign");
    info.iFontSize = 40;
    info.fontColor = QColor(0, 0, 255);
    label.SetTipInfo(info);
    QVERIFY(!label.isHidden());
    QCOMPARE(label.text(), QStringLiteral("Please sign"));
    QCOMPARE(label.font().pixelSize(), 40);
    QCOMPARE(label.palette().color(QPalette::WindowText), QColor(0, 0, 255));
    // A font of 40 gives 40 × 3 = 120 high, at the 1280 width limit.
    QCOMPARE(label.size(), QSize(1280, 120));
    // With no earlier timed update there is no duration to reuse, so no timer runs.
    QVERIFY(!TipTimer(label)->isActive());

    // An empty text in the record shows the banner with the text kept before.
    label.Close();
    // A default record brings the font back to 25 and, with its empty text, shows the text the
    // last record set.
    label.SetTipInfo(SignTipInfo());
    QVERIFY(!label.isHidden());
    QCOMPARE(label.text(), QStringLiteral("Please sign"));
    QCOMPARE(label.font().pixelSize(), 25);
}

void TestTipLabel::tip_info_keeps_the_last_duration()
{
    CTipLabel label(m_pParent.get());
    label.slot_update_message(QStringLiteral("Timed"), 2000);
    ExpireTimer(TipTimer(label));

    SignTipInfo info;
    info.strTipMessage = QStringLiteral("Again timed");
    // The record carries no duration, and the 2000 ms of the last timed update is used again.
    label.SetTipInfo(info);
    QVERIFY(TipTimer(label)->isActive());
    QCOMPARE(TipTimer(label)->interval(), 2000);
}

void TestTipLabel::without_parent_is_a_frameless_banner_over_its_position_widget()
{
    QWidget target;
    target.setGeometry(200, 150, 900, 500);
    // Without a parent the label becomes a top-level, frameless banner kept above other windows.
    CTipLabel banner(nullptr);
    const Qt::WindowFlags flags = banner.windowFlags();
    QVERIFY(flags.testFlag(Qt::Tool));
    QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(banner.testAttribute(Qt::WA_TranslucentBackground));
    QCOMPARE(banner.windowOpacity(), 1.0);
    QVERIFY(banner.isHidden());

    banner.SetPosWidget(&target);
    banner.slot_update_message(QStringLiteral("Over the target"), -1);
    QVERIFY(banner.isVisible());
    // The banner takes the target's position and width (900, not capped at 1280) and the 75 px
    // height of the default font.
    QCOMPARE(banner.geometry(), QRect(200, 150, 900, 75));
}

QTEST_MAIN(TestTipLabel)
#include "tst_tiplabel.moc"
