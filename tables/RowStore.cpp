#include "RowStore.h"

#include "MemoryBudget.h"
#include "Parallel.h"
#include "WorkProgress.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <new>
#include <utility>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#define KORVANE_MAPPED_BLOCKS 1
#else
#define KORVANE_MAPPED_BLOCKS 0
#endif

namespace {

#if KORVANE_MAPPED_BLOCKS
constexpr std::size_t kMappedBlock = 256 * 1024;
#endif

// Every store's records lie in one space of 4 GiB for the whole program, cut
// into slots of 64 KiB: a row names its record by slot and offset in 32 bits
// instead of a 64-bit address. A block takes as many slots in a row as it
// spans, and the slots' bases follow it if it moves.
constexpr unsigned kOffsetBits = 16;
constexpr std::size_t kSlotBytes = std::size_t(1) << kOffsetBits;
constexpr std::size_t kSlots = std::size_t(1) << (32 - kOffsetBits);

// Written under the lock when a block comes or goes; read without it, for
// references a thread got from a store it may read.
unsigned char *slotBase[kSlots];

class SlotSpace {
public:
    // The first of `count` free slots in a row; bad_alloc when there are none.
    std::uint32_t take(std::size_t count)
    {
        const std::lock_guard lock(m_lock);
        startOnce();
        for (auto it = m_free.begin(); it != m_free.end(); ++it) {
            if (it->second < count)
                continue;
            const std::uint32_t first = it->first;
            const std::uint32_t left = it->second - std::uint32_t(count);
            m_free.erase(it);
            if (left)
                m_free.emplace(first + std::uint32_t(count), left);
            m_freeSlots -= count;
            return first;
        }
        throw std::bad_alloc();
    }
    void give(std::uint32_t first, std::uint32_t count) noexcept
    {
        if (count == 0)
            return;
        const std::lock_guard lock(m_lock);
        for (std::uint32_t i = 0; i < count; ++i)
            slotBase[first + i] = nullptr;
        m_freeSlots += count;
        auto next = m_free.lower_bound(first);
        if (next != m_free.end() && next->first == first + count) {
            count += next->second;
            next = m_free.erase(next);
        }
        if (next != m_free.begin()) {
            const auto before = std::prev(next);
            if (before->first + before->second == first) {
                before->second += count;
                return;
            }
        }
        m_free.emplace_hint(next, first, count);
    }
    void place(std::uint32_t first, std::uint32_t count, unsigned char *data) noexcept
    {
        const std::lock_guard lock(m_lock);
        for (std::uint32_t i = 0; i < count; ++i)
            slotBase[first + i] = data + std::size_t(i) * kSlotBytes;
    }

    std::size_t freeSlots()
    {
        const std::lock_guard lock(m_lock);
        startOnce();
        return m_freeSlots;
    }

private:
    void startOnce()
    {
        if (m_started)
            return;
        m_started = true;
        m_free.emplace(1, std::uint32_t(kSlots - 1));  // slot 0: reference 0 is no record
        m_freeSlots = kSlots - 1;
    }

    std::mutex m_lock;
    std::map<std::uint32_t, std::uint32_t> m_free;  // first slot -> count
    std::size_t m_freeSlots = 0;
    bool m_started = false;
};

SlotSpace &slotSpace()
{
    static SlotSpace space;
    return space;
}

std::uint32_t slotsFor(std::size_t capacity)
{
    const std::size_t count = (capacity + kSlotBytes - 1) / kSlotBytes;
    if (count >= kSlots)
        throw std::bad_alloc();
    return std::uint32_t(std::max<std::size_t>(count, 1));
}

inline const unsigned char *recordAt(std::uint32_t ref) noexcept
{
    return ref ? slotBase[ref >> kOffsetBits] + (ref & (kSlotBytes - 1)) : nullptr;
}

} // namespace

RowStore::Block::Block(std::size_t capacity) : data(nullptr), capacity(capacity)
{
    slotCount = slotsFor(capacity);
    firstSlot = slotSpace().take(slotCount);
#if KORVANE_MAPPED_BLOCKS
    if (capacity >= kMappedBlock) {
        // Aligned to a huge page when it spans one, and populated at once.
        const std::size_t align =
            capacity >= MemoryBudget::kHugePage ? MemoryBudget::kHugePage : 0;
        constexpr std::size_t kPage = 4096;
        const std::size_t length = (capacity + kPage - 1) / kPage * kPage;
        void *p = mmap(nullptr, length + align, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) {
            slotSpace().give(firstSlot, slotCount);
            throw std::bad_alloc();
        }
        auto *const mapping = static_cast<unsigned char *>(p);
        data = mapping;
        if (align != 0) {
            const auto at = reinterpret_cast<std::uintptr_t>(mapping);
            data = mapping + (((at + align - 1) & ~std::uintptr_t(align - 1)) - at);
            if (data > mapping)
                munmap(mapping, std::size_t(data - mapping));
            if (data < mapping + align)
                munmap(data + length, std::size_t(mapping + align - data));
        }
        MemoryBudget::populate(data, capacity);
        mapped = true;
        slotSpace().place(firstSlot, slotCount, data);
        return;
    }
#endif
    data = static_cast<unsigned char *>(std::malloc(capacity));
    if (!data) {
        slotSpace().give(firstSlot, slotCount);
        throw std::bad_alloc();
    }
    slotSpace().place(firstSlot, slotCount, data);
}

