/*
 * Two widgets: CTipLabel is a timed text banner, and CSignWindow is a frameless canvas that turns
 * pad samples into ink. Samples in desktop coordinates arrive through on_sign, and SignatureByPos
 * converts them to window coordinates, maps pressure to pen width and draws a segment into
 * m_signImage through the persistent m_inkPainter. It also grows the ink box m_signRect and the
 * reach box m_inkReach and records the raw sample. The canvas exists only after a resize, so
 * ShowSignWindow must size the window before strokes can land. OK confirms the ink, GetSignImage
 * crops the canvas to it, and GetSignRawData writes the samples as JSON.
 */
#include "SignWindow.h"

#include "commontoolqtwithoutgui.h"

#include <QBitmap>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QJsonObject>
#include <QJsonValue>
#include <QPaintEvent>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>

#include <algorithm>

namespace {

// Transparent white: alpha 0 marks a canvas pixel without ink, which InkPixelBox relies on.
const QColor kClearInk(255, 255, 255, 0);
const int kButtonWidth = 100;
const int kButtonHeight = 40;
const int kTitleHeight = 128;
const int kCountdownSize = 128;
const int kLargeFontPoints = 60;
// Wider pens are rare enough (pressure far above the maximum) to be made when used.
const int kCachedPenWidths = 256;

// The palette is taken by value; CTipLabel passes a fresh QPalette, so only its text colour
// differs from the default.
void SetTextColor(QLabel* pLabel, QPalette palette, const QColor& color)
{
    palette.setBrush(QPalette::WindowText, color);
    pLabel->setPalette(palette);
}

// The labels are made after the buttons and so lie above them; they show, the buttons under them take the
// mouse (a label swallows clicks even where it shows nothing).
void LetMouseThrough(QLabel* pLabel)
{
    pLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Point size here, while CTipLabel::SetFontSize sets a pixel size.
void SetFontPoints(QWidget* pWidget, int iPoints)
{
    QFont font = pWidget->font();
    font.setPointSize(iPoints);
    pWidget->setFont(font);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// CTipLabel

CTipLabel::CTipLabel(QWidget* parent)
    : QLabel(parent)
    , m_timer(this)
    , m_iDuration(-1)
    , m_iFontSize(25)
    , m_pPosWidget(nullptr)
{
    connect(&m_timer, &QTimer::timeout, this, &CTipLabel::slot_timeout);
    setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    // Without a parent the label is its own frameless, translucent window kept above others.
    if (!parent) {
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        setWindowOpacity(1.0);
        setAttribute(Qt::WA_TranslucentBackground);
    }
    // The font is sized before positioning, since UpdatePos derives the height from the font size.
    SetFontSize(25);
    UpdatePos();
    hide();
}

CTipLabel::~CTipLabel()
{
    disconnect(&m_timer, &QTimer::timeout, this, &CTipLabel::slot_timeout);
    Close();
}

void CTipLabel::SetPosWidget(QWidget* pWidget)
{
    m_pPosWidget = pWidget;
}

void CTipLabel::UpdatePos()
{
    // The area is the parent's whole client area, else the position widget's rectangle, else the
    // primary screen.
    QRect area;
    if (QWidget* pParent = parentWidget())
        area = QRect(QPoint(0, 0), pParent->size());
    else if (m_pPosWidget)
        area = QRect(m_pPosWidget->pos(), m_pPosWidget->size());
    else if (const QScreen* pScreen = QGuiApplication::primaryScreen())
        area = pScreen->geometry(); // a banner with nothing to sit over spans the top of the main screen
    else
        return;
    // Worked sizes: font 25 gives max(60, 75) = 75 px tall and font 10 gives 60, while the width
    // stops at 1280; an area 50 px tall caps the height at 50. The 64-bit product keeps a huge
    // font size from overflowing.
    const int iWidth = std::min(area.width(), 1280);
    const qint64 iWanted = std::max<qint64>(60, 3 * qint64(m_iFontSize));
    const int iHeight = int(std::min<qint64>(iWanted, area.height()));
    setFixedSize(iWidth, iHeight);
    move(area.topLeft());
}

void CTipLabel::SetTipMessage(QString strMessage)
{
    m_strTipMessage = strMessage;
}

void CTipLabel::slot_update_message(QString strMessage, int iMilliSecond)
{
    // An empty message re-shows the kept text. A duration of 0 or less leaves a running timer
    // alone, so an earlier timed tip still hides on schedule; a positive one restarts the timer.
    UpdatePos();
    if (!strMessage.isEmpty())
        m_strTipMessage = strMessage;
    m_iDuration = iMilliSecond;
    setText(m_strTipMessage);
    if (isHidden())
        show();
    if (iMilliSecond > 0) {
        m_timer.stop();
        m_timer.start(iMilliSecond);
    }
    // With a position widget the label is a separate window, so it is activated to come forward.
    if (m_pPosWidget)
        activateWindow();
}

void CTipLabel::Close()
{
    setText(QString());
    hide();
    m_timer.stop();
}

void CTipLabel::slot_timeout()
{
    Close();
}

void CTipLabel::SetFontColor(QColor color)
{
    SetTextColor(this, QPalette(), color);
    m_fontColor = color;
}

void CTipLabel::SetFontSize(int iSize)
{
    // Sizes of 0 or less are ignored. The height follows at the next slot_update_message, which
    // calls UpdatePos.
    if (iSize <= 0)
        return;
    QFont labelFont = font();
    labelFont.setPixelSize(iSize);
    setFont(labelFont);
    m_iFontSize = iSize;
}

void CTipLabel::SetTipInfo(SignTipInfo info)
{
    // A record without text restyles the tip that is kept.
    if (!info.strTipMessage.isEmpty())
        SetTipMessage(info.strTipMessage);
    SetFontSize(info.iFontSize);
    SetFontColor(info.fontColor);
    // Shows the tip again with the last duration; m_iDuration starts at -1, so a first call shows
    // it without a timeout.
    slot_update_message(QString(), m_iDuration);
}

// ---------------------------------------------------------------------------------------------------------
// CSignWindow: window, settings, layout and buttons

CSignWindow::CSignWindow(QWidget* parent, bool bNoConfirm)
    : QWidget(parent)
    , m_backColor(255, 255, 255, 0)
    , m_pen(Qt::black)
    , m_iLastX(-1)
    , m_iLastY(-1)
    , m_iLastPressure(-1)
    , m_iMaxPenWidth(10)
    , m_iMinPenWidth(3)
    , m_iMaxPress(1024)
    , m_bEnableSign(true)
    , m_pTitleLabel(nullptr)
    , m_iCountdown(-1)
    , m_bShowCountdown(false)
    , m_pCountdownTimer(nullptr)
    , m_pCountdownLabel(nullptr)
    , m_pOkButton(nullptr)
    , m_pResetButton(nullptr)
    , m_pReturnButton(nullptr)
    , m_bNoConfirm(bNoConfirm)
    , m_bConfirmed(false)
    , m_pTipLabel(nullptr)
{
    // A frameless tool window that stays above others.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);

    m_pen.setStyle(Qt::SolidLine);
    // Round caps and joins make segment ends and dots round; PenOfWidth copies these styles into
    // every cached pen.
    m_pen.setCapStyle(Qt::RoundCap);
    m_pen.setJoinStyle(Qt::RoundJoin);

    m_pOkButton = new QPushButton(tr("OK"), this);
    m_pOkButton->setToolTip(m_pOkButton->text());
    // These object names are what FindButton matches, case-insensitively, against the "name" of
    // each entry in the buttons JSON.
    m_pOkButton->setObjectName(QStringLiteral("okButton"));
    m_pResetButton = new QPushButton(tr("Reset"), this);
    m_pResetButton->setToolTip(m_pResetButton->text());
    m_pResetButton->setObjectName(QStringLiteral("resetButton"));
    m_pReturnButton = new QPushButton(tr("Close"), this);
    m_pReturnButton->setObjectName(QStringLiteral("returnButton"));

    connect(m_pOkButton, &QPushButton::clicked, this, &CSignWindow::onclick_ok);
    connect(m_pResetButton, &QPushButton::clicked, this, &CSignWindow::onclick_reset);
    connect(m_pReturnButton, &QPushButton::clicked, this, &CSignWindow::slotReturnClicked);

    const QString strClass = QString::fromLatin1(metaObject()->className());
    // The class-name selector limits the style to buttons inside this widget class.
    setStyleSheet(QStringLiteral("%1 QPushButton{min-height: 35px; min-width: 30px; font-size:20px; "
                                 "border-radius:8px; border: 1px solid rgb(153,24,30); color: rgb(153,24,30); "
                                 "background: rgb(255,255,255);}"
                                 "%1 QPushButton::hover{border: 1px solid rgb(153,24,30); "
                                 "color: rgb(255,255,255); background: rgb(153,24,30);}")
                      .arg(strClass));
    // The Close button starts hidden; UpdateButtons and ShowReturnButton can show it.
    m_pReturnButton->hide();

    m_bConfirmed = false;
    m_bEnableSign = true;
    m_bNoConfirm = bNoConfirm;

    // As a child label, the tip is placed over the top of this window by UpdatePos, and it lets
    // mouse events through to the buttons below.
    m_pTipLabel = new CTipLabel(this);
    m_pTipLabel->SetFontColor(QColor(255, 0, 0));
    LetMouseThrough(m_pTipLabel);
    connect(this, &CSignWindow::signal_update_message, m_pTipLabel, &CTipLabel::slot_update_message);
    // SignatureByPos emits this after each drawn segment, and RepaintPending then repaints only
    // the area touched since the last repaint.
    connect(this, &CSignWindow::signal_update_sign_window, this, &CSignWindow::RepaintPending);
}

CSignWindow::~CSignWindow()
{
    disconnect(m_pOkButton, &QPushButton::clicked, this, &CSignWindow::onclick_ok);
    disconnect(m_pResetButton, &QPushButton::clicked, this, &CSignWindow::onclick_reset);
    disconnect(m_pReturnButton, &QPushButton::clicked, this, &CSignWindow::slotReturnClicked);
}

void CSignWindow::SetPenColor(int rgb)
{
    SetPenColor(QColor::fromRgb(QRgb(rgb) | 0xff000000u));
}

void CSignWindow::SetPenColor(int r, int g, int b)
{
    SetPenColor(QColor(r, g, b));
}

void CSignWindow::SetPenColor(QColor color)
{
    m_pen.setColor(color);
    // Cached pens carry the old colour, so the cache is emptied and refilled by the next strokes;
    // ink already drawn keeps its colour.
    m_inkPens.clear();
    update();
}

void CSignWindow::SetBackColor(QColor color)
{
    m_backColor = color;
    update();
}

void CSignWindow::SetBackImage(QImage image)
{
    m_backImage = image;
    // Dropping the scaled copy makes paintEvent rescale at the next paint.
    m_scaledBackImage = QImage();
    update();
}

void CSignWindow::SetMaxPenWidth(int iWidth)
{
    // Affects the next samples and the crop margin in GetSignImage.
    m_iMaxPenWidth = iWidth;
}

void CSignWindow::SetMinPenWidth(int iWidth)
{
    m_iMinPenWidth = iWidth;
}

void CSignWindow::SetMaxPress(int iPressure)
{
    // The pressure that maps to the maximum width; see PenWidthForPressure.
    m_iMaxPress = iPressure;
}

void CSignWindow::SetTitle(QString strTitle)
{
    m_strTitle = strTitle;
}

void CSignWindow::SetCountdown(int iSeconds, bool bShow)
{
    // Values of 0 or less are ignored, so the stored countdown stays.
    if (iSeconds <= 0)
        return;
    m_iCountdown = iSeconds;
    m_bShowCountdown = bShow;
}

void CSignWindow::SetWindowOpacity(double dOpacity)
{
    // Values outside 0 to 1 are ignored, leaving the current opacity.
    if (dOpacity >= 0.0 && dOpacity <= 1.0)
        setWindowOpacity(dOpacity);
}

void CSignWindow::SetValidSignRect(QRect rect)
{
    m_validSignRect = rect;
}

void CSignWindow::SetSignButtonsInfo(QJsonArray buttonsInfo)
{
    m_signButtonsInfo = buttonsInfo;
}

void CSignWindow::SetSignTipInfo(SignTipInfo info)
{
    m_pTipLabel->SetTipInfo(info);
}

void CSignWindow::SetEnableSign(bool bEnable)
{
    m_bEnableSign = bEnable;
    update(); // ink drawn while disabled shows as soon as signing is enabled again
}

void CSignWindow::ShowReturnButton(bool bShow)
{
    m_pReturnButton->setVisible(bShow);
}

void CSignWindow::ShowSignWindow(int x, int y, int w, int h)
{
    // Raw samples are cleared even when the size is rejected. A new size makes setFixedSize
    // trigger resizeEvent, which builds a fresh blank canvas; the same size keeps the canvas as it
    // was.
    m_signDataList.clear();
    // A size of 0 or less leaves the window as it is: no window can be shown with it.
    if (w <= 0 || h <= 0)
        return;
    m_bConfirmed = false;
    setFixedSize(w, h);
    move(x, y);
    // A background image also shapes the window: the transparent parts of the scaled image become
    // holes in the mask.
    if (!m_backImage.isNull()) {
        const QPixmap background =
            QPixmap::fromImage(m_backImage.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        if (!background.isNull())
            setMask(background.mask());
    }
    hide();
    show();
    // These run after the size is set, since they lay out by width() and height().
    UpdateTitle();
    UpdateCountdown();
    UpdateButtons();
}

void CSignWindow::CloseSignWindow()
{
    hide();
}

void CSignWindow::UpdateTitle()
{
    // The label is built once, in black at 60 points; when shown it spans the full width, 128 px
    // tall at the top, and an empty title hides it.
    if (!m_pTitleLabel) {
        m_pTitleLabel = new QLabel(this);
        m_pTitleLabel->setAlignment(Qt::AlignHCenter);
        SetTextColor(m_pTitleLabel, m_pTitleLabel->palette(), Qt::black);
        SetFontPoints(m_pTitleLabel, kLargeFontPoints);
        LetMouseThrough(m_pTitleLabel);
    }
    if (m_strTitle.isEmpty()) {
        m_pTitleLabel->hide();
        return;
    }
    m_pTitleLabel->setFixedSize(width(), kTitleHeight);
    m_pTitleLabel->move(0, 0);
    m_pTitleLabel->setText(m_strTitle);
    m_pTitleLabel->show();
}

void CSignWindow::UpdateCountdown()
{
    if (m_iCountdown <= 0) {
        // An ended countdown leaves no stale number behind in the next show.
        if (m_pCountdownLabel)
            m_pCountdownLabel->hide();
        return;
    }
    if (!m_pCountdownLabel) {
        m_pCountdownLabel = new QLabel(this);
        m_pCountdownLabel->setFixedSize(kCountdownSize, kCountdownSize);
        SetTextColor(m_pCountdownLabel, m_pCountdownLabel->palette(), Qt::red);
        SetFontPoints(m_pCountdownLabel, kLargeFontPoints);
        LetMouseThrough(m_pCountdownLabel);
    }
    if (!m_pCountdownTimer) {
        m_pCountdownTimer = new QTimer(this);
        m_pCountdownTimer->setTimerType(Qt::VeryCoarseTimer);
        connect(m_pCountdownTimer, &QTimer::timeout, this, &CSignWindow::slotChangeCountdown);
    }
    // The timer starts only when idle, so a show during a running countdown keeps its tick phase;
    // it runs even when the number is hidden.
    if (!m_pCountdownTimer->isActive())
        m_pCountdownTimer->start(1000);
    if (!m_bShowCountdown) {
        m_pCountdownLabel->hide();
        return;
    }
    m_pCountdownLabel->setText(QString::number(m_iCountdown));
    // Top-right corner, 32 px down.
    m_pCountdownLabel->move(width() - kCountdownSize, 32);
    m_pCountdownLabel->show();
}

void CSignWindow::slotChangeCountdown()
{
    // Example: 3 seconds shows 2 and then 1 on the first ticks and hides the window on the third,
    // about 3 s after the start.
    --m_iCountdown;
    if (m_iCountdown <= 0) {
        m_pCountdownTimer->stop();
        hide();
        return;
    }
    if (m_pCountdownLabel && m_pCountdownLabel->isVisible())
        m_pCountdownLabel->setText(QString::number(m_iCountdown));
}

void CSignWindow::UpdateButtons()
{
    const int iWidth = width();
    const int iHeight = height();
    // Default places by the fixed button size, so that one show's layout never moves the next's row.
    const int iRowY = iHeight - kButtonHeight - 10;
    m_pResetButton->move(iWidth - kButtonWidth - 10, iRowY);
    m_pOkButton->move(iWidth - 2 * kButtonWidth - 20, iRowY);
    m_pReturnButton->move(iWidth - 3 * kButtonWidth - 30, iRowY);

    // Texts are reset each time, so text from an earlier buttons JSON does not linger.
    m_pOkButton->setText(tr("OK"));
    m_pResetButton->setText(tr("Reset"));
    m_pReturnButton->setText(tr("Close"));

    for (QPushButton* pButton : {m_pOkButton, m_pResetButton, m_pReturnButton})
        pButton->setFixedSize(kButtonWidth, kButtonHeight);

    for (const QJsonValue& element : qAsConst(m_signButtonsInfo)) {
        QJsonObject button = element.toObject();
        if (button.isEmpty())
            continue;
        const QString strName = button.value(QStringLiteral("name")).toString();
        QPushButton* pButton = FindButton(strName);
        if (!pButton)
            continue;
        const bool bReturn = strName.compare(QStringLiteral("returnButton"), Qt::CaseInsensitive) == 0;
        // A listed button takes "visible" from its entry; when the key is absent, Close stays
        // hidden and the others show.
        pButton->setVisible(CCommonToolQTWithoutGUI::GetIntValue(button, QStringLiteral("visible"), bReturn ? 0 : 1) != 0);
        const QString strText = button.value(QStringLiteral("text")).toString();
        if (!strText.isEmpty())
            pButton->setText(strText);
        const QJsonObject rect = button.value(QStringLiteral("rect")).toObject();
        if (rect.isEmpty())
            continue;
        auto side = [&rect](const char* pszKey, int iTotal) {
            return CCommonToolQTWithoutGUI::ConvertUnitNumber(rect.value(QLatin1String(pszKey)).toString(), iTotal, -1);
        };
        const int iLeft = side("left", iWidth);
        const int iRight = side("right", iWidth);
        const int iTop = side("top", iHeight);
        const int iBottom = side("bottom", iHeight);
        // Sides far apart would overflow the size; no widget can be that large anyway.
        const qint64 iButtonWidth = qint64(iRight) - iLeft;
        const qint64 iButtonHeight = qint64(iBottom) - iTop;
        // A rectangle with no positive width or height, e.g. left 200 and right 100, leaves the
        // button at its default place and size.
        if (iButtonWidth <= 0 || iButtonHeight <= 0 || iButtonWidth > QWIDGETSIZE_MAX || iButtonHeight > QWIDGETSIZE_MAX)
            continue;
        pButton->move(iLeft, iTop);
        pButton->setFixedSize(int(iButtonWidth), int(iButtonHeight));
    }
}

QPushButton* CSignWindow::FindButton(QString strName)
{
    for (QPushButton* pButton : {m_pOkButton, m_pResetButton, m_pReturnButton}) {
        if (pButton->objectName().compare(strName, Qt::CaseInsensitive) == 0)
            return pButton;
    }
    return nullptr;
}

void CSignWindow::onclick_ok()
{
    // Without ink, OK does nothing unless confirmation is switched off. m_bConfirmed, reset by
    // ShowSignWindow, lets the finished signal go out once per show.
    if (!m_bNoConfirm && !HasInk())
        return;
    if (m_bConfirmed)
        return;
    m_bConfirmed = true;
    emit sg_signFinished();
}

void CSignWindow::onclick_reset()
{
    // Clears the canvas and ink box; the window stays shown and the confirmation state is left as
    // it is.
    CleanSignImage();
}

void CSignWindow::slotReturnClicked()
{
    CleanSignImage();
    hide();
    emit signalReturn();
}

void CSignWindow::closeEvent(QCloseEvent* event)
{
    // Ignoring the system close keeps the widget alive; it is hidden with hide() instead.
    event->ignore();
}

void CSignWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_signRect = QRect();
    // The painter must end before its image is replaced. CleanCanvas clears the new ARGB32 canvas
    // and restarts the painter; the buttons are laid out for the new size, and the empty message
    // with -1 re-places the tip without a timeout.
    if (m_inkPainter.isActive())
        m_inkPainter.end();
    m_signImage = QImage(size(), QImage::Format_ARGB32);
    CleanCanvas();
    UpdateButtons();
    emit signal_update_message(QString(), -1);
}

// ---------------------------------------------------------------------------------------------------------
// CSignWindow: ink and signature output

int CSignWindow::PenWidthForPressure(int iPressure, int iMinPenWidth, int iMaxPenWidth, int iMaxPress)
{
    // Worked example with min 3, max 10 and maximum pressure 1024: pressure 512 gives 512 / 1024 x
    // 7 + 3 = 6.5, truncated to 6, and pressure 0 gives 3. Equal widths skip the scale, and a
    // maximum pressure of 0 or less gives the maximum width.
    if (iMinPenWidth == iMaxPenWidth)
        return iMinPenWidth;
    if (iMaxPress <= 0)
        return iMaxPenWidth;
    // The widths may lie further apart than an int holds.
    const qint64 iSpan = qint64(iMaxPenWidth) - iMinPenWidth;
    const float fWidth = float(iPressure) / float(iMaxPress) * float(iSpan) + float(iMinPenWidth);
    // Pressure far above the maximum must not overflow the int; 2^30 is exact in single precision.
    const float fLimit = float(1 << 30);
    return int(std::max(-fLimit, std::min(fWidth, fLimit)));
}

QRect CSignWindow::SignImageRect(const QRect& inkBox, int iMaxPenWidth, const QSize& canvasSize)
{
    // A negative maximum would cut the ink itself off.
    const qint64 iMargin = std::max(0, iMaxPenWidth);
    // Example: ink at (100, 100)-(200, 150) with margin 10 on a 1280 x 800 canvas gives (90,
    // 90)-(210, 160); ink at x 5 starts the crop at 0.
    const qint64 iLeft = std::max<qint64>(0, inkBox.left() - iMargin);
    const qint64 iTop = std::max<qint64>(0, inkBox.top() - iMargin);
    const qint64 iRight = std::min<qint64>(canvasSize.width() - 1, inkBox.right() + iMargin);
    const qint64 iBottom = std::min<qint64>(canvasSize.height() - 1, inkBox.bottom() + iMargin);
    return QRect(QPoint(int(iLeft), int(iTop)), QPoint(int(iRight), int(iBottom)));
}

void CSignWindow::on_sign(int iX, int iY, int iPressure, int iAction)
{
    // Only pressure decides whether the pen is up or down here.
    Q_UNUSED(iAction)
    if (isVisible())
        SignatureByPos(iX, iY, iPressure);
}

void CSignWindow::SignatureByPos(int x, int y, int pressure)
{
    // x and y are desktop coordinates. Each drawn point is recorded with its width, and leaving
    // the window or lifting the pen records a -1, -1, 0 entry and breaks the stroke.
    const tagSignData penLift{-1, -1, 0};
    if (!IsInsideWindow(x, y)) {
        m_iLastX = m_iLastY = -1;
        m_signDataList.append(penLift);
        return;
    }
    const QPoint point = QPoint(x, y) - geometry().topLeft();
    if (pressure <= 0) {
        m_iLastX = m_iLastY = -1;
        m_iLastPressure = pressure;
        m_signDataList.append(penLift);
        return;
    }
    // A touch on a visible button clicks it only at pen-down; a stroke already under way draws
    // over buttons.
    if (m_iLastPressure <= 0 && ClickButtonAt(point))
        return;
    // Outside the valid area nothing is drawn or recorded, but the position is kept, so the next
    // inside sample joins from this outside point.
    if (m_validSignRect.isValid() && !m_validSignRect.contains(point)) {
        m_iLastPressure = pressure;
        m_iLastX = point.x();
        m_iLastY = point.y();
        return;
    }
    const QRect pixel(point, QSize(1, 1));
    // m_signRect grows by single-pixel rectangles into the box around all drawn points; an empty
    // box starts at the first one.
    if (m_signRect.width() == 0 || m_signRect.height() == 0)
        m_signRect = pixel;
    else if (!m_signRect.contains(point))
        m_signRect |= pixel;
    // A stroke's first point joins to itself, which DrawSegment draws as a dot.
    if (m_iLastX < 0 || m_iLastY < 0) {
        m_iLastX = point.x();
        m_iLastY = point.y();
    }
    const int iWidth = PenWidthForPressure(pressure, m_iMinPenWidth, m_iMaxPenWidth, m_iMaxPress);
    m_signDataList.append(tagSignData{point.x(), point.y(), iWidth});
    DrawSegment(QPoint(m_iLastX, m_iLastY), point, iWidth);
    emit signal_update_sign_window();
    m_iLastPressure = pressure;
    m_iLastX = point.x();
    m_iLastY = point.y();
}

bool CSignWindow::ClickButtonAt(const QPoint& point)
{
    // The point is in window coordinates, like the child buttons' geometry; click() emits clicked,
    // so OK runs onclick_ok.
    for (QPushButton* pButton : {m_pOkButton, m_pResetButton, m_pReturnButton}) {
        if (pButton->isVisible() && pButton->geometry().contains(point)) {
            pButton->click();
            return true;
        }
    }
    return false;
}

QPen CSignWindow::PenOfWidth(int iWidth)
{
    // A width below 0 draws as the thinnest line rather than keeping the previous width.
    const int iPenWidth = std::max(0, iWidth);
    auto makePen = [this](int iPen) {
        return QPen(QBrush(m_pen.color()), iPen, m_pen.style(), m_pen.capStyle(), m_pen.joinStyle());
    };
    if (iPenWidth >= kCachedPenWidths)
        return makePen(iPenWidth);
    // Example: a width of 5 on an empty cache builds pens 0 to 5, with each index holding the pen
    // of that width.
    while (int(m_inkPens.size()) <= iPenWidth)
        m_inkPens.push_back(makePen(int(m_inkPens.size())));
    return m_inkPens[size_t(iPenWidth)];
}

void CSignWindow::DrawSegment(const QPoint& from, const QPoint& to, int iWidth)
{
    // m_pen keeps the latest width. A null canvas, before the first resize, leaves the painter
    // inactive, and nothing is drawn.
    m_pen.setWidth(std::max(0, iWidth));
    if (!m_inkPainter.isActive())
        return;
    m_inkPainter.setPen(PenOfWidth(iWidth));
    // A line of no length draws nothing at all; the dot that opens a stroke must show.
    if (from == to)
        m_inkPainter.drawPoint(to);
    else
        m_inkPainter.drawLine(from, to);
    // The round caps reach half the width past each end; aliased rounding can add a pixel. From a point
    // on the canvas, a reach of the canvas's longer side covers all of it.
    const int iReach = std::min(std::max(0, iWidth) / 2 + 2, std::max(width(), height()));
    const QRect touched = QRect(from, to).normalized().adjusted(-iReach, -iReach, iReach, iReach);
    // m_dirtyRect feeds the next repaint and is cleared there; m_inkReach accumulates for cropping
    // until the canvas is cleaned.
    m_dirtyRect |= touched & m_signImage.rect();
    m_inkReach |= touched & m_signImage.rect();
}

void CSignWindow::RepaintPending()
{
    // Emitted by anyone else, the signal repaints the whole window.
    if (m_dirtyRect.isEmpty())
        update();
    else
        update(m_dirtyRect);
    m_dirtyRect = QRect();
}

bool CSignWindow::IsInsideWindow(int x, int y)
{
    return isVisible() && geometry().contains(x, y);
}

void CSignWindow::paintEvent(QPaintEvent* event)
{
    // While signing is disabled only the base widget paints, so neither background nor ink shows.
    if (!m_bEnableSign) {
        QWidget::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QRect area = event->rect();
    // The default background colour is transparent white.
    if (m_backColor.isValid())
        painter.fillRect(area, m_backColor);
    if (!m_backImage.isNull()) {
        // Scaled once per size: a stretched draw clipped to a small area samples the image differently
        // from the stretched draw of the whole window, and the small repaints must match that one.
        if (m_scaledBackImage.size() != size())
            m_scaledBackImage = m_backImage.scaled(size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
        // Only the exposed area is copied, from the same position in the scaled image and in the
        // canvas.
        painter.drawImage(area.topLeft(), m_scaledBackImage, area);
    }
    if (!m_signImage.isNull())
        painter.drawImage(area.topLeft(), m_signImage, area);
}

void CSignWindow::CleanCanvas()
{
    // The canvas is filled with the painter ended, then the painter restarts on the blank canvas
    // so later strokes land there; without a canvas it stays inactive.
    m_inkReach = QRect();
    if (m_inkPainter.isActive())
        m_inkPainter.end();
    if (m_signImage.isNull())
        return;
    m_signImage.fill(kClearInk);
    m_inkPainter.begin(&m_signImage);
}

void CSignWindow::CleanSignImage()
{
    m_signRect = QRect();
    CleanCanvas();
    update();
}

bool CSignWindow::HasInk() const
{
    return !m_signImage.isNull() && m_signRect.isValid();
}

bool CSignWindow::SignIsEmpty()
{
    // A window with signing disabled counts as empty whatever its canvas holds.
    return !m_bEnableSign || m_signRect.width() == 0 || m_signRect.height() == 0;
}

QImage CSignWindow::GetSignImage(bool needConfirm)
{
    // With needConfirm, an unconfirmed window returns null unless confirmation is switched off.
    if (needConfirm && !m_bNoConfirm && !m_bConfirmed)
        return QImage();
    if (!HasInk())
        return QImage();
    QRect crop = SignImageRect(m_signRect, m_iMaxPenWidth, m_signImage.size());
    // Ink can reach past the margin: a pen wider than twice it (pressure above the maximum, a minimum
    // above the maximum), a join from a point outside the valid area. Then the crop grows to the ink
    // pixels, so the image never cuts what the canvas holds.
    if (!m_inkReach.isNull() && !crop.contains(m_inkReach))
        crop |= InkPixelBox(m_inkReach);
    // A copy holds exactly the canvas pixels, transparent where there is no ink, like painting the part
    // onto a transparent image would, without a painter.
    return m_signImage.copy(crop);
}

QRect CSignWindow::InkPixelBox(const QRect& area) const
{
    // Bounds start inverted, e.g. left past the right edge, so an area without ink leaves right
    // below left and yields a null rectangle. Rows are scanned top down, so the bottom is simply
    // the last inked row, and m_inkReach is clipped to the canvas, so every scan line read lies on
    // it.
    int iLeft = area.right() + 1;
    int iRight = area.left() - 1;
    int iTop = area.bottom() + 1;
    int iBottom = area.top() - 1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const QRgb* pLine = reinterpret_cast<const QRgb*>(m_signImage.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            if (qAlpha(pLine[x]) == 0)
                continue;
            iLeft = std::min(iLeft, x);
            iRight = std::max(iRight, x);
            iTop = std::min(iTop, y);
            iBottom = y;
        }
    }
    if (iRight < iLeft)
        return QRect();
    return QRect(QPoint(iLeft, iTop), QPoint(iRight, iBottom));
}

QByteArray CSignWindow::GetSignRawData()
{
    // Written by hand: every value is an integer and the keys are few and fixed, here in sorted order.
    const QRect window = geometry();
    // Alpha is forced opaque and the value is written as signed 32-bit, so opaque colours come out
    // negative: black, 0xFF000000, is -16777216.
    const qint32 iColor = qint32(m_pen.color().rgba() | 0xff000000u);
    QByteArray data;
    data.reserve(96 + m_signDataList.size() * 36);
    // The canvas is the window's desktop geometry; each sample holds window coordinates and pen
    // width, with pen lifts written as x -1, y -1, width 0.
    data += "{\"canvas\":{\"h\":" + QByteArray::number(window.height()) + ",\"w\":" + QByteArray::number(window.width())
            + ",\"x\":" + QByteArray::number(window.x()) + ",\"y\":" + QByteArray::number(window.y())
            + "},\"color\":" + QByteArray::number(iColor) + ",\"data\":[";
    for (int i = 0; i < m_signDataList.size(); ++i) {
        const tagSignData& sample = m_signDataList.at(i);
        if (i > 0)
            data += ',';
        data += "{\"penWidth\":" + QByteArray::number(sample.penWidth) + ",\"x\":" + QByteArray::number(sample.x)
                + ",\"y\":" + QByteArray::number(sample.y) + '}';
    }
    data += "]}";
    return data;
}
