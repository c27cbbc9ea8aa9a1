// The message box and file dialogs, behind one interface so that tests can
// answer them. The program reaches them only through UiServices::instance().
#pragma once

#include "FileType.h"

#include <QString>

class UiServices {
public:
    virtual ~UiServices();

    // One text, an OK button, modal.
    virtual void message(const QString &text) = 0;
    // The chosen file's path, or an empty text on cancel.
    virtual QString openFile(const FileType &type) = 0;
    virtual QString saveFile(const FileType &type, const QString &proposedName) = 0;

    static UiServices &instance();
    // Installs `services` (not owned); nullptr restores the Qt dialogs.
    static void install(UiServices *services);
};

// Qt's message box and file dialogs.
class QtUiServices final : public UiServices {
public:
    void message(const QString &text) override;
    QString openFile(const FileType &type) override;
    QString saveFile(const FileType &type, const QString &proposedName) override;
};
