// The button layout of the signing window: a JSON array of buttons (name, visible, text, rect with
// "50%", "12px" or bare sides) laid out by UpdateButtons on a window of any size. Input: the window's
// width and height as two bytes each, then the layout's JSON text.
#include "SignWindow.h"
#include "fuzzcheck.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>

#include <cstddef>
#include <cstdint>

namespace {

const char* const kButtons[] = {"okButton", "resetButton", "returnButton"};

CSignWindow& Window()
{
    static int s_iArgc = 1;
    static char s_szName[] = "fuzz_buttons";
    static char* s_argv[] = {s_szName, nullptr};
    static QApplication* s_pApp = new QApplication(s_iArgc, s_argv);
    static CSignWindow* s_pWindow = new CSignWindow;
    Q_UNUSED(s_pApp);
    return *s_pWindow;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The window is laid out, never shown: no display needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Window();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize < 4)
        return 0;
    const int iWidth = 1 + (pData[0] | pData[1] << 8) % 4096;
    const int iHeight = 1 + (pData[2] | pData[3] << 8) % 4096;
    const QByteArray json(reinterpret_cast<const char*>(pData + 4), static_cast<int>(nSize - 4));
    CSignWindow& window = Window();
    window.resize(iWidth, iHeight);
    window.SetSignButtonsInfo(QJsonDocument::fromJson(json).array());
    window.UpdateButtons();
    for (const char* pszName : kButtons) {
        const QPushButton* pButton = window.FindButton(QLatin1String(pszName));
        FUZZ_CHECK(pButton);
        const QSize size = pButton->size();
        FUZZ_CHECK(size.width() > 0 && size.height() > 0 && size.width() <= QWIDGETSIZE_MAX
                   && size.height() <= QWIDGETSIZE_MAX);
    }
    return 0;
}
