// inkvale_console_places [--title] [--list] [--size WxH] WIDGET...: where the console's widgets sit in
// its window, one "X Y W H" line per WIDGET, in window coordinates. A WIDGET is a text (source or shown:
// "Get status") of a button, a label or a group box, the tooltip of an edit ("Width"), or CLASS#N, the
// N-th widget of that class in the window's tree order ("QLabel#0"). --title prints the window's title
// (UTF-8) first; --list prints every widget as "CLASS#N X Y W H TEXT". The program's own main lays the
// console out here, with the same fonts, catalogue and screen as the running program, but the window
// is never shown; --size lays it out at the running window's size. Exit code 1 when a WIDGET names
// nothing.
#include "inkvalemainwindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLayout>
#include <QTimer>

#include <cstdio>
#include <cstring>

int InkvaleMain(int argc, char** argv);

namespace {

QStringList s_listTexts;
QSize s_sizeWindow;
bool s_bTitle = false;
bool s_bList = false;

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

QString TextOf(const QWidget* pWidget)
{
    if (const auto* pButton = qobject_cast<const QAbstractButton*>(pWidget))
        return pButton->text();
    if (const auto* pLabel = qobject_cast<const QLabel*>(pWidget))
        return pLabel->text();
    if (const auto* pGroup = qobject_cast<const QGroupBox*>(pWidget))
        return pGroup->title();
    return pWidget->toolTip();
}

// Every widget of the window in tree order, each with its "CLASS#N" name.
QVector<QPair<QString, const QWidget*>> NamedWidgets(const QWidget* pWindow)
{
    QVector<QPair<QString, const QWidget*>> vecWidgets;
    QHash<QString, int> hashCounts;
    for (const QWidget* pWidget : pWindow->findChildren<QWidget*>()) {
        const QString strClass = QString::fromLatin1(pWidget->metaObject()->className());
        vecWidgets.append({strClass + QLatin1Char('#') + QString::number(hashCounts[strClass]++), pWidget});
    }
    return vecWidgets;
}

const QWidget* FindWidget(const QWidget* pWindow, const QString& strSpec)
{
    const QString strShown = QCoreApplication::translate("CInkvaleMainWindow", strSpec.toUtf8().constData());
    const auto vecWidgets = NamedWidgets(pWindow);
    for (const auto& named : vecWidgets)
        if (named.first == strSpec)
            return named.second;
    for (const auto& named : vecWidgets) {
        const QString strText = TextOf(named.second);
        if (!strText.isEmpty() && (strText == strShown || strText == strSpec))
            return named.second;
    }
    return nullptr;
}

QString PlaceOf(const QWidget* pWindow, const QWidget* pWidget)
{
    const QPoint topLeft = pWidget->mapTo(pWindow, QPoint(0, 0));
    return QStringLiteral("%1 %2 %3 %4").arg(topLeft.x()).arg(topLeft.y()).arg(pWidget->width()).arg(pWidget->height());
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
    if (s_bList)
        for (const auto& named : NamedWidgets(pWindow))
            std::puts(QStringLiteral("%1 %2 %3").arg(named.first, PlaceOf(pWindow, named.second), TextOf(named.second))
                          .toUtf8().constData());
    int iResult = 0;
    for (const QString& strSpec : qAsConst(s_listTexts)) {
        const QWidget* pWidget = FindWidget(pWindow, strSpec);
        if (!pWidget) {
            std::fprintf(stderr, "inkvale_console_places: no widget \"%s\"\n", strSpec.toUtf8().constData());
            std::puts("none");
            iResult = 1;
            continue;
        }
        std::puts(PlaceOf(pWindow, pWidget).toUtf8().constData());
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
    for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
        if (std::strcmp(argv[i], "--title") == 0) {
            s_bTitle = true;
        } else if (std::strcmp(argv[i], "--list") == 0) {
            s_bList = true;
        } else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
            const QStringList parts = QString::fromLatin1(argv[++i]).split(QLatin1Char('x'));
            s_sizeWindow = QSize(parts.value(0).toInt(), parts.value(1).toInt());
        } else {
            break;
        }
    }
    for (; i < argc; ++i)
        s_listTexts << QString::fromUtf8(argv[i]);
    if (s_listTexts.isEmpty() && !s_bTitle && !s_bList) {
        std::fputs("usage: inkvale_console_places [--title] [--list] [--size WxH] WIDGET...\n", stderr);
        return 2;
    }
    char* childArgv[] = {argv[0], nullptr};
    return InkvaleMain(1, childArgv);
}
