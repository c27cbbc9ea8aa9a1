// Whether work that needs much memory can have it, asked before anything
// changes: a file that would not fit is refused with the size it needs
// instead of failing halfway and losing the tables that were open.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace MemoryBudget {

// Bytes this process can still take: the system's available memory, or what
// an address-space limit (RLIMIT_AS) leaves of it, and never more than the
// tables' record space has left. Empty when the memory cannot be told.
std::optional<std::uint64_t> available();
// Tests make available() empty, to run into a limit rather than be refused.
void setUnknown(bool unknown) noexcept;

// What holding the rows of a text of `bytes` bytes and `lines` lines costs,
// on top of the text itself: a table row per line and what reading takes
// meanwhile (a decoded copy when the text must be decoded).
std::uint64_t rowsNeed(std::uint64_t bytes, std::uint64_t lines, bool decodedCopy);

// Lines in `text` (line endings counted as the reader counts them, one more
// when the last line has none), counted on every core.
std::uint64_t countLines(std::string_view text);

// Gives fresh memory its pages in one call into the kernel instead of a
// fault per page, which costs several times more on virtual machines. Does
// nothing where the system cannot.
void populate(void *data, std::size_t bytes) noexcept;
// The huge page: blocks aligned to it can have them where the system gives
// huge pages to all memory.
constexpr std::size_t kHugePage = std::size_t(2) << 20;

// "about 1.2 GB", "about 350 MB": sizes as a message gives them.
QString sizeText(std::uint64_t bytes);

// The message for work that needs more than there is, or an empty text when
// it fits (or nobody can tell). `what` names the work: "The file "a.txt""
// or "The pasted text".
QString refusal(const QString &what, std::uint64_t need);

} // namespace MemoryBudget
