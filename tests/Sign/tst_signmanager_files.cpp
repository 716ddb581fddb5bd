// The facade's per-task files and its signature outputs: the status file at every change, reading it
// back, ids and formats that would leave the task folder, links planted at a task's file name, whole-file
// writes, the encoded image per format, saving, and the settings that reach the window.
#include "tst_signmanager_support.h"

#include <QBuffer>
#include <QDirIterator>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "asuser.h"

using namespace FacadeTest;

namespace {

// Every file and link below the folder with its content (a link by its target).
QMap<QString, QByteArray> TreeOf(const QString& strRoot)
{
    // Keys are paths relative to the root, and QMap keeps them sorted. Two snapshots therefore
    // compare by names and bytes, and keys() comes out in order, e.g. "grab_tmp/" before
    // "grab_tmp/task-7.status".
    QMap<QString, QByteArray> tree;
    // Hidden and System are included so dotted names, fifos and links are listed too.
    QDirIterator it(strRoot, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString strPath = it.next();
        const QFileInfo info(strPath);
        // This drops the root and the slash after it: for root "/t" and path "/t/grab_tmp/x" the
        // key is "grab_tmp/x".
        const QString strName = strPath.mid(strRoot.size() + 1);
        // Links are tested first because QFileInfo's isDir follows a link, and reading a link
        // would return its target's bytes instead of recording the link itself.
        if (info.isSymLink())
            tree.insert(strName, "-> " + QFile::encodeName(info.symLinkTarget()));
        else if (info.isDir())
            tree.insert(strName + QLatin1Char('/'), QByteArray());
        else
            tree.insert(strName, ReadAll(strPath));
    }
    return tree;
}

QVector<QPoint> Scribble()
{
    // Makes 61 points, one for each i from 0 to 60. Each steps 4 pixels right, and the vertical
    // offset cycles through multiples of 9; i = 8 gives offset (32, 9).
    QVector<QPoint> points;
    for (int i = 0; i <= 60; ++i)
        points.append(kCanvasMiddle + QPoint(i * 4, (i % 7) * 9));
    return points;
}

// One row of settingsReachWindow: an action on the facade, whether it runs before or after
// StartSign, and the pen colour and width that the raw data must then report.
struct tagSetting
{
    const char* szName;
    std::function<void(CSignManager&)> apply;
    bool bAfterStart;
    QRgb rgbPen;
    int iPenWidth; // of a sample at half the pressure maximum
    // What the window shows of the setting after a dot in its middle, and what it should show.
    std::function<QVariant(CSignManager&)> readBack = nullptr;
    QVariant expected = QVariant();
};

QVariant BackColourShown(CSignManager& manager)
{
    // Samples a single pixel of the grabbed window, which the back-colour rows compare to the
    // colour they set.
    return manager.GetSignWindow()->grab().toImage().pixelColor(100, 300);
}

QVariant OpacityPercent(CSignManager& manager)
{
    // An opacity of 0.4 reads back as 40. The row that sets it after the start expects 70, the
    // opacity the window already had.
    return qRound(manager.GetSignWindow()->windowOpacity() * 100);
}

QVariant TextsShown(CSignManager& manager)
{
    // Only labels that are visible and have text count, so a title that was never pushed yields an
    // empty list.
    QStringList texts;
    for (const QLabel* pLabel : manager.GetSignWindow()->findChildren<QLabel*>())
        if (pLabel->isVisible() && !pLabel->text().isEmpty())
            texts.append(pLabel->text());
    return texts;
}

// Whether a sample at (400, 100) in the window, off a 300 x 300 area at its corner, is recorded.
QVariant RecordedOffArea(CSignManager& manager)
{
    // x = 400 lies past the 300-wide area, while y = 100 lies inside it, so only the area's right
    // edge can exclude the sample.
    const QPoint off = kWindow.topLeft() + QPoint(400, 100);
    // The dot after it shows the sample has had its turn: its lift, the dot, the dot's lift.
    const int iRecords = RecordsOf(manager.GetSignRawData()).size() + 3;
    // If the wait times out, an invalid QVariant is returned, which never equals the row's bool,
    // so the row fails.
    if (!FeedAndWait(manager, Stroke({off}) + Stroke({kCanvasMiddle}), iRecords))
        return QVariant();
    return RecordsOf(manager.GetSignRawData()).contains(tagRecord{400, 100, 6});
}

// Opaque black in QRgb's ARGB layout, the pen colour expected when nothing was pushed.
const QRgb kBlack = 0xff000000;

// Pen widths default to 6. The colour 0x7f00ff00 is taken as plain RGB and reported as 0xff00ff00,
// and a channel of 300 leaves the pen black. The "waits for the next start" rows expect the
// window's earlier state: the off-area sample is recorded, opacity stays 70 and no title shows.
const tagSetting kSettings[] = {
    {"defaults", [](CSignManager&) {}, false, kBlack, 6},
    {"rgb: its top byte is no alpha", [](CSignManager& m) { m.SetPenColor(0x7f00ff00); }, false, 0xff00ff00, 6},
    {"r, g, b", [](CSignManager& m) { m.SetPenColor(1, 2, 3); }, false, 0xff010203, 6},
    {"QColor", [](CSignManager& m) { m.SetPenColor(QColor(9, 8, 7)); }, false, 0xff090807, 6},
    {"invalid colour not pushed", [](CSignManager& m) { m.SetPenColor(300, 0, 0); }, false, kBlack, 6},
    {"equal widths", [](CSignManager& m) { m.SetMinPenWidth(5); m.SetMaxPenWidth(5); }, false, kBlack, 5},
    {"widths of 0 or less not pushed", [](CSignManager& m) { m.SetMinPenWidth(0); m.SetMaxPenWidth(-4); }, false,
     kBlack, 6},
    {"colour forwarded at once", [](CSignManager& m) { m.SetPenColor(0x0000ff); }, true, 0xff0000ff, 6},
    {"widths forwarded at once", [](CSignManager& m) { m.SetMinPenWidth(8); m.SetMaxPenWidth(8); }, true, kBlack, 8},
    {"back colour pushed", [](CSignManager& m) { m.SetBackColor(QColor(0, 160, 0)); }, false, kBlack, 6,
     BackColourShown, QColor(0, 160, 0)},
    {"back colour forwarded at once", [](CSignManager& m) { m.SetBackColor(QColor(0, 160, 0)); }, true, kBlack, 6,
     BackColourShown, QColor(0, 160, 0)},
    {"valid area pushed", [](CSignManager& m) { m.SetValidSignRect(QRect(0, 0, 300, 300)); }, false, kBlack, 6,
     RecordedOffArea, false},
    {"valid area waits for the next start", [](CSignManager& m) { m.SetValidSignRect(QRect(0, 0, 300, 300)); }, true,
     kBlack, 6, RecordedOffArea, true},
    {"opacity pushed", [](CSignManager& m) { m.SetSignWindowOpacity(0.4f); }, false, kBlack, 6, OpacityPercent, 40},
    {"opacity waits for the next start", [](CSignManager& m) { m.SetSignWindowOpacity(0.4f); }, true, kBlack, 6,
     OpacityPercent, 70},
    {"title pushed", [](CSignManager& m) { m.SetSignWindowTitle(QStringLiteral("Sign here")); }, false, kBlack, 6,
     TextsShown, QStringList{QStringLiteral("Sign here")}},
    {"title waits for the next start", [](CSignManager& m) { m.SetSignWindowTitle(QStringLiteral("Sign here")); },
     true, kBlack, 6, TextsShown, QStringList()},
};

// The permission bits of a file, as the folder holds it.
int ModeOf(const QString& strPath)
{
    struct stat st {};
    // lstat reports a link's own mode rather than its target's. The 07777 mask keeps permission,
    // setuid, setgid and sticky bits, and -1 for a missing path never equals a mode.
    return ::lstat(QFile::encodeName(strPath).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// A file mask that takes nothing away while it lives: a file's mode is then what its creator asked for.
class CNoUmask
{
public:
    // umask(0) returns the previous mask, which is saved here so the destructor puts it back.
    // Without this, a file created with 0666 under mask 077 would show 0600 and pass the mode
    // check by accident.
    CNoUmask() : m_nOld(::umask(0)) {}
    ~CNoUmask() { ::umask(m_nOld); }

private:
    mode_t m_nOld;
};

// Collects the facade's task-folder log lines while it lives; every other message goes on as before.
class CFolderLog
{
public:
    CFolderLog()
    {
        // The lines are static, so anything a previous instance collected is cleared first.
        s_lines.clear();
        s_previous = qInstallMessageHandler(&CFolderLog::Handle);
    }
    ~CFolderLog() { qInstallMessageHandler(s_previous); }
    QStringList Lines() const { return s_lines; }

private:
    // qInstallMessageHandler accepts only a plain function, which is why the lines and the
    // previous handler live in static members. "Task folder " lines are swallowed; every other
    // message goes on to the previous handler.
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& strMessage)
    {
        if (strMessage.startsWith(QLatin1String("Task folder ")))
            s_lines.append(strMessage);
        else if (s_previous)
            s_previous(type, context, strMessage);
    }
    static inline QStringList s_lines;
    static inline QtMessageHandler s_previous = nullptr;
};

// A file of this size that takes no disk: a hole.
bool PlantSparse(const QString& strPath, qint64 nSize)
{
    // O_TRUNC followed by ftruncate gives a file of exactly nSize bytes with nothing written, so
    // it reads back as zeros.
    const int iFd = ::open(QFile::encodeName(strPath).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (iFd < 0)
        return false;
    const bool bOk = ::ftruncate(iFd, nSize) == 0;
    // The descriptor is closed even when ftruncate failed, and the function returns true only if
    // both calls succeeded.
    return ::close(iFd) == 0 && bOk;
}

// Another local user, with no account.
constexpr uid_t kOtherUser = 4102;

} // namespace

class TestSignManagerFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void statusFileFollowsEveryChange_data();
    void statusFileFollowsEveryChange();
    void statusReadFromFile_data();
    void statusReadFromFile();
    void lifecycleMirroredToStatusFile();
    void startTaskMakesBracedUuid();
    void noTaskFolderNoFiles();
    void plainIdsKeepTheirFiles_data();
    void plainIdsKeepTheirFiles();
    void untrustedFolderTreatedAsMissing_data();
    void untrustedFolderTreatedAsMissing();
    void plantedNodesReadAtOnceWithinBounds_data();
    void plantedNodesReadAtOnceWithinBounds();
    void unsafeIdsTouchNoFile_data();
    void unsafeIdsTouchNoFile();
    void unsafeFormatsReadNothing_data();
    void unsafeFormatsReadNothing();
    void plantedLinksNotFollowed();
    void readerNeverSeesPartOfImageFile();
    void imageDataByFormat_data();
    void imageDataByFormat();
    void taskImageDataHoldsOnlyPng();
    void saveSignImage_data();
    void saveSignImage();
    void saveBeforeOkHasNoImage();
    void settingsReachWindow_data();
    void settingsReachWindow();
    void replacedWindowDeletedLater();
    void mouseModeLivesInDevice();

private:
    // Starts a 640 x 480 capture at (350, 50), then inks and confirms the scribble. The && skips
    // inking when the start does not return 0.
    bool SignAndConfirm();

    // The mount lives for the whole test case, made in initTestCase; the scratch folder and facade
    // are made again for each test in init and dropped in cleanup.
    std::unique_ptr<CFixtureMount> m_pMount;
    std::unique_ptr<CScratchTemp> m_pTemp;
    std::unique_ptr<CSignManager> m_pManager;
};

void TestSignManagerFiles::initTestCase()
{
    INKVALE_REQUIRE_ROOT();
    m_pMount = std::make_unique<CFixtureMount>(QStringLiteral("desktop-with-pad"));
    QVERIFY2(m_pMount->IsMounted(), qPrintable(m_pMount->ErrorString()));
}

void TestSignManagerFiles::init()
{
    BeginFacadeTest(m_pTemp, m_pManager);
    QVERIFY(m_pTemp->IsValid());
}

void TestSignManagerFiles::cleanup()
{
    EndFacadeTest(m_pTemp, m_pManager);
}

bool TestSignManagerFiles::SignAndConfirm()
{
    return m_pManager->StartSign(350, 50, 640, 480) == 0 && InkAndConfirm(*m_pManager, Scribble());
}

void TestSignManagerFiles::statusFileFollowsEveryChange_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("no device") << SD_NODEVICE << QByteArray("-1");
    QTest::newRow("ready") << SD_READY << QByteArray("0");
    QTest::newRow("signing") << SD_SIGNING << QByteArray("1");
    QTest::newRow("signed") << SD_SIGNED << QByteArray("2");
    // A failed start is written as its plain number, just like every other status.
    QTest::newRow("failed start") << SD_ERR_OPEN_FAILED << QByteArray("-1997");
}

