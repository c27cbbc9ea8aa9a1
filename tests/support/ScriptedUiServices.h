// UI services for tests: answers file dialogs from a queue and records every
// message and dialog that was asked for.
#pragma once

#include "LongWork.h"
#include "UiServices.h"

#include <QList>
#include <QStringList>

#include <thread>

class ScriptedUiServices final : public UiServices {
public:
    ScriptedUiServices() { UiServices::install(this); }
    ~ScriptedUiServices() override { UiServices::install(nullptr); }

    void message(const QString &text) override { messages << text; }
    bool question(const QString &text) override
    {
        questions << text;
        return !questionAnswers.isEmpty() && questionAnswers.takeFirst();
    }
    QString openFile(const FileType &type) override
    {
        openDialogs << type.name;
        openExtensions << type.extensions;
        return openAnswers.isEmpty() ? QString() : openAnswers.takeFirst();
    }
    QString saveFile(const FileType &type, const QString &proposedName) override
    {
        saveDialogs << type.name + QLatin1Char('|') + proposedName;
        return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
    }

    SaveChoice askSaveChanges(const QString &text) override
    {
        saveQuestions << text;
        return saveChoices.isEmpty() ? SaveChoice::Discard : saveChoices.takeFirst();
    }

    // Long work: a scripted Cancel at an exact count of the work's
    // progress, never at a time.
    void workStarts(const QString &name, WorkProgress &progress) override
    {
        works << name;
        const qint64 at = cancelAtProgress.isEmpty() ? -1 : cancelAtProgress.takeFirst();
        if (at == 0)
            progress.cancel();  // pressed as the work starts, before any progress
        else if (at > 0)
            progress.cancelAt(at);
    }
    void watchWork(const QString &, WorkProgress &progress) override
    {
        progress.waitFinished();
        workTotals << progress.total();
        workDone << progress.done();
        workLeadIns << progress.leadInDone();
    }

    QStringList works;               // the name of each long work, in order
    // next: Cancel once progress reaches it (0: at once); -1 or none: never
    QList<qint64> cancelAtProgress;
    QList<qint64> workTotals;        // each work's total and how far it came
    QList<qint64> workDone;
    QList<qint64> workLeadIns;       // and how far the work done ahead of it came

    QList<SaveChoice> saveChoices;  // next answers; none left: Discard
    QStringList saveQuestions;      // "Save changes to ...?" texts asked
    QStringList openAnswers;  // next answers; an empty text means Cancel
    QStringList saveAnswers;
    QStringList messages;     // texts of the message boxes, in order
    QStringList questions;    // texts of the Yes/No questions, in order
    QList<bool> questionAnswers;  // next answers; none left means No
    QStringList openDialogs;  // file type of each open dialog
    QList<QStringList> openExtensions;  // the endings each open dialog offered
    QStringList saveDialogs;  // "type|proposed name" of each save dialog
};
