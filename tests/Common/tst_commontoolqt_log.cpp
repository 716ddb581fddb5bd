/*
 * Tests the four WriteLogWithFuncName functions: each call must produce exactly one debug message
 * in the default category, with no file, line or function context, shaped as the label, the line
 * in spaced parentheses, a colon, two spaces and the message. Capture installs a message handler
 * for the length of one call and collects what Qt hands it into s_listCaptured. The data rows
 * carry the call itself as a LogCall, so one test body checks every variant. Narrow messages are
 * expected as given, wide ones in double quotes with escapes, and the formatted variants are
 * expected to keep at most 511 bytes or characters of the formatted text.
 */
#include "commontoolqtwithoutgui.h"

#include <QtTest>

#include <functional>

using LogCall = std::function<void()>;
// Registers LogCall with the meta-type system so a QTest data column can hold it.
Q_DECLARE_METATYPE(LogCall)

namespace
{

// One message as the handler saw it; the category text is copied into a QByteArray so it stays
// usable after the handler returns.
struct tagCapturedMessage
{
    QtMsgType type;
    QByteArray category;
    bool bHasContext;
    QString strText;
};

// Shared by the handler and Capture; Capture clears it first, so it only ever holds the messages
// of one call.
QList<tagCapturedMessage> s_listCaptured;

void CaptureMessage(QtMsgType type, const QMessageLogContext& context, const QString& strText)
{
    // Any one of file, line or function counts as context, and the test requires that none is set.
    const bool bHasContext = context.file || context.line || context.function;
    s_listCaptured.append({type, QByteArray(context.category), bHasContext, strText});
}

// The messages that Qt's handler receives while the call runs.
QList<tagCapturedMessage> Capture(const LogCall& call)
{
    s_listCaptured.clear();
    // The previous handler is reinstalled right after the call, so QtTest's own output goes
    // through it again.
    const QtMessageHandler oldHandler = qInstallMessageHandler(CaptureMessage);
    call();
    qInstallMessageHandler(oldHandler);
    return s_listCaptured;
}

} // namespace

class TestCommonToolQtLog : public QObject
{
    Q_OBJECT

private slots:
    void diagnostic_oneDebugLineWithFixedSpacing_data();
    void diagnostic_oneDebugLineWithFixedSpacing();
};

