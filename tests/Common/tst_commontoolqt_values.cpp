/*
 * Tests the static value getters of CCommonToolQTWithoutGUI, the unit converter ConvertUnitNumber,
 * and how the class presents itself as a QObject. Each getter table begins with AddObjectColumns,
 * and each row's JSON text is turned into an object by ObjectOf, so rows read like entries of a
 * layout file. The expectations let the stored value's JSON type pick the conversion: text is
 * parsed, booleans become 1 or 0, numbers are range-checked, and null, arrays, objects and missing
 * keys mostly fall back to the default, with the differences per getter shown row by row. The
 * converter's rows pin down how a % share and a pixel count are rounded and when the default comes
 * back.
 */
#include "commontoolqtwithoutgui.h"

#include <QJsonDocument>
#include <QtTest>

#include <climits>

namespace
{

// The object that a JSON text holds; the tests write their values as JSON, as a layout file would.
QJsonObject ObjectOf(const QByteArray& json)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // A row with invalid JSON or a non-object top level aborts the whole run through qFatal
    // instead of silently testing against an empty object.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        qFatal("bad test object: %s", json.constData());
    return document.object();
}

// The columns every getter table starts with: the object's JSON text and the key to look up.
void AddObjectColumns()
{
    // Each getter row must therefore stream the JSON text and the key first, before the getter's
    // own columns.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("key");
}

} // namespace

class TestCommonToolQtValues : public QObject
{
    Q_OBJECT

private slots:
    void object_isAQtObjectWithTheToolAsSecondBase();
    void intValue_followsTheValueType_data();
    void intValue_followsTheValueType();
    void boolValue_followsTheValueType_data();
    void boolValue_followsTheValueType();
    void doubleValue_followsTheValueType_data();
    void doubleValue_followsTheValueType();
    void stringValue_followsTheValueType_data();
    void stringValue_followsTheValueType();
    void int64Value_takesOnlyPlainIntegerTexts_data();
    void int64Value_takesOnlyPlainIntegerTexts();
    void convertUnit_sharesAndPixels_data();
    void convertUnit_sharesAndPixels();
};

void TestCommonToolQtValues::object_isAQtObjectWithTheToolAsSecondBase()
{
    QObject parent;
    // Owned by parent and deleted with it when parent goes out of scope, so no delete is needed.
    auto* pTool = new CCommonToolQTWithoutGUI(&parent);
    QCOMPARE(pTool->parent(), &parent);
    QCOMPARE(pTool->metaObject()->className(), "CCommonToolQTWithoutGUI");
    // The method count equals QObject's, so the class adds no signals, slots or invokable methods.
    QCOMPARE(pTool->metaObject()->methodCount(), QObject::staticMetaObject.methodCount());
    QCOMPARE(qobject_cast<CCommonToolQTWithoutGUI*>(static_cast<QObject*>(pTool)), pTool);
    // qt_metacast must return the address of the CCommonTool subobject, which as a second base may
    // differ from the QObject address.
    QCOMPARE(pTool->qt_metacast("CCommonTool"), static_cast<void*>(static_cast<CCommonTool*>(pTool)));
    QCOMPARE(pTool->qt_metacast("QObject"), static_cast<void*>(static_cast<QObject*>(pTool)));
    // A null result shows the class has no QWidget base.
    QCOMPARE(pTool->qt_metacast("QWidget"), nullptr);
    // The second base carries its own counter.
    QVERIFY(QString::fromStdString(pTool->GenerateTempFilePathWithTimestamp("/tmp", "x")).endsWith("_0.x"));
}