void TestSignManagerFiles::statusFileFollowsEveryChange()
{
    QFETCH(int, status);
    QFETCH(QByteArray, text);

    // The mask is off so the 0600 checked below is the mode the facade itself asked for.
    const CNoUmask noUmask;
    QCOMPARE(m_pManager->StartTask(QStringLiteral("task-7")), QStringLiteral("task-7"));
    // StartTask alone writes nothing: the first status file appears at SetStatus.
    QVERIFY(!QFile::exists(m_pTemp->TaskFile(QStringLiteral("task-7.status"))));
    m_pManager->SetStatus(SD_SIGNED);
    // SetStatus returns the previous status, SD_SIGNED for every row because of the line before.
    // The file then holds the row's text, even in the "signed" row where the value does not
    // change.
    QCOMPARE(m_pManager->SetStatus(status), SD_SIGNED);
    QCOMPARE(ReadAll(m_pTemp->TaskFile(QStringLiteral("task-7.status"))), text);
    // Only this user follows the task: a status tells when a person signs.
    QCOMPARE(ModeOf(m_pTemp->TaskFile(QStringLiteral("task-7.status"))), 0600);
    QCOMPARE(m_pManager->GetStatus(QStringLiteral("task-7")), status);
    // Written whole under its own name: nothing else is left in the folder.
    QCOMPARE(TreeOf(m_pTemp->Path()).keys(), QStringList({"grab_tmp/", "grab_tmp/task-7.status"}));
}

