/*
 * Splits work over threads: piecesFor picks how many pieces an input is worth, cutAtLines cuts a
 * text into pieces that end at line ends, and forEach runs a function once per index on the
 * calling thread and its helpers. The two atomics at the top override the automatic thread count
 * and smallest piece for the whole process, with 0 meaning no override.
 */
#include "Parallel.h"

#include "VectorState.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>

#ifdef __linux__
#include <sched.h>
#endif

namespace Parallel {

namespace {

std::atomic<int> chosenThreads{0};
std::atomic<std::size_t> chosenSmallest{0};

} // namespace

namespace {

// The cores this process may run on: a process bound to some of them
// (taskset, a container's cpuset) gains nothing from threads beyond those.
int usableCores() noexcept
{
#ifdef __linux__
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        if (const int count = CPU_COUNT(&set); count > 0)
            return count;
#endif
    // May be 0 when the count is unknown; threads() raises that to 1.
    return int(std::thread::hardware_concurrency());
}

} // namespace

int threads() noexcept
{
    if (const int chosen = chosenThreads.load(std::memory_order_relaxed))
        return chosen;
    // Worked out once, so a later change of the process's affinity goes unnoticed. Four usable
    // cores give 8 threads, if kMaxThreads allows; a single core gives 1, which makes forEach run
    // serially.
    static const int cores = [] {
        const int usable = std::max(usableCores(), 1);
        return std::min(usable > 1 ? 2 * usable : 1, kMaxThreads);
    }();
    return cores;
}

void setThreads(int count) noexcept
{
    // Zero or a negative count brings back the automatic choice.
    chosenThreads.store(std::clamp(count, 0, kMaxThreads), std::memory_order_relaxed);
}

void forEach(std::size_t count, const std::function<void(std::size_t)> &work)
{
    // The caller works too, so 8 threads and 3 items need 2 helpers; the test keeps a count of 0
    // from wrapping around.
    const std::size_t helpers =
        std::min<std::size_t>(std::size_t(threads()), count) - (count > 0 ? 1 : 0);
    if (helpers == 0) {
        for (std::size_t i = 0; i < count; ++i) {
            cleanVectorState();
            work(i);
        }
        return;
    }
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr error;
    std::mutex errorLock;
    const auto run = [&] {
        for (;;) {
            // Threads draw indices as they become free, so uneven items balance out, but the order
            // of items is not fixed.
            const std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
            if (i >= count || failed.load(std::memory_order_relaxed))
                return;
            try {
                cleanVectorState();
                work(i);
            } catch (...) {
                const std::lock_guard lock(errorLock);
                if (!error)
                    error = std::current_exception();
                // Items already running finish, no further ones start, and only the first
                // exception reaches the caller.
                failed.store(true, std::memory_order_relaxed);
            }
        }
    };
    {
        std::vector<std::jthread> pool;
        pool.reserve(helpers);
        try {
            for (std::size_t t = 0; t < helpers; ++t)
                pool.emplace_back(run);
        } catch (const std::system_error &) {
            // No thread to be had: the caller's does the rest.
        }
        run();
    }  // the pool joins here
    if (error)
        std::rethrow_exception(error);
}

std::vector<std::string_view> cutAtLines(std::string_view text, std::size_t pieces)
{
    std::vector<std::string_view> cut;
    pieces = std::max<std::size_t>(pieces, 1);
    // The added 1 keeps the step above zero and the number of pieces within the one asked for.
    const std::size_t step = text.size() / pieces + 1;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = std::min(start + step, text.size());
        if (end < text.size()) {
            // On to the end of the line the cut falls in; an LF after a CR
            // belongs to the same ending.
            const char *p = text.data();
            // Starting at the piece's last byte leaves a cut that already follows a line ending in
            // place. "a\nb\nc" in two pieces has step 3 and gives "a\nb\n" and "c".
            std::size_t i = end - 1;
            while (i < text.size() && p[i] != '\n' && p[i] != '\r')
                ++i;
            if (i < text.size() && p[i] == '\r' && i + 1 < text.size() && p[i + 1] == '\n')
                ++i;
            end = std::min(i + 1, text.size());
        }
        cut.push_back(text.substr(start, end - start));
        start = end;
    }
    return cut;
}

void setSmallestPiece(std::size_t items) noexcept
{
    chosenSmallest.store(items, std::memory_order_relaxed);
}

std::size_t piecesFor(std::size_t items, std::size_t smallest) noexcept
{
    if (const std::size_t chosen = chosenSmallest.load(std::memory_order_relaxed))
        smallest = chosen;
    const std::size_t most = std::size_t(threads()) * 4;
    // Ten items with a smallest piece of 4 make 2 pieces. Up to four pieces per thread let quick
    // threads take over from slow ones.
    return std::clamp<std::size_t>(items / std::max<std::size_t>(smallest, 1), 1, most);
}

} // namespace Parallel