RowStore::Block::~Block()
{
    slotSpace().give(firstSlot, slotCount);
#if KORVANE_MAPPED_BLOCKS
    if (mapped) {
        munmap(data, capacity);
        return;
    }
#endif
    std::free(data);
}

namespace {

constexpr std::size_t kFirstBlock = 64 * 1024;
constexpr std::size_t kLargestBlock = 8 * 1024 * 1024;

// Whether blocks whose records take `used` bytes, `waste` of them no longer
// in use, are worth compacting. Against what the records take, not against
// the blocks' room: a large last block barely begun would hide any amount
// of waste.
bool wasteful(std::size_t waste, std::size_t used) noexcept
{
    return waste > kFirstBlock && waste > used / 2;
}
constexpr unsigned kManyColumns = 63;  // in the header: the count follows
// The header's top bits: the width code of the cell ends (0 to 2), or this,
// for a table's usual row: short, with only its first box ticked, so that it
// needs no check bytes (one byte ends).
constexpr unsigned kFirstCheckedCode = 3;
constexpr unsigned char kFirstChecked = 1;

// A record's header read once: where its parts are.
struct Record {
    std::size_t columns;
    unsigned width;  // bytes of each cell end: 1, 2 or 4
    bool firstOnly;  // no check bytes: the first box ticked, no other
    const unsigned char *start;
    const unsigned char *checks;
    const unsigned char *ends;
    const char *text;

    explicit Record(const unsigned char *p) noexcept : start(p)
    {
        const unsigned header = p[0];
        const unsigned code = header >> 6;
        firstOnly = code == kFirstCheckedCode;
        width = firstOnly ? 1 : 1u << code;
        columns = header & kManyColumns;
        ++p;
        if (columns == kManyColumns) {
            std::uint32_t n;
            std::memcpy(&n, p, sizeof n);
            columns = n;
            p += sizeof n;
        }
        checks = firstOnly ? nullptr : p;
        ends = firstOnly ? p : p + (columns + 7) / 8;
        text = reinterpret_cast<const char *>(ends + columns * width);
    }

    std::uint32_t end(std::size_t column) const noexcept
    {
        const unsigned char *e = ends + column * width;
        switch (width) {
        case 1:
            return e[0];
        case 2: {
            std::uint16_t v;
            std::memcpy(&v, e, sizeof v);
            return v;
        }
        default: {
            std::uint32_t v;
            std::memcpy(&v, e, sizeof v);
            return v;
        }
        }
    }
    std::string_view cell(std::size_t column) const noexcept
    {
        const std::uint32_t begin = column == 0 ? 0 : end(column - 1);
        return {text + begin, end(column) - begin};
    }
    bool check(std::size_t column) const noexcept
    {
        return firstOnly ? column == 0 : (checks[column / 8] >> (column % 8)) & 1u;
    }
    std::span<const unsigned char> checkBytes() const noexcept
    {
        return firstOnly ? std::span(&kFirstChecked, 1) : std::span(checks, (columns + 7) / 8);
    }
    std::size_t bytes() const noexcept
    {
        return std::size_t(reinterpret_cast<const unsigned char *>(text) - start)
               + (columns ? end(columns - 1) : 0);
    }
};

// Whether check bytes for n columns tick the first box alone.
bool firstAlone(std::span<const unsigned char> checks, std::size_t n) noexcept
{
    if (n == 0 || checks.empty())
        return false;
    const std::size_t bytes = std::min((n + 7) / 8, checks.size());
    for (std::size_t i = 0; i < bytes; ++i) {
        unsigned char byte = checks[i];
        if (i + 1 == (n + 7) / 8 && n % 8)
            byte &= static_cast<unsigned char>((1u << (n % 8)) - 1);
        if (byte != (i == 0 ? kFirstChecked : 0))
            return false;
    }
    return true;
}

unsigned widthCode(std::size_t textBytes) noexcept
{
    return textBytes <= 0xff ? 0 : textBytes <= 0xffff ? 1 : 2;
}

// Copies the few bytes of a short row's cells. Told that they are at most
// 255, the compiler would copy them with a string instruction, whose start
// costs more than the copy; overlapping words cost a few moves.
inline void copyShort(char *to, const char *from, std::size_t n) noexcept
{
    if (n >= 16) {
        for (std::size_t i = 0; i + 16 < n; i += 16)
            std::memcpy(to + i, from + i, 16);
        std::memcpy(to + n - 16, from + n - 16, 16);
    } else if (n >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    } else {
        for (std::size_t i = 0; i < n; ++i)
            to[i] = from[i];
    }
}

std::size_t headerBytes(std::size_t columns) noexcept
{
    return 1 + (columns >= kManyColumns ? 4 : 0) + (columns + 7) / 8;
}

} // namespace

std::uint64_t RowStore::recordSpaceLeft()
{
    return std::uint64_t(slotSpace().freeSlots()) * kSlotBytes;
}

bool RowStore::fits(std::span<const std::size_t> sizes, std::size_t limit) noexcept
{
    limit = std::min(limit, kMaxText);
    std::size_t total = 0;
    for (std::size_t size : sizes) {
        if (size > limit - total)  // no sum that could wrap
            return false;
        total += size;
    }
    return true;
}