void TestCommonToolQtLog::diagnostic_oneDebugLineWithFixedSpacing_data()
{
    using Tool = CCommonToolQTWithoutGUI;
    QTest::addColumn<LogCall>("call");
    QTest::addColumn<QString>("expected");

    // Label and line go in front, followed by two spaces before the message.
    QTest::newRow("narrow") << LogCall([] { Tool::WriteLogWithFuncNameA("Init", 7, "ok"); })
                            << "Init ( 7 ):  ok";
    // A null label leaves the label part empty while the spacing stays the same.
    QTest::newRow("narrow null label") << LogCall([] { Tool::WriteLogWithFuncNameA(nullptr, 7, "ok"); })
                                       << " ( 7 ):  ok";
    QTest::newRow("narrow null message") << LogCall([] { Tool::WriteLogWithFuncNameA("Init", 7, nullptr); })
                                         << "Init ( 7 ):  ";
    // The narrow message passes through as is: quotes, backslashes and non-ASCII bytes are not
    // escaped, and fromUtf8 makes the expected text hold the same characters.
    QTest::newRow("narrow message unquoted")
        << LogCall([] { Tool::WriteLogWithFuncNameA("CSignManager::Initialize", 120, "say \"\xe7\xad\xbe\" \\n"); })
        << QString::fromUtf8("CSignManager::Initialize ( 120 ):  say \"\xe7\xad\xbe\" \\n");
    // The line number is printed as a signed value.
    QTest::newRow("negative line") << LogCall([] { Tool::WriteLogWithFuncNameA("f", -1, "m"); }) << "f ( -1 ):  m";

    QTest::newRow("wide is quoted") << LogCall([] { Tool::WriteLogWithFuncNameW("Init", 7, L"ok"); })
                                    << "Init ( 7 ):  \"ok\"";
    QTest::newRow("wide escapes") << LogCall([] { Tool::WriteLogWithFuncNameW("Init", 7, L"a\"b\\c\x01"); })
                                  << "Init ( 7 ):  \"a\\\"b\\\\c\\u0001\"";
    // Non-ASCII characters, including one outside the Basic Multilingual Plane, are kept as
    // characters, not escaped.
    QTest::newRow("wide non-ASCII as it is")
        << LogCall([] { Tool::WriteLogWithFuncNameW("Init", 7, L"\u7b7e\u540d \U0001F58A"); })
        << QString::fromUtf8("Init ( 7 ):  \"\xe7\xad\xbe\xe5\x90\x8d \xf0\x9f\x96\x8a\"");
    // A null wide message still prints an empty pair of quotes.
    QTest::newRow("wide null message") << LogCall([] { Tool::WriteLogWithFuncNameW("Init", 7, nullptr); })
                                       << "Init ( 7 ):  \"\"";
    QTest::newRow("wide null label") << LogCall([] { Tool::WriteLogWithFuncNameW(nullptr, 0, L"x"); })
                                     << " ( 0 ):  \"x\"";

    QTest::newRow("narrow format") << LogCall([] { Tool::WriteLogWithFuncNameExA("Init", 7, "%s=%d", "n", 5); })
                                   << "Init ( 7 ):  n=5";
    // 600 x's plus '!' must be cut to the first 511 bytes, losing the '!', while 510 x's plus '!'
    // are 511 bytes and stay whole.
    QTest::newRow("narrow format cut at 511 bytes")
        << LogCall([] { Tool::WriteLogWithFuncNameExA("Init", 7, "%s!", std::string(600, 'x').c_str()); })
        << "Init ( 7 ):  " + QString(511, 'x');
    QTest::newRow("narrow format of 511 bytes whole")
        << LogCall([] { Tool::WriteLogWithFuncNameExA("Init", 7, "%s!", std::string(510, 'x').c_str()); })
        << "Init ( 7 ):  " + QString(510, 'x') + "!";
    // A null format must give an empty message after the usual prefix.
    QTest::newRow("narrow null format") << LogCall([] {
        const char* pszNoFormat = nullptr;
        Tool::WriteLogWithFuncNameExA("Init", 7, pszNoFormat);
    }) << "Init ( 7 ):  ";
    QTest::newRow("wide format") << LogCall([] { Tool::WriteLogWithFuncNameExW("Init", 7, L"%ls=%d", L"n", 5); })
                                 << "Init ( 7 ):  \"n=5\"";
    // The wide limit counts characters, and the quotes are added after the cut, so 511 x's sit
    // between them.
    QTest::newRow("wide format cut at 511")
        << LogCall([] { Tool::WriteLogWithFuncNameExW("Init", 7, L"%ls!", std::wstring(600, L'x').c_str()); })
        << "Init ( 7 ):  \"" + QString(511, 'x') + "\"";
    QTest::newRow("wide format of 511 whole")
        << LogCall([] { Tool::WriteLogWithFuncNameExW("Init", 7, L"%ls!", std::wstring(510, L'x').c_str()); })
        << "Init ( 7 ):  \"" + QString(510, 'x') + "!\"";
    QTest::newRow("wide null format") << LogCall([] { Tool::WriteLogWithFuncNameExW("Init", 7, nullptr); })
                                      << "Init ( 7 ):  \"\"";
}

void TestCommonToolQtLog::diagnostic_oneDebugLineWithFixedSpacing()
{
    QFETCH(LogCall, call);
    QFETCH(QString, expected);

    const QList<tagCapturedMessage> listMessages = Capture(call);
    // Exactly one message, so neither a missing message nor a second line passes.
    QCOMPARE(listMessages.size(), 1);
    const tagCapturedMessage& message = listMessages.first();
    QCOMPARE(message.strText, expected);
    QCOMPARE(message.type, QtDebugMsg);
    // "default" is the category of messages logged without a named category.
    QCOMPARE(message.category, QByteArray("default"));
    QVERIFY(!message.bHasContext);
}

QTEST_GUILESS_MAIN(TestCommonToolQtLog)
#include "tst_commontoolqt_log.moc"
