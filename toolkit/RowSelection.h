// The selection of a Listbox: whole rows, kept as runs of neighbours.
//
// Qt's own selection model keeps a range of two persistent indexes for each
// run, which the model must track through every change: every other row of a
// million selected costs a million of them, and tearing them down after a
// delete costs more than the delete itself. This one answers every select()
// the view sends with runs of row numbers, and follows the rows inserted and
// removed as Qt's would. Qt's base class holds no selected cell at all: read
// the selection here (the list and its delegate do), never through the
// base's isSelected, selection() or hasSelection.
#pragma once

#include "RowStore.h"

#include <QItemSelectionModel>

#include <vector>

class RowSelection final : public QItemSelectionModel {
    Q_OBJECT
public:
    explicit RowSelection(QAbstractItemModel *model, QObject *parent = nullptr);

    using QItemSelectionModel::select;
    // Any cell of a row selects, deselects or toggles the whole row.
    void select(const QItemSelection &selection, SelectionFlags command) override;
    void select(const QModelIndex &index, SelectionFlags command) override;
    void clear() override;

    bool isRowSelected(int row) const;
    bool hasSelectedRows() const { return !m_shown.empty(); }
    // The selected rows from the top, as joined runs (ListboxModel::joinRowRuns).
    const std::vector<RowRun> &selectedRuns() const { return m_shown; }

    // The three ways of joining a selection that select() knows, on joined
    // runs: public for the tests.
    enum class Join { Union, Difference, Exclusive };
    static std::vector<RowRun> joined(const std::vector<RowRun> &a, const std::vector<RowRun> &b,
                                      Join join);

private:
    void keepClearSelectionComing();
    // The rows first to first + count - 1 came in (count > 0) or went (count < 0).
    void rowsMoved(int first, int count);
    void emptySilently();
    void show(std::vector<RowRun> shown);

    // What select() keeps apart, as Qt's base class does: the selection
    // made so far, and the one still being made (a drag, Shift+arrows),
    // which each new select() with Current replaces.
    std::vector<RowRun> m_made;
    std::vector<RowRun> m_current;
    SelectionFlags m_currentCommand = NoUpdate;
    std::vector<RowRun> m_shown;  // m_current joined into m_made
};
