// Writes tables as tab-separated coordinate lists.
#pragma once

#include "CoordinateList.h"

#include <cstdint>

class ListboxModel;
class QIODevice;

namespace CoordinateList {

struct WriteResult {
    // False when the device took less than it was given: the output is
    // incomplete and `out`'s error string says why.
    bool written = true;
    // Unchecked rows left out.
    std::int64_t skipped = 0;
};

// The mode's header line, then the mode's columns of every checked row.
// Writing stops at the first failed write.
WriteResult writeEntryTable(QIODevice &out, const ListboxModel &table, SaveMode mode);
// The same without the header line, for a table written a part at a time.
WriteResult writeEntryRows(QIODevice &out, const ListboxModel &table, SaveMode mode);

// Every row, columns 1 to the last, without a header.
WriteResult writeWholeTable(QIODevice &out, const ListboxModel &table);

} // namespace CoordinateList
