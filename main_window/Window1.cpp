#include "main_window/Window1.h"

Window1::Window1(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Untitled"));
    resize(816, 695);
}
