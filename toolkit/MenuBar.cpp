/*
 * Builds a menu bar whose menus and items are looked up by name, and sends each triggered item one
 * of two ways. An ordinary item runs the handler bound to its name; a standard item goes to
 * runStandard, which picks its target from the keyboard focus at that moment. Items and handlers
 * sit in separate maps, so addItem and bind may come in either order: whichever comes second
 * enables the action.
 */
#include "MenuBar.h"

#include "Listbox.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextEdit>

#include <type_traits>

namespace {

using Command = MenuBar::StandardCommand;

// QLineEdit, QTextEdit and QPlainTextEdit share these slots but no base class
// that has them; only deleting differs.
template <typename TextEdit>
void apply(TextEdit *edit, Command command)
{
    const bool editable = !edit->isReadOnly();
    switch (command) {
    case Command::Undo: if (editable) edit->undo(); break;
    case Command::Redo: if (editable) edit->redo(); break;
    // A read-only field keeps its text but still yields a copy of the selection.
    case Command::Cut: if (editable) edit->cut(); else edit->copy(); break;
    case Command::Copy: edit->copy(); break;
    case Command::Paste: if (editable) edit->paste(); break;
    case Command::Clear:
        if constexpr (std::is_same_v<TextEdit, QLineEdit>) {
            if (editable)
                edit->del();
        } else if (editable) {
            // textCursor() returns a copy, so the moved cursor has to be set back on the editor.
            // With nothing selected the character after the cursor goes, as with QLineEdit::del:
            // with the cursor between b and c, "abcd" becomes "abd". At the end of the text the
            // move fails and nothing is removed.
            QTextCursor cursor = edit->textCursor();
            if (!cursor.hasSelection())
                cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
            edit->setTextCursor(cursor);
        }
        break;
    case Command::SelectAll: edit->selectAll(); break;
    // runStandard returns before it gets here with Quit; the case only completes the switch.
    case Command::Quit: break;
    }
}

} // namespace

MenuBar::MenuBar(QWidget *parent) : QMenuBar(parent) {}

QMenu *MenuBar::addNamedMenu(const QString &name, const QString &caption)
{
    auto *menu = addMenu(caption);
    menu->setObjectName(name);
    m_menus.insert(name, menu);
    return menu;
}

// A separator is already in the menu, since addSeparator both creates and inserts it. Registering
// a name twice leaves both actions in the menu, but item() then finds only the later one.
QAction *MenuBar::registerItem(QMenu *menu, const QString &name, QAction *action)
{
    action->setObjectName(name);
    if (!action->isSeparator())
        menu->addAction(action);
    m_items.insert(name, action);
    return action;
}

QAction *MenuBar::addItem(QMenu *menu, const QString &name, const QString &caption,
                          const QKeySequence &shortcut)
{
    auto *action = new QAction(caption, menu);
    action->setShortcut(shortcut);
    action->setEnabled(m_handlers.contains(name));
    connect(action, &QAction::triggered, this, [this, action, name] {
        // Qt toggles a checkable action before it reports the trigger; the
        // check marks belong to the handlers, so undo that.
        if (action->isCheckable()) {
            // A ticked item arrives here already cleared and is ticked again, so a handler that
            // calls isChecked sees the state from before the click. The blocker keeps this second
            // flip from emitting toggled.
            const QSignalBlocker block(action);
            action->setChecked(!action->isChecked());
        }
        invoke(name);
    });
    return registerItem(menu, name, action);
}

QAction *MenuBar::addSeparatorItem(QMenu *menu, const QString &name)
{
    return registerItem(menu, name, menu->addSeparator());
}

QAction *MenuBar::addStandardItem(QMenu *menu, const QString &name, const QString &caption,
                                  StandardCommand command, const QKeySequence &shortcut)
{
    // An empty shortcut becomes an empty list, not a list holding one empty sequence.
    return addStandardItem(menu, name, caption, command,
                           shortcut.isEmpty() ? QList<QKeySequence>{} : QList{shortcut});
}

