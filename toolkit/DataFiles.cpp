/*
 * Builds the ordered folder list afresh for each lookup and returns the first regular file of that
 * name, so the order decides which copy wins.
 */
#include "DataFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QStringList dataFileFolders()
{
    const QString bin = QCoreApplication::applicationDirPath();
    QStringList folders{bin, QDir::cleanPath(bin + QStringLiteral("/../share/korvane"))};
#ifdef KORVANE_DATA_DIR
    const QString installed = QDir::cleanPath(QStringLiteral(KORVANE_DATA_DIR));
    // A prefix that matches a folder already listed is not searched twice.
    if (!folders.contains(installed))
        folders << installed;
#endif
    return folders;
}

QString dataFilePath(const QString &name)
{
    for (const QString &folder : dataFileFolders()) {
        const QFileInfo file(QDir(folder), name);
        if (file.isFile())
            return file.absoluteFilePath();
    }
    return {};
}
