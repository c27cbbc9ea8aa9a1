// How far long work is, and whether the user cancelled it: shared by the
// thread that does the work and the window that shows it (runLongWork).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// Work between two looks at Cancel: bytes of a list read, rows of a pass.
// A piece of a list is large enough that its rows fill several huge pages
// (MemoryBudget::populate): smaller ones were read 5% slower than one call.
inline constexpr std::size_t kProgressPieceBytes = std::size_t(4) << 20;
inline constexpr int kProgressPieceRows = 1 << 15;

// The core's messages, each with the line or row it belongs to, in order. A
// text said again right after itself is kept once: a pass may refuse many
// rows in the same words.
class ToldMessages {
public:
    void keep(std::int64_t number, const std::string &text)
    {
        if (m_texts.empty() || m_texts.back() != text)
            m_texts.push_back(text);
        m_told.emplace_back(number, m_texts.size() - 1);
    }
    // f(number, text) for each, in order.
    template<class F>
    void forEach(F &&f) const
    {
        for (const auto &[number, text] : m_told)
            f(number, m_texts[text]);
    }

private:
    std::vector<std::pair<std::int64_t, std::size_t>> m_told;
    std::vector<std::string> m_texts;
};

// What the work and the window share. advance() and cancelled() are a relaxed
// atomic each: call them once per piece, not once per row.
class WorkProgress {
public:
    explicit WorkProgress(std::int64_t total = 0) noexcept : m_total(total) {}
    WorkProgress(const WorkProgress &) = delete;
    WorkProgress &operator=(const WorkProgress &) = delete;

    void setTotal(std::int64_t total) noexcept { m_total.store(total, std::memory_order_relaxed); }
    std::int64_t total() const noexcept { return m_total.load(std::memory_order_relaxed); }
    std::int64_t done() const noexcept { return m_done.load(std::memory_order_relaxed); }

    void advance(std::int64_t count) noexcept
    {
        const std::int64_t now = m_done.fetch_add(count, std::memory_order_relaxed) + count;
        if (now >= m_cancelAt.load(std::memory_order_relaxed))
            cancel();
    }
    // Work done first, before what done() counts (a recovery copy ahead of a
    // pass): the bar shows it ahead of the rest, and it neither counts in
    // done() nor reaches cancelAt().
    void setLeadIn(std::int64_t total) noexcept
    {
        m_leadTotal.store(total, std::memory_order_relaxed);
    }
    void advanceLeadIn(std::int64_t count) noexcept
    {
        m_leadDone.fetch_add(count, std::memory_order_relaxed);
    }
    std::int64_t leadInTotal() const noexcept
    {
        return m_leadTotal.load(std::memory_order_relaxed);
    }
    std::int64_t leadInDone() const noexcept { return m_leadDone.load(std::memory_order_relaxed); }

    bool cancelled() const noexcept { return m_cancel.load(std::memory_order_relaxed); }
    void cancel() noexcept { m_cancel.store(true, std::memory_order_relaxed); }
    // Cancels by itself once done() reaches `count` (a scripted user's Cancel:
    // tests press it at an exact moment of the work, not at a time).
    void cancelAt(std::int64_t count) noexcept { m_cancelAt.store(count, std::memory_order_relaxed); }

    // Leaves the work from deep inside (a hook of a pass) once cancelled;
    // runLongWork catches it.
    struct Cancelled {};
    void check() const
    {
        if (cancelled())
            throw Cancelled{};
    }

    // Set by the thread that ran the work, as its last act.
    bool finished() const noexcept { return m_finished.load(std::memory_order_acquire); }
    void setFinished() noexcept
    {
        const std::lock_guard lock(m_finishing);
        m_finished.store(true, std::memory_order_release);
        m_finishedChanged.notify_all();
    }
    // Sleeps until then, leaving the cores to the work (libstdc++'s
    // atomic wait spins on sched_yield first).
    void waitFinished() const
    {
        std::unique_lock lock(m_finishing);
        m_finishedChanged.wait(lock, [this] { return finished(); });
    }

    // The core's messages said on the work's thread, with the line or row
    // they belong to (set by at()), in order.
    void at(std::int64_t number) noexcept { m_number = number; }
    std::function<void(std::int64_t)> numberHook()
    {
        return [this](std::int64_t number) { m_number = number; };
    }
    void keep(const std::string &text) { m_told.keep(m_number, text); }
    // Says them again on this thread, through the core's handler in force
    // here (a PassMessages), each after at(number).
    void tellAgain(const std::function<void(std::int64_t)> &at) const;

private:
    std::atomic<std::int64_t> m_done{0};
    std::atomic<std::int64_t> m_total;
    std::atomic<std::int64_t> m_leadDone{0};
    std::atomic<std::int64_t> m_leadTotal{0};
    std::atomic<std::int64_t> m_cancelAt{INT64_MAX};
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_finished{false};
    mutable std::mutex m_finishing;
    mutable std::condition_variable m_finishedChanged;
    std::int64_t m_number = 0;
    ToldMessages m_told;
};

// Counts rows of a work's piece as its progress, kProgressPieceRows at a
// time, and stops the work there once it is cancelled (nullptr: neither).
class PieceCounter {
public:
    explicit PieceCounter(WorkProgress *progress) : m_progress(progress) {}
    void add(std::size_t rows)
    {
        m_count += rows;
        if (m_count >= std::size_t(kProgressPieceRows))
            flush();
    }
    void flush()
    {
        if (m_progress && m_count) {
            m_progress->advance(std::int64_t(m_count));
            m_progress->check();
        }
        m_count = 0;
    }

private:
    WorkProgress *m_progress;
    std::size_t m_count = 0;
};
