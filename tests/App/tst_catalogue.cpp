// The compiled-in zh_CN catalogue: every text it translates, and only those.
#include <QFile>
#include <QResource>
#include <QSet>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

struct Message {
    const char* pContext;
    const char* pSource;
    const char* pTranslation;
};

const Message s_messages[] = {
    {"CSignWindow", "Close", u8"关闭"},
    {"CSignWindow", "OK", u8"确认"},
    {"CSignWindow", "Reset", u8"重置"},
    {"CSignWindow", "Return", u8"返回"},
    {"CInkvaleMainWindow", "Clean Image", u8"清空签字图像"},
    {"CInkvaleMainWindow", "Device", u8"设备"},
    {"CInkvaleMainWindow", "Get Sign Image", u8"获取签字图像"},
    {"CInkvaleMainWindow", "Get Sign Image ok", u8"获取签字图像成功"},
    {"CInkvaleMainWindow", "Get details", u8"详情"},
    {"CInkvaleMainWindow", "Get status", u8"状态"},
    {"CInkvaleMainWindow", "GetHIDDetails failed(%1)", u8"获取触控详情失败（%1）"},
    {"CInkvaleMainWindow", "GetScreenDetails failed(%1)", u8"获取屏幕详情失败（%1）"},
    {"CInkvaleMainWindow", "Height", u8"高"},
    {"CInkvaleMainWindow", "Init", u8"初始化"},
    {"CInkvaleMainWindow", "Init error:%1", u8"初始化失败：%1"},
    {"CInkvaleMainWindow", "Init ok", u8"初始化成功"},
    {"CInkvaleMainWindow", "Inkvale", u8"通用签字演示程序"},
    {"CInkvaleMainWindow", "No device or device uninited(%1)", u8"未找到设备或者设备未初始化（%1）"},
    {"CInkvaleMainWindow", "Release", u8"释放"},
    {"CInkvaleMainWindow", "Released", u8"已释放"},
    {"CInkvaleMainWindow", "Sign", u8"签字"},
    {"CInkvaleMainWindow", "Sign Stopped", u8"签字已停止"},
    {"CInkvaleMainWindow", "Sign image is null", u8"签字图像为空"},
    {"CInkvaleMainWindow", "Start Sign", u8"开始签字"},
    {"CInkvaleMainWindow", "Start Sign failed(%1)", u8"启动签字失败（%1）"},
    {"CInkvaleMainWindow", "Start Sign ok", u8"启动签字成功"},
    {"CInkvaleMainWindow", "Stop Sign", u8"结束签字"},
    {"CInkvaleMainWindow", "Width", u8"宽"},
    {"CInkvaleMainWindow", "color:", u8"颜色："},
    {"CInkvaleMainWindow", "device info:", u8"设备信息："},
    {"CInkvaleMainWindow", "pen width:", u8"笔粗："},
    {"CInkvaleMainWindow", "pos:", u8"位置："},
    {"CInkvaleMainWindow", "status: %1", u8"状态：%1"},
};

const QString s_strCatalogue = QStringLiteral(":/Inkvale_zh_CN.qm");

QString Key(const QString& strContext, const QString& strSource)
{
    return strContext + QLatin1Char('|') + strSource;
}

} // namespace

class TestCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void translates_each_message_data();
    void translates_each_message();
    void source_holds_exactly_these_messages();
    void texts_outside_the_catalogue_stay_english_data();
    void texts_outside_the_catalogue_stay_english();
    void stored_uncompressed_at_the_root();

private:
    QTranslator m_translator;
};

void TestCatalogue::initTestCase()
{
    QVERIFY(m_translator.load(s_strCatalogue));
}

void TestCatalogue::translates_each_message_data()
{
    QTest::addColumn<QString>("strContext");
    QTest::addColumn<QString>("strSource");
    QTest::addColumn<QString>("strTranslation");
    for (const Message& message : s_messages)
        QTest::newRow(qPrintable(Key(message.pContext, message.pSource)))
            << QString::fromUtf8(message.pContext) << QString::fromUtf8(message.pSource)
            << QString::fromUtf8(message.pTranslation);
}

void TestCatalogue::translates_each_message()
{
    QFETCH(QString, strContext);
    QFETCH(QString, strSource);
    QFETCH(QString, strTranslation);

    QCOMPARE(m_translator.translate(qPrintable(strContext), qPrintable(strSource)), strTranslation);
}

void TestCatalogue::source_holds_exactly_these_messages()
{
    const QString strPath = qEnvironmentVariable("INKVALE_SOURCE_DIR") + QStringLiteral("/source/App/Inkvale_zh_CN.ts");
    QFile file(strPath);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(strPath));

    // No disambiguating comments, no plural forms, no message twice.
    QSet<QString> setFound;
    QString strContext;
    QXmlStreamReader reader(&file);
    while (!reader.atEnd()) {
        if (!reader.readNext() || !reader.isStartElement())
            continue;
        const QString strName = reader.name().toString();
        if (strName == QLatin1String("message"))
            QVERIFY(reader.attributes().value(QLatin1String("numerus")) != QLatin1String("yes"));
        if (strName == QLatin1String("name")) {
            strContext = reader.readElementText();
        } else if (strName == QLatin1String("source")) {
            const QString strKey = Key(strContext, reader.readElementText());
            QVERIFY2(!setFound.contains(strKey), qPrintable(strKey));
            setFound.insert(strKey);
        } else if (strName == QLatin1String("translation")) {
            QVERIFY(reader.attributes().value(QLatin1String("type")).isEmpty()); // not unfinished
            reader.skipCurrentElement();
        } else if (strName != QLatin1String("TS") && strName != QLatin1String("context")
                   && strName != QLatin1String("message")) {
            QFAIL(qPrintable(QStringLiteral("unexpected element <%1>").arg(strName)));
        }
    }
    QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));

    QSet<QString> setExpected;
    for (const Message& message : s_messages)
        setExpected.insert(Key(message.pContext, message.pSource));
    QCOMPARE(setFound, setExpected);
}

void TestCatalogue::texts_outside_the_catalogue_stay_english_data()
{
    QTest::addColumn<QString>("strSource");
    QTest::newRow("x tooltip") << "x";
    QTest::newRow("y tooltip") << "y";
    QTest::newRow("screen details") << "GlobalX = %1, GlobalY = %2, Width = %3, Height = %4";
    QTest::newRow("pad details")
        << "iPhysicalWidth = %1, iPhysicalHeight = %2, iPressureMax = %3, sVID = 0x%4, sPID = 0x%5";
}

void TestCatalogue::texts_outside_the_catalogue_stay_english()
{
    QFETCH(QString, strSource);
    QVERIFY(m_translator.translate("CInkvaleMainWindow", qPrintable(strSource)).isNull());
}

void TestCatalogue::stored_uncompressed_at_the_root()
{
    const QResource resource(s_strCatalogue);
    QVERIFY(resource.isValid());
    QCOMPARE(resource.compressionAlgorithm(), QResource::NoCompression);
    QVERIFY(resource.size() > 0);
}

QTEST_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