QAction *MenuBar::addStandardItem(QMenu *menu, const QString &name, const QString &caption,
                                  StandardCommand command, const QList<QKeySequence> &shortcuts)
{
    auto *action = new QAction(caption, menu);
    action->setShortcuts(shortcuts);
    if (command == StandardCommand::Quit)
        action->setMenuRole(QAction::QuitRole);
    // No handler is involved, so a standard item is enabled from the start, and its name serves
    // only for lookup.
    connect(action, &QAction::triggered, this, [this, command] { runStandard(command); });
    return registerItem(menu, name, action);
}

void MenuBar::runStandard(StandardCommand command)
{
    if (command == StandardCommand::Quit) {
        // Each main window may ask about unsaved work; Cancel keeps it, and
        // the program, open.
        for (QWidget *top : QApplication::topLevelWidgets())
            if (qobject_cast<QMainWindow *>(top) && top->isVisible() && !top->close())
                return;
        QCoreApplication::quit();
        return;
    }
    QWidget *focus = QApplication::focusWidget();
    // With an editor open, the command goes on to that editor as if it had the focus itself.
    if (auto *list = qobject_cast<Listbox *>(focus)) {
        if (QWidget *editor = list->cellEditor()) {
            focus = editor;
        } else {
            switch (command) {
            case StandardCommand::Copy: list->copyRows(); break;
            case StandardCommand::Paste: list->pasteRows(); break;
            case StandardCommand::SelectAll: list->selectAllRows(); break;
            case StandardCommand::Cut: list->cutRows(); break;
            case StandardCommand::Clear: list->deleteRows(); break;
            default: break;
            }
            // Undo and Redo go on with a null focus, so they count as outside a text field and
            // reach the undo stack below.
            if (command != StandardCommand::Undo && command != StandardCommand::Redo)
                return;
            focus = nullptr;
        }
    }
    // A combo box that is not editable has no line edit; the null pointer then fails every cast
    // below.
    if (auto *combo = qobject_cast<QComboBox *>(focus))
        focus = combo->lineEdit();
    // A text field keeps Undo and Redo to itself, even when read-only, so they never change the
    // table while the user is in a field.
    const bool textField = qobject_cast<QLineEdit *>(focus) || qobject_cast<QTextEdit *>(focus)
                           || qobject_cast<QPlainTextEdit *>(focus);
    if (!textField && (command == StandardCommand::Undo || command == StandardCommand::Redo)) {
        // Not while a modal window is up: the table behind it is not the
        // user's to change then.
        if (m_undoStack && !QApplication::activeModalWidget()) {
            if (command == StandardCommand::Undo)
                m_undoStack->undo();
            else
                m_undoStack->redo();
        }
        return;
    }
    // Item views other than Listbox respond only to Select All, and remaining widgets to nothing.
    if (auto *edit = qobject_cast<QLineEdit *>(focus))
        apply(edit, command);
    else if (auto *text = qobject_cast<QTextEdit *>(focus))
        apply(text, command);
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(focus))
        apply(plain, command);
    else if (auto *view = qobject_cast<QAbstractItemView *>(focus);
             view && command == StandardCommand::SelectAll)
        view->selectAll();
}

QAction *MenuBar::item(const QString &name) const { return m_items.value(name); }

QMenu *MenuBar::menu(const QString &name) const { return m_menus.value(name); }

void MenuBar::bind(const QString &name, Handler handler)
{
    m_handlers.insert(name, std::move(handler));
    if (QAction *action = item(name))
        action->setEnabled(true);
}

// False means either that no handler is bound or that the handler returned false. Whether the
// action is enabled is not looked at.
bool MenuBar::invoke(const QString &name)
{
    const auto found = m_handlers.constFind(name);
    if (found == m_handlers.cend())
        return false;
    // A copy, so that a handler may rebind its own item while it runs.
    const Handler handler = found.value();
    return handler();
}

// The first call makes the item checkable, whichever state is given. Setting the mark does not
// emit triggered, so the item's handler does not run; an unknown name is ignored.
void MenuBar::setChecked(const QString &name, bool checked)
{
    if (QAction *action = item(name)) {
        action->setCheckable(true);
        action->setChecked(checked);
    }
}

bool MenuBar::isChecked(const QString &name) const
{
    const QAction *action = item(name);
    return action && action->isChecked();
}