void TestSignManagerFiles::statusReadFromFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("present");
    QTest::addColumn<int>("status");

    QTest::newRow("signed") << QByteArray("2") << true << 2;
    QTest::newRow("failed start") << QByteArray("-1997") << true << -1997;
    // The number is parsed only up to the zero byte, so "1\0junk" reads as 1.
    QTest::newRow("up to a zero byte") << QByteArray("1\0junk", 6) << true << 1;
    // Empty content, content without an integer, and a missing file all read as -1.
    QTest::newRow("empty") << QByteArray() << true << -1;
    QTest::newRow("no integer") << QByteArray("ready") << true << -1;
    QTest::newRow("missing") << QByteArray() << false << -1;
}

void TestSignManagerFiles::statusReadFromFile()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, present);
    QFETCH(int, status);

    if (present)
        QVERIFY(WriteAll(m_pTemp->TaskFile(QStringLiteral("other.status")), content));
    QCOMPARE(m_pManager->GetStatus(QStringLiteral("other")), status);
    // The status in memory answers only for the empty id.
    QCOMPARE(m_pManager->GetStatus(QString()), SD_NODEVICE);
}

void TestSignManagerFiles::lifecycleMirroredToStatusFile()
{
    const QString strFile = m_pTemp->TaskFile(QStringLiteral("road.status"));
    m_pManager->StartTask(QStringLiteral("road"));
    // Each step writes the status file: Initialize writes 0, StartSign 1, StopSignWin back to 0,
    // ResetStatus 0 after returning the old SD_SIGNED, and Release -1. The task id survives
    // Release.
    QCOMPARE(m_pManager->Initialize(), 0);
    QCOMPARE(ReadAll(strFile), QByteArray("0"));
    QCOMPARE(m_pManager->StartSign(350, 50, 640, 480), 0);
    QCOMPARE(ReadAll(strFile), QByteArray("1"));
    m_pManager->StopSignWin();
    QCOMPARE(ReadAll(strFile), QByteArray("0"));
    // A stop without confirming writes no image for the task.
    QVERIFY(!QFile::exists(m_pTemp->TaskFile(QStringLiteral("road.png"))));
    m_pManager->SetStatus(SD_SIGNED);
    QCOMPARE(m_pManager->ResetStatus(), SD_SIGNED);
    QCOMPARE(ReadAll(strFile), QByteArray("0"));
    m_pManager->Release();
    QCOMPARE(ReadAll(strFile), QByteArray("-1"));
    QCOMPARE(m_pManager->GetCurrentTaskID(), QStringLiteral("road"));
}

