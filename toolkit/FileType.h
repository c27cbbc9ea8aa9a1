#pragma once

#include <QString>
#include <QStringList>

// A file type that open and save dialogs filter with.
struct FileType {
    QString name;            // "text/plain": the filter dialogs refer to
    QStringList extensions;  // with their dot: ".txt", ".asc", ...
    QString macType;
    QString macCreator;
    QString uniformTypeIdentifier;
    QString mimeType;
};
