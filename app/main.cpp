#include "main_window/Window1.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Window1 window;
    window.show();
    return app.exec();
}
