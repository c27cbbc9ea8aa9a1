// The rows of a table, held in large blocks: no allocation per row, and a
// row costs its text plus a few bytes, its place in the index four of them.
// A store made on another thread (one chunk of a file) joins the end of a
// table without its text being copied.
#pragma once

#include "Parallel.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

class WorkProgress;

// Rows first to first + count - 1.
struct RowRun {
    int first;
    int count;
};

class RowStore {
public:
    // A row's text stays below this many bytes; offsets inside a row are 32-bit.
    static constexpr std::size_t kMaxText = UINT32_MAX;
    // Whether cells of these sizes fit into one row under `limit`.
    static bool fits(std::span<const std::size_t> sizes, std::size_t limit = kMaxText) noexcept;

    // Bytes of records every store together may still add (a few GB).
    static std::uint64_t recordSpaceLeft();

    RowStore() = default;
    RowStore(RowStore &&other) noexcept;
    RowStore &operator=(RowStore &&other) noexcept;
    RowStore(const RowStore &) = delete;
    RowStore &operator=(const RowStore &) = delete;
    ~RowStore();

    std::size_t size() const noexcept { return m_rows.size(); }
    bool empty() const noexcept { return m_rows.empty(); }

    int columns(std::size_t row) const noexcept;
    std::string_view text(std::size_t row, int column) const noexcept;
    bool check(std::size_t row, int column) const noexcept;

    // Room for `rows` more rows holding `textBytes` of text between them, so
    // that a table read from a file grows once (0: room in the row index only).
    void reserve(std::size_t rows, std::size_t textBytes);
    // Room in the row index only, for stores about to be joined to this one.
    void reserveRows(std::size_t rows);
    // Gives back the unused end of the last block, as after a reserve that
    // was generous: a store built in pieces keeps no spare room in each.
    void shrinkToFit();
    // The bytes the records of rows first to end - 1 take, estimated from a
    // few of them spread over the rows: what rewriting them will write.
    std::size_t sampledRecordBytes(std::size_t first, std::size_t end) const noexcept;
    // The next block this store takes holds at least `bytes`, if it can be
    // had: records of a known size go into one block instead of blocks that
    // double up to one far larger than they need (a mapped block is cleared
    // to its end), and a store that writes none takes none.
    void planBlock(std::size_t bytes) noexcept { m_plannedBlock = bytes; }

    // Adds a row of these cells; bit i of `checks` checks column i (the first
    // 64 columns). False, and nothing added, when the text passes `limit`.
    bool append(std::span<const std::string_view> texts, std::uint64_t checks = 0,
                std::size_t limit = kMaxText);
    bool append(std::initializer_list<std::string_view> texts, std::uint64_t checks = 0,
                std::size_t limit = kMaxText)
    {
        return append(std::span(texts.begin(), texts.size()), checks, limit);
    }
    // A row with no cells.
    void appendEmpty();
    // Moves every row of `other` after these; `other` is left empty.
    void append(RowStore &&other);
    // Copies row `row` of `other` after these.
    void appendCopy(const RowStore &other, std::size_t row);

    // Cells first, first + 1, ...; false, and nothing changed, when the row's
    // text would pass `limit`.
    bool setTexts(std::size_t row, int first, std::span<const std::string_view> texts,
                  std::size_t limit = kMaxText);
    bool setText(std::size_t row, int column, std::string_view text,
                 std::size_t limit = kMaxText)
    {
        return setTexts(row, column, std::span(&text, 1), limit);
    }
    // The same, for a pass that rewrites rows on several threads at once:
    // the new record goes into the blocks of `records`, a store of the
    // thread's own that holds no rows, and the old one counts as its waste.
    // Only m_rows[row] of this store changes, so threads that rewrite
    // different rows may run together as long as nothing else changes the
    // store. Once they are done, append(std::move(records)) hands the blocks
    // to this store; until then the rows written point into them.
    bool setTexts(std::size_t row, int first, std::span<const std::string_view> texts,
                  std::size_t limit, RowStore &records);
    void setCheck(std::size_t row, int column, bool checked);
    // Drops the cells from `columns` on, in every row.
    void truncate(int columns);

