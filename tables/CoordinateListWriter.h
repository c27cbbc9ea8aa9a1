// Writes tables as tab-separated coordinate lists.
#pragma once

#include "CoordinateList.h"

#include <cstdint>

class ListboxModel;
class QIODevice;

namespace CoordinateList {

// The mode's header line, then the mode's columns of every checked row.
// Returns the number of unchecked rows left out. Write errors are left in
// `out` for the caller to find.
std::int64_t writeEntryTable(QIODevice &out, const ListboxModel &table, SaveMode mode);
// The same without the header line, for a table written a part at a time.
std::int64_t writeEntryRows(QIODevice &out, const ListboxModel &table, SaveMode mode);

// Every row, columns 1 to the last, without a header.
void writeWholeTable(QIODevice &out, const ListboxModel &table);

} // namespace CoordinateList
