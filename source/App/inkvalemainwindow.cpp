/*
 * A test window for the signature pad behind CSignManager. It builds its controls, links each
 * button to one slot, and every slot asks GetInstance() for the shared manager anew, calls it, and
 * puts a line at the top of the report box. Signing starts only when the status allows it, after
 * the pen colour and widths are taken from the edits. A stop closes the signing, fetches the image
 * and shows it scaled. Releasing stops first, and closing the window releases.
 */
#include "inkvalemainwindow.h"

#include "SignManager.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTextEdit>

CInkvaleMainWindow::CInkvaleMainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    // The controls must exist before CreateConnections connects their pointers.
    SetupUI();
    CreateConnections();
}

CInkvaleMainWindow::~CInkvaleMainWindow()
{
    // At exit the facade may already be gone; then there is nothing left to release.
    if (const QSharedPointer<CSignManager> pManager = CSignManager::GetInstance())
        pManager->Release();
}

void CInkvaleMainWindow::closeEvent(QCloseEvent* event)
{
    // The release (which stops signing and shows the image) runs before the base class handles the
    // close.
    slotReleaseDevice();
    QMainWindow::closeEvent(event);
}

void CInkvaleMainWindow::SetupUI()
{
    // Only the width is fixed; the height follows the layout.
    setFixedWidth(1024);
    setWindowIcon(QIcon(QStringLiteral(":/resource/images/favicon.ico")));
    setWindowTitle(tr("Inkvale"));

    // Everything created below is owned through this widget, so it is deleted with the window.
    auto* pCentral = new QWidget(this);
    setCentralWidget(pCentral);
    auto* pGrid = new QGridLayout(pCentral);

    // Every control is created straight under its final parent, in the order the keyboard focus
    // should follow: a widget reparented later would move to the end of the focus chain.
    auto* pGroupDevice = new QGroupBox(tr("Device"), pCentral);
    auto* pGroupSign = new QGroupBox(tr("Sign"), pCentral);
    m_pLabelImage = new QLabel(pCentral);
    m_pLabelImage->setMinimumSize(512, 512);
    m_pTextReport = new QTextEdit(pCentral);

    // The image label spans all three rows of column 1; the device group, the sign group and the
    // report are stacked in column 0.
    pGrid->addWidget(pGroupDevice, 0, 0);
    pGrid->addWidget(m_pLabelImage, 0, 1, 3, 1);
    pGrid->addWidget(pGroupSign, 1, 0);
    pGrid->addWidget(m_pTextReport, 2, 0);

    auto* pDeviceLayout = new QHBoxLayout(pGroupDevice);
    m_pBtnInit = new QPushButton(tr("Init"), pGroupDevice);
    m_pBtnRelease = new QPushButton(tr("Release"), pGroupDevice);
    m_pBtnGetDetails = new QPushButton(tr("Get details"), pGroupDevice);
    m_pBtnGetStatus = new QPushButton(tr("Get status"), pGroupDevice);
    pDeviceLayout->addWidget(m_pBtnInit);
    pDeviceLayout->addWidget(m_pBtnRelease);
    pDeviceLayout->addWidget(m_pBtnGetDetails);
    pDeviceLayout->addWidget(m_pBtnGetStatus);

    // Row 0 holds the position, row 1 the colour and pen widths, row 2 the buttons. The buttons
    // are created before the row 1 edits, so focus passes from the position edits to the buttons
    // and then to the colour and width edits.
    auto* pSignLayout = new QGridLayout(pGroupSign);
    pSignLayout->addWidget(new QLabel(tr("pos:"), pGroupSign), 0, 0);
    // These defaults are what StartSign gets if the edits are left alone: x 350, y 50, 640 by 480.
    m_pEditX = new QLineEdit(QStringLiteral("350"), pGroupSign);
    m_pEditX->setToolTip(tr("x"));
    m_pEditY = new QLineEdit(QStringLiteral("50"), pGroupSign);
    m_pEditY->setToolTip(tr("y"));
    m_pEditWidth = new QLineEdit(QStringLiteral("640"), pGroupSign);
    m_pEditWidth->setToolTip(tr("Width"));
    m_pEditHeight = new QLineEdit(QStringLiteral("480"), pGroupSign);
    m_pEditHeight->setToolTip(tr("Height"));
    pSignLayout->addWidget(m_pEditX, 0, 1);
    pSignLayout->addWidget(m_pEditY, 0, 2);
    pSignLayout->addWidget(m_pEditWidth, 0, 3);
    pSignLayout->addWidget(m_pEditHeight, 0, 4);

    // The layout has no parent here; addLayout below puts it under the sign group's grid.
    auto* pSignButtons = new QHBoxLayout();
    m_pBtnStartSign = new QPushButton(tr("Start Sign"), pGroupSign);
    m_pBtnStopSign = new QPushButton(tr("Stop Sign"), pGroupSign);
    m_pBtnGetSignImage = new QPushButton(tr("Get Sign Image"), pGroupSign);
    m_pBtnCleanImage = new QPushButton(tr("Clean Image"), pGroupSign);
    pSignButtons->addWidget(m_pBtnStartSign);
    pSignButtons->addWidget(m_pBtnStopSign);
    pSignButtons->addWidget(m_pBtnGetSignImage);
    pSignButtons->addWidget(m_pBtnCleanImage);
    pSignLayout->addLayout(pSignButtons, 2, 0, 1, 5);

    pSignLayout->addWidget(new QLabel(tr("color:"), pGroupSign), 1, 0);
    // Read in base 16, so "0x000000" gives 0.
    m_pEditPenColor = new QLineEdit(QStringLiteral("0x000000"), pGroupSign);
    pSignLayout->addWidget(m_pEditPenColor, 1, 1);
    pSignLayout->addWidget(new QLabel(tr("pen width:"), pGroupSign), 1, 2);
    m_pEditMinPenWidth = new QLineEdit(QStringLiteral("3"), pGroupSign);
    m_pEditMaxPenWidth = new QLineEdit(QStringLiteral("30"), pGroupSign);
    pSignLayout->addWidget(m_pEditMinPenWidth, 1, 3);
    pSignLayout->addWidget(m_pEditMaxPenWidth, 1, 4);
}

