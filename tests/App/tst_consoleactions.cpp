// The console's actions on the two-screen desktop, with the fake pad on the desktop-with-pad machine and
// the zh_CN catalogue installed: the reports each click writes, the edits as they are read, the image
// view, and the pad released when the console goes.
#include "SignManager.h"
#include "fakehid.h"
#include "fixturemount.h"
#include "inkvalemainwindow.h"
#include "requireroot.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTranslator>
#include <QtTest>

#include <memory>

namespace {

// The pad the fake HID layer presents. The details report must show these as sVID 0x1d6a and sPID
// 0x3f8c.
constexpr unsigned short kVendor = 0x1d6a;
constexpr unsigned short kProduct = 0x3f8c;

// The pad's screen on the two-screen desktop and the window the console's default rectangle puts there.
const QRect s_rectPadScreen(1920, 0, 1280, 800);
// Built from the default edits, x 350, y 50, width 640 and height 480. x is measured from the pad
// screen's left edge at 1920, so the window starts at 2270.
const QRect s_rectDefaultWindow(1920 + 350, 50, 640, 480);

// Gives the text as the console shows it under the installed catalogue, so cases can name buttons
// by their English source.
QString Shown(const char* pszSource)
{
    return QCoreApplication::translate("CInkvaleMainWindow", pszSource);
}

// Reads a scripted pad session from the folder named by INKVALE_TEST_DATA. A file that cannot be
// opened gives empty bytes.
QByteArray PadScript(const char* pszName)
{
    QFile file(qEnvironmentVariable("INKVALE_TEST_DATA") + QLatin1Char('/') + QLatin1String(pszName));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The signing window is its own top-level widget and is found by class name. Returns null when
// there is none.
QWidget* SignWindow()
{
    for (QWidget* pTop : QApplication::topLevelWidgets())
        if (pTop->inherits("CSignWindow"))
            return pTop;
    return nullptr;
}

// What a label shows, as an image; null when it shows no pixmap.
QImage Shows(const QLabel* pLabel)
{
#if QT_VERSION >= QT_VERSION_CHECK(5, 15, 0)
    // From Qt 5.15 on, the pixmap comes back by value, and a label without one gives a null image.
    // Older versions return a pointer, which is null when no pixmap is set.
    return pLabel->pixmap(Qt::ReturnByValue).toImage();
#else
    return pLabel->pixmap() ? pLabel->pixmap()->toImage() : QImage();
#endif
}

} // namespace

// Each case starts with the fake pad reset, the desktop-with-pad fixture mounted and a new console
// shown. cleanup then checks that the pad was closed and never misused.
class TestConsoleActions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void reports_of_each_action_data();
    void reports_of_each_action();
    void details_entry_after_init();
    void first_report_ends_with_one_line_break();
    void earlier_content_goes_below_as_plain_text();
    void pen_colour_from_edit_data();
    void pen_colour_from_edit();
    void rectangle_and_widths_from_edits();
    void image_view_shows_fetched_signature();
    void image_view_cleared_by_empty_fetch_only();
    void laptop_without_pad();
    void closing_releases_the_pad();
    void destroying_releases_without_report();

private:
    QPushButton* Button(const char* pszSource) const;
    QLineEdit* Edit(const QString& strDefault) const;
    QTextEdit* ReportBox() const;
    QLabel* ImageView() const;
    QStringList Reports() const;
    void Run(const QString& strAction);
    bool Sign(const char* pszSignature);

    QTranslator m_translator;
    std::unique_ptr<CFixtureMount> m_pMount;
    std::unique_ptr<CInkvaleMainWindow> m_pWindow;
};

void TestConsoleActions::initTestCase()
{
    QVERIFY(m_translator.load(QStringLiteral(":/Inkvale_zh_CN.qm")));
    // Installed for the whole application, so in every case the console's texts and the expected
    // reports are the Chinese ones.
    QApplication::installTranslator(&m_translator);
}