void TestSignManagerFiles::startTaskMakesBracedUuid()
{
    const QString strTask = m_pManager->StartTask(QString());
    // The pattern requires lower-case hex in 8-4-4-4-12 groups, inside braces.
    QVERIFY2(QRegularExpression(QStringLiteral("^\\{[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}\\}$")).match(strTask).hasMatch(),
             qPrintable(strTask));
    QCOMPARE(m_pManager->GetCurrentTaskID(), strTask);
    QVERIFY(!QFile::exists(m_pTemp->TaskFile(strTask + QLatin1String(".status"))));
    m_pManager->SetStatus(SD_READY);
    QCOMPARE(ReadAll(m_pTemp->TaskFile(strTask + QLatin1String(".status"))), QByteArray("0"));
    QCOMPARE(m_pManager->GetStatus(strTask), SD_READY);
    // Each StartTask with an empty id makes a fresh id.
    QVERIFY(m_pManager->StartTask(QString()) != strTask);
}

void TestSignManagerFiles::noTaskFolderNoFiles()
{
    // The old folder goes first: its end restores TMPDIR.
    m_pTemp.reset();
    // Made with false, this folder has no task folder, so every write by task id has nowhere to
    // go.
    m_pTemp = std::make_unique<CScratchTemp>(false);
    m_pManager->StartTask(QStringLiteral("t"));
    QVERIFY(SignAndConfirm());
    // The facade's in-memory status and image still work, while reads by task id return nothing
    // and the folder stays empty.
    QCOMPARE(m_pManager->GetStatus(), SD_SIGNED);
    QCOMPARE(m_pManager->GetStatus(QStringLiteral("t")), SD_NODEVICE);
    QVERIFY(m_pManager->GetSignImageData(QStringLiteral("t"), QStringLiteral("png")).isEmpty());
    QVERIFY(!m_pManager->GetSignImage().isNull());
    QVERIFY(TreeOf(m_pTemp->Path()).isEmpty());
}

void TestSignManagerFiles::plainIdsKeepTheirFiles_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("statusKept");
    QTest::addColumn<bool>("imageKept");

    // Dots without any separator still make a plain file name.
    QTest::newRow("dots inside") << "2024..01" << true << true;
    QTest::newRow("leading dots") << "..hidden" << true << true;
    QTest::newRow("trailing dots") << "x.." << true << true;
    // A file name holds 255 bytes: the status file's ".status" fits up to 248, the ".png" up to 251.
    QTest::newRow("235 characters") << QString(235, QLatin1Char('a')) << true << true;
    QTest::newRow("248 characters") << QString(248, QLatin1Char('a')) << true << true;
    QTest::newRow("249 characters") << QString(249, QLatin1Char('a')) << false << true;
    QTest::newRow("251 characters") << QString(251, QLatin1Char('a')) << false << true;
    QTest::newRow("252 characters") << QString(252, QLatin1Char('a')) << false << false;
}

void TestSignManagerFiles::plainIdsKeepTheirFiles()
{
    QFETCH(QString, id);
    QFETCH(bool, statusKept);
    QFETCH(bool, imageKept);

    m_pManager->StartTask(id);
    QVERIFY(SignAndConfirm());
    QCOMPARE(m_pManager->GetStatus(id), statusKept ? SD_SIGNED : SD_NODEVICE);
    QCOMPARE(!m_pManager->GetSignImageData(id, QStringLiteral("png")).isEmpty(), imageKept);
    // Each file under its own name, nothing beside it.
    QStringList expected{QStringLiteral("grab_tmp/")};
    if (imageKept)
        expected.append(QLatin1String("grab_tmp/") + id + QLatin1String(".png"));
    if (statusKept)
        expected.append(QLatin1String("grab_tmp/") + id + QLatin1String(".status"));
    QCOMPARE(TreeOf(m_pTemp->Path()).keys(), expected);
}

void TestSignManagerFiles::untrustedFolderTreatedAsMissing_data()
{
    QTest::addColumn<QString>("folder");
    // The reason text the facade is expected to log for a rejected folder.
    QTest::addColumn<QString>("why"); // empty: the folder is used

    QTest::newRow("this user's, closed to others") << "own 0700" << "";
    QTest::newRow("another user's, open to all") << "other 0777" << "it belongs to user 4102, not to user 0";
    QTest::newRow("another user's, closed") << "other 0755" << "it belongs to user 4102, not to user 0";
    QTest::newRow("another user's link to this user's folder") << "other link" << "it is a link";
    QTest::newRow("this user's link to this user's folder") << "own link" << "it is a link";
    QTest::newRow("this user's, the group may write") << "own 0770"
                                                      << "its group or others may write to it (mode 0770)";
    QTest::newRow("this user's, open to all but sticky") << "own 1777"
                                                         << "its group or others may write to it (mode 1777)";
    QTest::newRow("a file at the folder's name") << "own file" << "it is not a folder";
}

