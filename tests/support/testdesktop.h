#pragma once
// The test desktops' moving parts. A test registered with DESKTOP <layout> runs on a private Xorg
// desktop laid out as tests/support/desktops/<layout> (see README.md); on two-screen the pad's screen
// is the output DUMMY1: 1280x800 at 216x135 mm, right of DUMMY0 (1920x1080 at 520x290 mm).
#include <QRect>
#include <QSize>
#include <QString>
#include <QVector>

struct tagDesktopOutput
{
    QString strName;           // the RandR output, "DUMMY1"
    QRect rectGeometry;        // pixels, desktop position
    QSize sizeMillimetres;
    bool bPrimary = false;
};

class CTestDesktop
{
public:
    // The layout the test runs on ("two-screen"), or "one-screen" on Xvfb, or empty off any desktop.
    static QString LayoutName();
    static bool IsTwoScreen();
    // The outputs of a layout (a name under tests/support/desktops or a file), in the file's order.
    static QVector<tagDesktopOutput> Outputs(const QString& strLayout, QString* pstrError = nullptr);
    static QVector<tagDesktopOutput> Outputs(QString* pstrError = nullptr); // of the running layout

    // Unplugs (false) or plugs back (true) an output of the running layout, with its place and
    // millimetres. Qt hears of it through its event loop, so wait for screenRemoved/screenAdded.
    static bool SetOutput(const QString& strOutput, bool bOn, QString* pstrError = nullptr);
    static bool SetSecondScreen(bool bOn, QString* pstrError = nullptr); // the layout's second output
    // Makes an output the primary one; Qt tells primaryScreenChanged.
    static bool SetPrimary(const QString& strOutput, QString* pstrError = nullptr);
    // Lays the running desktop out anew. Only Qt clients that connect afterwards (a child process)
    // are sure to see the new millimetres.
    static bool ApplyLayout(const QString& strLayout, QString* pstrError = nullptr);

    static QString LayoutFile(const QString& strLayout);

private:
    static bool RequireXorgLayout(QString* pstrError);
    static bool Run(const QString& strProgram, const QStringList& args, QString* pstrError);
    static bool RunXrandr(const QStringList& args, QString* pstrError);
};