void CInkvaleMainWindow::CreateConnections()
{
    // The clicked(bool) argument is dropped, because the slots take none.
    connect(m_pBtnInit, &QPushButton::clicked, this, &CInkvaleMainWindow::slotInitDevice);
    connect(m_pBtnRelease, &QPushButton::clicked, this, &CInkvaleMainWindow::slotReleaseDevice);
    connect(m_pBtnGetDetails, &QPushButton::clicked, this, &CInkvaleMainWindow::slotGetDetails);
    connect(m_pBtnGetStatus, &QPushButton::clicked, this, &CInkvaleMainWindow::slotGetStatus);
    connect(m_pBtnStartSign, &QPushButton::clicked, this, &CInkvaleMainWindow::slotStartSign);
    connect(m_pBtnStopSign, &QPushButton::clicked, this, &CInkvaleMainWindow::slotStopSign);
    connect(m_pBtnGetSignImage, &QPushButton::clicked, this, &CInkvaleMainWindow::slotGetSignImage);
    connect(m_pBtnCleanImage, &QPushButton::clicked, this, &CInkvaleMainWindow::slotCleanImage);
}

namespace {

// An edit read as a whole number by QString::toInt's rules: blanks around it ignored, anything else
// (empty, not a number, out of range) 0; base 16 also takes a leading "0x".
int EditValue(const QLineEdit* pEdit, int iBase = 10)
{
    // Example: "0xFF8000" in base 16 gives 16744448.
    return pEdit->text().toInt(nullptr, iBase);
}

} // namespace

void CInkvaleMainWindow::WriteReport(QString msg)
{
    // Newest first; earlier reports, and whatever the operator typed, go below as plain text.
    m_pTextReport->setText(msg + QStringLiteral("\r\n") + m_pTextReport->toPlainText());
}

void CInkvaleMainWindow::slotInitDevice()
{
    const int iResult = CSignManager::GetInstance()->Initialize();
    // Zero is success; any other code is shown as it is.
    if (iResult == 0)
        WriteReport(tr("Init ok"));
    else
        WriteReport(tr("Init error:%1").arg(iResult));
}

void CInkvaleMainWindow::slotReleaseDevice()
{
    // Stopping first closes the signing and shows the last image before the device is released.
    slotStopSign();
    CSignManager::GetInstance()->Release();
    WriteReport(tr("Released"));
}