    // The runs must be joined (ListboxModel::joinRowRuns): sorted, apart,
    // inside the table.
    //
    // Removes the rows of the runs; the others close up in one sweep.
    void erase(std::span<const RowRun> runs);
    // Copies the rows of the runs, top to bottom, into a store of their own.
    RowStore copy(std::span<const RowRun> runs) const;
    // Moves the rows of the runs, top to bottom, into a store of their own,
    // as copy and erase would, in one sweep over the index: no record is
    // copied. The store taken shares the blocks its records lie in with this
    // one, which counts them as its waste; this store lets go of the blocks
    // only the rows taken used. The two never write into a shared block at
    // the same time: the store taken takes no new records (it is put back
    // with insert, or dropped).
    RowStore take(std::span<const RowRun> runs);
    // take() in two steps, for a table that stays as it is, and readable,
    // while the rows are sorted out on another thread: prepareTake only reads
    // this store, and finishTake then puts the result in place at once. Between
    // the two nothing may change the store but dropIndexRun.
    class Taking;
    // Counts the rows it passes as progress and looks at Cancel between
    // pieces (WorkProgress::check throws); nullptr: neither.
    Taking prepareTake(std::span<const RowRun> runs, WorkProgress *progress = nullptr) const;
    // The rows of one run out of the index only, for an owner that tells
    // its views of each run as it goes; finishTake settles the rest.
    void dropIndexRun(RowRun run);
    // Returns the rows taken; the store holds the rows kept.
    RowStore finishTake(Taking &&taking) noexcept;
    // Puts rows back at the places of the runs (as `take` left them); blocks
    // the two stores share are held once.
    void insert(std::span<const RowRun> runs, RowStore &&rows);
    void clear() noexcept;
    void swap(RowStore &other) noexcept;

    // A pass that may be cancelled rewrites a borrowed index, not the rows:
    // borrowRows() copies only the index, so the copy reads this store's
    // records, which must neither move nor go while it lives (nothing may
    // change this store meanwhile). Its setTexts writes records of its own.
    // adoptRewrites takes such a copy's rows and records back; the records
    // they replaced become waste here. Dropping the copy instead leaves this
    // store as it was.
    RowStore borrowRows() const;
    void adoptRewrites(RowStore &&rewritten);
    // For such a copy, before it is adopted: when the rows the pass left
    // alone would keep enough of the lender's blocks in use for adopting to
    // compact the lender (a copy of every row, on the thread that adopts),
    // their records are copied into this store's own blocks here instead.
    // Cancel is looked at between pieces (WorkProgress::check throws).
    void ownBorrowedRecords(const RowStore &lender, const WorkProgress *progress = nullptr);
    // The rows as they are, for an undo step of a pass: the same index and
    // the same blocks, held jointly, so that the records the pass replaces
    // stay for it. Only one of the two may take new records at a time (the
    // table, or the step once it is swapped in): they share the last block.
    RowStore shareRows() const;
    // Whether both name the same records row by row: rows a pass left alone
    // keep theirs.
    bool sameRecords(const RowStore &other) const noexcept { return m_rows == other.m_rows; }

