// The compiled-in zh_CN catalogue: every text it translates, and only those.
#include <QDataStream>
#include <QFile>
#include <QResource>
#include <QTranslator>
#include <QtTest>

namespace {

// One expected entry: the context and source text the code looks up, and the zh_CN text it must
// get back.
struct Message {
    const char* pContext;
    const char* pSource;
    const char* pTranslation;
};

// These are the 33 messages the catalogue must hold, each exactly once. A text added to or dropped
// from the catalogue must be added to or dropped from this table too, or
// carried_catalogue_holds_exactly_these_messages fails.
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

// The leading colon makes QFile, QTranslator and QResource look in the compiled-in resources, not
// on disk.
const QString s_strCatalogue = QStringLiteral(":/Inkvale_zh_CN.qm");

// Joins the pair with '|' so that it forms one sortable key that can also name a row, for example
// "CSignWindow|OK".
QString Key(const QString& strContext, const QString& strSource)
{
    return strContext + QLatin1Char('|') + strSource;
}

// One message as lrelease stores it in a .qm file.
struct QmMessage {
    QString strContext;
    QString strSource;
    QString strComment;
    QStringList listTranslations;
};

// Reads the messages and the number of lookup entries of a .qm file; an error text when it is not one.
QString ReadQm(const QByteArray& bytes, QList<QmMessage>& listMessages, int& iHashes)
{
    // These are the bytes every .qm file must start with. Anything else is refused before any
    // section is read.
    static const QByteArray s_magic = QByteArray::fromHex("3cb86418caef9c95cd211cbf60a1bddd");
    if (!bytes.startsWith(s_magic))
        return QStringLiteral("no .qm magic");
    // Only these two section tags are looked at. Any other section is read by its length and
    // passed over.
    enum : quint8 { SectionHashes = 0x42, SectionMessages = 0x69 };
    enum : quint8 { End = 1, Translation = 3, Obsolete1 = 5, SourceText = 6, Context = 7, Comment = 8 };

    // Each section is a tag byte and a 32-bit big-endian length, followed by that many bytes.
    QDataStream sections(bytes.mid(s_magic.size()));
    sections.setByteOrder(QDataStream::BigEndian);
    while (!sections.atEnd()) {
        quint8 uTag = 0;
        quint32 uLength = 0;
        sections >> uTag >> uLength;
        // If the length is longer than the bytes left, readRawData falls short and the file is
        // reported as cut.
        QByteArray section(int(uLength), '\0');
        if (sections.status() != QDataStream::Ok || sections.readRawData(section.data(), int(uLength)) != int(uLength))
            return QStringLiteral("section %1 is cut").arg(uTag);
        // Each lookup entry takes 8 bytes, so a 264-byte hash section counts as 33 entries.
        if (uTag == SectionHashes)
            iHashes = int(uLength / 8);
        if (uTag != SectionMessages)
            continue;

        QDataStream fields(section);
        fields.setByteOrder(QDataStream::BigEndian);
        QmMessage message;
        // Fields follow one another until an End field. End stores the message built so far and
        // starts a fresh one, so fields after the last End never reach the list.
        while (!fields.atEnd()) {
            quint8 uField = 0;
            fields >> uField;
            if (uField == End) {
                listMessages << message;
                message = QmMessage();
                continue;
            }
            // This field has a fixed 4-byte value and no length before it, so it is skipped
            // instead of read.
            if (uField == Obsolete1) {
                fields.skipRawData(4);
                continue;
            }
            quint32 uSize = 0;
            fields >> uSize;
            // A length of 0xffffffff is read as an empty field.
            QByteArray field(uSize == 0xffffffffu ? 0 : int(uSize), '\0');
            if (fields.readRawData(field.data(), field.size()) != field.size())
                return QStringLiteral("message field %1 is cut").arg(uField);
            if (uField == Translation) {
                // UTF-16 in big-endian order.
                QString strText;
                // Two bytes make one character, high byte first: the bytes 0x00 0x41 give "A". An
                // odd last byte is dropped.
                for (int i = 0; i + 1 < field.size(); i += 2)
                    strText += QChar(ushort((uchar(field[i]) << 8) | uchar(field[i + 1])));
                message.listTranslations << strText;
            } else if (uField == SourceText) {
                message.strSource = QString::fromUtf8(field);
            } else if (uField == Context) {
                message.strContext = QString::fromUtf8(field);
            } else if (uField == Comment) {
                message.strComment = QString::fromUtf8(field);
            } else {
                // Any field tag not handled above stops the parse, so a change in the file's
                // layout fails the test instead of being read wrongly.
                return QStringLiteral("unknown message field %1").arg(uField);
            }
        }
        // A read past the section's end sets a status other than Ok. An example is a tag byte with
        // no length after it.
        if (fields.status() != QDataStream::Ok)
            return QStringLiteral("the messages are cut");
    }
    // An empty string means success. iHashes keeps the caller's value when the file has no hash
    // section.
    return QString();
}

} // namespace

class TestCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void translates_each_message_data();
    void translates_each_message();
    void carried_catalogue_holds_exactly_these_messages();
    void texts_outside_the_catalogue_stay_english_data();
    void texts_outside_the_catalogue_stay_english();
    void stored_uncompressed_at_the_root();

private:
    QTranslator m_translator;
};

void TestCatalogue::initTestCase()
{
    // Every lookup case uses this translator, so a load failure here stops the run before any
    // case.
    QVERIFY(m_translator.load(s_strCatalogue));
}

void TestCatalogue::translates_each_message_data()
{
    QTest::addColumn<QString>("strContext");
    QTest::addColumn<QString>("strSource");
    QTest::addColumn<QString>("strTranslation");
    // Each row is named by its Key, so a failing row names its context and source.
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

    // QTranslator gives a null string for a message it lacks, so a missing entry fails this
    // compare.
    QCOMPARE(m_translator.translate(qPrintable(strContext), qPrintable(strSource)), strTranslation);
}

void TestCatalogue::carried_catalogue_holds_exactly_these_messages()
{
    QFile file(s_strCatalogue);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QList<QmMessage> listMessages;
    int iHashes = -1;
    const QString strError = ReadQm(file.readAll(), listMessages, iHashes);
    QVERIFY2(strError.isEmpty(), qPrintable(strError));

    // One translation each (no plural forms), no comment, no message twice, and a lookup entry each.
    QStringList listFound;
    for (const QmMessage& message : listMessages) {
        // More than one translation in a message would mean plural forms.
        QCOMPARE(message.listTranslations.size(), 1);
        QVERIFY2(message.strComment.isEmpty(), qPrintable(message.strComment));
        listFound << Key(message.strContext, message.strSource) + QLatin1Char('|') + message.listTranslations.first();
    }
    QStringList listExpected;
    for (const Message& message : s_messages)
        listExpected << Key(QString::fromUtf8(message.pContext), QString::fromUtf8(message.pSource)) + QLatin1Char('|')
                + QString::fromUtf8(message.pTranslation);
    // Both lists are sorted so that the file's order does not matter. A message stored twice still
    // shows up as an extra entry.
    listFound.sort();
    listExpected.sort();
    QCOMPARE(listFound, listExpected);
    // The fixed count guards the table itself: a row dropped from both s_messages and the
    // catalogue would otherwise pass.
    QCOMPARE(listFound.size(), 33);
    // The hash section must have exactly one lookup entry per message.
    QCOMPARE(iHashes, listFound.size());
}

void TestCatalogue::texts_outside_the_catalogue_stay_english_data()
{
    QTest::addColumn<QString>("strSource");
    // The console shows these texts as they are. These rows check that none of them has gained a
    // translation.
    QTest::newRow("x tooltip") << "x";
    QTest::newRow("y tooltip") << "y";
    QTest::newRow("screen details") << "GlobalX = %1, GlobalY = %2, Width = %3, Height = %4";
    QTest::newRow("pad details")
        << "iPhysicalWidth = %1, iPhysicalHeight = %2, iPressureMax = %3, sVID = 0x%4, sPID = 0x%5";
}

void TestCatalogue::texts_outside_the_catalogue_stay_english()
{
    QFETCH(QString, strSource);
    // A null result, not the source text, is what QTranslator returns when it has no translation.
    QVERIFY(m_translator.translate("CInkvaleMainWindow", qPrintable(strSource)).isNull());
}

void TestCatalogue::stored_uncompressed_at_the_root()
{
    // Checked through the resource entry: NoCompression means the entry holds the .qm bytes
    // unchanged.
    const QResource resource(s_strCatalogue);
    QVERIFY(resource.isValid());
    QCOMPARE(resource.compressionAlgorithm(), QResource::NoCompression);
    QVERIFY(resource.size() > 0);
}

QTEST_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