void TestCommonToolQtValues::intValue_followsTheValueType_data()
{
    AddObjectColumns();
    QTest::addColumn<int>("defaultValue");
    QTest::addColumn<int>("expected");

    // Text must parse as a whole int; letters, a fraction, empty text or a value past int give 0,
    // not the default.
    QTest::newRow("text 0") << QByteArray(R"({"k":"0"})") << "k" << 9 << 0;
    QTest::newRow("text 42") << QByteArray(R"({"k":"42"})") << "k" << 9 << 42;
    QTest::newRow("text -7") << QByteArray(R"({"k":"-7"})") << "k" << 9 << -7;
    QTest::newRow("text no integer gives 0") << QByteArray(R"({"k":"abc"})") << "k" << 9 << 0;
    QTest::newRow("text fraction gives 0") << QByteArray(R"({"k":"2.5"})") << "k" << 9 << 0;
    QTest::newRow("empty text gives 0") << QByteArray(R"({"k":""})") << "k" << 9 << 0;
    QTest::newRow("text past int gives 0") << QByteArray(R"({"k":"3000000000"})") << "k" << 9 << 0;
    // Booleans give 1 and 0.
    QTest::newRow("true") << QByteArray(R"({"k":true})") << "k" << 9 << 1;
    QTest::newRow("false") << QByteArray(R"({"k":false})") << "k" << 9 << 0;
    QTest::newRow("number 7") << QByteArray(R"({"k":7})") << "k" << 9 << 7;
    QTest::newRow("number 0") << QByteArray(R"({"k":0})") << "k" << 9 << 0;
    // A number with a fraction or outside int gives the default rather than a cut value;
    // 2147483648 is INT_MAX plus one.
    QTest::newRow("number 2.5 gives the default") << QByteArray(R"({"k":2.5})") << "k" << 9 << 9;
    QTest::newRow("largest int") << QByteArray(R"({"k":2147483647})") << "k" << 9 << INT_MAX;
    QTest::newRow("smallest int") << QByteArray(R"({"k":-2147483648})") << "k" << 9 << INT_MIN;
    QTest::newRow("past int") << QByteArray(R"({"k":2147483648})") << "k" << 9 << 9;
    QTest::newRow("below int") << QByteArray(R"({"k":-2147483649})") << "k" << 9 << 9;
    QTest::newRow("huge") << QByteArray(R"({"k":1e300})") << "k" << 9 << 9;
    // A missing key, null, an array or an object gives the default.
    QTest::newRow("missing key") << QByteArray(R"({"other":1})") << "k" << 9 << 9;
    QTest::newRow("null") << QByteArray(R"({"k":null})") << "k" << 9 << 9;
    QTest::newRow("array") << QByteArray(R"({"k":[1]})") << "k" << 9 << 9;
    QTest::newRow("object") << QByteArray(R"({"k":{"k":1}})") << "k" << 9 << 9;
    QTest::newRow("empty object") << QByteArray("{}") << "k" << 9 << 9;
    // The object holds a "" key with 5, yet the empty key gives the default.
    QTest::newRow("empty key") << QByteArray(R"({"":5})") << "" << 9 << 9;
    // Keys are case-sensitive: "visible" does not find "Visible", so the default 1 comes back.
    QTest::newRow("key is case-sensitive") << QByteArray(R"({"Visible":0})") << "visible" << 1 << 1;
}

void TestCommonToolQtValues::intValue_followsTheValueType()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, key);
    QFETCH(int, defaultValue);
    QFETCH(int, expected);
    QCOMPARE(CCommonToolQTWithoutGUI::GetIntValue(ObjectOf(json), key, defaultValue), expected);
}