// Whoever makes "grab_tmp" first must not get the task's files, nor hand the facade its own.
void TestSignManagerFiles::untrustedFolderTreatedAsMissing()
{
    QFETCH(QString, folder);
    QFETCH(QString, why);

    // The old folder goes first: its end restores TMPDIR.
    m_pTemp.reset();
    m_pTemp = std::make_unique<CScratchTemp>(false);
    // The task folder the facade uses is "grab_tmp" directly under TMPDIR.
    const QString strFolder = m_pTemp->Path() + QLatin1String("/grab_tmp");
    const QByteArray folderName = QFile::encodeName(strFolder);
    // A folder of this user's own with an older task's files, which a link may point at.
    const QString strOwn = m_pTemp->Path() + QLatin1String("/own");
    QVERIFY(QDir().mkdir(strOwn));
    QVERIFY(WriteAll(strOwn + QLatin1String("/victim.status"), "2"));
    QBuffer forged;
    forged.open(QIODevice::WriteOnly);
    QImage(8, 8, QImage::Format_ARGB32).save(&forged, "PNG");
    const QByteArray forgedPng = forged.data();
    QVERIFY(WriteAll(strOwn + QLatin1String("/victim.png"), forgedPng));
    // The temporary folder is shared, as /tmp is.
    QVERIFY(::chmod(QFile::encodeName(m_pTemp->Path()).constData(), 01777) == 0);

    const QStringList parts = folder.split(QLatin1Char(' '));
    if (parts[0] == QLatin1String("other")) {
        // "link" becomes mode 0, which the lambda reads as "make a symlink instead of a folder".
        // Any other word is parsed as octal: "0755" becomes 0755.
        const mode_t nMode = parts[1] == QLatin1String("link") ? 0 : mode_t(parts[1].toInt(nullptr, 8));
        const QByteArray ownName = QFile::encodeName(strOwn);
        // The forged task: signed, with a signature of the other user's making.
        const QVector<QPair<QByteArray, QByteArray>> forgedFiles{{folderName + "/victim.status", "2"},
                                                                 {folderName + "/victim.png", forgedPng}};
        // The lambda runs with the other user's id as user, group and group list, and its return
        // value comes back to be checked against 0.
        const int iMade = RunAsUser(kOtherUser, kOtherUser, {kOtherUser}, [&] {
            if (nMode == 0)
                return ::symlink(ownName.constData(), folderName.constData());
            ::umask(0);
            if (::mkdir(folderName.constData(), nMode) != 0)
                return -1;
            for (const auto& file : forgedFiles) {
                // O_EXCL makes creation fail if a file already exists at the name.
                const int iFd = ::open(file.first.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
                if (iFd < 0 || ::write(iFd, file.second.constData(), size_t(file.second.size())) != file.second.size())
                    return -1;
                ::close(iFd);
            }
            return 0;
        });
        QCOMPARE(iMade, 0);
    } else if (parts[1] == QLatin1String("link")) {
        QVERIFY(QFile::link(strOwn, strFolder));
    } else if (parts[1] == QLatin1String("file")) {
        QVERIFY(WriteAll(strFolder, "2"));
    } else {
        QVERIFY(QDir().mkdir(strFolder));
        // The mode is set by chmod after mkdir so that a 0770 or 1777 mode is not cut by the
        // umask.
        QVERIFY(::chmod(folderName.constData(), mode_t(parts[1].toInt(nullptr, 8))) == 0);
        QVERIFY(WriteAll(strFolder + QLatin1String("/victim.status"), "2"));
        QVERIFY(WriteAll(strFolder + QLatin1String("/victim.png"), forgedPng));
    }
    // A snapshot taken before the facade runs. In the rejected rows the whole tree must still
    // equal it after signing and Release.
    const QMap<QString, QByteArray> before = TreeOf(m_pTemp->Path());

    const CFolderLog log;
    m_pManager->StartTask(QStringLiteral("victim"));
    const bool bUsed = why.isEmpty();
    // A trusted folder is read like any other, so the files planted there come back. A rejected
    // folder reads as empty, as if it were missing.
    QCOMPARE(m_pManager->GetStatus(QStringLiteral("victim")), bUsed ? SD_SIGNED : SD_NODEVICE);
    QCOMPARE(m_pManager->GetSignImageData(QStringLiteral("victim"), QStringLiteral("png")),
             bUsed ? forgedPng : QByteArray());
    QVERIFY(SignAndConfirm());
    m_pManager->Release();
    // In a trusted folder, Release leaves "-1" in the status file. In a rejected one, signing, the
    // status changes and Release together leave every byte and link untouched.
    if (bUsed) {
        QCOMPARE(ReadAll(strFolder + QLatin1String("/victim.status")), QByteArray("-1"));
        QCOMPARE(log.Lines(), QStringList());
    } else {
        QCOMPARE(TreeOf(m_pTemp->Path()), before);
        // Said once, not at every status change.
        QCOMPARE(log.Lines(), QStringList(QStringLiteral("Task folder %1 not used: %2").arg(strFolder, why)));
    }
}

void TestSignManagerFiles::plantedNodesReadAtOnceWithinBounds_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("node");
    QTest::addColumn<qint64>("size"); // of a planted file: a hole, or zeros before a final "2"
    QTest::addColumn<int>("read");    // the status, or the image data's size

    // Opening a fifo for reading normally waits for a writer, so a reader that waits would hang
    // this row.
    QTest::newRow("fifo as status") << "status" << "fifo" << qint64(0) << SD_NODEVICE;
    QTest::newRow("fifo as image") << "png" << "fifo" << qint64(0) << 0;
    QTest::newRow("folder as status") << "status" << "folder" << qint64(0) << SD_NODEVICE;
    QTest::newRow("folder as image") << "png" << "folder" << qint64(0) << 0;
    // A status is a few digits: 64 bytes at most.
    QTest::newRow("status at its bound") << "status" << "digits" << qint64(64) << 2;
    QTest::newRow("status past its bound") << "status" << "digits" << qint64(65) << SD_NODEVICE;
    // 2 << 30 is 2 GiB of hole; it must be refused without being read into memory.
    QTest::newRow("2 GB status") << "status" << "hole" << (qint64(2) << 30) << SD_NODEVICE;
    // An image: 64 MiB at most.
    QTest::newRow("image at its bound") << "png" << "hole" << (qint64(64) << 20) << (64 << 20);
    QTest::newRow("image past its bound") << "png" << "hole" << (qint64(64) << 20) + 1 << 0;
    QTest::newRow("2 GB image") << "png" << "hole" << (qint64(2) << 30) << 0;
}