void CInkvaleMainWindow::slotGetDetails()
{
    int iX = 0, iY = 0, iWidth = 0, iHeight = 0;
    // The screen query runs first; if it fails its code is reported and the device query is not
    // tried.
    int iResult = CSignManager::GetInstance()->GetScreenDetails(iX, iY, iWidth, iHeight);
    if (iResult != 0) {
        WriteReport(tr("GetScreenDetails failed(%1)").arg(iResult));
        return;
    }
    int iPhysicalWidth = 0, iPhysicalHeight = 0, iPressureMax = 0;
    unsigned short usVID = 0, usPID = 0;
    iResult = CSignManager::GetInstance()->GetHIDDetails(iPhysicalWidth, iPhysicalHeight, iPressureMax, usVID, usPID);
    if (iResult != 0) {
        WriteReport(tr("GetHIDDetails failed(%1)").arg(iResult));
        return;
    }
    const QStringList listLines = {
        tr("device info:"),
        tr("GlobalX = %1, GlobalY = %2, Width = %3, Height = %4").arg(iX).arg(iY).arg(iWidth).arg(iHeight),
        tr("iPhysicalWidth = %1, iPhysicalHeight = %2, iPressureMax = %3, sVID = 0x%4, sPID = 0x%5")
            .arg(iPhysicalWidth)
            .arg(iPhysicalHeight)
            .arg(iPressureMax)
            .arg(QString::number(usVID, 16), QString::number(usPID, 16)),
    };
    // Joining with "\r\n  " indents each detail line under "device info:".
    WriteReport(listLines.join(QStringLiteral("\r\n  ")));
}

void CInkvaleMainWindow::slotGetStatus()
{
    // The status is shown as the raw number.
    WriteReport(tr("status: %1").arg(CSignManager::GetInstance()->GetStatus(QString())));
}

void CInkvaleMainWindow::slotStartSign()
{
    const int iStatus = CSignManager::GetInstance()->GetStatus(QString());
    // Any status other than these three is reported with its number and nothing is started.
    if (iStatus != SD_READY && iStatus != SD_SIGNING && iStatus != SD_SIGNED) {
        WriteReport(tr("No device or device uninited(%1)").arg(iStatus));
        return;
    }
    // The old image is cleared, and the pen settings are set before StartSign. Edits that are not
    // numbers give 0.
    CSignManager::GetInstance()->CleanSignImage();
    CSignManager::GetInstance()->SetPenColor(EditValue(m_pEditPenColor, 16));
    CSignManager::GetInstance()->SetMinPenWidth(EditValue(m_pEditMinPenWidth));
    CSignManager::GetInstance()->SetMaxPenWidth(EditValue(m_pEditMaxPenWidth));
    const int iResult = CSignManager::GetInstance()->StartSign(EditValue(m_pEditX), EditValue(m_pEditY),
                                                              EditValue(m_pEditWidth), EditValue(m_pEditHeight));
    if (iResult != 0) {
        WriteReport(tr("Start Sign failed(%1)").arg(iResult));
        return;
    }
    // Unique: however often signing starts, one confirmation runs the stop slot once.
    connect(CSignManager::GetInstance().data(), &CSignManager::sg_signFinished, this, &CInkvaleMainWindow::slotStopSign,
            static_cast<Qt::ConnectionType>(Qt::AutoConnection | Qt::UniqueConnection));
    WriteReport(tr("Start Sign ok"));
}

void CInkvaleMainWindow::slotStopSign()
{
    CSignManager::GetInstance()->StopSignWin();
    // The image is fetched right after the stop, so the label shows what was signed.
    slotGetSignImage();
    WriteReport(tr("Sign Stopped"));
}

void CInkvaleMainWindow::slotGetSignImage()
{
    const QImage image = CSignManager::GetInstance()->GetSignImage();
    if (image.isNull()) {
        WriteReport(tr("Sign image is null"));
        // A null image also clears the label, so no stale signature stays on show.
        m_pLabelImage->setPixmap(QPixmap());
        return;
    }
    WriteReport(tr("Get Sign Image ok"));
    // Scaled to the label's current size, keeping the aspect ratio, with no smoothing.
    m_pLabelImage->setPixmap(
        QPixmap::fromImage(image.scaled(m_pLabelImage->size(), Qt::KeepAspectRatio, Qt::FastTransformation)));
}

void CInkvaleMainWindow::slotCleanImage()
{
    // Only the manager's image is cleared; the label keeps the last pixmap until the next fetch.
    CSignManager::GetInstance()->CleanSignImage();
}

void CInkvaleMainWindow::slotSignFinished()
{
    // slotStopSign fetches the image again, so this path fetches it twice and writes both reports.
    slotGetSignImage();
    slotStopSign();
}

void CInkvaleMainWindow::slotReturn()
{
    // It does the same as the Stop Sign button.
    slotStopSign();
}