RowStore::RowStore(RowStore &&other) noexcept { swap(other); }

RowStore &RowStore::operator=(RowStore &&other) noexcept
{
    if (this != &other) {
        clear();
        swap(other);
    }
    return *this;
}

RowStore::~RowStore() = default;

int RowStore::columns(std::size_t row) const noexcept
{
    const unsigned char *p = row < m_rows.size() ? recordAt(m_rows[row]) : nullptr;
    return p ? int(Record(p).columns) : 0;
}

std::string_view RowStore::text(std::size_t row, int column) const noexcept
{
    const unsigned char *p = row < m_rows.size() ? recordAt(m_rows[row]) : nullptr;
    if (!p || column < 0)
        return {};
    const Record r(p);
    return std::size_t(column) < r.columns ? r.cell(std::size_t(column)) : std::string_view();
}

bool RowStore::check(std::size_t row, int column) const noexcept
{
    const unsigned char *p = row < m_rows.size() ? recordAt(m_rows[row]) : nullptr;
    if (!p || column < 0)
        return false;
    const Record r(p);
    return std::size_t(column) < r.columns && r.check(std::size_t(column));
}

void RowStore::reserveRows(std::size_t rows)
{
    // Grows by half at least: a table filled by many reserves in turn (a
    // list read in pieces) must not copy its index each time.
    const std::size_t wanted = m_rows.size() + rows;
    if (wanted > m_rows.capacity()) {
        m_rows.reserve(std::max(wanted, m_rows.capacity() + m_rows.capacity() / 2));
        MemoryBudget::populate(m_rows.data() + m_rows.size(),
                               (m_rows.capacity() - m_rows.size()) * sizeof(Ref));
    }
}

void RowStore::reserve(std::size_t rows, std::size_t textBytes)
{
    reserveRows(rows);
    if (textBytes == 0)
        return;
    const std::size_t bytes = textBytes + rows * headerBytes(8) + rows * 8;
    Block *last = m_blocks.empty() ? nullptr : m_blocks.back().get();
    if (!last || last->capacity - last->used < bytes) {
        m_blocks.push_back(std::make_shared<Block>(std::max(bytes, kFirstBlock)));
        m_blockBytes += m_blocks.back()->capacity;
    }
}

void RowStore::shrinkToFit()
{
    if (m_blocks.empty())
        return;
    Block &last = *m_blocks.back();
    constexpr std::size_t kPage = 4096;
    if (last.capacity - last.used < kPage)
        return;
#if KORVANE_MAPPED_BLOCKS
    if (last.mapped) {
        // Mapped blocks give back their unused pages where they are.
        const std::size_t keep = (last.used + kPage - 1) / kPage * kPage;
        if (keep > 0 && keep < last.capacity) {
            munmap(last.data + keep, last.capacity - keep);
            m_blockBytes -= last.capacity - keep;
            last.capacity = keep;
            giveSpareSlots(last);
        }
        return;
    }
#endif
    const std::size_t size = std::max<std::size_t>(last.used, 1);
    const auto begin = reinterpret_cast<std::uintptr_t>(last.data);
    void *shrunk = std::realloc(last.data, size);
    if (!shrunk)
        return;  // the block stays as it was
    auto *data = static_cast<unsigned char *>(shrunk);
    // Moved or not, its references stay: its slots follow it.
    if (reinterpret_cast<std::uintptr_t>(data) != begin)
        slotSpace().place(last.firstSlot, last.slotCount, data);
    m_blockBytes -= last.capacity - size;
    last.data = data;
    last.capacity = size;
    giveSpareSlots(last);
}

std::size_t RowStore::sampledRecordBytes(std::size_t first, std::size_t end) const noexcept
{
    end = std::min(end, m_rows.size());
    if (first >= end)
        return 0;
    const std::size_t rows = end - first;
    constexpr std::size_t kSamples = 64;
    const std::size_t samples = std::min(rows, kSamples);
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < samples; ++i)
        if (const unsigned char *p = recordAt(m_rows[first + rows * i / samples]))
            bytes += Record(p).bytes();
    const std::size_t average = (bytes + samples - 1) / samples;
    return average > SIZE_MAX / rows ? SIZE_MAX : average * rows;
}

void RowStore::giveSpareSlots(Block &block) noexcept
{
    const std::uint32_t needed = std::uint32_t(
        std::max<std::size_t>((block.capacity + kSlotBytes - 1) / kSlotBytes, 1));
    if (needed < block.slotCount) {
        slotSpace().give(block.firstSlot + needed, block.slotCount - needed);
        block.slotCount = needed;
    }
}

RowStore::Place RowStore::allocate(std::size_t bytes)
{
    Block *last = m_blocks.empty() ? nullptr : m_blocks.back().get();
    if (!last || last->capacity - last->used < bytes) {
        // Each block twice the last, up to a size whose waste at the end is small.
        const std::size_t grown =
            std::max(last ? std::min(last->capacity * 2, kLargestBlock) : kFirstBlock, bytes);
        std::shared_ptr<Block> block;
        if (const std::size_t planned = std::exchange(m_plannedBlock, 0); planned > grown) {
            try {
                block = std::make_shared<Block>(planned);
            } catch (const std::bad_alloc &) {
                // Only a plan: the usual block may still be had.
            }
        }
        m_blocks.push_back(block ? std::move(block) : std::make_shared<Block>(grown));
        m_blockBytes += m_blocks.back()->capacity;
        last = m_blocks.back().get();
    }
    const std::size_t offset = last->used;
    last->used += bytes;
    return {last->data + offset,
            Ref((std::size_t(last->firstSlot) << kOffsetBits) + offset)};
}

