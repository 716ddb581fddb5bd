/*
 * Drives the test desktop's Xorg server for the tests. Layout files are read and applied by shell
 * functions sourced from xdisplay.sh under bash, and single output changes go through xrandr run
 * as a child process. Outputs turns the shell's one-line-per-output listing into tagDesktopOutput
 * values, and SetOutput and SetSecondScreen use the running layout's listing to put an output back
 * where its file places it. The running layout is known only through INKVALE_DESKTOP and
 * INKVALE_DESKTOP_LAYOUT, which ApplyLayout rewrites after a successful apply so that later calls
 * in this process follow the new layout.
 */
#include "testdesktop.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTextStream>

namespace {

// Callers may pass no error string; the message is then dropped.
void SetError(QString* pstrError, const QString& strError)
{
    if (pstrError)
        *pstrError = strError;
}

// The folder comes from the INKVALE_TEST_SUPPORT_DIR macro, so the path holds wherever the test
// binary runs from.
QString XdisplayScript()
{
    return QDir(QStringLiteral(INKVALE_TEST_SUPPORT_DIR)).filePath(QStringLiteral("xdisplay.sh"));
}

} // namespace

QString CTestDesktop::LayoutName()
{
    // Set by the wrapper, and rewritten by ApplyLayout to the file name of the layout it applied.
    return qEnvironmentVariable("INKVALE_DESKTOP");
}

bool CTestDesktop::IsTwoScreen()
{
    return LayoutName() == QLatin1String("two-screen");
}

QString CTestDesktop::LayoutFile(const QString& strLayout)
{
    // A value with a slash is taken as a path as it stands, which lets tests pass a temporary
    // file. A bare name such as "two-screen" becomes <support dir>/desktops/two-screen.
    if (strLayout.contains(QLatin1Char('/')))
        return strLayout;
    return QDir(QStringLiteral(INKVALE_TEST_SUPPORT_DIR)).filePath(QStringLiteral("desktops/") + strLayout);
}

QVector<tagDesktopOutput> CTestDesktop::Outputs(const QString& strLayout, QString* pstrError)
{
    // The shell reads the file, so the wrapper and the tests never disagree on its meaning.
    QProcess reader;
    // The script path goes in as $0 and the layout file as $1, so neither is spliced into the
    // command text and spaces in them need no quoting.
    reader.start(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral(". \"$0\" && desktop_layout_lines \"$1\""),
                                          XdisplayScript(), LayoutFile(strLayout)});
    // waitForFinished keeps Qt's default 30 s limit. A timeout, a crash or a non-zero exit all
    // give an empty list, with the shell's stderr as the error text; layout_errors looks for its
    // reasons there.
    if (!reader.waitForFinished() || reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0) {
        SetError(pstrError, QString::fromLocal8Bit(reader.readAllStandardError()).trimmed());
        return {};
    }
    QVector<tagDesktopOutput> vecOutputs;
    for (const QString& strLine : QString::fromLocal8Bit(reader.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // "OUTPUT WxH X Y WMM HMM primary|-"
        const QStringList fields = strLine.split(QRegularExpression(QStringLiteral("[ x]")));
        // Splitting on both spaces and 'x' turns "DUMMY1 1280x800 1920 0 216 135 -" into 8 fields:
        // name, width, height, x, y, width mm, height mm and the primary flag. Lines of any other
        // shape are skipped without an error.
        if (fields.size() != 8)
            continue;
        tagDesktopOutput output;
        output.strName = fields[0];
        // QRect takes the position first, so fields 3 and 4 go before width and height: 1280x800
        // at 1920 0 becomes QRect(1920, 0, 1280, 800).
        output.rectGeometry = QRect(fields[3].toInt(), fields[4].toInt(), fields[1].toInt(), fields[2].toInt());
        output.sizeMillimetres = QSize(fields[5].toInt(), fields[6].toInt());
        output.bPrimary = fields[7] == QLatin1String("primary");
        vecOutputs.append(output);
    }
    return vecOutputs;
}

QVector<tagDesktopOutput> CTestDesktop::Outputs(QString* pstrError)
{
    if (!RequireXorgLayout(pstrError))
        return {};
    return Outputs(qEnvironmentVariable("INKVALE_DESKTOP_LAYOUT"), pstrError);
}

