#include "inkvalemainwindow.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

CInkvaleMainWindow::CInkvaleMainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    SetupUI();
    CreateConnections();
}

void CInkvaleMainWindow::SetupUI()
{
    setFixedWidth(1024);
    setWindowIcon(QIcon(QStringLiteral(":/resource/images/favicon.ico")));
    setWindowTitle(tr("Inkvale"));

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

    auto* pSignLayout = new QGridLayout(pGroupSign);
    pSignLayout->addWidget(new QLabel(tr("pos:"), pGroupSign), 0, 0);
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
    connect(m_pBtnInit, &QPushButton::clicked, this, &CInkvaleMainWindow::slotInitDevice);
    connect(m_pBtnRelease, &QPushButton::clicked, this, &CInkvaleMainWindow::slotReleaseDevice);
    connect(m_pBtnGetDetails, &QPushButton::clicked, this, &CInkvaleMainWindow::slotGetDetails);
    connect(m_pBtnGetStatus, &QPushButton::clicked, this, &CInkvaleMainWindow::slotGetStatus);
    connect(m_pBtnStartSign, &QPushButton::clicked, this, &CInkvaleMainWindow::slotStartSign);
    connect(m_pBtnStopSign, &QPushButton::clicked, this, &CInkvaleMainWindow::slotStopSign);
    connect(m_pBtnGetSignImage, &QPushButton::clicked, this, &CInkvaleMainWindow::slotGetSignImage);
    connect(m_pBtnCleanImage, &QPushButton::clicked, this, &CInkvaleMainWindow::slotCleanImage);
}

// The actions reach the capture facade; they are filled in with it.
void CInkvaleMainWindow::slotInitDevice() {}
void CInkvaleMainWindow::slotReleaseDevice() {}
void CInkvaleMainWindow::slotGetDetails() {}
void CInkvaleMainWindow::slotGetStatus() {}
void CInkvaleMainWindow::slotStartSign() {}
void CInkvaleMainWindow::slotStopSign() {}
void CInkvaleMainWindow::slotGetSignImage() {}
void CInkvaleMainWindow::slotCleanImage() {}
void CInkvaleMainWindow::slotSignFinished() {}
void CInkvaleMainWindow::slotReturn() {}