RowStore::Ref RowStore::writeRecord(std::span<const std::string_view> texts,
                                    std::span<const unsigned char> checks,
                                    std::size_t textBytes)
{
    const std::size_t n = texts.size();
    unsigned code = widthCode(textBytes);
    const unsigned width = 1u << code;
    const bool firstOnly = code == 0 && n < kManyColumns && firstAlone(checks, n);
    const std::size_t checkBytes = firstOnly ? 0 : (n + 7) / 8;
    if (firstOnly)
        code = kFirstCheckedCode;
    const Place place =
        allocate(headerBytes(n) - (n + 7) / 8 + checkBytes + n * width + textBytes);
    unsigned char *out = place.data;
    if (n >= kManyColumns) {
        *out++ = static_cast<unsigned char>(code << 6 | kManyColumns);
        const auto count = std::uint32_t(n);
        std::memcpy(out, &count, sizeof count);
        out += sizeof count;
    } else {
        *out++ = static_cast<unsigned char>(code << 6 | n);
    }
    if (checkBytes) {
        std::memset(out, 0, checkBytes);
        if (!checks.empty())
            std::memcpy(out, checks.data(), std::min(checkBytes, checks.size()));
        if (n % 8 && checkBytes <= checks.size())
            out[checkBytes - 1] &= static_cast<unsigned char>((1u << (n % 8)) - 1);
        out += checkBytes;
    }
    char *text = reinterpret_cast<char *>(out + n * width);
    std::uint32_t end = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::string_view cell = texts[i];
        if (!cell.empty())
            std::memcpy(text + end, cell.data(), cell.size());
        end += std::uint32_t(cell.size());
        switch (width) {
        case 1:
            out[i] = static_cast<unsigned char>(end);
            break;
        case 2: {
            const auto v = std::uint16_t(end);
            std::memcpy(out + 2 * i, &v, sizeof v);
            break;
        }
        default:
            std::memcpy(out + 4 * i, &end, sizeof end);
        }
    }
    return place.ref;
}

bool RowStore::append(std::span<const std::string_view> texts, std::uint64_t checks,
                      std::size_t limit)
{
    limit = std::min(limit, kMaxText);
    std::size_t total = 0;
    for (const std::string_view cell : texts) {
        if (cell.size() > limit - total)
            return false;
        total += cell.size();
    }
    if (texts.empty()) {
        appendEmpty();
        return true;
    }
    unsigned char bits[8];
    for (std::size_t i = 0; i < sizeof bits; ++i)
        bits[i] = static_cast<unsigned char>(checks >> (8 * i));
    m_rows.push_back(0);
    try {
        m_rows.back() = writeRecord(texts, bits, total);
    } catch (...) {
        m_rows.pop_back();
        throw;
    }
    return true;
}

void RowStore::appendEmpty() { m_rows.push_back(0); }

void RowStore::append(RowStore &&other)
{
    if (&other == this)
        return;
    m_rows.insert(m_rows.end(), other.m_rows.begin(), other.m_rows.end());
    m_blocks.reserve(m_blocks.size() + other.m_blocks.size());
    // Adopted blocks go before this store's last one, which stays the one
    // that takes new records.
    const auto at = m_blocks.empty() ? m_blocks.end() : m_blocks.end() - 1;
    m_blocks.insert(at, std::make_move_iterator(other.m_blocks.begin()),
                    std::make_move_iterator(other.m_blocks.end()));
    m_blockBytes += other.m_blockBytes;
    m_waste += other.m_waste;
    other.m_rows.clear();
    other.m_blocks.clear();
    other.m_blockBytes = other.m_waste = 0;
}

void RowStore::appendCopy(const RowStore &other, std::size_t row)
{
    const unsigned char *p = row < other.m_rows.size() ? recordAt(other.m_rows[row]) : nullptr;
    if (!p) {
        appendEmpty();
        return;
    }
    const std::size_t bytes = Record(p).bytes();
    m_rows.push_back(0);
    try {
        const Place copy = allocate(bytes);
        std::memcpy(copy.data, p, bytes);
        m_rows.back() = copy.ref;
    } catch (...) {
        m_rows.pop_back();
        throw;
    }
}

bool RowStore::setTexts(std::size_t row, int first, std::span<const std::string_view> texts,
                        std::size_t limit)
{
    return setTexts(row, first, texts, limit, *this);
}

bool RowStore::setTexts(std::size_t row, int first, std::span<const std::string_view> texts,
                        std::size_t limit, RowStore &records)
{
    if (row >= m_rows.size() || first < 0)
        return false;
    const unsigned char *old = recordAt(m_rows[row]);
    if (old)
        if (const int done = rewriteShort(row, old, std::size_t(first), texts, limit, records))
            return done > 0;
    const std::size_t oldColumns = old ? Record(old).columns : 0;
    bool same = true;
    for (std::size_t i = 0; same && i < texts.size(); ++i) {
        const std::size_t column = std::size_t(first) + i;
        // A missing cell already reads as empty.
        same = column < oldColumns ? Record(old).cell(column) == texts[i] : texts[i].empty();
    }
    return same || rewrite(row, std::max(oldColumns, std::size_t(first) + texts.size()),
                           std::size_t(first), texts, limit, records);
}