void TestConsoleActions::init()
{
    INKVALE_REQUIRE_ROOT();
    // The expected geometries rely on exactly two screens, with the pad screen at 1920,0.
    QCOMPARE(QGuiApplication::screens().size(), 2);
    // Reset comes before SetPad so that counts and scripts from the previous case do not carry
    // over.
    FakeHid::Reset();
    FakeHid::SetPad(kVendor, kProduct);
    m_pMount = std::make_unique<CFixtureMount>(QStringLiteral("desktop-with-pad"));
    QVERIFY2(m_pMount->IsMounted(), qPrintable(m_pMount->ErrorString()));
    m_pWindow = std::make_unique<CInkvaleMainWindow>();
    m_pWindow->show();
    // Waiting until the window is exposed makes the later clicks land on a laid-out window.
    QVERIFY(QTest::qWaitForWindowExposed(m_pWindow.get()));
}

void TestConsoleActions::cleanup()
{
    // The console goes first, while the fixture is still mounted, so its release runs against the
    // same setup it started with.
    m_pWindow.reset();
    // The facade outlives each console; whatever a case left behind goes with the console's release.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A pad left open, or any call the fake counts as misuse, fails the case that caused it.
    QVERIFY(!FakeHid::IsOpen());
    QCOMPARE(FakeHid::MisuseCount(), 0);
    m_pMount.reset();
}

QPushButton* TestConsoleActions::Button(const char* pszSource) const
{
    // Compares each button with the translated text, so "Init" finds the button that shows 初始化.
    for (QPushButton* pButton : m_pWindow->findChildren<QPushButton*>())
        if (pButton->text() == Shown(pszSource))
            return pButton;
    return nullptr;
}

// The edits are known by their default text, which the console shows until someone types.
QLineEdit* TestConsoleActions::Edit(const QString& strDefault) const
{
    // Returns the first edit that still shows this text. Once an edit has been changed it no
    // longer matches its default and gives null.
    for (QLineEdit* pEdit : m_pWindow->findChildren<QLineEdit*>())
        if (pEdit->text() == strDefault)
            return pEdit;
    return nullptr;
}

QTextEdit* TestConsoleActions::ReportBox() const
{
    return m_pWindow->findChild<QTextEdit*>();
}

QLabel* TestConsoleActions::ImageView() const
{
    // The image view is known by its 512 x 512 minimum size.
    for (QLabel* pLabel : m_pWindow->findChildren<QLabel*>())
        if (pLabel->minimumSize() == QSize(512, 512))
            return pLabel;
    return nullptr;
}

// The box's lines, top first; the line break that ends the newest report leaves no line of its own.
QStringList TestConsoleActions::Reports() const
{
    // Newest reports come first. For example, "状态：-1\n" splits into "状态：-1" and an empty string,
    // and the empty string is then dropped.
    QStringList listLines = ReportBox()->toPlainText().split(QLatin1Char('\n'));
    if (!listLines.isEmpty() && listLines.last().isEmpty())
        listLines.removeLast();
    return listLines;
}

// Signs on the pad and taps OK; true once the facade has told of the confirmation.
bool TestConsoleActions::Sign(const char* pszSignature)
{
    // The spy is created before the scripts are queued, so a quick confirmation is still counted.
    QSignalSpy spyFinished(CSignManager::GetInstance().data(), &CSignManager::sg_signFinished);
    if (!FakeHid::AppendScript(PadScript(pszSignature).toStdString())
        || !FakeHid::AppendScript(PadScript("e2e_tap_ok.padscript").toStdString()))
        return false;
    // Allows up to 20 s for the strokes and the OK tap to be played and confirmed.
    return QTest::qWaitFor([&] { return spyFinished.count() > 0; }, 20000);
}

