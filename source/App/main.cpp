#include "inkvalemainwindow.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QStringList>
#include <QTranslator>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);

    // Load the system fonts first: a collection registered while Qt's font list is still empty is
    // parsed again when that list is first filled, and this one is 5 MB of two faces.
    const QFontDatabase systemFonts;
    const int iFontId = QFontDatabase::addApplicationFont(QStringLiteral(":/resource/others/wqy-microhei.ttc"));
    const QStringList listFamilies = QFontDatabase::applicationFontFamilies(iFontId);
    if (!listFamilies.isEmpty())
        QApplication::setFont(QFont(listFamilies.first()));

    // Installed even when the load fails: the texts then simply stay in English.
    QTranslator translator;
    static_cast<void>(translator.load(QStringLiteral(":/Inkvale_zh_CN.qm")));
    QApplication::installTranslator(&translator);

    CInkvaleMainWindow window;
    window.show();
    return QApplication::exec();
}
