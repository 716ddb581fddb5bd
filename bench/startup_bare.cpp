// The bare companion of the console's start-up: plain Qt doing the work the console must do before its
// first paint (system fonts loaded, the CJK font registered from the same compiled-in resource and made the
// application font, the translator installed from the same catalogue, a main window of the same widgets
// with their translated texts and the window icon shown), without the capture library, its static objects
// or the facade.
#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTextEdit>
#include <QTranslator>

namespace {

// The console's own catalogue context, so that every lookup costs what the console's does.
QString Text(const char* pszSource)
{
    return QCoreApplication::translate("CInkvaleMainWindow", pszSource);
}

QLineEdit* AddEdit(QGridLayout* pLayout, QWidget* pParent, const char* pszValue, int iRow, int iColumn,
                   const char* pszTip = nullptr)
{
    auto* pEdit = new QLineEdit(QString::fromLatin1(pszValue), pParent);
    if (pszTip)
        pEdit->setToolTip(Text(pszTip));
    pLayout->addWidget(pEdit, iRow, iColumn);
    return pEdit;
}

void AddButtons(QHBoxLayout* pLayout, QWidget* pParent, std::initializer_list<const char*> listTexts)
{
    for (const char* pszText : listTexts)
        pLayout->addWidget(new QPushButton(Text(pszText), pParent));
}

void BuildWindow(QMainWindow& window)
{
    window.setFixedWidth(1024);
    window.setWindowIcon(QIcon(QStringLiteral(":/resource/images/favicon.ico")));
    window.setWindowTitle(Text("Inkvale"));
    auto* pCentral = new QWidget(&window);
    window.setCentralWidget(pCentral);
    auto* pGrid = new QGridLayout(pCentral);

    auto* pDevice = new QGroupBox(Text("Device"), pCentral);
    auto* pSign = new QGroupBox(Text("Sign"), pCentral);
    auto* pImage = new QLabel(pCentral);
    pImage->setMinimumSize(512, 512);
    pGrid->addWidget(pDevice, 0, 0);
    pGrid->addWidget(pImage, 0, 1, 3, 1);
    pGrid->addWidget(pSign, 1, 0);
    pGrid->addWidget(new QTextEdit(pCentral), 2, 0);

    AddButtons(new QHBoxLayout(pDevice), pDevice, {"Init", "Release", "Get details", "Get status"});

    auto* pSignGrid = new QGridLayout(pSign);
    pSignGrid->addWidget(new QLabel(Text("pos:"), pSign), 0, 0);
    AddEdit(pSignGrid, pSign, "350", 0, 1, "x");
    AddEdit(pSignGrid, pSign, "50", 0, 2, "y");
    AddEdit(pSignGrid, pSign, "640", 0, 3, "Width");
    AddEdit(pSignGrid, pSign, "480", 0, 4, "Height");
    auto* pSignButtons = new QHBoxLayout();
    AddButtons(pSignButtons, pSign, {"Start Sign", "Stop Sign", "Get Sign Image", "Clean Image"});
    pSignGrid->addLayout(pSignButtons, 2, 0, 1, 5);
    pSignGrid->addWidget(new QLabel(Text("color:"), pSign), 1, 0);
    AddEdit(pSignGrid, pSign, "0x000000", 1, 1);
    pSignGrid->addWidget(new QLabel(Text("pen width:"), pSign), 1, 2);
    AddEdit(pSignGrid, pSign, "3", 1, 3);
    AddEdit(pSignGrid, pSign, "30", 1, 4);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QFontDatabase systemFonts;
    const int iFontId = QFontDatabase::addApplicationFont(QStringLiteral(":/resource/others/wqy-microhei.ttc"));
    const QStringList listFamilies = QFontDatabase::applicationFontFamilies(iFontId);
    if (!listFamilies.isEmpty())
        QApplication::setFont(QFont(listFamilies.first()));
    QTranslator translator;
    static_cast<void>(translator.load(QStringLiteral(":/Inkvale_zh_CN.qm")));
    QApplication::installTranslator(&translator);

    QMainWindow window;
    BuildWindow(window);
    window.show();
    return QApplication::exec();
}