// "sign" writes a signature and taps OK; anything else is a button's source text.
void TestConsoleActions::Run(const QString& strAction)
{
    if (strAction == QLatin1String("sign")) {
        QVERIFY2(Sign("e2e_signature_a.padscript"), "the signature was not confirmed");
        return;
    }
    // toUtf8 returns the English source, which Button then translates.
    QPushButton* pButton = Button(strAction.toUtf8().constData());
    // A missing button fails the case, with the action's name as the message.
    QVERIFY2(pButton, qPrintable(strAction));
    QTest::mouseClick(pButton, Qt::LeftButton);
}

void TestConsoleActions::reports_of_each_action_data()
{
    // Reports are listed newest first, as the box shows them. For example, in "status ready" the
    // line 状态：0 sits above 初始化成功.
    QTest::addColumn<QStringList>("listActions");
    QTest::addColumn<QStringList>("listReports");

    const QString strInitOk = QStringLiteral("初始化成功");
    const QString strStartOk = QStringLiteral("启动签字成功");
    const QString strStopped = QStringLiteral("签字已停止");
    const QString strImageOk = QStringLiteral("获取签字图像成功");
    const QString strImageNull = QStringLiteral("签字图像为空");
    const QString strReleased = QStringLiteral("已释放");
    const QString strNoDevice = QStringLiteral("未找到设备或者设备未初始化（-1）");

    QTest::newRow("init") << QStringList{"Init"} << QStringList{strInitOk};
    QTest::newRow("second init") << QStringList{"Init", "Init"} << QStringList{strInitOk, strInitOk};
    // Release writes three reports even with no pad: released, stopped, and an image fetch that
    // finds nothing.
    QTest::newRow("release without init")
        << QStringList{"Release"} << QStringList{strReleased, strStopped, strImageNull};
    // A start without a pad reports -1, while details before init report -1999.
    QTest::newRow("start before init") << QStringList{"Start Sign"} << QStringList{strNoDevice};
    QTest::newRow("details before init")
        << QStringList{"Get details"} << QStringList{QStringLiteral("获取屏幕详情失败（-1999）")};
    // Status after each stage: -1 before init, 0 after init, 1 while signing and 2 after OK.
    QTest::newRow("status before init") << QStringList{"Get status"} << QStringList{QStringLiteral("状态：-1")};
    QTest::newRow("status ready")
        << QStringList{"Init", "Get status"} << QStringList{QStringLiteral("状态：0"), strInitOk};
    QTest::newRow("status signing")
        << QStringList{"Init", "Start Sign", "Get status"}
        << QStringList{QStringLiteral("状态：1"), strStartOk, strInitOk};
    QTest::newRow("status signed")
        << QStringList{"Init", "Start Sign", "sign", "Get status"}
        << QStringList{QStringLiteral("状态：2"), strStopped, strImageOk, strStartOk, strInitOk};
    QTest::newRow("image while signing")
        << QStringList{"Init", "Start Sign", "Get Sign Image"} << QStringList{strImageNull, strStartOk, strInitOk};
    QTest::newRow("stop before OK")
        << QStringList{"Init", "Start Sign", "Stop Sign"}
        << QStringList{strStopped, strImageNull, strStartOk, strInitOk};
    // Tapping OK fetches the image and then reports that signing stopped, so the stop report sits
    // above the image report.
    QTest::newRow("OK on the signing window")
        << QStringList{"Init", "Start Sign", "sign"} << QStringList{strStopped, strImageOk, strStartOk, strInitOk};
    // A second start while signing reports success again, but the single OK gives only one stop
    // and one image report.
    QTest::newRow("two starts, one confirmation")
        << QStringList{"Init", "Start Sign", "Start Sign", "sign"}
        << QStringList{strStopped, strImageOk, strStartOk, strStartOk, strInitOk};
    QTest::newRow("stop after OK")
        << QStringList{"Init", "Start Sign", "sign", "Stop Sign"}
        << QStringList{strStopped, strImageOk, strStopped, strImageOk, strStartOk, strInitOk};
    QTest::newRow("release after OK")
        << QStringList{"Init", "Start Sign", "sign", "Release"}
        << QStringList{strReleased, strStopped, strImageOk, strStopped, strImageOk, strStartOk, strInitOk};
    // Clean Image writes no report of its own. Its effect shows only when the next fetch finds no
    // image.
    QTest::newRow("clean image reports nothing")
        << QStringList{"Init", "Start Sign", "sign", "Clean Image", "Get Sign Image"}
        << QStringList{strImageNull, strStopped, strImageOk, strStartOk, strInitOk};
    QTest::newRow("start after release")
        << QStringList{"Init", "Release", "Start Sign"}
        << QStringList{strNoDevice, strReleased, strStopped, strImageNull, strInitOk};
    QTest::newRow("sign again after clean image")
        << QStringList{"Init", "Start Sign", "sign", "Clean Image", "Start Sign", "sign"}
        << QStringList{strStopped, strImageOk, strStartOk, strStopped, strImageOk, strStartOk, strInitOk};
}

