// The pointer on a real X server: ZMouse moves it where it is told (as another client sees it) and
// reads back where it is, whoever moved it.
#include "ZMouse.h"

#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

namespace {

// The pointer as xdotool, a client of its own, reads it from the server.
QPoint ServerPointer()
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("getmouselocation"), QStringLiteral("--shell")});
    if (!xdotool.waitForFinished(10000) || xdotool.exitCode() != 0)
        return {-1, -1};
    const QString strOut = QString::fromUtf8(xdotool.readAllStandardOutput());
    const QRegularExpressionMatch x = QRegularExpression(QStringLiteral("^X=(-?\\d+)$"), QRegularExpression::MultilineOption).match(strOut);
    const QRegularExpressionMatch y = QRegularExpression(QStringLiteral("^Y=(-?\\d+)$"), QRegularExpression::MultilineOption).match(strOut);
    if (!x.hasMatch() || !y.hasMatch())
        return {-1, -1};
    return {x.captured(1).toInt(), y.captured(1).toInt()};
}

} // namespace

class TestZMousePointer : public QObject
{
    Q_OBJECT

private slots:
    void move_to_warps_the_server_pointer_data();
    void move_to_warps_the_server_pointer();
    void get_pos_follows_a_move_made_by_another_client();
};

void TestZMousePointer::move_to_warps_the_server_pointer_data()
{
    QTest::addColumn<QPoint>("target");
    QTest::addColumn<bool>("bAsPoint");
    QTest::addColumn<QPoint>("landed");

    QTest::newRow("inside") << QPoint(100, 200) << false << QPoint(100, 200);
    QTest::newRow("inside, as a point") << QPoint(640, 480) << true << QPoint(640, 480);
    QTest::newRow("origin") << QPoint(0, 0) << true << QPoint(0, 0);
    QTest::newRow("last pixel") << QPoint(1919, 1079) << false << QPoint(1919, 1079);
    // The server keeps the pointer on the desktop; the move is still no failure.
    QTest::newRow("beyond the edges") << QPoint(5000, -30) << false << QPoint(1919, 0);
    QTest::newRow("beyond, as a point") << QPoint(-10, 4000) << true << QPoint(0, 1079);
}

void TestZMousePointer::move_to_warps_the_server_pointer()
{
    QFETCH(QPoint, target);
    QFETCH(bool, bAsPoint);
    QFETCH(QPoint, landed);

    // Start from somewhere else, so a move that does nothing cannot pass.
    QVERIFY(ZMouse::MoveTo(landed.x() == 700 ? 800 : 700, 500));
    QTRY_COMPARE(ServerPointer(), QPoint(landed.x() == 700 ? 800 : 700, 500));

    QVERIFY(bAsPoint ? ZMouse::MoveTo(target) : ZMouse::MoveTo(target.x(), target.y()));
    QTRY_COMPARE(ServerPointer(), landed);
    QCOMPARE(ZMouse::GetPos(), landed);
}

void TestZMousePointer::get_pos_follows_a_move_made_by_another_client()
{
    for (const QPoint& point : {QPoint(300, 400), QPoint(1500, 20)}) {
        QCOMPARE(QProcess::execute(QStringLiteral("xdotool"),
                                   {QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y())}),
                 0);
        QTRY_COMPARE(ZMouse::GetPos(), point);
    }
}

QTEST_MAIN(TestZMousePointer)
#include "tst_zmouse_pointer.moc"