int RowStore::rewriteShort(std::size_t row, const unsigned char *old, std::size_t first,
                           std::span<const std::string_view> texts, std::size_t limit,
                           RowStore &records)
{
    const Record r(old);
    const std::size_t n = r.columns;
    const std::size_t end = first + texts.size();
    if (r.width != 1 || n >= kManyColumns || end > n || texts.empty())
        return 0;
    const unsigned char *ends = r.ends;
    const std::size_t oldBegin = first ? ends[first - 1] : 0;
    const std::size_t oldEnd = ends[end - 1];
    const std::size_t oldTotal = ends[n - 1];
    bool same = true;
    std::size_t middle = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::size_t column = first + i;
        same = same && r.cell(column) == texts[i];
        middle += texts[i].size();
    }
    if (same)
        return 1;
    const std::size_t total = oldTotal - (oldEnd - oldBegin) + middle;
    if (total > 0xff)
        return 0;  // wider cell ends: the general way
    if (total > std::min(limit, kMaxText))
        return -1;
    // Header and check bytes as they were; the ends and the text in a few copies.
    const std::size_t head = std::size_t(ends - old);
    const Place place = records.allocate(head + n + total);
    unsigned char *out = place.data;
    copyShort(reinterpret_cast<char *>(out), reinterpret_cast<const char *>(old), head + first);
    unsigned char *outEnds = out + head;
    char *text = reinterpret_cast<char *>(outEnds + n);
    copyShort(text, r.text, oldBegin);
    std::size_t at = oldBegin;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        copyShort(text + at, texts[i].data(), texts[i].size());
        at += texts[i].size();
        outEnds[first + i] = static_cast<unsigned char>(at);
    }
    copyShort(text + at, r.text + oldEnd, oldTotal - oldEnd);
    for (std::size_t i = end; i < n; ++i)
        outEnds[i] = static_cast<unsigned char>(ends[i] - oldEnd + at);
    m_rows[row] = place.ref;
    records.m_waste += head + n + oldTotal;
    return 1;
}

bool RowStore::rewrite(std::size_t row, std::size_t n, std::size_t first,
                       std::span<const std::string_view> texts, std::size_t limit,
                       RowStore &records, std::span<const unsigned char> newChecks)
{
    const unsigned char *old = recordAt(m_rows[row]);
    const std::size_t oldColumns = old ? Record(old).columns : 0;
    const std::size_t end = first + texts.size();
    // The row as it will be; kept on the stack for the usual few columns.
    constexpr std::size_t kInline = 16;
    std::string_view inlineCells[kInline];
    std::vector<std::string_view> manyCells;
    std::span<std::string_view> cells(inlineCells, std::min(n, kInline));
    if (n > kInline) {
        manyCells.resize(n);
        cells = manyCells;
    }
    limit = std::min(limit, kMaxText);
    std::size_t total = 0;
    for (std::size_t i = 0; i < n; ++i) {
        cells[i] = i >= first && i < end ? texts[i - first]
                   : i < oldColumns      ? Record(old).cell(i)
                                         : std::string_view();
        if (cells[i].size() > limit - total)
            return false;
        total += cells[i].size();
    }
    std::span<const unsigned char> checks = newChecks;
    if (old && checks.empty())
        checks = Record(old).checkBytes();
    // The new record is written before the old one is let go: the texts
    // may be cells of the old one. Records never move until compact().
    m_rows[row] = n ? records.writeRecord(cells, checks, total) : 0;
    records.m_waste += old ? Record(old).bytes() : 0;
    return true;
}

void RowStore::setCheck(std::size_t row, int column, bool checked)
{
    if (row >= m_rows.size() || column < 0)
        return;
    if (std::size_t(column) >= std::size_t(columns(row))) {
        if (!checked)
            return;
        rewrite(row, std::size_t(column) + 1, 0, {}, kMaxText, *this);  // the text stays: always fits
    }
    const Record r(recordAt(m_rows[row]));
    if (r.check(std::size_t(column)) == checked)
        return;
    const auto bit = static_cast<unsigned char>(1u << (column % 8));
    if (!r.firstOnly) {
        auto *byte = const_cast<unsigned char *>(r.checks + column / 8);
        *byte = checked ? (*byte | bit) : (*byte & ~bit);
        return;
    }
    // A record without check bytes is written again with them.
    std::vector<unsigned char> bits((r.columns + 7) / 8, 0);
    bits[0] = kFirstChecked;
    unsigned char &byte = bits[std::size_t(column) / 8];
    byte = checked ? (byte | bit) : (byte & ~bit);
    rewrite(row, r.columns, 0, {}, kMaxText, *this, bits);
}

