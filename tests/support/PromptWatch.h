// Records which dialogs were shown. A dialog that no whenModal() awaits is
// cancelled at once, so that a wrong path fails the test instead of hanging it.
#pragma once

#include <QObject>
#include <QStringList>

class PromptWatch : public QObject {
public:
    // Watches every dialog of the application while it lives.
    PromptWatch();
    ~PromptWatch() override;

    QStringList shown;       // class names of the dialogs shown, in order
    QStringList unexpected;  // those cancelled because nothing awaited them

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