// What another process of this user left at a task's file name never stops or exhausts the reader.
void TestSignManagerFiles::plantedNodesReadAtOnceWithinBounds()
{
    QFETCH(QString, suffix);
    QFETCH(QString, node);
    QFETCH(qint64, size);
    QFETCH(int, read);

    const QString strFile = m_pTemp->TaskFile(QLatin1String("planted.") + suffix);
    const QByteArray fileName = QFile::encodeName(strFile);
    if (node == QLatin1String("fifo"))
        QVERIFY(::mkfifo(fileName.constData(), 0600) == 0);
    else if (node == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(strFile));
    else if (node == QLatin1String("hole"))
        QVERIFY(PlantSparse(strFile, size));
    else
        QVERIFY(WriteAll(strFile, QByteArray(int(size) - 1, '0') + '2'));

    // The read runs beside the test; one that waits for a fifo's writer is let go by a writer that
    // comes and goes, and fails the row.
    auto result = std::async(std::launch::async, [&] {
        return suffix == QLatin1String("status")
            ? m_pManager->GetStatus(QStringLiteral("planted"))
            : m_pManager->GetSignImageData(QStringLiteral("planted"), suffix).size();
    });
    const bool bAtOnce = result.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!bAtOnce) {
        // O_NONBLOCK keeps this open from waiting itself. It fails when no reader holds the fifo,
        // hence the check; if it succeeds, the close gives a waiting reader end of file.
        const int iWriter = ::open(fileName.constData(), O_WRONLY | O_NONBLOCK);
        if (iWriter >= 0)
            ::close(iWriter);
    }
    // The value is compared before the timing, so a row that waited still reports what it read.
    QCOMPARE(result.get(), read);
    QVERIFY2(bAtOnce, "the read waited for a writer");
}

void TestSignManagerFiles::unsafeIdsTouchNoFile_data()
{
    QTest::addColumn<QString>("id");
    // Each row plants a "2" where a plain join of TMPDIR, grab_tmp and the id would put the status
    // file.
    QTest::addColumn<QString>("planted"); // where the id's status file would land, relative to TMPDIR

    QTest::newRow("climbs out") << "../x" << "x.status";
    QTest::newRow("climbs out by backslash") << "..\\x" << "x.status";
    QTest::newRow("sub folder") << "a/b" << "grab_tmp/a/b.status";
    QTest::newRow("sub folder by backslash") << "a\\b" << "grab_tmp/a/b.status";
    QTest::newRow("dot dot") << ".." << "grab_tmp/...status";
    QTest::newRow("dot") << "." << "grab_tmp/..status";
    // A C string ends at the zero byte, so "x\0y" would become "grab_tmp/x".
    QTest::newRow("zero byte") << QStringLiteral("x") + QChar(0) + QStringLiteral("y") << "grab_tmp/x";
}

void TestSignManagerFiles::unsafeIdsTouchNoFile()
{
    QFETCH(QString, id);
    QFETCH(QString, planted);

    const QString strPlanted = m_pTemp->Path() + QLatin1Char('/') + planted;
    QVERIFY(QDir().mkpath(QFileInfo(strPlanted).absolutePath()));
    QVERIFY(WriteAll(strPlanted, "2"));
    QString strImage = strPlanted;
    // Beside each ".status" plant lies a ".png" of non-image bytes. The zero-byte row has no
    // ".status" in its name, so it plants the one file only.
    strImage.replace(QLatin1String(".status"), QLatin1String(".png"));
    if (strImage != strPlanted)
        QVERIFY(WriteAll(strImage, "not an image"));
    const QMap<QString, QByteArray> before = TreeOf(m_pTemp->Path());

    // StartTask still accepts the id and returns it unchanged; only the per-task files are
    // withheld.
    QCOMPARE(m_pManager->StartTask(id), id);
    QVERIFY(SignAndConfirm());
    // The in-memory status still changes: SetStatus returns SD_SIGNED and GetStatus() gives
    // SD_READY.
    QCOMPARE(m_pManager->SetStatus(SD_READY), SD_SIGNED);
    QCOMPARE(m_pManager->GetStatus(), SD_READY);
    QCOMPARE(m_pManager->GetStatus(id), SD_NODEVICE);
    QVERIFY(m_pManager->GetSignImageData(id, QStringLiteral("png")).isEmpty());
    QVERIFY(m_pManager->GetSignImageData(id, QStringLiteral("status")).isEmpty());
    m_pManager->Release();
    // After signing, the status change and Release, every planted file keeps its bytes and nothing
    // new is made.
    QCOMPARE(TreeOf(m_pTemp->Path()), before);
}

void TestSignManagerFiles::unsafeFormatsReadNothing_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("read");

    QTest::newRow("status") << "status" << true;
    // A format of letters and digits reads "t1.b64".
    QTest::newRow("letters and digits") << "b64" << true;
    QTest::newRow("climbs out") << "d/../../secret" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("dotted") << "s.b64" << false;
    QTest::newRow("zero byte") << QStringLiteral("status") + QChar(0) << false;
}

void TestSignManagerFiles::unsafeFormatsReadNothing()
{
    QFETCH(QString, format);
    QFETCH(bool, read);

    // Every file the format could reach holds the same bytes.
    for (const char* szPlanted : {"grab_tmp/t1.status", "grab_tmp/t1.b64", "grab_tmp/t1.s.b64", "grab_tmp/t1", "secret"})
        QVERIFY(WriteAll(m_pTemp->Path() + QLatin1Char('/') + QLatin1String(szPlanted), "content"));
    // With grab_tmp/t1.d present, "t1.d/../../secret" would resolve to TMPDIR/secret.
    QVERIFY(QDir(m_pTemp->Path()).mkpath(QStringLiteral("grab_tmp/t1.d")));

    QCOMPARE(m_pManager->GetSignImageData(QStringLiteral("t1"), format), read ? QByteArray("content") : QByteArray());
}