void RowStore::truncate(int columns)
{
    columns = std::max(columns, 0);
    RowStore kept;
    bool changed = false;
    for (const Ref ref : m_rows)
        changed = changed || (ref && Record(recordAt(ref)).columns > std::size_t(columns));
    if (!changed)
        return;
    kept.m_rows.reserve(m_rows.size());
    std::vector<std::string_view> cells;
    for (const Ref ref : m_rows) {
        if (!ref || columns == 0) {
            kept.appendEmpty();
            continue;
        }
        const Record r(recordAt(ref));
        const std::size_t n = std::min(r.columns, std::size_t(columns));
        cells.resize(n);
        std::size_t total = 0;
        for (std::size_t i = 0; i < n; ++i) {
            cells[i] = r.cell(i);
            total += cells[i].size();
        }
        kept.m_rows.push_back(kept.writeRecord(cells, r.checkBytes(), total));
    }
    swap(kept);
}

void RowStore::erase(std::span<const RowRun> runs)
{
    if (runs.empty())
        return;
    auto out = m_rows.begin() + runs.front().first;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const auto begin = m_rows.begin() + runs[i].first;
        const auto end = begin + runs[i].count;
        for (auto it = begin; it != end; ++it) {
            if (*it)
                m_waste += Record(recordAt(*it)).bytes();
        }
        const auto to = i + 1 < runs.size() ? m_rows.begin() + runs[i + 1].first : m_rows.end();
        out = std::copy(end, to, out);
    }
    m_rows.erase(out, m_rows.end());
    if (m_rows.empty()) {
        clear();
        return;
    }
    // The index of rows that went goes too, once most of it is unused.
    if (m_rows.size() < m_rows.capacity() / 4)
        m_rows.shrink_to_fit();
    compactIfWasteful();
}

std::pair<std::size_t, std::size_t> RowStore::measure(std::span<const RowRun> runs) const
{
    std::size_t rows = 0, bytes = 0;
    for (const RowRun &run : runs) {
        rows += std::size_t(run.count);
        for (int i = run.first; i < run.first + run.count; ++i) {
            if (const unsigned char *p = recordAt(m_rows[std::size_t(i)]))
                bytes += Record(p).bytes();
        }
    }
    return {rows, bytes};
}

RowStore RowStore::copy(std::span<const RowRun> runs) const
{
    RowStore taken;
    const auto [rows, bytes] = measure(runs);
    taken.m_rows.reserve(rows);
    if (bytes)
        taken.m_blocks.push_back(std::make_shared<Block>(bytes));
    taken.m_blockBytes = bytes;
    for (const RowRun &run : runs) {
        for (int i = run.first; i < run.first + run.count; ++i)
            taken.appendCopy(*this, std::size_t(i));
    }
    return taken;
}


RowStore RowStore::take(std::span<const RowRun> runs)
{
    return finishTake(prepareTake(runs));
}

RowStore::Taking RowStore::prepareTake(std::span<const RowRun> runs, WorkProgress *progress) const
{
    Taking taking;
    if (runs.size() == 1 && runs[0].first == 0 && std::size_t(runs[0].count) == m_rows.size()
        && !m_rows.empty()) {
        // Every row: the store itself, its blocks as they are, unmeasured.
        taking.m_all = true;
        taking.m_rows = m_rows.size();
        PieceCounter counted(progress);
        counted.add(m_rows.size());
        counted.flush();
        return taking;
    }
    std::size_t rows = 0;
    for (const RowRun &run : runs)
        rows += std::size_t(run.count);
    taking.m_rows = rows;
    if (rows == 0)
        return taking;

    // The rows taken and the rows kept side by side, only their places in
    // the index; each side then finds the blocks its records lie in.
    RowStore &taken = taking.m_taken;
    std::vector<bool> takenBlocks;
    Parallel::forEach(2, [&](std::size_t part) {
        PieceCounter counted(progress);
        if (part == 0) {
            taken.m_rows.reserve(rows);
            std::size_t bytes = 0;
            for (const RowRun &run : runs) {
                for (int i = run.first; i < run.first + run.count; ++i) {
                    const Ref ref = m_rows[std::size_t(i)];
                    taken.m_rows.push_back(ref);
                    if (ref)
                        bytes += Record(recordAt(ref)).bytes();
                    counted.add(1);
                }
            }
            counted.flush();
            taking.m_bytes = bytes;
            takenBlocks = blocksUsed(m_blocks, taken.m_rows);
            return;
        }
        taking.m_index.reserve(m_rows.size() - rows);
        const auto keep = [&](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; i += std::size_t(kProgressPieceRows)) {
                const std::size_t end = std::min(to, i + std::size_t(kProgressPieceRows));
                taking.m_index.insert(taking.m_index.end(), m_rows.begin() + std::ptrdiff_t(i),
                                      m_rows.begin() + std::ptrdiff_t(end));
                counted.add(end - i);
            }
        };
        std::size_t from = 0;
        for (const RowRun &run : runs) {
            keep(from, std::size_t(run.first));
            from = std::size_t(run.first + run.count);
        }
        keep(from, m_rows.size());
        counted.flush();
        taking.m_keptBlocks = blocksUsed(m_blocks, taking.m_index);
    });
    // The rows taken hold the blocks their records lie in, with this store.
    std::size_t used = 0;
    for (std::size_t i = 0; i < m_blocks.size(); ++i) {
        if (!takenBlocks[i])
            continue;
        taken.m_blocks.push_back(m_blocks[i]);
        taken.m_blockBytes += m_blocks[i]->capacity;
        used += m_blocks[i]->used;
    }
    taken.m_waste = used - std::min(used, taking.m_bytes);
    taken.m_borrows = m_borrows;
    return taking;
}

