// The program's one menu bar: every menu and item, in order, with its name,
// caption, access key and shortcut. Items with a handler of the program's own
// stay disabled until their handler is bound.
#pragma once

#include "MenuBar.h"

MenuBar *createMenuBar1(QWidget *parent = nullptr);
