// Program start: the real main runs in a child process under each start condition, and the child
// reports what the console came up with. The full start also leaves a screenshot of the console
// (INKVALE_SCREENSHOT) taken from the X server.
#include "inkvalemainwindow.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest>

#include <cstdio>
#include <cstring>

// The program's own main and the rcc-generated functions that unregister the commonqt and inkvale
// resources, linked into this binary so the child can run the real start with one resource
// removed.
int InkvaleMain(int argc, char** argv);
int qCleanupResources_commonqt();
int qCleanupResources_inkvale();

namespace {

// Compared against the family the child reports to tell whether the font resource was applied.
const QString s_strFamily = QStringLiteral("WenQuanYi Micro Hei");
// What QFont takes for a font made without a size, off macOS.
constexpr double s_dDefaultPointSize = 12.0;

// Set only by main in child mode; the shot path stays empty unless a third child argument is
// given.
bool s_bChild = false;
QString s_strShotPath;

// Gathers the title and the texts of every button, label and group box, and fails as soon as one
// code point is not in the application font; empty texts add nothing.
bool FontCoversTexts(const QWidget* pWindow)
{
    QStringList listTexts{pWindow->windowTitle()};
    for (const QPushButton* pButton : pWindow->findChildren<QPushButton*>())
        listTexts << pButton->text();
    for (const QLabel* pLabel : pWindow->findChildren<QLabel*>())
        listTexts << pLabel->text();
    for (const QGroupBox* pGroup : pWindow->findChildren<QGroupBox*>())
        listTexts << pGroup->title();
    const QFontMetrics metrics(QApplication::font());
    for (const QString& strText : listTexts)
        for (const uint ch : strText.toUcs4())
            if (!metrics.inFontUcs4(ch))
                return false;
    return true;
}

// Runs inside the child's event loop, once the program's main has shown the console.
void ReportConsole()
{
    // The console is found among the top-level windows; exit code 3 tells the parent it was
    // missing or never exposed.
    CInkvaleMainWindow* pWindow = nullptr;
    for (QWidget* pTop : QApplication::topLevelWidgets())
        if ((pWindow = qobject_cast<CInkvaleMainWindow*>(pTop)))
            break;
    if (!pWindow || !QTest::qWaitForWindowExposed(pWindow)) {
        QCoreApplication::exit(3);
        return;
    }

    const QList<QPushButton*> listButtons = pWindow->findChildren<QPushButton*>();
    QJsonObject report;
    // The parent expects English here even in the runs where it expects Chinese texts, so the
    // console's language does not come from the system locale.
    report[QStringLiteral("language")] = QLocale::languageToString(QLocale::system().language());
    report[QStringLiteral("title")] = pWindow->windowTitle();
    // Depends on the first two buttons found being init and release; value gives null when there
    // are fewer, so an empty string is reported.
    report[QStringLiteral("init")] = listButtons.value(0) ? listButtons.value(0)->text() : QString();
    report[QStringLiteral("release")] = listButtons.value(1) ? listButtons.value(1)->text() : QString();
    const QFont font = QApplication::font();
    report[QStringLiteral("font")] = font.family();
    report[QStringLiteral("pointSize")] = font.pointSizeF();
    report[QStringLiteral("pixelSize")] = font.pixelSize();
    report[QStringLiteral("weight")] = font.weight();
    report[QStringLiteral("italic")] = font.italic();
    report[QStringLiteral("glyphs")] = FontCoversTexts(pWindow);
    report[QStringLiteral("icon")] = pWindow->windowIcon().availableSizes().contains(QSize(128, 128));
    report[QStringLiteral("width")] = pWindow->width();
    report[QStringLiteral("platform")] = QGuiApplication::platformName();
    QJsonArray formats;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        formats.append(QString::fromLatin1(format));
    report[QStringLiteral("formats")] = formats;
    if (!s_strShotPath.isEmpty()) {
        const QRect frame = pWindow->frameGeometry();
        // Grabbing window 0 at the frame rectangle copies that area of the screen, so the shot
        // includes the window frame.
        const QPixmap shot = pWindow->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
        report[QStringLiteral("shot")] = shot.save(s_strShotPath, "PNG");
    }
    // Printed as one compact JSON object and flushed before closing, because the parent reads all
    // of stdout after the child exits and parses it as a single document.
    std::fputs(QJsonDocument(report).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fflush(stdout);
    pWindow->close();
}

void ChildStartup()
{
    // Startup functions run in the parent too; only in the child is the report queued, and the
    // zero timer fires once the program's main has entered its event loop with the console shown.
    if (s_bChild)
        QTimer::singleShot(0, ReportConsole);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(ChildStartup)

class TestStart : public QObject
{
    Q_OBJECT

private slots:
    void console_comes_up_data();
    void console_comes_up();
};

void TestStart::console_comes_up_data()
{
    QTest::addColumn<QString>("strCondition");
    QTest::addColumn<QString>("strTitle");
    QTest::addColumn<QString>("strInit");
    QTest::addColumn<QString>("strRelease");
    QTest::addColumn<bool>("bFontSet");
    QTest::addColumn<bool>("bIcon");

    // The icon is expected missing only when the commonqt resource is removed, together with the
    // font, while losing the catalogue leaves English source texts.
    QTest::newRow("catalogue and font") << "full" << QStringLiteral("通用签字演示程序") << QStringLiteral("初始化")
                                        << QStringLiteral("释放") << true << true;
    QTest::newRow("catalogue cannot load") << "nocatalogue" << "Inkvale" << "Init" << "Release" << true << true;
    QTest::newRow("font resource absent") << "nofont" << QStringLiteral("通用签字演示程序") << QStringLiteral("初始化")
                                          << QStringLiteral("释放") << false << false;
}

void TestStart::console_comes_up()
{
    QFETCH(QString, strCondition);
    QFETCH(QString, strTitle);
    QFETCH(QString, strInit);
    QFETCH(QString, strRelease);
    QFETCH(bool, bFontSet);
    QFETCH(bool, bIcon);

    QStringList listArgs{QStringLiteral("--child"), strCondition};
    const QString strShot = qEnvironmentVariable("INKVALE_SCREENSHOT");
    // The screenshot is taken only in the full run and only when the variable names a path; the
    // old file is removed first so a stale image cannot pass.
    if (strCondition == QLatin1String("full") && !strShot.isEmpty()) {
        QFile::remove(strShot);
        listArgs << strShot;
    }
    QProcess child;
    // The child's stderr goes straight to the test's output, keeping stdout for the JSON report
    // alone.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), listArgs);
    QVERIFY(child.waitForFinished(120000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);

    QJsonParseError error{};
    const QJsonObject report = QJsonDocument::fromJson(child.readAllStandardOutput(), &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(report.value(QStringLiteral("language")).toString(), QStringLiteral("English"));
    QCOMPARE(report.value(QStringLiteral("title")).toString(), strTitle);
    QCOMPARE(report.value(QStringLiteral("init")).toString(), strInit);
    QCOMPARE(report.value(QStringLiteral("release")).toString(), strRelease);
    // In the nofont run the reported family must differ from the bundled one, not just be absent.
    QCOMPARE(report.value(QStringLiteral("font")).toString() == s_strFamily, bFontSet);
    if (bFontSet) {
        QVERIFY2(report.value(QStringLiteral("glyphs")).toBool(), "the application font lacks a console glyph");
        // Made from the family alone: the size QFont gives a font made without one, in points, of
        // normal weight and upright.
        QCOMPARE(report.value(QStringLiteral("pointSize")).toDouble(), s_dDefaultPointSize);
        // A pixel size of -1 confirms the size is held in points.
        QCOMPARE(report.value(QStringLiteral("pixelSize")).toInt(), -1);
        QCOMPARE(report.value(QStringLiteral("weight")).toInt(), int(QFont::Normal));
        QCOMPARE(report.value(QStringLiteral("italic")).toBool(), false);
    }
    QCOMPARE(report.value(QStringLiteral("icon")).toBool(), bIcon);
    QCOMPARE(report.value(QStringLiteral("width")).toInt(), 1024);
    // The platform and image-format plug-ins the program brings (statically or from Qt's plug-in
    // folder): the window icon needs ico, the encoded signature images the rest.
    QCOMPARE(report.value(QStringLiteral("platform")).toString(), QStringLiteral("xcb"));
    const QVariantList listFormats = report.value(QStringLiteral("formats")).toArray().toVariantList();
    for (const char* pFormat : {"gif", "icns", "ico", "cur", "jpg", "jpeg", "tga", "tiff", "tif", "wbmp", "webp", "png"})
        QVERIFY2(listFormats.contains(QString::fromLatin1(pFormat)), pFormat);

    // More than two arguments means a shot path was passed to the child.
    if (listArgs.size() > 2) {
        QVERIFY(report.value(QStringLiteral("shot")).toBool());
        QCOMPARE(QImage(strShot).width(), 1024);
    }
}

int main(int argc, char** argv)
{
    // Child mode is chosen by argv before any application object exists, so one resource can be
    // unregistered before the program's main loads anything; an unknown condition exits with code
    // 2.
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) {
        s_bChild = true;
        const QByteArray condition(argv[2]);
        if (argc >= 4)
            s_strShotPath = QString::fromLocal8Bit(argv[3]);
        if (condition == "nocatalogue")
            qCleanupResources_inkvale();
        else if (condition == "nofont")
            qCleanupResources_commonqt();
        else if (condition != "full")
            return 2;
        // The program sees only its own path, so the child arguments never reach its command-line
        // handling; the array ends with a null pointer as argv does.
        char* childArgv[] = {argv[0], nullptr};
        return InkvaleMain(1, childArgv);
    }
    // The parent needs no GUI, so a QCoreApplication is enough to run the tests and start
    // children.
    QCoreApplication app(argc, argv);
    TestStart test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_start.moc"
