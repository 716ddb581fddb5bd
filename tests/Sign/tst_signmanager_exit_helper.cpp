// A program that leaves a capture running when it ends: the facade and the device are destroyed only by
// the exit, after the application. Prints the start's result.
#include "SignManager.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int iResult = CSignManager::GetInstance()->StartSign(350, 50, 640, 480);
    std::printf("start %d window %d\n", iResult, CSignManager::GetInstance()->IsSignWindowVisable() ? 1 : 0);
    std::fflush(stdout);
    QCoreApplication::processEvents();
    return 0;
}