void TestSignManagerFiles::plantedLinksNotFollowed()
{
    const QString strOutside = m_pTemp->Path() + QLatin1String("/outside");
    QVERIFY(WriteAll(strOutside, "2"));
    const QImage inkless(4, 4, QImage::Format_ARGB32);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    inkless.save(&buffer, "PNG");
    const QString strOutsideImage = m_pTemp->Path() + QLatin1String("/outside.png");
    QVERIFY(WriteAll(strOutsideImage, buffer.data()));
    // For both tasks, the status and png names are links to the outside files.
    for (const char* szTask : {"read", "written"}) {
        QVERIFY(QFile::link(strOutside, m_pTemp->TaskFile(QLatin1String(szTask) + QLatin1String(".status"))));
        QVERIFY(QFile::link(strOutsideImage, m_pTemp->TaskFile(QLatin1String(szTask) + QLatin1String(".png"))));
    }

    // A link is read as nothing.
    QCOMPARE(m_pManager->GetStatus(QStringLiteral("read")), SD_NODEVICE);
    QVERIFY(m_pManager->GetSignImageData(QStringLiteral("read"), QStringLiteral("png")).isEmpty());

    // And replaced by the task's own file when written, its target untouched.
    m_pManager->StartTask(QStringLiteral("written"));
    QVERIFY(SignAndConfirm());
    // The outside files still hold their original bytes after the task was signed through those
    // names.
    QCOMPARE(ReadAll(strOutside), QByteArray("2"));
    QCOMPARE(ReadAll(strOutsideImage), buffer.data());
    // After the write, each task file is a regular file, no longer a link. Since the outside
    // status is also "2", only this check tells the two apart.
    for (const char* szFile : {"written.status", "written.png"})
        QVERIFY2(!QFileInfo(m_pTemp->TaskFile(QLatin1String(szFile))).isSymLink(), szFile);
    QCOMPARE(ReadAll(m_pTemp->TaskFile(QStringLiteral("written.status"))), QByteArray("2"));
    // The written png has the signature's size, not the outside image's 4 x 4.
    QCOMPARE(QImage::fromData(ReadAll(m_pTemp->TaskFile(QStringLiteral("written.png")))).size(),
             m_pManager->GetSignImage().size());
}

// Each stop writes the image again; a reader in between sees the old file or the new one, never a part.
void TestSignManagerFiles::readerNeverSeesPartOfImageFile()
{
    m_pManager->StartTask(QStringLiteral("watched"));
    QVERIFY(SignAndConfirm());
    const QString strFile = m_pTemp->TaskFile(QStringLiteral("watched.png"));
    const QByteArray whole = ReadAll(strFile);
    QVERIFY(!whole.isEmpty());

    // The reader opens and reads the file in a loop, counting every full read that differs from
    // the first copy. A failed open counts as neither a read nor a part.
    std::atomic<bool> bStop{false};
    std::atomic<int> iReads{0};
    std::atomic<int> iParts{0};
    std::thread reader([&] {
        while (!bStop) {
            QFile file(strFile);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            if (file.readAll() != whole)
                ++iParts;
            ++iReads;
        }
    });
    // Each of the 300 stops writes the image again; the test relies on every rewrite producing the
    // same bytes as the first.
    for (int i = 0; i < 300; ++i)
        m_pManager->StopSignWin();
    bStop = true;
    reader.join();
    // At least one read must have happened, or the check of parts would prove nothing.
    QVERIFY(iReads > 0);
    QCOMPARE(iParts.load(), 0);
    QCOMPARE(ReadAll(strFile), whole);
}

void TestSignManagerFiles::imageDataByFormat_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("onWhite");

    // JPEG and BMP are expected without alpha, flattened onto white; PNG keeps transparent
    // corners.
    QTest::newRow("jpg") << "jpg" << true;
    QTest::newRow("JPG") << "JPG" << true;
    QTest::newRow("bmp") << "bmp" << true;
    QTest::newRow("png") << "png" << false;
    QTest::newRow("PNG") << "PNG" << false;
}

void TestSignManagerFiles::imageDataByFormat()
{
    QFETCH(QString, format);
    QFETCH(bool, onWhite);

    // Before any confirmed signature there is no image data in any format.
    QVERIFY(m_pManager->GetSignImageData(QString(), format).isEmpty());
    QVERIFY(SignAndConfirm());
    const QImage signature = m_pManager->GetSignImage();
    const QImage decoded = QImage::fromData(m_pManager->GetSignImageData(QString(), format));
    QCOMPARE(decoded.size(), signature.size());
    QCOMPARE(decoded.hasAlphaChannel(), !onWhite);
    const QColor corner = decoded.pixelColor(0, 0);
    if (onWhite) {
        // The > 245 margin allows for JPEG compression around white.
        QVERIFY2(corner.red() > 245 && corner.green() > 245 && corner.blue() > 245, qPrintable(corner.name()));
        QCOMPARE(corner.alpha(), 255);
    } else {
        QCOMPARE(corner.alpha(), 0);
        // After conversion to the signature's format, the PNG round trip gives back the same
        // pixels.
        QCOMPARE(decoded.convertToFormat(signature.format()), signature);
    }
    // A format with no image writer gives empty data.
    QVERIFY(m_pManager->GetSignImageData(QString(), QStringLiteral("nosuchformat")).isEmpty());
}