bool CTestDesktop::SetOutput(const QString& strOutput, bool bOn, QString* pstrError)
{
    // The mode, place and primary flag come from the layout file, not the live server, so an
    // output that was turned off can be restored just as the file lays it out.
    const QVector<tagDesktopOutput> vecOutputs = Outputs(pstrError);
    for (const tagDesktopOutput& output : vecOutputs) {
        if (output.strName != strOutput)
            continue;
        const QRect& rect = output.rectGeometry;
        QStringList change{QStringLiteral("--output"), strOutput};
        if (bOn) {
            // For DUMMY1 on two-screen this builds --output DUMMY1 --mode 1280x800 --pos 1920x0;
            // xrandr also writes positions as XxY.
            change << QStringLiteral("--mode") << QStringLiteral("%1x%2").arg(rect.width()).arg(rect.height())
                   << QStringLiteral("--pos") << QStringLiteral("%1x%2").arg(rect.x()).arg(rect.y());
            if (output.bPrimary)
                change << QStringLiteral("--primary");
        } else {
            change << QStringLiteral("--off");
        }
        // The plain query afterwards makes the server tell its clients at once.
        return RunXrandr(change, pstrError) && RunXrandr({}, pstrError);
    }
    // An empty list means Outputs already set the error, so that message is kept instead of being
    // overwritten.
    if (!vecOutputs.isEmpty())
        SetError(pstrError, QStringLiteral("the %1 desktop has no output %2").arg(LayoutName(), strOutput));
    return false;
}

bool CTestDesktop::SetSecondScreen(bool bOn, QString* pstrError)
{
    const QVector<tagDesktopOutput> vecOutputs = Outputs(pstrError);
    // "Second" means second in the file's order, not second on the desktop.
    if (vecOutputs.size() < 2) {
        if (!vecOutputs.isEmpty())
            SetError(pstrError, QStringLiteral("the %1 desktop has no second screen").arg(LayoutName()));
        return false;
    }
    return SetOutput(vecOutputs[1].strName, bOn, pstrError);
}

bool CTestDesktop::SetPrimary(const QString& strOutput, QString* pstrError)
{
    return RequireXorgLayout(pstrError)
           && RunXrandr({QStringLiteral("--output"), strOutput, QStringLiteral("--primary")}, pstrError)
           && RunXrandr({}, pstrError);
}

bool CTestDesktop::ApplyLayout(const QString& strLayout, QString* pstrError)
{
    if (!RequireXorgLayout(pstrError))
        return false;
    const QString strFile = LayoutFile(strLayout);
    if (!Run(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral(". \"$0\" && desktop_apply_layout \"$1\""),
                                      XdisplayScript(), strFile}, pstrError))
        return false;
    // The environment changes only after the apply succeeded, so a refused layout leaves
    // LayoutName unchanged. For a path, the name becomes the bare file name, such as "layout".
    qputenv("INKVALE_DESKTOP", QFileInfo(strFile).fileName().toLocal8Bit());
    qputenv("INKVALE_DESKTOP_LAYOUT", strFile.toLocal8Bit());
    return true;
}

bool CTestDesktop::RequireXorgLayout(QString* pstrError)
{
    // A layout file and an X display are both needed; if either is empty, no Xorg desktop was set
    // up for this test.
    if (!qEnvironmentVariableIsEmpty("INKVALE_DESKTOP_LAYOUT") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        return true;
    SetError(pstrError, QStringLiteral("not on an Xorg desktop (register the test with DESKTOP <layout>)"));
    return false;
}

bool CTestDesktop::RunXrandr(const QStringList& args, QString* pstrError)
{
    return Run(QStringLiteral("xrandr"), args, pstrError);
}

bool CTestDesktop::Run(const QString& strProgram, const QStringList& args, QString* pstrError)
{
    QProcess process;
    process.start(strProgram, args);
    if (process.waitForFinished() && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    // The message names the program and its arguments, followed by Qt's process error text and the
    // child's stderr.
    SetError(pstrError, QStringLiteral("%1 %2 failed: %3%4")
                            .arg(strProgram, args.join(QLatin1Char(' ')), process.errorString(),
                                 QString::fromLocal8Bit(process.readAllStandardError())));
    return false;
}
