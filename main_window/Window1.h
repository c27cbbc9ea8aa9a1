// The main window: tabs with the entry table, the Parsed File table and the zone map.
#pragma once

#include <QMainWindow>

class Window1 : public QMainWindow {
    Q_OBJECT
public:
    explicit Window1(QWidget *parent = nullptr);
};
