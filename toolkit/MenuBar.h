// A menu bar built in code whose items are found by name. An item is enabled
// when a handler is bound to its name (or when it is the toolkit's own item).
#pragma once

#include <QHash>
#include <QKeySequence>
#include <QMenuBar>
#include <QPointer>
#include <QUndoStack>
#include <QString>

#include <functional>

class QAction;
class QMenu;

class MenuBar : public QMenuBar {
    Q_OBJECT
public:
    using Handler = std::function<bool()>;
    // The toolkit's own commands: enabled from the start, no handler needed.
    // The edit commands act on the focused text field, which is also the
    // editor of a list cell while one is being edited; on a focused Listbox
    // with no cell being edited, Copy, Paste and Select All act on its rows.
    // Undo and Redo act on the undo stack when no text field has the focus;
    // Cut and Delete on the selected rows of a focused Listbox. Quit closes
    // the main windows first, and stays when one of them refuses.
    enum class StandardCommand { Quit, Undo, Redo, Cut, Copy, Paste, Clear, SelectAll };

    explicit MenuBar(QWidget *parent = nullptr);

    QMenu *addNamedMenu(const QString &name, const QString &caption);
    // Disabled until a handler is bound.
    QAction *addItem(QMenu *menu, const QString &name, const QString &caption,
                     const QKeySequence &shortcut = {});
    QAction *addSeparatorItem(QMenu *menu, const QString &name);
    QAction *addStandardItem(QMenu *menu, const QString &name, const QString &caption,
                             StandardCommand command, const QKeySequence &shortcut = {});
    QAction *addStandardItem(QMenu *menu, const QString &name, const QString &caption,
                             StandardCommand command, const QList<QKeySequence> &shortcuts);

    // The stack Undo and Redo work on outside text fields (not owned).
    void setUndoStack(QUndoStack *stack) { m_undoStack = stack; }
    QUndoStack *undoStack() const { return m_undoStack; }

    QAction *item(const QString &name) const;
    QMenu *menu(const QString &name) const;

    // Binds the handler to the item of that name and enables it.
    void bind(const QString &name, Handler handler);
    // Runs the bound handler as choosing the item does; false when none is bound.
    bool invoke(const QString &name);

    // The program alone sets check marks: choosing an item never toggles one.
    void setChecked(const QString &name, bool checked);
    bool isChecked(const QString &name) const;

private:
    QAction *registerItem(QMenu *menu, const QString &name, QAction *action);
    void runStandard(StandardCommand command);
    QPointer<QUndoStack> m_undoStack;

    QHash<QString, QAction *> m_items;
    QHash<QString, QMenu *> m_menus;
    QHash<QString, Handler> m_handlers;
};
