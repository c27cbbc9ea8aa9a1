// The message box and file dialogs, behind one interface so that tests can
// answer them. The program reaches them only through UiServices::instance().
#pragma once

#include "FileType.h"

#include <QString>

class QWidget;
class WorkProgress;

class UiServices {
public:
    virtual ~UiServices();

    // One text, an OK button, modal.
    virtual void message(const QString &text) = 0;
    // One text with Yes and No, modal; true for Yes.
    virtual bool question(const QString &text) = 0;
    // The chosen file's path, or an empty text on cancel.
    virtual QString openFile(const FileType &type) = 0;
    virtual QString saveFile(const FileType &type, const QString &proposedName) = 0;
    // "Save changes to ...?": Save, Discard or Cancel (also Escape).
    enum class SaveChoice { Save, Discard, Cancel };
    virtual SaveChoice askSaveChanges(const QString &text) = 0;

    // Long work (runLongWork) is about to start on another thread.
    virtual void workStarts(const QString &name, WorkProgress &progress);
    // Returns once progress.finished(), keeping the window painted; after
    // half a second shows the work's name, its progress and Cancel, which
    // calls progress.cancel().
    virtual void watchWork(const QString &name, WorkProgress &progress) = 0;

    static UiServices &instance();
    // Installs `services` (not owned); nullptr restores the Qt dialogs.
    static void install(UiServices *services);
};

// The window a message box or dialog opened now belongs to and is centred over:
// the modal dialog in front, else the active window (for a floating tool
// window, the window under it), else the main window.
QWidget *dialogParent();

// Makes the folder of `path` the one the next open or save dialog starts in.
void rememberFolder(const QString &path);

// Qt's message box and file dialogs. Open and save dialogs start in the folder
// used last (kept in QSettings).
class QtUiServices final : public UiServices {
public:
    void message(const QString &text) override;
    bool question(const QString &text) override;
    QString openFile(const FileType &type) override;
    QString saveFile(const FileType &type, const QString &proposedName) override;
    SaveChoice askSaveChanges(const QString &text) override;
    void watchWork(const QString &name, WorkProgress &progress) override;
};