    // Bytes held: blocks, row index and what both have reserved.
    std::size_t bytes() const noexcept;
    // The same without the blocks another store holds too: what letting
    // this store go would free (an undo step's cost beyond the table's).
    std::size_t bytesHeldAlone() const noexcept;
    // Bytes of records no longer in use (rows erased, cells rewritten).
    // compact() copies the live rows into new blocks and frees the old ones;
    // it moves every row, so no view of a cell may be held across it. erase
    // compacts when more than half the blocks is waste; after setTexts the
    // owner does, at a moment no view is held (compactIfWasteful). That
    // weighs only the waste outside blocks another store shares (an undo
    // step's): compacting would free none of those while that store lives.
    std::size_t waste() const noexcept { return m_waste; }
    bool compactIfWasteful();
    void compact();

private:
    // Large blocks are mapped on their own (not through malloc, whose
    // threshold for that moves up as blocks are freed), so that freeing one
    // gives its pages back to the system at once; small ones are malloc'ed.
    // Each takes whole slots of the program's record space (RowStore.cpp),
    // which name its records.
    struct Block {
        explicit Block(std::size_t capacity);
        ~Block();
        Block(const Block &) = delete;
        Block &operator=(const Block &) = delete;

        unsigned char *data;
        std::size_t capacity;
        std::size_t used = 0;
        std::uint32_t firstSlot = 0;
        std::uint32_t slotCount = 0;
        bool mapped = false;
    };
    // A record's reference: its slot (the high bits) and its offset in the
    // slot; 0 names none (a row with no cells).
    using Ref = std::uint32_t;
    struct Place {
        unsigned char *data;
        Ref ref;
    };
    // A row's record: header byte (column count, or 63 and a 32-bit count;
    // the width of its cell ends), check bits, cell ends, text.
    static std::size_t recordSize(std::span<const std::size_t> sizes);
    Place allocate(std::size_t bytes);
    // Gives back the slots past a block's (shrunk) end.
    static void giveSpareSlots(Block &block) noexcept;
    // Rows in the runs, and the bytes of their records.
    std::pair<std::size_t, std::size_t> measure(std::span<const RowRun> runs) const;
    // Which of `blocks` the records of `rows` lie in.
    static std::vector<bool> blocksUsed(const std::vector<std::shared_ptr<Block>> &blocks,
                                        std::span<const Ref> rows);
    // Lets go of the blocks where used[i] is false (never the last one, which
    // takes new records), with the waste they held.
    void dropBlocks(const std::vector<bool> &used);
    // Frees the blocks that no row's record lies in.
    void dropDeadBlocks();
    // m_waste counted again from the records: the blocks' bytes less the rows'.
    void recountWaste() noexcept;
    // setTexts for the usual short record whose cells keep their count: 1
    // written (or unchanged), -1 too long for `limit`, 0 not such a case.
    int rewriteShort(std::size_t row, const unsigned char *old, std::size_t first,
                     std::span<const std::string_view> texts, std::size_t limit,
                     RowStore &records);
    // newChecks: the row's check bytes instead of its own.
    bool rewrite(std::size_t row, std::size_t columns, std::size_t first,
                 std::span<const std::string_view> texts, std::size_t limit, RowStore &records,
                 std::span<const unsigned char> newChecks = {});
    Ref writeRecord(std::span<const std::string_view> texts,
                    std::span<const unsigned char> checks, std::size_t textBytes);

    std::vector<Ref> m_rows;
    // Shared with the stores that shareRows() made, so that the records of
    // either stay while the other lives.
    std::vector<std::shared_ptr<Block>> m_blocks;
    std::size_t m_waste = 0;
    std::size_t m_blockBytes = 0;
    std::size_t m_plannedBlock = 0;
    bool m_borrows = false;  // rows point into another store's blocks: never compacted
};

// What RowStore::prepareTake made, for finishTake.
class RowStore::Taking {
public:
    // Rows the take removes.
    std::size_t rows() const noexcept { return m_rows; }

private:
    friend class RowStore;
    // The rows taken and the rows kept are gathered on two threads at once;
    // both name their records where they are.
    alignas(Parallel::kPieceAlignment) RowStore m_taken;
    alignas(Parallel::kPieceAlignment) std::vector<Ref> m_index;  // the rows kept
    std::vector<bool> m_keptBlocks;  // the store's blocks the rows kept use
    std::size_t m_rows = 0;
    std::size_t m_bytes = 0;  // of the records taken
    bool m_all = false;       // every row: the store itself is what is taken
};
