#include "UiServices.h"

#include "LongWork.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QMessageBox>
#include <QProgressDialog>
#include <QSettings>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {
QtUiServices qtServices;
UiServices *current = &qtServices;

const QString folderKey = QStringLiteral("dialogs/folder");

// Point lists and tables often come with these endings; every text filter offers them.
const QStringList tableEndings{QStringLiteral(".tsv"), QStringLiteral(".csv"),
                               QStringLiteral(".dat"), QStringLiteral(".xyz")};

// "Text (*.txt *.asc ...)" and, since lists often carry other endings, all files.
QString filterFor(const FileType &type)
{
    QStringList patterns;
    for (const QString &ext : type.extensions + tableEndings) {
        const QString pattern = QLatin1Char('*') + ext;
        if (!patterns.contains(pattern))
            patterns << pattern;
    }
    return QStringLiteral("%1 (%2);;%3 (*)")
        .arg(type.name, patterns.join(QLatin1Char(' ')), QObject::tr("All files"));
}

// The folder of the file chosen last in any open or save dialog.
QString lastFolder() { return QSettings().value(folderKey).toString(); }

} // namespace

void rememberFolder(const QString &path)
{
    if (!path.isEmpty())
        QSettings().setValue(folderKey, QFileInfo(path).absolutePath());
}

UiServices::~UiServices() = default;

void UiServices::workStarts(const QString &, WorkProgress &) {}

namespace {

// While work runs no window closes (the work reads what it shows), except the
// progress dialog, whose close is a Cancel.
class HoldCloses final : public QObject {
public:
    HoldCloses() { QCoreApplication::instance()->installEventFilter(this); }
    ~HoldCloses() override { QCoreApplication::instance()->removeEventFilter(this); }
    QObject *allowed = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Close || watched == allowed || !watched->isWidgetType())
            return false;
        event->ignore();
        return true;
    }
};

} // namespace

void QtUiServices::watchWork(const QString &name, WorkProgress &progress)
{
    HoldCloses holdCloses;
    constexpr int kShowAfterMs = 500;
    constexpr int kSteps = 1000;
    QElapsedTimer clock;
    clock.start();
    // Wakes the loop to show the dialog and move its bar; the work's end
    // wakes it too.
    QTimer tick;
    tick.start(40);
    std::unique_ptr<QProgressDialog> dialog;
    while (!progress.finished()) {
        if (!dialog && clock.elapsed() >= kShowAfterMs) {
            dialog = std::make_unique<QProgressDialog>(name, QStringLiteral("Cancel"), 0, kSteps,
                                                       dialogParent());
            dialog->setWindowTitle(name);
            holdCloses.allowed = dialog.get();
            dialog->setWindowModality(Qt::ApplicationModal);
            dialog->setAutoClose(false);
            dialog->setAutoReset(false);
            dialog->setMinimumDuration(0);
            QObject::connect(dialog.get(), &QProgressDialog::canceled, dialog.get(),
                             [&progress] { progress.cancel(); });
            dialog->show();
        }
        if (dialog && !dialog->wasCanceled()) {
            // A lead-in (a recovery copy first) stands ahead of the rows.
            const std::int64_t lead = progress.leadInTotal(), rows = progress.total();
            if (rows <= 0)
                dialog->setRange(0, 0);  // unknown length: a bar that moves to and fro
            else
                dialog->setValue(int((std::min(progress.leadInDone(), lead)
                                      + std::min(progress.done(), rows))
                                     * kSteps / (lead + rows)));
        }
        // Until the dialog stands in front, the user's clicks and keys wait:
        // the work reads what they would change.
        QCoreApplication::processEvents(
            dialog ? QEventLoop::WaitForMoreEvents
                   : QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents);
    }
}

UiServices &UiServices::instance() { return *current; }

void UiServices::install(UiServices *services) { current = services ? services : &qtServices; }

QWidget *dialogParent()
{
    QWidget *window = QApplication::activeModalWidget();
    if (!window)
        window = QApplication::activeWindow();
    // A floating tool window such as About belongs to the window it floats over.
    while (window && window->windowType() == Qt::Tool && window->parentWidget())
        window = window->parentWidget()->window();
    if (window)
        return window;
    // Nothing of ours is active (the window manager gave the focus elsewhere).
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->isVisible() && qobject_cast<QMainWindow *>(top))
            return top;
    return nullptr;
}

void QtUiServices::message(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, QString(), text, QMessageBox::Ok, dialogParent());
    box.exec();
}

bool QtUiServices::question(const QString &text)
{
    QMessageBox box(QMessageBox::Question, QString(), text, QMessageBox::Yes | QMessageBox::No,
                    dialogParent());
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

QString QtUiServices::openFile(const FileType &type)
{
    const QString path = QFileDialog::getOpenFileName(dialogParent(), QString(), lastFolder(),
                                                      filterFor(type));
    rememberFolder(path);
    return path;
}

QString QtUiServices::saveFile(const FileType &type, const QString &proposedName)
{
    const QString folder = lastFolder();
    QFileDialog dialog(dialogParent(), QString(),
                       folder.isEmpty() ? proposedName : QDir(folder).filePath(proposedName),
                       filterFor(type));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // A name typed without an ending gets the type's first one, so that the
    // open dialog's filter shows the file later.
    if (!type.extensions.isEmpty())
        dialog.setDefaultSuffix(type.extensions.first().mid(1));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString path = dialog.selectedFiles().first();
    rememberFolder(path);
    return path;
}

UiServices::SaveChoice QtUiServices::askSaveChanges(const QString &text)
{
    QMessageBox box(QMessageBox::Warning, QString(), text,
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                    dialogParent());
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Save: return SaveChoice::Save;
    case QMessageBox::Discard: return SaveChoice::Discard;
    default: return SaveChoice::Cancel;
    }
}
