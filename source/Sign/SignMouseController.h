#ifndef SIGNMOUSECONTROLLER_H
#define SIGNMOUSECONTROLLER_H

#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSharedPointer>
#include <QTimer>

// Keeps the system pointer off the sign screen (the first screen of the given size) while more than
// one screen is attached: a timer looks at the pointer and sends it back to the screen it came from.
// Lives on the GUI thread.
class SignMouseController : public QObject
{
    Q_OBJECT

public:
    SignMouseController(int width, int height, int interval, QObject* parent = nullptr);
    ~SignMouseController() override;

    // The shared guard of the pad's default 1280 x 800 screen, checking every 1500 ms.
    static QSharedPointer<SignMouseController> GetInstance();
    static void DeleteInstance();

    void Start();
    void Stop();
    void CheckMouse();

    static bool GetSignScreenRect(QRect& rect, int width, int height);
    bool InsideScreenDevice(QPoint pos);
    static QList<QRect> GetScreenRectByPos(QPoint pos);

private slots:
    void on_timeout();

private:
    // Where the pointer was last seen off the sign screen, or where it was last sent; (0, 0) is none.
    QPoint m_ptLastPos;
    QTimer m_checkTimer;
    int m_iSignScreenWidth;
    int m_iSignScreenHeight;
    int m_iInterval;

    static QSharedPointer<SignMouseController> s_pMouseController;
};

#endif
