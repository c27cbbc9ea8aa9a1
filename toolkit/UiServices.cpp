#include "UiServices.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace {
QtUiServices qtServices;
UiServices *current = &qtServices;

// "Text (*.txt *.asc ...)" and, since lists often carry other endings, all files.
QString filterFor(const FileType &type)
{
    QStringList patterns;
    for (const QString &ext : type.extensions)
        patterns << QLatin1Char('*') + ext;
    return QStringLiteral("%1 (%2);;%3 (*)")
        .arg(type.name, patterns.join(QLatin1Char(' ')), QObject::tr("All files"));
}
} // namespace

UiServices::~UiServices() = default;

UiServices &UiServices::instance() { return *current; }

void UiServices::install(UiServices *services) { current = services ? services : &qtServices; }

void QtUiServices::message(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, QString(), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

QString QtUiServices::openFile(const FileType &type)
{
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), QString(), QString(),
                                        filterFor(type));
}

QString QtUiServices::saveFile(const FileType &type, const QString &proposedName)
{
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), QString(), proposedName,
                                        filterFor(type));
}