void TestConsoleActions::reports_of_each_action()
{
    QFETCH(QStringList, listActions);
    QFETCH(QStringList, listReports);

    for (const QString& strAction : listActions) {
        Run(strAction);
        // Run's QVERIFY returns only from Run, so this check stops the case at the first failed
        // action.
        if (QTest::currentTestFailed())
            return;
    }
    QCOMPARE(Reports(), listReports);
}

void TestConsoleActions::details_entry_after_init()
{
    Run(QStringLiteral("Init"));
    Run(QStringLiteral("Get details"));
    // One entry of three lines; the detail lines have no translation and stay English.
    QCOMPARE(Reports(), (QStringList{QStringLiteral("设备信息："),
                                     QStringLiteral("  GlobalX = 1920, GlobalY = 0, Width = 1280, Height = 800"),
                                     QStringLiteral("  iPhysicalWidth = 21400, iPhysicalHeight = 13000, "
                                                    "iPressureMax = 2048, sVID = 0x1d6a, sPID = 0x3f8c"),
                                     QStringLiteral("初始化成功")}));
}

void TestConsoleActions::first_report_ends_with_one_line_break()
{
    Run(QStringLiteral("Get status"));
    // The exact text is one report and one line break, with no blank line before it.
    QCOMPARE(ReportBox()->toPlainText(), QStringLiteral("状态：-1\n"));
}

void TestConsoleActions::earlier_content_goes_below_as_plain_text()
{
    // Existing formatted content: after new reports it stays below them as plain text, with its
    // bold marking gone.
    ReportBox()->setHtml(QStringLiteral("<b>operator</b> note"));
    Run(QStringLiteral("Get status"));
    Run(QStringLiteral("Start Sign"));
    QCOMPARE(Reports(), (QStringList{QStringLiteral("未找到设备或者设备未初始化（-1）"), QStringLiteral("状态：-1"),
                                     QStringLiteral("operator note")}));
    QVERIFY(!ReportBox()->toHtml().contains(QLatin1String("font-weight:600")));
}

void TestConsoleActions::pen_colour_from_edit_data()
{
    QTest::addColumn<QString>("strColour");
    QTest::addColumn<QRgb>("rgbInk");

    // The colour edit is read as hex digits, with an optional 0x or 0X and blanks around them. A
    // name, or nine digits that need 33 bits, falls back to black.
    QTest::newRow("hex digits") << "ff0000" << qRgb(255, 0, 0);
    QTest::newRow("0x") << "0xff0000" << qRgb(255, 0, 0);
    QTest::newRow("0X and blanks") << " 0X0000FF " << qRgb(0, 0, 255);
    QTest::newRow("a name is no number") << "red" << qRgb(0, 0, 0);
    QTest::newRow("beyond 32 bits") << "1ff0000ff" << qRgb(0, 0, 0);
}