void RowStore::dropIndexRun(RowRun run)
{
    const auto first = m_rows.begin() + std::min<std::ptrdiff_t>(run.first, std::ptrdiff_t(m_rows.size()));
    const auto end = first + std::min<std::ptrdiff_t>(run.count, m_rows.end() - first);
    m_rows.erase(first, end);
}

RowStore RowStore::finishTake(Taking &&taking) noexcept
{
    RowStore taken;
    if (taking.m_all) {
        swap(taken);
        return taken;
    }
    if (taking.m_rows == 0)
        return taken;
    m_rows.swap(taking.m_index);
    m_waste += taking.m_bytes;
    // Blocks that held only rows taken are theirs alone now: they go with them.
    dropBlocks(taking.m_keptBlocks);
    taken.swap(taking.m_taken);
    return taken;
}

void RowStore::insert(std::span<const RowRun> runs, RowStore &&rows)
{
    std::size_t count = 0;
    for (const RowRun &run : runs)
        count += std::size_t(run.count);
    if (runs.empty() || count != rows.size())
        return;
    std::vector<Ref> joined;
    joined.reserve(m_rows.size() + count);
    auto kept = m_rows.begin();
    auto next = rows.m_rows.begin();
    for (const RowRun &run : runs) {
        while (joined.size() < std::size_t(run.first) && kept != m_rows.end())
            joined.push_back(*kept++);
        joined.insert(joined.end(), next, next + run.count);
        next += run.count;
    }
    joined.insert(joined.end(), kept, m_rows.end());
    // Rows that take() moved out still share blocks with this store, which
    // counted their records as waste: those blocks are held once, and the
    // records are in use again. The rows' own waste is counted afresh, as
    // this store may have written into the last block they share since.
    rows.recountWaste();
    std::vector<const Block *> mine;
    mine.reserve(m_blocks.size());
    for (const auto &block : m_blocks)
        mine.push_back(block.get());
    std::sort(mine.begin(), mine.end());
    std::size_t sharedUsed = 0;
    std::erase_if(rows.m_blocks, [&](const std::shared_ptr<Block> &block) {
        if (!std::binary_search(mine.begin(), mine.end(), block.get()))
            return false;
        sharedUsed += block->used;
        rows.m_blockBytes -= block->capacity;
        return true;
    });
    rows.m_rows.clear();
    append(std::move(rows));  // adopts the other blocks; no rows left to add
    m_waste -= std::min(m_waste, sharedUsed);
    m_rows.swap(joined);
}

void RowStore::clear() noexcept
{
    std::vector<Ref>().swap(m_rows);
    std::vector<std::shared_ptr<Block>>().swap(m_blocks);
    m_waste = m_blockBytes = m_plannedBlock = 0;
    m_borrows = false;
}

void RowStore::swap(RowStore &other) noexcept
{
    m_rows.swap(other.m_rows);
    m_blocks.swap(other.m_blocks);
    std::swap(m_waste, other.m_waste);
    std::swap(m_blockBytes, other.m_blockBytes);
    std::swap(m_plannedBlock, other.m_plannedBlock);
    std::swap(m_borrows, other.m_borrows);
}

RowStore RowStore::borrowRows() const
{
    RowStore copy;
    copy.m_rows = m_rows;
    copy.m_borrows = true;
    return copy;
}

RowStore RowStore::shareRows() const
{
    RowStore copy;
    copy.m_rows = m_rows;
    copy.m_blocks = m_blocks;
    copy.m_waste = m_waste;
    copy.m_blockBytes = m_blockBytes;
    copy.m_borrows = m_borrows;
    return copy;
}

void RowStore::adoptRewrites(RowStore &&rewritten)
{
    if (&rewritten == this)
        return;
    m_rows.swap(rewritten.m_rows);
    std::vector<Ref>().swap(rewritten.m_rows);
    rewritten.m_borrows = false;
    // Joined as append() joins them: the waste the copy counted is records
    // of this store, or of its own blocks, that no row uses any more.
    append(std::move(rewritten));
    // A pass rewrites most rows: the blocks it left empty go now, however
    // small the waste against what the new records take.
    dropDeadBlocks();
}

void RowStore::ownBorrowedRecords(const RowStore &lender, const WorkProgress *progress)
{
    if (!m_borrows || lender.m_blocks.empty())
        return;
    // Which of the lender's blocks each slot of the record space belongs to
    // (its index + 1), and which of them rows still use.
    std::vector<std::uint32_t> owner(kSlots, 0);
    for (std::size_t i = 0; i < lender.m_blocks.size(); ++i) {
        const Block &block = *lender.m_blocks[i];
        std::fill_n(owner.begin() + block.firstSlot, block.slotCount, std::uint32_t(i + 1));
    }
    std::vector<bool> used(lender.m_blocks.size(), false);
    std::size_t borrowed = 0;
    for (const Ref ref : m_rows) {
        if (const std::uint32_t i = ref ? owner[ref >> kOffsetBits] : 0) {
            used[i - 1] = true;
            ++borrowed;
        }
    }
    if (borrowed == 0)
        return;
    // What adopting would leave, as adoptRewrites and compactIfWasteful
    // count it: the lender's blocks no row uses go (its last one stays, to
    // take new records), and with them the waste they held.
    used.back() = true;
    std::size_t waste = lender.m_waste + m_waste, kept = 0;
    for (const auto &block : m_blocks)
        kept += block->used;
    for (std::size_t i = 0; i < lender.m_blocks.size(); ++i) {
        const std::size_t bytes = lender.m_blocks[i]->used;
        if (used[i])
            kept += bytes;
        else
            waste -= std::min(waste, bytes);
    }
    if (!wasteful(waste, kept))
        return;
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        if (progress && row % std::size_t(kProgressPieceRows) == 0)
            progress->check();
        const Ref ref = m_rows[row];
        if (!ref || !owner[ref >> kOffsetBits])
            continue;
        const unsigned char *p = recordAt(ref);
        const std::size_t bytes = Record(p).bytes();
        const Place copy = allocate(bytes);
        std::memcpy(copy.data, p, bytes);
        m_rows[row] = copy.ref;
    }
}