void TestCommonToolQtValues::boolValue_followsTheValueType_data()
{
    AddObjectColumns();
    QTest::addColumn<bool>("defaultValue");
    QTest::addColumn<bool>("expected");

    // Text is true only when it equals "true" ignoring case, so "1", "true " and empty text give
    // false even with a true default.
    QTest::newRow("text TRUE") << QByteArray(R"({"k":"TRUE"})") << "k" << false << true;
    QTest::newRow("text tRuE") << QByteArray(R"({"k":"tRuE"})") << "k" << false << true;
    QTest::newRow("text 1") << QByteArray(R"({"k":"1"})") << "k" << true << false;
    QTest::newRow("text true with blank") << QByteArray(R"({"k":"true "})") << "k" << true << false;
    QTest::newRow("empty text") << QByteArray(R"({"k":""})") << "k" << true << false;
    QTest::newRow("true") << QByteArray(R"({"k":true})") << "k" << false << true;
    QTest::newRow("false") << QByteArray(R"({"k":false})") << "k" << true << false;
    // The number rows expect 3 and -1 to give true, and 0, 0.5 and 1e10 to give false.
    QTest::newRow("number 3") << QByteArray(R"({"k":3})") << "k" << false << true;
    QTest::newRow("number -1") << QByteArray(R"({"k":-1})") << "k" << false << true;
    QTest::newRow("number 0") << QByteArray(R"({"k":0})") << "k" << true << false;
    QTest::newRow("number 0.5") << QByteArray(R"({"k":0.5})") << "k" << true << false;
    QTest::newRow("number past int") << QByteArray(R"({"k":1e10})") << "k" << true << false;
    // Unlike the other getters, a missing key, null or an array gives false whatever the default;
    // only the empty object and the empty key return the default.
    QTest::newRow("missing key ignores the default") << QByteArray(R"({"other":1})") << "k" << true << false;
    QTest::newRow("null") << QByteArray(R"({"k":null})") << "k" << true << false;
    QTest::newRow("array") << QByteArray(R"({"k":[true]})") << "k" << true << false;
    QTest::newRow("empty object gives the default") << QByteArray("{}") << "k" << true << true;
    QTest::newRow("empty key gives the default") << QByteArray(R"({"":false})") << "" << true << true;
}

void TestCommonToolQtValues::boolValue_followsTheValueType()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, key);
    QFETCH(bool, defaultValue);
    QFETCH(bool, expected);
    QCOMPARE(CCommonToolQTWithoutGUI::GetBoolValue(ObjectOf(json), key, defaultValue), expected);
}

void TestCommonToolQtValues::doubleValue_followsTheValueType_data()
{
    AddObjectColumns();
    QTest::addColumn<double>("defaultValue");
    QTest::addColumn<double>("expected");

    // Text is parsed as a decimal number with an optional exponent; a comma is not a decimal
    // separator, and text that does not parse gives 0.
    QTest::newRow("text 2.5") << QByteArray(R"({"k":"2.5"})") << "k" << 9.0 << 2.5;
    QTest::newRow("text exponent") << QByteArray(R"({"k":"-1e3"})") << "k" << 9.0 << -1000.0;
    QTest::newRow("text no number gives 0") << QByteArray(R"({"k":"abc"})") << "k" << 9.0 << 0.0;
    QTest::newRow("text with comma gives 0") << QByteArray(R"({"k":"2,5"})") << "k" << 9.0 << 0.0;
    // Booleans give 1.0 and 0.0, while null, a missing key and an object give the default.
    QTest::newRow("true") << QByteArray(R"({"k":true})") << "k" << 9.0 << 1.0;
    QTest::newRow("false") << QByteArray(R"({"k":false})") << "k" << 9.0 << 0.0;
    QTest::newRow("number 7") << QByteArray(R"({"k":7})") << "k" << 9.0 << 7.0;
    QTest::newRow("number -0.25") << QByteArray(R"({"k":-0.25})") << "k" << 9.0 << -0.25;
    QTest::newRow("huge number") << QByteArray(R"({"k":1e300})") << "k" << 9.0 << 1e300;
    QTest::newRow("null") << QByteArray(R"({"k":null})") << "k" << 9.0 << 9.0;
    QTest::newRow("missing key") << QByteArray(R"({"other":1})") << "k" << 9.0 << 9.0;
    QTest::newRow("object") << QByteArray(R"({"k":{}})") << "k" << 9.0 << 9.0;
    QTest::newRow("empty object") << QByteArray("{}") << "k" << 9.0 << 9.0;
}

