/*
 * Builds the whole menu bar in one pass; the order of the calls is the order on screen. Items come
 * in two kinds: standard ones carry a Command, and the others carry only a name, by which the
 * application later binds a handler or sets a check mark. Those names are therefore keys shared
 * with App, which uses "WindowAbout" and "UTMZoneVariable" among others, and renaming one here
 * means renaming it there.
 */
#include "MenuBar1.h"

#include <QMenu>

MenuBar *createMenuBar1(QWidget *parent)
{
    using Command = MenuBar::StandardCommand;
    // With no parent given, as App calls it, the bar belongs to nobody until it is handed to the
    // main window.
    auto *bar = new MenuBar(parent);
    bar->setObjectName(QStringLiteral("MenuBar1"));
    auto key = [](const char *text) { return QKeySequence(QString::fromLatin1(text)); };

    // The first text is the internal name, the second the caption, where & marks the access key.
    QMenu *file = bar->addNamedMenu(QStringLiteral("FileMenu"), QStringLiteral("&File"));
    bar->addItem(file, QStringLiteral("FileNew"), QStringLiteral("New"), key("Ctrl+N"));
    bar->addItem(file, QStringLiteral("FileOpen"), QStringLiteral("Open"), key("Ctrl+O"));
    bar->addItem(file, QStringLiteral("FileImportDataTable"), QStringLiteral("Import Data Table"),
                 key("Ctrl+Shift+O"));
    bar->addSeparatorItem(file, QStringLiteral("UntitledSeparator0"));
    bar->addItem(file, QStringLiteral("FileSaveTable"), QStringLiteral("Save Table"), key("Ctrl+S"));
    bar->addItem(file, QStringLiteral("FileSaveUTM"), QStringLiteral("Save UTM"),
                 key("Ctrl+Shift+S"));
    bar->addItem(file, QStringLiteral("FileSaveLongLatitude"), QStringLiteral("Save Long-Latitude"));
    bar->addSeparatorItem(file, QStringLiteral("UntitledSeparator"));
    bar->addStandardItem(file, QStringLiteral("FileQuit"), QStringLiteral("E&xit"), Command::Quit);

    QMenu *edit = bar->addNamedMenu(QStringLiteral("EditMenu"), QStringLiteral("&Edit"));
    bar->addStandardItem(edit, QStringLiteral("EditUndo"), QStringLiteral("&Undo"), Command::Undo,
                         key("Ctrl+Z"));
    // Ctrl+Shift+Z where the desktop says so, and Ctrl+Y as many programs have it.
    bar->addStandardItem(edit, QStringLiteral("EditRedo"), QStringLiteral("&Redo"), Command::Redo,
                         QList{key("Ctrl+Shift+Z"), key("Ctrl+Y")});
    // A separator, whatever its name suggests; so is UntitledMenu0 below.
    bar->addSeparatorItem(edit, QStringLiteral("UntitledMenu1"));
    bar->addStandardItem(edit, QStringLiteral("EditCut"), QStringLiteral("Cu&t"), Command::Cut,
                         key("Ctrl+X"));
    bar->addStandardItem(edit, QStringLiteral("EditCopy"), QStringLiteral("&Copy"), Command::Copy,
                         key("Ctrl+C"));
    bar->addStandardItem(edit, QStringLiteral("EditPaste"), QStringLiteral("&Paste"),
                         Command::Paste, key("Ctrl+V"));
    // The caption reads Delete but the command is Clear, and no shortcut is passed for it.
    bar->addStandardItem(edit, QStringLiteral("EditClear"), QStringLiteral("&Delete"),
                         Command::Clear);
    bar->addSeparatorItem(edit, QStringLiteral("UntitledMenu0"));
    bar->addStandardItem(edit, QStringLiteral("EditSelectAll"), QStringLiteral("Select &All"),
                         Command::SelectAll, key("Ctrl+A"));

    QMenu *zone = bar->addNamedMenu(QStringLiteral("UTMZoneMenu"), QStringLiteral("UTM Zone"));
    // Fixed and Variable are two states of one setting; App checks Variable at start, when it also
    // sets FixedUTMZone to false.
    bar->addItem(zone, QStringLiteral("UTMZoneFixed"), QStringLiteral("Fixed"));
    bar->addItem(zone, QStringLiteral("UTMZoneVariable"), QStringLiteral("Variable"));

    QMenu *window = bar->addNamedMenu(QStringLiteral("WindowMenu"), QStringLiteral("Window"));
    // App's handlers for this item and the next check one and uncheck the other by name, so the
    // marks follow the tab shown. About opens a window instead and gets no mark there.
    bar->addItem(window, QStringLiteral("WindowDataTable"), QStringLiteral("Data Table"));
    bar->addItem(window, QStringLiteral("WindowUTMZones"), QStringLiteral("UTM Zones Map"));
    bar->addItem(window, QStringLiteral("WindowAbout"), QStringLiteral("About"));

    QMenu *help = bar->addNamedMenu(QStringLiteral("HelpMenu"), QStringLiteral("&Help"));
    // A standard key rather than a spelled-out one, so the platform decides which key opens the
    // help.
    bar->addItem(help, QStringLiteral("HelpUserGuide"), QStringLiteral("User Guide"),
                 QKeySequence(QKeySequence::HelpContents));
    return bar;
}