void TestConsoleActions::pen_colour_from_edit()
{
    QFETCH(QString, strColour);
    QFETCH(QRgb, rgbInk);

    Edit(QStringLiteral("0x000000"))->setText(strColour);
    Run(QStringLiteral("Init"));
    Run(QStringLiteral("Start Sign"));
    Run(QStringLiteral("sign"));
    const QImage image = Shows(ImageView());
    QVERIFY(!image.isNull());
    int iInk = 0;
    // Fully transparent pixels are background. Every other pixel must have exactly the expected
    // colour, and more than 500 of them are needed, which rules out a few stray dots passing.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb rgb = image.pixel(x, y);
            if (qAlpha(rgb) == 0)
                continue;
            QCOMPARE(qRgb(qRed(rgb), qGreen(rgb), qBlue(rgb)), rgbInk);
            ++iInk;
        }
    QVERIFY2(iInk > 500, qPrintable(QString::number(iInk)));
}

void TestConsoleActions::rectangle_and_widths_from_edits()
{
    // The width asks for more room than the screen has right of x: the window ends at its edge.
    Edit(QStringLiteral("350"))->setText(QStringLiteral(" 100 "));
    Edit(QStringLiteral("50"))->setText(QStringLiteral("20"));
    Edit(QStringLiteral("640"))->setText(QStringLiteral("2000"));
    Edit(QStringLiteral("480"))->setText(QStringLiteral("700"));
    // Both pen-width edits, showing 3 and 30 by default, are set to the same width, 7.
    Edit(QStringLiteral("3"))->setText(QStringLiteral("7"));
    Edit(QStringLiteral("30"))->setText(QStringLiteral("7"));
    Run(QStringLiteral("Init"));
    Run(QStringLiteral("Start Sign"));
    QWidget* pSignWindow = SignWindow();
    QVERIFY(pSignWindow && pSignWindow->isVisible());
    // x 100 from the pad screen's left edge gives 2020. The requested 2000 width is cut to the
    // 1180 pixels left on the 1280-wide screen, while y 20 and height 700 fit and stay.
    QCOMPARE(pSignWindow->geometry(), QRect(s_rectPadScreen.x() + 100, 20, 1180, 700));

    // Equal widths draw every sample at that width, whatever its pressure.
    QVERIFY(FakeHid::AppendScript(PadScript("e2e_signature_b.padscript").toStdString()));
    // ScriptDone only says that the fake has played the script. The short wait gives the last
    // samples time to arrive before the raw data is read.
    QVERIFY(QTest::qWaitFor([] { return FakeHid::ScriptDone(); }, 20000));
    QTest::qWait(100);
    const QJsonObject raw = QJsonDocument::fromJson(CSignManager::GetInstance()->GetSignRawData()).object();
    int iInk = 0;
    for (const QJsonValue& sample : raw.value(QLatin1String("data")).toArray()) {
        const int iWidth = sample.toObject().value(QLatin1String("penWidth")).toInt();
        // Samples with width 0 are skipped, and only the others must carry width 7.
        if (iWidth != 0) {
            QCOMPARE(iWidth, 7);
            ++iInk;
        }
    }
    QVERIFY(iInk > 100);
}

void TestConsoleActions::image_view_shows_fetched_signature()
{
    Run(QStringLiteral("Init"));
    Run(QStringLiteral("Start Sign"));
    Run(QStringLiteral("sign"));
    // Tapping OK closes the signing window.
    QVERIFY(!SignWindow()->isVisible());

    // Scaled to the view keeping its aspect: one side fills the view, the other fits in it.
    QLabel* pView = ImageView();
    const QImage shown = Shows(pView);
    QVERIFY(!shown.isNull());
    const QSize sizeImage = CSignManager::GetInstance()->GetSignImage().size();
    // For example, a 1280 x 800 image in a 512 x 512 view is shown at 512 x 320.
    QCOMPARE(shown.size(), sizeImage.scaled(pView->size(), Qt::KeepAspectRatio));

    // Release fetches once more and keeps the signature in view after the pad is gone.
    Run(QStringLiteral("Release"));
    // Release fetches the image once more, so its third report is a successful fetch and the view
    // keeps the signature.
    QCOMPARE(Reports().mid(0, 3), (QStringList{QStringLiteral("已释放"), QStringLiteral("签字已停止"),
                                               QStringLiteral("获取签字图像成功")}));
    QCOMPARE(Shows(pView), shown);
    QVERIFY(!FakeHid::IsOpen());
}