void TestCommonToolQtValues::doubleValue_followsTheValueType()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, key);
    QFETCH(double, defaultValue);
    QFETCH(double, expected);
    QCOMPARE(CCommonToolQTWithoutGUI::GetDoubleValue(ObjectOf(json), key, defaultValue), expected);
}

void TestCommonToolQtValues::stringValue_followsTheValueType_data()
{
    AddObjectColumns();
    QTest::addColumn<QString>("defaultValue");
    QTest::addColumn<QString>("expected");

    QTest::newRow("text") << QByteArray(R"({"k":"x y"})") << "k" << "dflt" << "x y";
    QTest::newRow("empty text") << QByteArray(R"({"k":""})") << "k" << "dflt" << "";
    // Booleans become "true" and "false"; numbers are printed like printf %g with six significant
    // digits, so 1234567 becomes 1.23457e+06 and 0.00001 becomes 1e-05.
    QTest::newRow("true") << QByteArray(R"({"k":true})") << "k" << "dflt" << "true";
    QTest::newRow("false") << QByteArray(R"({"k":false})") << "k" << "dflt" << "false";
    QTest::newRow("number 0.1") << QByteArray(R"({"k":0.1})") << "k" << "dflt" << "0.1";
    QTest::newRow("number 3") << QByteArray(R"({"k":3})") << "k" << "dflt" << "3";
    QTest::newRow("number 2.5") << QByteArray(R"({"k":2.5})") << "k" << "dflt" << "2.5";
    QTest::newRow("six digits") << QByteArray(R"({"k":999999})") << "k" << "dflt" << "999999";
    QTest::newRow("seven digits") << QByteArray(R"({"k":1234567})") << "k" << "dflt" << "1.23457e+06";
    QTest::newRow("small") << QByteArray(R"({"k":0.00001})") << "k" << "dflt" << "1e-05";
    // Arrays, null, a missing key and the empty key give the default, while an empty text is kept
    // as an empty result.
    QTest::newRow("array") << QByteArray(R"({"k":["a"]})") << "k" << "dflt" << "dflt";
    QTest::newRow("null") << QByteArray(R"({"k":null})") << "k" << "dflt" << "dflt";
    QTest::newRow("missing key") << QByteArray(R"({"other":"a"})") << "k" << "dflt" << "dflt";
    QTest::newRow("empty object") << QByteArray("{}") << "k" << "dflt" << "dflt";
    QTest::newRow("empty key") << QByteArray(R"({"":"a"})") << "" << "dflt" << "dflt";
}

void TestCommonToolQtValues::stringValue_followsTheValueType()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, key);
    QFETCH(QString, defaultValue);
    QFETCH(QString, expected);
    QCOMPARE(CCommonToolQTWithoutGUI::GetStringValue(ObjectOf(json), key, defaultValue), expected);
}

