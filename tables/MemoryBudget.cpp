#include "MemoryBudget.h"

#include "Parallel.h"
#include "RowStore.h"

#include <sys/mman.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace MemoryBudget {

namespace {

// A field of a /proc file such as "MemAvailable:   123456 kB", in bytes.
// Read with stdio: /proc files report a size of 0, which QFile takes for
// their end.
std::optional<std::uint64_t> procField(const char *path, std::string_view name)
{
    FILE *file = std::fopen(path, "re");
    if (!file)
        return std::nullopt;
    std::optional<std::uint64_t> value;
    char line[256];
    while (!value && std::fgets(line, sizeof line, file)) {
        if (std::strncmp(line, name.data(), name.size()) != 0)
            continue;
        char *end = nullptr;
        const unsigned long long kb = std::strtoull(line + name.size(), &end, 10);
        if (end != line + name.size())
            value = std::uint64_t(kb) * 1024;
    }
    std::fclose(file);
    return value;
}

// The table's bytes per row beyond the line's own text: the row's index
// entry, its record header and the computed cells' texts, with room to spare.
constexpr std::uint64_t kRowBytes = 96;

std::atomic<bool> unknown{false};

} // namespace

void setUnknown(bool value) noexcept { unknown.store(value); }

std::optional<std::uint64_t> available()
{
    if (unknown.load())
        return std::nullopt;
    std::optional<std::uint64_t> free = procField("/proc/meminfo", "MemAvailable:");
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        const std::uint64_t mapped = procField("/proc/self/status", "VmSize:").value_or(0);
        const std::uint64_t left = limit.rlim_cur > mapped ? limit.rlim_cur - mapped : 0;
        free = free ? std::min(*free, left) : left;
    }
    // The rows' records have a space of their own.
    if (free)
        free = std::min(*free, RowStore::recordSpaceLeft());
    return free;
}

std::uint64_t rowsNeed(std::uint64_t bytes, std::uint64_t lines, bool decodedCopy)
{
    return bytes + lines * kRowBytes + (decodedCopy ? 2 * bytes : 0);
}

std::uint64_t countLines(std::string_view text)
{
    if (text.empty())
        return 0;
    const std::vector<std::string_view> pieces =
        Parallel::cutAtLines(text, Parallel::piecesFor(text.size(), 1 << 20));
    std::atomic<std::uint64_t> endings{0};
    Parallel::forEach(pieces.size(), [&](std::size_t i) {
        const std::string_view piece = pieces[i];
        // A plain count, which the compiler turns into vector code.
        endings.fetch_add(std::uint64_t(std::count(piece.begin(), piece.end(), '\n')),
                          std::memory_order_relaxed);
    });
    // Lone CRs are rare and only make the estimate low by their count.
    return endings + (text.back() != '\n' ? 1 : 0);
}

void populate(void *data, std::size_t bytes) noexcept
{
#ifndef MADV_POPULATE_WRITE
    constexpr int MADV_POPULATE_WRITE = 23;  // Linux 5.14; older kernels refuse it
#endif
    constexpr std::uintptr_t kPage = 4096;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const auto begin = (start + kPage - 1) & ~(kPage - 1);
    const auto end = (start + bytes) & ~(kPage - 1);
    if (end <= begin)
        return;
    // No huge pages asked for, though they would take a five-hundredth of
    // the faults: virtual machines that hand freed memory back to their host
    // hand back whole free 2 MiB blocks, so a fresh huge page is one whose
    // every 4 KiB the host must find again. After the machine idled, that
    // tripled the time of a first import preview of a million lines.
    madvise(reinterpret_cast<void *>(begin), end - begin, MADV_POPULATE_WRITE);
}

QString sizeText(std::uint64_t bytes)
{
    constexpr double kMB = 1024.0 * 1024.0;
    const double mb = double(bytes) / kMB;
    if (mb >= 1024)
        return QStringLiteral("about %1 GB").arg(mb / 1024, 0, 'f', 1);
    return QStringLiteral("about %1 MB").arg(std::max(1.0, mb), 0, 'f', 0);
}

QString refusal(const QString &what, std::uint64_t need)
{
    const std::optional<std::uint64_t> free = available();
    if (!free || need <= *free)
        return {};
    return QStringLiteral("%1 needs %2 of memory, but only %3 is free. Nothing was changed.")
        .arg(what, sizeText(need), sizeText(*free));
}

} // namespace MemoryBudget
