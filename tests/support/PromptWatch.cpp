/*
 * An application-wide event filter notes each dialog window as it is shown and rejects it if no
 * waiter would take it.
 */
#include "PromptWatch.h"

#include "ModalHelper.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>

PromptWatch::PromptWatch() { qApp->installEventFilter(this); }

PromptWatch::~PromptWatch()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

bool PromptWatch::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show) {
        if (auto *dialog = qobject_cast<QDialog *>(watched); dialog && dialog->isWindow()) {
            const QString name = QString::fromLatin1(dialog->metaObject()->className());
            shown << name;
            if (!ModalHelper::isExpected(dialog)) {
                unexpected << name;
                // Left to the event loop, because exec() enters its loop only after showing the
                // dialog.
                QTimer::singleShot(0, dialog, [dialog] { dialog->reject(); });
            }
        }
    }
    return false;
}
