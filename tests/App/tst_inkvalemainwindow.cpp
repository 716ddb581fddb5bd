// The console's layout under the zh_CN catalogue: places, texts, tooltips, sizes and focus order.
#include "inkvalemainwindow.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTranslator>
#include <QtTest>

#include <memory>

namespace {

// A widget named by what it shows, so a row of a table can say which one it means.
QString Describe(const QWidget* pWidget)
{
    // The checks cover unrelated classes, so at most one matches; the image view is a QLabel with
    // no text and comes out as an empty string, which is what its table row expects, while any
    // unlisted class reads as its class name in angle brackets.
    if (const auto* pButton = qobject_cast<const QPushButton*>(pWidget))
        return pButton->text();
    if (const auto* pEdit = qobject_cast<const QLineEdit*>(pWidget))
        return pEdit->text();
    if (const auto* pLabel = qobject_cast<const QLabel*>(pWidget))
        return pLabel->text();
    if (const auto* pGroup = qobject_cast<const QGroupBox*>(pWidget))
        return pGroup->title();
    if (qobject_cast<const QTextEdit*>(pWidget))
        return QStringLiteral("<report>");
    return QStringLiteral("<%1>").arg(QString::fromLatin1(pWidget->metaObject()->className()));
}

// A null layout gives an empty list, since the loop condition tests it first; any item without a
// widget, such as a nested layout or a spacer, reads as "<layout>".
QStringList DescribeRow(const QLayout* pLayout)
{
    QStringList list;
    for (int i = 0; pLayout && i < pLayout->count(); ++i)
        list << (pLayout->itemAt(i)->widget() ? Describe(pLayout->itemAt(i)->widget()) : QStringLiteral("<layout>"));
    return list;
}

} // namespace

// Each test gets a fresh console built in init and destroyed in cleanup, so a resize in one test
// cannot carry into the next; the font and translator are set up once for the whole run.
class TestInkvaleMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void window_title_and_icon();
    void central_grid_places_data();
    void central_grid_places();
    void device_group_holds_four_buttons();
    void sign_grid_places_data();
    void sign_grid_places();
    void sign_buttons_span_the_sign_grid();
    void edits_are_plain();
    void image_view_and_report_box_start_empty();
    void width_is_fixed_height_follows_data();
    void width_is_fixed_height_follows();
    void image_view_never_below_512();
    void focus_follows_creation_order();

private:
    QGridLayout* CentralGrid() const;
    QGridLayout* SignGrid() const;

    // Held as a member because QApplication keeps only a pointer to an installed translator, so it
    // must outlive every window built while it is installed.
    QTranslator m_translator;
    // Replaced in each init and reset in cleanup.
    std::unique_ptr<CInkvaleMainWindow> m_pWindow;
};

void TestInkvaleMainWindow::initTestCase()
{
    // addApplicationFont returns -1 on failure; a collection file can hold several families, and
    // only the first is made the application font.
    const int iFont = QFontDatabase::addApplicationFont(QStringLiteral(":/resource/others/wqy-microhei.ttc"));
    QVERIFY(iFont != -1);
    QApplication::setFont(QFont(QFontDatabase::applicationFontFamilies(iFont).value(0)));
    // Loaded and installed before any test's init builds a window, so the texts the console sets
    // as it is built come out in the catalogue's language.
    QVERIFY(m_translator.load(QStringLiteral(":/Inkvale_zh_CN.qm")));
    QApplication::installTranslator(&m_translator);
}

void TestInkvaleMainWindow::init()
{
    m_pWindow = std::make_unique<CInkvaleMainWindow>();
    m_pWindow->show();
    // Waiting for exposure lets the layouts settle, so the size and geometry checks see the shown
    // state rather than the pre-show defaults.
    QVERIFY(QTest::qWaitForWindowExposed(m_pWindow.get()));
}

void TestInkvaleMainWindow::cleanup()
{
    m_pWindow.reset();
}

// Returns null when there is no central widget or its layout is not a grid; tests that dereference
// the result without QVERIFY depend on it being present.
QGridLayout* TestInkvaleMainWindow::CentralGrid() const
{
    QWidget* pCentral = m_pWindow->centralWidget();
    return pCentral ? qobject_cast<QGridLayout*>(pCentral->layout()) : nullptr;
}