std::size_t RowStore::bytes() const noexcept
{
    std::size_t total = m_rows.capacity() * sizeof(Ref)
                        + m_blocks.capacity() * sizeof(std::shared_ptr<Block>);
    for (const auto &block : m_blocks)
        total += block->capacity;
    return total;
}

std::size_t RowStore::bytesHeldAlone() const noexcept
{
    std::size_t total = m_rows.capacity() * sizeof(Ref)
                        + m_blocks.capacity() * sizeof(std::shared_ptr<Block>);
    for (const auto &block : m_blocks)
        if (block.use_count() == 1)
            total += block->capacity;
    return total;
}

bool RowStore::compactIfWasteful()
{
    if (m_borrows)
        return false;
    const auto wastesMuch = [this] {
        // Compacting frees nothing of a block another store holds too (the
        // rows an undo step took out): all of such a block counts as waste
        // that stays, so that only the other blocks' waste is weighed.
        std::size_t used = 0, shared = 0;
        for (const auto &block : m_blocks) {
            used += block->used;
            if (block.use_count() > 1)
                shared += block->used;
        }
        return wasteful(m_waste - std::min(m_waste, shared), used - shared);
    };
    if (!wastesMuch())
        return false;
    // A pass that rewrote every row of some blocks left them with no live
    // record: those go without a copy, which may be enough.
    dropDeadBlocks();
    if (wastesMuch())
        compact();
    return true;
}

std::vector<bool> RowStore::blocksUsed(const std::vector<std::shared_ptr<Block>> &blocks,
                                       std::span<const Ref> rows)
{
    std::vector<bool> used(blocks.size(), false);
    if (blocks.empty())
        return used;
    // Which block each row's record lies in, by its slot.
    std::vector<std::pair<std::uint32_t, std::size_t>> starts;
    starts.reserve(blocks.size());
    for (std::size_t i = 0; i < blocks.size(); ++i)
        starts.emplace_back(blocks[i]->firstSlot, i);
    std::sort(starts.begin(), starts.end());
    std::uint32_t lastFirst = 1, lastEnd = 0;
    for (const Ref ref : rows) {
        const std::uint32_t slot = ref >> kOffsetBits;
        if (!ref || (slot >= lastFirst && slot < lastEnd))
            continue;  // rows mostly follow each other in a block
        auto it = std::upper_bound(starts.begin(), starts.end(), slot,
                                   [](std::uint32_t q, const auto &s) { return q < s.first; });
        if (it == starts.begin())
            continue;  // not one of these blocks (a borrowed record)
        --it;
        const Block &block = *blocks[it->second];
        if (slot >= block.firstSlot + block.slotCount)
            continue;
        used[it->second] = true;
        lastFirst = block.firstSlot;
        lastEnd = block.firstSlot + block.slotCount;
    }
    return used;
}

void RowStore::dropBlocks(const std::vector<bool> &used)
{
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_blocks.size(); ++i) {
        if (used[i] || i + 1 == m_blocks.size()) {
            m_blocks[kept++] = std::move(m_blocks[i]);
            continue;
        }
        // Nothing in it is used: all its records are waste.
        m_waste -= std::min(m_waste, m_blocks[i]->used);
        m_blockBytes -= m_blocks[i]->capacity;
        m_blocks[i].reset();
    }
    m_blocks.resize(kept);
}

void RowStore::dropDeadBlocks()
{
    if (m_blocks.size() < 2)
        return;
    dropBlocks(blocksUsed(m_blocks, m_rows));
}

void RowStore::recountWaste() noexcept
{
    std::size_t used = 0, live = 0;
    for (const auto &block : m_blocks)
        used += block->used;
    for (const Ref ref : m_rows) {
        if (ref)
            live += Record(recordAt(ref)).bytes();
    }
    m_waste = used - std::min(used, live);
}

void RowStore::compact()
{
    std::size_t live = 0;
    for (const Ref ref : m_rows) {
        if (ref)
            live += Record(recordAt(ref)).bytes();
    }
    RowStore packed;
    packed.m_rows.reserve(m_rows.size());
    if (live) {
        packed.m_blocks.push_back(std::make_shared<Block>(live));
        packed.m_blockBytes = live;
    }
    for (std::size_t row = 0; row < m_rows.size(); ++row)
        packed.appendCopy(*this, row);
    swap(packed);
}