void TestCommonToolQtValues::int64Value_takesOnlyPlainIntegerTexts_data()
{
    AddObjectColumns();
    QTest::addColumn<qlonglong>("defaultValue");
    QTest::addColumn<qlonglong>("expected");

    // A negative, non-zero default so a row that returns it cannot be mistaken for a parsed 0.
    const qlonglong nDefault = -77;
    // 9007199254740993 is 2^53 plus one, which a double cannot hold, so the exact result requires
    // the text to be parsed as an integer.
    QTest::newRow("text 2^53+1 exact") << QByteArray(R"({"k":"9007199254740993"})") << "k" << nDefault
                                       << 9007199254740993LL;
    QTest::newRow("text largest") << QByteArray(R"({"k":"9223372036854775807"})") << "k" << nDefault << LLONG_MAX;
    // One past LLONG_MAX gives the default instead of a clipped value.
    QTest::newRow("text past 64 bits") << QByteArray(R"({"k":"9223372036854775808"})") << "k" << nDefault
                                       << nDefault;
    QTest::newRow("text -12") << QByteArray(R"({"k":"-12"})") << "k" << nDefault << -12LL;
    QTest::newRow("empty text") << QByteArray(R"({"k":""})") << "k" << nDefault << nDefault;
    // The whole text must be a plain integer: trailing letters or a fraction give the default, not
    // a partial value.
    QTest::newRow("text no integer") << QByteArray(R"({"k":"12a"})") << "k" << nDefault << nDefault;
    QTest::newRow("text fraction") << QByteArray(R"({"k":"1.5"})") << "k" << nDefault << nDefault;
    // JSON numbers 999999, -999999 and 0 are taken, while 1000000, a fraction and a boolean give
    // the default.
    QTest::newRow("number 999999") << QByteArray(R"({"k":999999})") << "k" << nDefault << 999999LL;
    QTest::newRow("number -999999") << QByteArray(R"({"k":-999999})") << "k" << nDefault << -999999LL;
    QTest::newRow("number 0") << QByteArray(R"({"k":0})") << "k" << nDefault << 0LL;
    QTest::newRow("number 1000000") << QByteArray(R"({"k":1000000})") << "k" << nDefault << nDefault;
    QTest::newRow("number 12.5") << QByteArray(R"({"k":12.5})") << "k" << nDefault << nDefault;
    QTest::newRow("true") << QByteArray(R"({"k":true})") << "k" << nDefault << nDefault;
    QTest::newRow("null") << QByteArray(R"({"k":null})") << "k" << nDefault << nDefault;
    QTest::newRow("missing key") << QByteArray(R"({"other":1})") << "k" << nDefault << nDefault;
    QTest::newRow("empty object") << QByteArray("{}") << "k" << nDefault << nDefault;
}

void TestCommonToolQtValues::int64Value_takesOnlyPlainIntegerTexts()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, key);
    QFETCH(qlonglong, defaultValue);
    QFETCH(qlonglong, expected);
    // The default goes in as long and the result is widened to qlonglong; the LLONG_MAX row needs
    // long to be 64 bits wide.
    QCOMPARE(qlonglong(CCommonToolQTWithoutGUI::GetInt64Value(ObjectOf(json), key, long(defaultValue))), expected);
}

