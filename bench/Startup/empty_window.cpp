// The floor of the start-up benchmark: a bare Qt Widgets program that shows one phone-sized
// window and quits after its first frame, waiting for that frame the way the application does.

#include "Platform/UI/FirstFrame.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(320, 568);
    window.show();
    pt::whenFirstFrameShown(&window, [] { QCoreApplication::quit(); });
    return app.exec();
}