void TestConsoleActions::image_view_cleared_by_empty_fetch_only()
{
    Run(QStringLiteral("Init"));
    Run(QStringLiteral("Start Sign"));
    Run(QStringLiteral("sign"));
    QLabel* pView = ImageView();
    const QImage first = Shows(pView);
    QVERIFY(!first.isNull());

    Run(QStringLiteral("Clean Image"));
    // Clean Image leaves the view as it is. Only a fetch that finds no image clears the view.
    QCOMPARE(Shows(pView), first);

    // A second, different signature replaces the first.
    Run(QStringLiteral("Start Sign"));
    QVERIFY(Sign("e2e_signature_b.padscript"));
    const QImage second = Shows(pView);
    QVERIFY(!second.isNull());
    QVERIFY(second != first);

    // Starting again drops the previous signature, so a fetch before OK finds none, reports so and
    // empties the view.
    Run(QStringLiteral("Start Sign"));
    Run(QStringLiteral("Get Sign Image"));
    QCOMPARE(Reports().value(0), QStringLiteral("签字图像为空"));
    QVERIFY(Shows(pView).isNull());
}

void TestConsoleActions::laptop_without_pad()
{
    // The window is reset before the mount, so the console never outlives its fixture, and the
    // laptop fixture is mounted afresh.
    m_pWindow.reset();
    m_pMount.reset();
    m_pMount = std::make_unique<CFixtureMount>(QStringLiteral("laptop"));
    QVERIFY2(m_pMount->IsMounted(), qPrintable(m_pMount->ErrorString()));
    m_pWindow = std::make_unique<CInkvaleMainWindow>();
    m_pWindow->show();

    Run(QStringLiteral("Init"));
    Run(QStringLiteral("Start Sign"));
    // -1999 is SD_ERR_NOT_FOUND: no pad was found, so init fails and the later start reports no
    // device.
    QCOMPARE(Reports(), (QStringList{QStringLiteral("未找到设备或者设备未初始化（-1）"),
                                     QStringLiteral("初始化失败：-1999")}));
    QVERIFY(!SignWindow() || !SignWindow()->isVisible());
    // No pad was found, so hid_open is never called.
    QCOMPARE(FakeHid::CallCount("hid_open"), 0);
}

void TestConsoleActions::closing_releases_the_pad()
{
    Run(QStringLiteral("Init"));
    Run(QStringLiteral("Start Sign"));
    QVERIFY(FakeHid::IsOpen());
    QVERIFY(SignWindow()->isVisible());

    // Closing the window releases the pad and writes the same three reports as Release, leaving
    // the status at -1.
    QVERIFY(m_pWindow->close());
    QVERIFY(!FakeHid::IsOpen());
    QCOMPARE(CSignManager::GetInstance()->GetStatus(QString()), -1);
    QCOMPARE(Reports().mid(0, 3), (QStringList{QStringLiteral("已释放"), QStringLiteral("签字已停止"),
                                               QStringLiteral("签字图像为空")}));
    QVERIFY(!SignWindow() || !SignWindow()->isVisible());
}

void TestConsoleActions::destroying_releases_without_report()
{
    Run(QStringLiteral("Init"));
    QVERIFY(FakeHid::IsOpen());
    const int iClosesBefore = FakeHid::CallCount("hid_close");
    m_pWindow.reset();
    QVERIFY(!FakeHid::IsOpen());
    // Destroying the window closes the pad exactly once and writes no report.
    QCOMPARE(FakeHid::CallCount("hid_close"), iClosesBefore + 1);
    QCOMPARE(CSignManager::GetInstance()->GetStatus(QString()), -1);
}

QTEST_MAIN(TestConsoleActions)
#include "tst_consoleactions.moc"