// Follows the cell at row 1, column 0 of the central grid (the sign group in the table below) to
// that widget's layout; any missing step gives null.
QGridLayout* TestInkvaleMainWindow::SignGrid() const
{
    QGridLayout* pGrid = CentralGrid();
    QLayoutItem* pItem = pGrid ? pGrid->itemAtPosition(1, 0) : nullptr;
    return pItem && pItem->widget() ? qobject_cast<QGridLayout*>(pItem->widget()->layout()) : nullptr;
}

void TestInkvaleMainWindow::window_title_and_icon()
{
    QCOMPARE(m_pWindow->windowTitle(), QStringLiteral("通用签字演示程序"));
    QVERIFY(m_pWindow->windowIcon().availableSizes().contains(QSize(128, 128)));
    QVERIFY(m_pWindow->parentWidget() == nullptr);
}

void TestInkvaleMainWindow::central_grid_places_data()
{
    QTest::addColumn<int>("iRow");
    QTest::addColumn<int>("iColumn");
    QTest::addColumn<int>("iRowSpan");
    QTest::addColumn<QString>("strClass");
    QTest::addColumn<QString>("strShows");

    // The image view sits in column 1 and spans all three rows, beside the device group, sign
    // group and report box stacked in column 0.
    QTest::newRow("device group") << 0 << 0 << 1 << "QGroupBox" << QStringLiteral("设备");
    QTest::newRow("image view") << 0 << 1 << 3 << "QLabel" << QString();
    QTest::newRow("sign group") << 1 << 0 << 1 << "QGroupBox" << QStringLiteral("签字");
    QTest::newRow("report box") << 2 << 0 << 1 << "QTextEdit" << QStringLiteral("<report>");
}

void TestInkvaleMainWindow::central_grid_places()
{
    QFETCH(int, iRow);
    QFETCH(int, iColumn);
    QFETCH(int, iRowSpan);
    QFETCH(QString, strClass);
    QFETCH(QString, strShows);

    QGridLayout* pGrid = CentralGrid();
    QVERIFY(pGrid);
    // Four items means nothing sits in the grid beyond the four widgets in the table.
    QCOMPARE(pGrid->count(), 4);
    QLayoutItem* pItem = pGrid->itemAtPosition(iRow, iColumn);
    QVERIFY(pItem && pItem->widget());
    QCOMPARE(QString::fromLatin1(pItem->widget()->metaObject()->className()), strClass);
    QCOMPARE(Describe(pItem->widget()), strShows);

    int iAtRow = -1, iAtColumn = -1, iSpanRows = 0, iSpanColumns = 0;
    // itemAtPosition returns a spanning item from any cell it covers, so getItemPosition confirms
    // the origin; for example, itemAtPosition(2, 1) would also return the image view, which starts
    // at (0, 1).
    pGrid->getItemPosition(pGrid->indexOf(pItem->widget()), &iAtRow, &iAtColumn, &iSpanRows, &iSpanColumns);
    QCOMPARE(QPoint(iAtColumn, iAtRow), QPoint(iColumn, iRow));
    QCOMPARE(iSpanRows, iRowSpan);
    QCOMPARE(iSpanColumns, 1);
}

void TestInkvaleMainWindow::device_group_holds_four_buttons()
{
    // Column 0 of row 0 is the device group, per the central grid table.
    QLayoutItem* pItem = CentralGrid()->itemAtPosition(0, 0);
    auto* pLayout = qobject_cast<QHBoxLayout*>(pItem->widget()->layout());
    QVERIFY(pLayout);
    QCOMPARE(DescribeRow(pLayout), QStringList({QStringLiteral("初始化"), QStringLiteral("释放"),
                                                 QStringLiteral("详情"), QStringLiteral("状态")}));
    // Beyond the texts, each item must be a button with no stretch factor and default alignment.
    for (int i = 0; i < pLayout->count(); ++i) {
        QVERIFY(qobject_cast<QPushButton*>(pLayout->itemAt(i)->widget()));
        QCOMPARE(pLayout->stretch(i), 0);
        QCOMPARE(pLayout->itemAt(i)->alignment(), Qt::Alignment());
    }
}

