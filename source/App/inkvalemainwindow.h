#ifndef INKVALEMAINWINDOW_H
#define INKVALEMAINWINDOW_H

#include <QMainWindow>

class QCloseEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

// The test console: Device and Sign groups, the image view and the report box. Every action goes
// through the capture facade; the console keeps no state beyond its widgets.
class CInkvaleMainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit CInkvaleMainWindow(QWidget* parent = nullptr);
    ~CInkvaleMainWindow() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void slotInitDevice();
    void slotReleaseDevice();
    void slotGetDetails();
    void slotGetStatus();
    void slotStartSign();
    void slotStopSign();
    void slotGetSignImage();
    void slotCleanImage();
    void slotSignFinished();
    void slotReturn();

private:
    void SetupUI();
    void CreateConnections();
    void WriteReport(QString msg);

    QPushButton* m_pBtnInit = nullptr;
    QPushButton* m_pBtnRelease = nullptr;
    QPushButton* m_pBtnGetDetails = nullptr;
    QPushButton* m_pBtnGetStatus = nullptr;
    QLineEdit* m_pEditX = nullptr;
    QLineEdit* m_pEditY = nullptr;
    QLineEdit* m_pEditWidth = nullptr;
    QLineEdit* m_pEditHeight = nullptr;
    QLineEdit* m_pEditPenColor = nullptr;
    QLineEdit* m_pEditMinPenWidth = nullptr;
    QLineEdit* m_pEditMaxPenWidth = nullptr;
    QPushButton* m_pBtnStartSign = nullptr;
    QPushButton* m_pBtnStopSign = nullptr;
    QPushButton* m_pBtnGetSignImage = nullptr;
    QPushButton* m_pBtnCleanImage = nullptr;
    QLabel* m_pLabelImage = nullptr;
    QTextEdit* m_pTextReport = nullptr;
};

#endif // INKVALEMAINWINDOW_H