void TestSignManagerFiles::taskImageDataHoldsOnlyPng()
{
    // The mask is off so the 0600 below is the mode the facade asked for.
    const CNoUmask noUmask;
    m_pManager->StartTask(QStringLiteral("only-png"));
    QVERIFY(SignAndConfirm());
    const QByteArray png = m_pManager->GetSignImageData(QStringLiteral("only-png"), QStringLiteral("png"));
    // Image data for a task is the stored png file's bytes.
    QCOMPARE(png, ReadAll(m_pTemp->TaskFile(QStringLiteral("only-png.png"))));
    // A person's handwriting is theirs and this user's alone.
    QCOMPARE(ModeOf(m_pTemp->TaskFile(QStringLiteral("only-png.png"))), 0600);
    QCOMPARE(QImage::fromData(png, "PNG").convertToFormat(QImage::Format_ARGB32), m_pManager->GetSignImage());
    // Only a png is stored per task, so asking for "jpg" by task id gives nothing.
    QVERIFY(m_pManager->GetSignImageData(QStringLiteral("only-png"), QStringLiteral("jpg")).isEmpty());
    // The "status" format returns the status file's raw bytes, "2" for a signed task.
    QCOMPARE(m_pManager->GetSignImageData(QStringLiteral("only-png"), QStringLiteral("status")), QByteArray("2"));
}

void TestSignManagerFiles::saveSignImage_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("result");

    QTest::newRow("png") << "sign.png" << 0;
    QTest::newRow("jpg") << "sign.jpg" << 0;
    // The suffix selects the writer, so an unknown suffix fails the save.
    QTest::newRow("no writer for the suffix") << "sign.nosuchformat" << SD_ERR_SAVE_FAILED;
    QTest::newRow("missing folder") << "missing/sign.png" << SD_ERR_SAVE_FAILED;
}

void TestSignManagerFiles::saveSignImage()
{
    QFETCH(QString, name);
    QFETCH(int, result);

    QVERIFY(SignAndConfirm());
    const QString strPath = m_pTemp->Path() + QLatin1Char('/') + name;
    QCOMPARE(m_pManager->SaveSignImage(strPath), result);
    // A failed save leaves no file behind.
    QCOMPARE(QFile::exists(strPath), result == 0);
    if (result == 0)
        QCOMPARE(QImage(strPath).size(), m_pManager->GetSignImage().size());
}

void TestSignManagerFiles::saveBeforeOkHasNoImage()
{
    const QString strPath = m_pTemp->Path() + QLatin1String("/early.png");
    QCOMPARE(m_pManager->SaveSignImage(strPath), SD_ERR_NO_IMAGE);
    QCOMPARE(m_pManager->StartSign(350, 50, 640, 480), 0);
    // Waits for 62 records: the scribble's 61 samples plus the lift.
    QVERIFY(FeedAndWait(*m_pManager, Stroke(Scribble()), Scribble().size() + 1));
    QVERIFY(!m_pManager->SignIsEmpty());
    // Ink alone is not an image: the facade has one only after the signature is confirmed.
    QCOMPARE(m_pManager->SaveSignImage(strPath), SD_ERR_NO_IMAGE);
    QVERIFY(!QFile::exists(strPath));
}

void TestSignManagerFiles::settingsReachWindow_data()
{
    QTest::addColumn<int>("setting");
    // Rows carry an index because the row structs hold std::function members, which cannot be test
    // data.
    for (int i = 0; i < int(sizeof kSettings / sizeof kSettings[0]); ++i)
        QTest::newRow(kSettings[i].szName) << i;
}

void TestSignManagerFiles::settingsReachWindow()
{
    QFETCH(int, setting);
    const tagSetting& row = kSettings[setting];

    // A window of an earlier capture with another pen, then released: the next start makes a new one.
    QCOMPARE(m_pManager->StartSign(350, 50, 640, 480), 0);
    m_pManager->SetPenColor(0x123456);
    m_pManager->Release();
    m_pManager->SetPenColor(QColor());
    // Flushing the deferred deletes removes the released window now, before the row's settings
    // run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    if (!row.bAfterStart)
        row.apply(*m_pManager);
    QCOMPARE(m_pManager->StartSign(350, 50, 640, 480), 0);
    if (row.bAfterStart)
        row.apply(*m_pManager);
    // A single dot at half the pressure maximum produces two records: the sample and its lift.
    QVERIFY(FeedAndWait(*m_pManager, Stroke({kCanvasMiddle}, kPressureMax / 2), 2));
    const QJsonObject raw = QJsonDocument::fromJson(m_pManager->GetSignRawData()).object();
    // The raw data's "color" holds the pen as an int, compared here as QRgb.
    QCOMPARE(QRgb(raw.value(QLatin1String("color")).toInt()), row.rgbPen);
    QCOMPARE(RecordsOf(m_pManager->GetSignRawData()).first().penWidth, row.iPenWidth);
    if (row.readBack)
        QCOMPARE(row.readBack(*m_pManager), row.expected);
}

void TestSignManagerFiles::replacedWindowDeletedLater()
{
    QCOMPARE(m_pManager->StartSign(350, 50, 640, 480), 0);
    // QPointer clears itself when the window is destroyed, which lets the test see the deferred
    // deletion.
    QPointer<CSignWindow> pOld = m_pManager->GetSignWindow();
    m_pManager->SetSignWindow(nullptr);
    // Passing nullptr keeps the current window.
    QCOMPARE(m_pManager->GetSignWindow(), pOld.data());

    auto* pNew = new CSignWindow(nullptr, false);
    m_pManager->SetSignWindow(pNew);
    QCOMPARE(m_pManager->GetSignWindow(), pNew);
    QVERIFY(!m_pManager->IsSignWindowVisable());
    // The replaced window is still alive until deferred deletes are delivered, and gone after.
    QVERIFY(pOld);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!pOld);
}

void TestSignManagerFiles::mouseModeLivesInDevice()
{
    m_pManager->EnableMouseMode(true);
    QVERIFY(m_pManager->IsMouseMode());
    // The mode is held on the device singleton, and the facade's IsMouseMode reports it.
    QVERIFY(CSignDevice::GetInstance()->m_bMouseMode);
    m_pManager->EnableMouseMode(false);
    QVERIFY(!m_pManager->IsMouseMode());
}

QTEST_MAIN(TestSignManagerFiles)
#include "tst_signmanager_files.moc"