void TestInkvaleMainWindow::sign_grid_places_data()
{
    QTest::addColumn<int>("iRow");
    QTest::addColumn<int>("iColumn");
    QTest::addColumn<QString>("strClass");
    QTest::addColumn<QString>("strShows");
    QTest::addColumn<QString>("strToolTip");

    // Only the four position edits carry tooltips; captions and the colour and pen width edits
    // have none, so their expected tooltip is an empty string.
    QTest::newRow("pos caption") << 0 << 0 << "QLabel" << QStringLiteral("位置：") << QString();
    QTest::newRow("x") << 0 << 1 << "QLineEdit" << "350" << "x";
    QTest::newRow("y") << 0 << 2 << "QLineEdit" << "50" << "y";
    QTest::newRow("width") << 0 << 3 << "QLineEdit" << "640" << QStringLiteral("宽");
    QTest::newRow("height") << 0 << 4 << "QLineEdit" << "480" << QStringLiteral("高");
    QTest::newRow("color caption") << 1 << 0 << "QLabel" << QStringLiteral("颜色：") << QString();
    QTest::newRow("pen color") << 1 << 1 << "QLineEdit" << "0x000000" << QString();
    QTest::newRow("pen width caption") << 1 << 2 << "QLabel" << QStringLiteral("笔粗：") << QString();
    QTest::newRow("min pen width") << 1 << 3 << "QLineEdit" << "3" << QString();
    QTest::newRow("max pen width") << 1 << 4 << "QLineEdit" << "30" << QString();
}

void TestInkvaleMainWindow::sign_grid_places()
{
    QFETCH(int, iRow);
    QFETCH(int, iColumn);
    QFETCH(QString, strClass);
    QFETCH(QString, strShows);
    QFETCH(QString, strToolTip);

    QGridLayout* pGrid = SignGrid();
    QVERIFY(pGrid);
    // Row 2 holds the button row, so the grid has three rows and five columns in all.
    QCOMPARE(pGrid->rowCount(), 3);
    QCOMPARE(pGrid->columnCount(), 5);
    QLayoutItem* pItem = pGrid->itemAtPosition(iRow, iColumn);
    QVERIFY(pItem && pItem->widget());
    QWidget* pWidget = pItem->widget();
    QCOMPARE(QString::fromLatin1(pWidget->metaObject()->className()), strClass);
    QCOMPARE(Describe(pWidget), strShows);
    QCOMPARE(pWidget->toolTip(), strToolTip);
    // Captions are expected to have no buddy, so they give no keyboard shortcut to an edit.
    if (auto* pLabel = qobject_cast<QLabel*>(pWidget))
        QVERIFY(!pLabel->buddy());
}

void TestInkvaleMainWindow::sign_buttons_span_the_sign_grid()
{
    QGridLayout* pGrid = SignGrid();
    QVERIFY(pGrid);
    QLayoutItem* pItem = pGrid->itemAtPosition(2, 0);
    QVERIFY(pItem);
    auto* pRow = qobject_cast<QHBoxLayout*>(pItem->layout());
    QVERIFY(pRow);
    QCOMPARE(DescribeRow(pRow), QStringList({QStringLiteral("开始签字"), QStringLiteral("结束签字"),
                                              QStringLiteral("获取签字图像"), QStringLiteral("清空签字图像")}));
    // One item spanning columns 0 to 4 is returned from each of those cells, so the same pointer
    // must come back for all five.
    for (int iColumn = 0; iColumn < 5; ++iColumn)
        QCOMPARE(pGrid->itemAtPosition(2, iColumn), pItem);
}

void TestInkvaleMainWindow::edits_are_plain()
{
    const QList<QLineEdit*> listEdits = m_pWindow->findChildren<QLineEdit*>();
    // Seven edits: four for position, one for colour and two for pen width.
    QCOMPARE(listEdits.size(), 7);
    // A default-built edit supplies the default maximum length, so the test does not hard-code it.
    const QLineEdit reference;
    for (const QLineEdit* pEdit : listEdits) {
        QVERIFY(!pEdit->validator());
        QVERIFY(pEdit->inputMask().isEmpty());
        QCOMPARE(pEdit->maxLength(), reference.maxLength());
        QVERIFY(pEdit->placeholderText().isEmpty());
        QVERIFY(!pEdit->isReadOnly());
    }
}

