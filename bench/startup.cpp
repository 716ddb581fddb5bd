// Ends a program right after its first window has painted and been flushed, so that a run measures
// start-up to first paint. Built with INKVALE_EMPTY_WINDOW it is also the comparison program: an empty
// QMainWindow started the way the console is.
#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>
#include <QWidget>

#include <cstdlib>

namespace {

class CFirstPaintExit : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject* pWatched, QEvent* pEvent) override
    {
        if (pEvent->type() == QEvent::Paint && pWatched->isWidgetType()
            && static_cast<QWidget*>(pWatched)->isWindow() && !m_bSeen) {
            m_bSeen = true;
            // The backing store is flushed once this paint pass ends; leave after that, without teardown.
            QTimer::singleShot(0, [] { std::_Exit(0); });
        }
        return false;
    }

private:
    bool m_bSeen = false;
};

void InstallFirstPaintExit()
{
    qApp->installEventFilter(new CFirstPaintExit(qApp));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallFirstPaintExit)

#ifdef INKVALE_EMPTY_WINDOW
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.show();
    return QApplication::exec();
}
#endif
