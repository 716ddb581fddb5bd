#ifndef INKVALE_SIGNWINDOW_H
#define INKVALE_SIGNWINDOW_H

#include <QColor>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QPainter>
#include <QPen>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QVector>
#include <QWidget>

#include <vector>

class QPushButton;

// The tip settings carried from the capture facade through the signing window to its banner.
struct SignTipInfo
{
    QString strTipMessage;
    int iFontSize = 25;
    QColor fontColor = QColor(0, 0, 0);
    QColor backColor = QColor(255, 255, 255);
};

// The banner across the top of its parent (or, without one, a frameless top-level banner over a position
// widget) that shows a tip text, optionally for a limited time.
class CTipLabel : public QLabel
{
    Q_OBJECT

public:
    explicit CTipLabel(QWidget* parent = nullptr);
    ~CTipLabel() override;

    void SetPosWidget(QWidget* pWidget);
    void UpdatePos();
    void SetTipMessage(QString strMessage);
    void Close();
    void SetFontColor(QColor color);
    void SetFontSize(int iSize);
    void SetTipInfo(SignTipInfo info);

public slots:
    void slot_update_message(QString strMessage, int iMilliSecond = 3000);

private slots:
    void slot_timeout();

private:
    QString m_strTipMessage;
    QTimer m_timer;
    int m_iDuration;
    QColor m_fontColor;
    int m_iFontSize;
    QWidget* m_pPosWidget;
};

// One recorded ink sample in window pixels; a pen lift is (-1, -1, 0).
struct tagSignData
{
    int x;
    int y;
    int penWidth;
};

// The frameless window in which a signature is written: background, ink canvas, tip banner, title,
// countdown and the OK, Reset and return buttons, which the pen taps as well as the mouse.
class CSignWindow : public QWidget
{
    Q_OBJECT

public:
    CSignWindow(QWidget* parent = nullptr, bool bNoConfirm = false);
    ~CSignWindow() override;

    void SetPenColor(int rgb);
    void SetPenColor(int r, int g, int b);
    void SetPenColor(QColor color);
    void SetBackColor(QColor color);
    void SetBackImage(QImage image);
    void SetMaxPenWidth(int iWidth);
    void SetMinPenWidth(int iWidth);
    void SetMaxPress(int iPressure);
    void SetTitle(QString strTitle);
    void SetCountdown(int iSeconds, bool bShow);
    void SetWindowOpacity(double dOpacity);
    void SetValidSignRect(QRect rect);
    void SetSignButtonsInfo(QJsonArray buttonsInfo);
    void SetSignTipInfo(SignTipInfo info);
    void SetEnableSign(bool bEnable);
    void ShowReturnButton(bool bShow);

    void ShowSignWindow(int x, int y, int w, int h);
    void CloseSignWindow();
    void UpdateTitle();
    void UpdateCountdown();
    void UpdateButtons();
    QPushButton* FindButton(QString strName);

    void SignatureByPos(int x, int y, int pressure);
    bool IsInsideWindow(int x, int y);
    void CleanSignImage();
    bool SignIsEmpty();
    QImage GetSignImage(bool needConfirm);
    QByteArray GetSignRawData();

    // The width rule: pressure interpolates between the minimum and maximum width, unclamped above the
    // pressure maximum; a pressure maximum of 0 or less gives the maximum width.
    static int PenWidthForPressure(int iPressure, int iMinPenWidth, int iMaxPenWidth, int iMaxPress);
    // The part of a canvas that a signature image holds: the ink box widened by the maximum pen width on
    // every side, kept inside the canvas.
    static QRect SignImageRect(const QRect& inkBox, int iMaxPenWidth, const QSize& canvasSize);

signals:
    void sg_signFinished();
    void signalReturn();
    void signal_update_message(QString strMessage = QString(), int imsec = -1);
    void signal_update_sign_window();

public slots:
    void on_sign(int iX, int iY, int iPressure, int iAction);
    void onclick_ok();
    void onclick_reset();
    void slotReturnClicked();

private slots:
    void slotChangeCountdown();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool HasInk() const;
    bool ClickButtonAt(const QPoint& point);
    void DrawSegment(const QPoint& from, const QPoint& to, int iWidth);
    QPen PenOfWidth(int iWidth);
    void RepaintPending();
    void CleanCanvas();
    QRect InkPixelBox(const QRect& area) const;

    QImage m_signImage;
    QImage m_backImage;
    QColor m_backColor;
    QPen m_pen;
    int m_iLastX;
    int m_iLastY;
    int m_iLastPressure;
    int m_iMaxPenWidth;
    int m_iMinPenWidth;
    int m_iMaxPress;
    QRect m_validSignRect;
    QJsonArray m_signButtonsInfo;
    QRect m_signRect;
    bool m_bEnableSign;
    QString m_strTitle;
    QLabel* m_pTitleLabel;
    int m_iCountdown;
    bool m_bShowCountdown;
    QTimer* m_pCountdownTimer;
    QLabel* m_pCountdownLabel;
    QPushButton* m_pOkButton;
    QPushButton* m_pResetButton;
    QPushButton* m_pReturnButton;
    bool m_bNoConfirm;
    bool m_bConfirmed;
    CTipLabel* m_pTipLabel;
    // A vector rather than a list: a list would allocate a node for every sample.
    QVector<tagSignData> m_signDataList;

    // The ink step paints through one painter kept open on the canvas and pens made once per width, so
    // a sample allocates nothing; the repaint covers only what the segments since the last one touched.
    QPainter m_inkPainter;
    std::vector<QPen> m_inkPens;
    QRect m_dirtyRect;
    // What the ink since the last clear can have touched, wide pens included.
    QRect m_inkReach;
    QImage m_scaledBackImage;
};

#endif
