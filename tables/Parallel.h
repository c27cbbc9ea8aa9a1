// Work split over the cores: a pass over many rows or a long text runs as
// pieces on a few threads, each piece with state of its own, and its results
// are joined in order, so that they are the same whatever the thread count.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace Parallel {

// How many threads a pass uses: two for each core the process may run on
// (one alone where there is one core), at most kMaxThreads, unless
// setThreads chose a number (tests run the same pass on one thread and on
// several and compare). The first pieces of a pass wait in the kernel for
// the fresh pages of their rows: on two cores, two threads left a core idle
// a fifth of a datum pass, four threads fill it.
inline constexpr int kMaxThreads = 8;
int threads() noexcept;
// 0: as many as the cores.
void setThreads(int count) noexcept;

// Calls work(i) for every i in [0, count), on up to threads() threads (the
// caller's is one of them), and returns when all calls have returned. The
// first exception thrown is thrown again here, after every thread stopped;
// the calls not yet begun by then are skipped.
void forEach(std::size_t count, const std::function<void(std::size_t)> &work);

// What a thread writes row by row for its piece (counts, its zone, its rows'
// index) is best on cache lines no other piece's thread writes: otherwise the
// line goes back and forth between the cores at every row, and two threads
// run slower than one. A piece's state aligned so (alignas) takes lines of its
// own, two at a time, as the cores fetch them in pairs.
inline constexpr std::size_t kPieceAlignment = 128;

// About `pieces` pieces of `text`, each ending just after a line ending (the
// last at the end of the text): no line is cut, and CR LF stays together.
std::vector<std::string_view> cutAtLines(std::string_view text, std::size_t pieces);

// How many pieces a pass over `items` items gets: enough for every thread to
// keep busy, none so small that starting it costs more than its work.
std::size_t piecesFor(std::size_t items, std::size_t smallest = 4096) noexcept;
// Tests cut small inputs into many pieces: a piece then holds at least
// `items` items whatever `smallest` says (0: as the callers say).
void setSmallestPiece(std::size_t items) noexcept;

} // namespace Parallel
