#include "RowSelection.h"

#include "ListboxModel.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

namespace {

// More changed runs than this are announced as the one range around them:
// the view only repaints what it is told of, and a range of two persistent
// indexes per run is what this model exists to avoid.
constexpr std::size_t kRangesAnnounced = 64;

std::int64_t endOf(const RowRun &run) { return std::int64_t(run.first) + run.count; }

}  // namespace

RowSelection::RowSelection(QAbstractItemModel *model, QObject *parent)
    : QItemSelectionModel(model, parent)
{
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { rowsMoved(first, last - first + 1); });
    connect(model, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex &, int first, int last) { rowsMoved(first, first - last - 1); });
    // Row numbers mean nothing in a new table, or in one whose rows moved.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &RowSelection::emptySilently);
    connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, &RowSelection::emptySilently);
    // After anything that makes Qt's base finish its selection in the making.
    for (const auto changed :
         {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved,
          &QAbstractItemModel::columnsInserted, &QAbstractItemModel::columnsRemoved})
        connect(model, changed, this, &RowSelection::keepClearSelectionComing);
    connect(model, &QAbstractItemModel::modelReset, this, &RowSelection::keepClearSelectionComing);
    connect(model, &QAbstractItemModel::layoutChanged, this,
            &RowSelection::keepClearSelectionComing);
    keepClearSelectionComing();
}

void RowSelection::keepClearSelectionComing()
{
    // Qt's clearSelection(), which the view's and the accessibility
    // interface's call, is not virtual and returns at once while the base
    // class holds nothing. A deselection of nothing, still being made, is
    // something: it selects no cell, yet clearSelection() goes on to call
    // select(). Qt drops it whenever it finishes a selection in the making,
    // as when rows or columns come or go.
    QItemSelection nothing;
    nothing.append(QItemSelectionRange());
    QItemSelectionModel::select(nothing, Deselect | Current);
}

void RowSelection::clear()
{
    select(QItemSelection(), Clear);
    clearCurrentIndex();
}

std::vector<RowRun> RowSelection::joined(const std::vector<RowRun> &a,
                                         const std::vector<RowRun> &b, Join join)
{
    // One sweep over the edges of both lists (a run's start, then its end):
    // past k edges of a list, the rows reached lie inside it when k is odd.
    const auto edge = [](const std::vector<RowRun> &runs, std::size_t k) {
        return k % 2 == 0 ? std::int64_t(runs[k / 2].first) : endOf(runs[k / 2]);
    };
    const auto keep = [join](bool inA, bool inB) {
        switch (join) {
        case Join::Union: return inA || inB;
        case Join::Difference: return inA && !inB;
        case Join::Exclusive: return inA != inB;
        }
        return false;
    };
    constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::max();
    const std::size_t edgesA = 2 * a.size(), edgesB = 2 * b.size();
    std::vector<RowRun> out;
    std::size_t ka = 0, kb = 0;
    bool inside = false;
    std::int64_t start = 0;
    while (ka < edgesA || kb < edgesB) {
        const std::int64_t x =
            std::min(ka < edgesA ? edge(a, ka) : kNone, kb < edgesB ? edge(b, kb) : kNone);
        while (ka < edgesA && edge(a, ka) == x)
            ++ka;
        while (kb < edgesB && edge(b, kb) == x)
            ++kb;
        const bool now = keep(ka % 2 == 1, kb % 2 == 1);
        if (now && !inside)
            start = x;
        else if (!now && inside)
            out.push_back({int(start), int(x - start)});
        inside = now;
    }
    return out;
}

void RowSelection::select(const QModelIndex &index, SelectionFlags command)
{
    select(QItemSelection(index, index), command);
}

void RowSelection::select(const QItemSelection &selection, SelectionFlags command)
{
    if (command == NoUpdate || !model())
        return;
    std::vector<RowRun> rows;
    rows.reserve(std::size_t(selection.size()));
    for (const QItemSelectionRange &range : selection)
        if (range.isValid())
            rows.push_back({range.top(), range.bottom() - range.top() + 1});
    ListboxModel::joinRowRuns(rows, model()->rowCount());

    if (command & Clear) {
        m_made.clear();
        m_current.clear();
    }
    // A select() without Current starts a new selection in the making.
    if (!(command & Current)) {
        if (!m_current.empty())
            m_made = m_shown;
        m_current.clear();
    }
    if (command & (Toggle | Select | Deselect)) {
        m_currentCommand = command;
        m_current = std::move(rows);
    }

    // As Qt joins them: Deselect over Toggle over Select.
    if (m_current.empty())
        show(m_made);
    else if (m_currentCommand & Deselect)
        show(joined(m_made, m_current, Join::Difference));
    else if (m_currentCommand & Toggle)
        show(joined(m_made, m_current, Join::Exclusive));
    else
        show(joined(m_made, m_current, Join::Union));
}

bool RowSelection::isRowSelected(int row) const
{
    const auto after = std::upper_bound(m_shown.begin(), m_shown.end(), row,
                                        [](int r, const RowRun &run) { return r < run.first; });
    return after != m_shown.begin() && row < endOf(*std::prev(after));
}

void RowSelection::rowsMoved(int first, int count)
{
    // What is still being made is made first, as Qt's base does.
    m_made = std::move(m_shown);
    m_current.clear();
    if (m_made.empty())
        return;
    if (count < 0)
        m_made = joined(m_made, {{first, -count}}, Join::Difference);
    std::vector<RowRun> moved;
    moved.reserve(m_made.size() + 1);
    for (const RowRun &run : m_made) {
        if (run.first >= first) {
            moved.push_back({run.first + count, run.count});
        } else if (count > 0 && endOf(run) > first) {
            // Rows inserted inside a selected run are not selected.
            moved.push_back({run.first, first - run.first});
            moved.push_back({first + count, int(endOf(run) - first)});
        } else {
            moved.push_back(run);
        }
    }
    ListboxModel::joinRowRuns(moved, model()->rowCount());
    m_made = moved;
    m_shown = std::move(moved);
}

void RowSelection::emptySilently()
{
    m_made.clear();
    m_current.clear();
    m_shown.clear();
}

void RowSelection::show(std::vector<RowRun> shown)
{
    std::vector<RowRun> added = joined(shown, m_shown, Join::Difference);
    std::vector<RowRun> removed = joined(m_shown, shown, Join::Difference);
    m_shown = std::move(shown);
    const int lastColumn = model()->columnCount() - 1;
    if ((added.empty() && removed.empty()) || lastColumn < 0)
        return;
    const auto announced = [this, lastColumn](const std::vector<RowRun> &runs) {
        QItemSelection ranges;
        const auto range = [&](int top, int bottom) {
            ranges.append(QItemSelectionRange(model()->index(top, 0),
                                              model()->index(bottom, lastColumn)));
        };
        if (runs.size() > kRangesAnnounced)
            range(runs.front().first, int(endOf(runs.back()) - 1));
        else
            for (const RowRun &run : runs)
                range(run.first, int(endOf(run) - 1));
        return ranges;
    };
    emit selectionChanged(announced(added), announced(removed));
}
