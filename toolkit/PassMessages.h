// The core's messages during a pass over many rows (File > Open, a datum
// change, an import, a re-projection), shown once per text when the pass
// ends instead of one modal box per row:
//
//     "Invalid grid zone format (1,000 lines: 2, 3, 4, ...)"
//
// Wrap the pass in one object and tell it which row or line is current:
//
//     {
//         const PassMessages messages(PassMessages::Unit::Rows);
//         reprojectRows(table, point, source, end, messages.rowHook());
//     }   // each collected text is shown here
//
// In a loop of your own, call messages.at(number) before each row. While the
// object lives the core's messages are collected, not shown; its end puts the
// previous handler back, so a single cell edit shows them as they come.
#pragma once

#include <QStringList>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

class PassMessages {
public:
    // Lines of a file (counted from 1, the header included) or rows of a
    // table (counted from 1, as the user sees them).
    enum class Unit { Lines, Rows };

    explicit PassMessages(Unit unit);
    ~PassMessages();
    PassMessages(const PassMessages &) = delete;
    PassMessages &operator=(const PassMessages &) = delete;

    // The line or row that the next messages belong to.
    void at(std::int64_t number) const noexcept { m_number = number; }
    // For reprojectRows: its row index r is row r + 1.
    std::function<void(int row)> rowHook() const;
    // For readDataLines: line numbers of the file.
    std::function<void(std::int64_t line)> lineHook() const;

    // Stops collecting and shows each text once through the UI services;
    // the destructor does it when it has not been called.
    void finish();
    // Drops what was collected: the pass was undone and nothing it said holds.
    void discard() { m_entries.clear(); }
    // What finish() shows, in the order the texts first came.
    QStringList summaries() const;

    // "text (count units: n1, n2, n3, ...)": the message's own text first,
    // the count with thousands separators, at most kShownNumbers numbers.
    static constexpr int kShownNumbers = 3;
    static QString summary(const std::string &text, Unit unit, std::int64_t count,
                           std::span<const std::int64_t> first);

private:
    struct Entry {
        std::string text;
        std::int64_t count = 0;
        std::int64_t last = -1;  // a row that reports a text twice counts once
        std::vector<std::int64_t> first;
    };
    void collect(const std::string &text);

    Unit m_unit;
    mutable std::int64_t m_number = 0;
    bool m_finished = false;
    std::vector<Entry> m_entries;
    std::function<void(const std::string &)> m_previous;
};
