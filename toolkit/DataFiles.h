// Where the program's data files (the zone map picture) are found, whether it
// runs from its build folder or from an installed tree.
#pragma once

#include <QString>
#include <QStringList>

// The folders searched, in order: the executable's own folder (a build tree),
// ../share/korvane beside it (an installed tree moved as a whole), then the
// data folder of the prefix the program was built for.
QStringList dataFileFolders();

// The full path of the data file `name`, or an empty text when none of the
// folders holds it.
QString dataFilePath(const QString &name);