void TestInkvaleMainWindow::image_view_and_report_box_start_empty()
{
    auto* pImage = qobject_cast<QLabel*>(CentralGrid()->itemAtPosition(0, 1)->widget());
    QVERIFY(pImage);
    QVERIFY(pImage->text().isEmpty());
    QVERIFY(pImage->pixmap(Qt::ReturnByValue).isNull());
    QVERIFY(!pImage->hasScaledContents());
    // This is QLabel's default alignment, so nothing has set one on the image view.
    QCOMPARE(pImage->alignment(), Qt::AlignLeft | Qt::AlignVCenter);

    auto* pReport = qobject_cast<QTextEdit*>(CentralGrid()->itemAtPosition(2, 0)->widget());
    QVERIFY(pReport);
    QVERIFY(pReport->toPlainText().isEmpty());
    QVERIFY(!pReport->isReadOnly());
}

void TestInkvaleMainWindow::width_is_fixed_height_follows_data()
{
    // Both rows ask for a width other than 1024, one narrower and one wider; only the height is
    // expected to be honoured.
    QTest::addColumn<QSize>("asked");
    QTest::addColumn<int>("iHeight");
    QTest::newRow("narrower, taller") << QSize(600, 900) << 900;
    QTest::newRow("wider, taller") << QSize(1600, 800) << 800;
}

void TestInkvaleMainWindow::width_is_fixed_height_follows()
{
    QFETCH(QSize, asked);
    QFETCH(int, iHeight);

    QCOMPARE(m_pWindow->minimumWidth(), 1024);
    QCOMPARE(m_pWindow->maximumWidth(), 1024);
    QCOMPARE(m_pWindow->width(), 1024);
    m_pWindow->resize(asked);
    // A resize of a shown top-level window may be applied only after the window system answers, so
    // the height is polled.
    QTRY_COMPARE(m_pWindow->height(), iHeight);
    QCOMPARE(m_pWindow->width(), 1024);
}

void TestInkvaleMainWindow::image_view_never_below_512()
{
    QWidget* pImage = CentralGrid()->itemAtPosition(0, 1)->widget();
    QCOMPARE(pImage->minimumSize(), QSize(512, 512));
    // The image view's 512 minimum, plus the layout's margins, sets the window's minimum height,
    // so a request for 100 must leave it above 512.
    m_pWindow->resize(1024, 100);
    QApplication::processEvents();
    QVERIFY(m_pWindow->height() > 512);
    QVERIFY(pImage->width() >= 512);
    QVERIFY(pImage->height() >= 512);
}

void TestInkvaleMainWindow::focus_follows_creation_order()
{
    QStringList listOrder;
    QWidget* pWidget = m_pWindow.get();
    do {
        // Walks the whole focus chain once, stopping on return to the window or on null, and keeps
        // only tab-focusable visible buttons and edits, so labels and group boxes never appear.
        if ((pWidget->focusPolicy() & Qt::TabFocus) && pWidget->isVisibleTo(m_pWindow.get())
            && (qobject_cast<QPushButton*>(pWidget) || qobject_cast<QLineEdit*>(pWidget)
                || qobject_cast<QTextEdit*>(pWidget)))
            listOrder << Describe(pWidget);
        pWidget = pWidget->nextInFocusChain();
    } while (pWidget && pWidget != m_pWindow.get());

    // The sign buttons come before the colour and pen width edits, although they sit a row below
    // them, and the report box comes first, so the chain follows the order the widgets were made,
    // not their places on screen.
    QCOMPARE(listOrder, QStringList({QStringLiteral("<report>"), QStringLiteral("初始化"), QStringLiteral("释放"),
                                     QStringLiteral("详情"), QStringLiteral("状态"), QStringLiteral("350"),
                                     QStringLiteral("50"), QStringLiteral("640"), QStringLiteral("480"),
                                     QStringLiteral("开始签字"), QStringLiteral("结束签字"),
                                     QStringLiteral("获取签字图像"), QStringLiteral("清空签字图像"),
                                     QStringLiteral("0x000000"), QStringLiteral("3"), QStringLiteral("30")}));
}

QTEST_MAIN(TestInkvaleMainWindow)
#include "tst_inkvalemainwindow.moc"