void TestCommonToolQtValues::convertUnit_sharesAndPixels_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("defaultValue");
    QTest::addColumn<int>("expected");

    // The layout rectangle of a 1000 x 600 window.
    QTest::newRow("50% of 1000") << "50%" << 1000 << -1 << 500;
    QTest::newRow("75% of 1000") << "75%" << 1000 << -1 << 750;
    QTest::newRow("10px") << "10px" << 600 << -1 << 10;
    QTest::newRow("bare 60") << "60" << 600 << -1 << 60;

    // A % makes the number a share of the total, while "px" or no unit makes it a pixel count.
    QTest::newRow("100% of 640") << "100%" << 640 << -1 << 640;
    QTest::newRow("50% of 1024") << "50%" << 1024 << -1 << 512;
    // The share is taken of the whole total: 804 / 100 is no exact double, 50 * 804 is.
    QTest::newRow("50% of 804") << "50%" << 804 << -1 << 402;
    // Shares are cut toward zero: 33.3% of 1000 is 333, -33.3% is -333, and -10% of 640 is -64.
    QTest::newRow("share truncated") << "33.3%" << 1000 << -1 << 333;
    QTest::newRow("share truncated toward zero") << "-33.3%" << 1000 << -1 << -333;
    QTest::newRow("-10% of 640") << "-10%" << 640 << -1 << -64;
    // Every % is removed wherever it stands, so "5%%" is 5% of 1000 and "%25" is 25% of 200,
    // giving 50 each.
    QTest::newRow("every % removed") << "5%%" << 1000 << -1 << 50;
    QTest::newRow("% in front") << "%25" << 200 << -1 << 50;
    // Pixel rows match adding 0.5 and cutting toward zero: 12.5 gives 13, 12.4 gives 12, -2.7
    // gives -2.2 then -2, -0.7 gives 0, and -1.5 gives -1.
    QTest::newRow("12.5px rounds up") << "12.5px" << 600 << -1 << 13;
    QTest::newRow("12.4 rounds down") << "12.4" << 600 << -1 << 12;
    QTest::newRow("-2.7") << "-2.7" << 600 << -1 << -2;
    QTest::newRow("-0.7 truncates to 0") << "-0.7" << 600 << -1 << 0;
    QTest::newRow("-1.5px") << "-1.5px" << 600 << -1 << -1;
    // Every "px" is removed wherever it stands, so "1px0px" reads as 10.
    QTest::newRow("px anywhere") << "1px0px" << 600 << -1 << 10;
    // Blanks around the number are ignored.
    QTest::newRow("blanks around") << " 60 " << 600 << -1 << 60;

    // Text that is no number once the units are removed gives the default.
    QTest::newRow("empty text") << "" << 600 << 7 << 7;
    QTest::newRow("abc") << "abc" << 600 << 7 << 7;
    QTest::newRow("% alone") << "%" << 600 << 7 << 7;
    QTest::newRow("px alone") << "px" << 600 << 7 << 7;
    // With a % present, "px" is left in the text, so "50%px" does not parse.
    QTest::newRow("50%px: px stays") << "50%px" << 600 << 7 << 7;
    // "px" is matched case-sensitively; a comma and hex notation are no numbers either.
    QTest::newRow("upper-case PX stays") << "10PX" << 600 << 7 << 7;
    QTest::newRow("comma") << "1,5" << 600 << 7 << 7;
    QTest::newRow("hex") << "0x10" << 600 << 7 << 7;
    // A total of zero or below gives the default for every unit, even for a bare pixel count.
    QTest::newRow("total 0") << "50%" << 0 << 7 << 7;
    QTest::newRow("total 0 bare") << "60" << 0 << 7 << 7;
    QTest::newRow("negative total") << "50%" << -100 << 7 << 7;
    QTest::newRow("negative total px") << "10px" << -1 << 7 << 7;

    // Results past the int range give the default, like a text that is no number.
    QTest::newRow("largest int") << "2147483647" << 600 << -1 << INT_MAX;
    QTest::newRow("rounds past int") << "2147483647.5" << 600 << -1 << -1;
    QTest::newRow("3000000000") << "3000000000" << 600 << -1 << -1;
    QTest::newRow("smallest int") << "-2147483648.6" << 600 << -1 << INT_MIN;
    QTest::newRow("truncates back into int") << "-2147483649" << 600 << -1 << INT_MIN;
    QTest::newRow("below int") << "-2147483650" << 600 << -1 << -1;
    QTest::newRow("1e10px") << "1e10px" << 600 << -1 << -1;
    // 100% of INT_MAX still fits, while 200% or -200% of it lies outside int.
    QTest::newRow("100% of largest total") << "100%" << INT_MAX << -1 << INT_MAX;
    QTest::newRow("200% of largest total") << "200%" << INT_MAX << -1 << -1;
    QTest::newRow("-200% of largest total") << "-200%" << INT_MAX << -1 << -1;
    // Infinities, NaN and 1e400, which is past the double range, all give the default.
    QTest::newRow("1e300%") << "1e300%" << 1000 << -1 << -1;
    QTest::newRow("past double") << "1e400" << 1000 << -1 << -1;
    QTest::newRow("inf") << "inf" << 1000 << -1 << -1;
    QTest::newRow("-inf%") << "-inf%" << 1000 << -1 << -1;
    QTest::newRow("nan") << "nan" << 1000 << -1 << -1;
    QTest::newRow("nan%") << "nan%" << 1000 << -1 << -1;
}

void TestCommonToolQtValues::convertUnit_sharesAndPixels()
{
    QFETCH(QString, text);
    QFETCH(int, total);
    QFETCH(int, defaultValue);
    QFETCH(int, expected);
    QCOMPARE(CCommonToolQTWithoutGUI::ConvertUnitNumber(text, total, defaultValue), expected);
}

QTEST_GUILESS_MAIN(TestCommonToolQtValues)
#include "tst_commontoolqt_values.moc"
