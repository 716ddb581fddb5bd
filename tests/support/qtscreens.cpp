// Prints the screens as a Qt client that connects now sees them, one line each in Qt's order
// (the primary first): "<name> <w>x<h>+<x>+<y> <width mm>x<height mm>[ primary]".
// Tests run it after changing the desktop, since millimetres reach only clients that connect later.
#include <QGuiApplication>
#include <QScreen>
#include <QTextStream>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    for (const QScreen* pScreen : QGuiApplication::screens()) {
        const QRect geometry = pScreen->geometry();
        out << pScreen->name() << ' ' << geometry.width() << 'x' << geometry.height() << '+' << geometry.x()
            << '+' << geometry.y() << ' ' << pScreen->physicalSize().width() << 'x'
            << pScreen->physicalSize().height();
        if (pScreen == QGuiApplication::primaryScreen())
            out << " primary";
        out << '\n';
    }
    return 0;
}
