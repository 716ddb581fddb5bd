// inkvale_console_places [--title] [--size WxH] TEXT...: where the console's buttons sit in its window,
// one "X Y W H" line per TEXT (a button's source text, "Get status", or the text it shows), in window
// coordinates; --title prints the window's title (UTF-8) first. The program's own main lays the console out here, with the same fonts, catalogue and
// screen as the running program, but the window is never shown. --size lays it out at the running
// window's size. Exit code 1 when a text names no button.
#include "inkvalemainwindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLayout>
#include <QTimer>

#include <cstdio>
#include <cstring>

int InkvaleMain(int argc, char** argv);

namespace {

QStringList s_listTexts;
QSize s_sizeWindow;
bool s_bTitle = false;

class CKeepHidden : public QObject
{
public:
    using QObject::QObject;

protected:
    // Polished before it is mapped: from here on it is laid out but never reaches the screen.
    bool eventFilter(QObject* pObject, QEvent* pEvent) override
    {
        if (pEvent->type() == QEvent::Polish && qobject_cast<CInkvaleMainWindow*>(pObject))
            static_cast<QWidget*>(pObject)->setAttribute(Qt::WA_DontShowOnScreen);
        return false;
    }
};

CInkvaleMainWindow* Console()
{
    for (QWidget* pTop : QApplication::topLevelWidgets())
        if (auto* pWindow = qobject_cast<CInkvaleMainWindow*>(pTop))
            return pWindow;
    return nullptr;
}

const QAbstractButton* FindButton(const QWidget* pWindow, const QString& strText)
{
    const QString strShown = QCoreApplication::translate("CInkvaleMainWindow", strText.toUtf8().constData());
    for (const QAbstractButton* pButton : pWindow->findChildren<QAbstractButton*>())
        if (pButton->text() == strShown || pButton->text() == strText)
            return pButton;
    return nullptr;
}

void Report()
{
    CInkvaleMainWindow* pWindow = Console();
    if (!pWindow) {
        std::fputs("inkvale_console_places: the program shows no console\n", stderr);
        QCoreApplication::exit(2);
        return;
    }
    if (s_sizeWindow.isValid())
        pWindow->resize(s_sizeWindow);
    // Nested layouts settle one level per round of posted layout requests.
    for (int i = 0; i < 8; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (pWindow->layout())
            pWindow->layout()->activate();
    }
    if (s_bTitle)
        std::puts(pWindow->windowTitle().toUtf8().constData());
    int iResult = 0;
    for (const QString& strText : qAsConst(s_listTexts)) {
        const QAbstractButton* pButton = FindButton(pWindow, strText);
        if (!pButton) {
            std::fprintf(stderr, "inkvale_console_places: no button \"%s\"\n", qPrintable(strText));
            std::puts("none");
            iResult = 1;
            continue;
        }
        const QPoint topLeft = pButton->mapTo(pWindow, QPoint(0, 0));
        std::printf("%d %d %d %d\n", topLeft.x(), topLeft.y(), pButton->width(), pButton->height());
    }
    std::fflush(stdout);
    QCoreApplication::exit(iResult);
}

void Startup()
{
    qApp->installEventFilter(new CKeepHidden(qApp));
    QTimer::singleShot(0, Report);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(Startup)

int main(int argc, char** argv)
{
    int i = 1;
    if (i < argc && std::strcmp(argv[i], "--title") == 0) {
        s_bTitle = true;
        ++i;
    }
    if (i + 1 < argc && std::strcmp(argv[i], "--size") == 0) {
        const QStringList parts = QString::fromLatin1(argv[i + 1]).split(QLatin1Char('x'));
        s_sizeWindow = QSize(parts.value(0).toInt(), parts.value(1).toInt());
        i += 2;
    }
    for (; i < argc; ++i)
        s_listTexts << QString::fromLocal8Bit(argv[i]);
    if (s_listTexts.isEmpty() && !s_bTitle) {
        std::fputs("usage: inkvale_console_places [--title] [--size WxH] TEXT...\n", stderr);
        return 2;
    }
    char* childArgv[] = {argv[0], nullptr};
    return InkvaleMain(1, childArgv);
}
