// The main window: tabs with the entry table, the Parsed File table and the zone map.
#pragma once

#include "Korvane.h"
#include "PointRows.h"

#include <QMainWindow>
#include <QPixmap>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class Listbox;
class ListboxModel;
class MenuBar;
class PassMessages;
class QButtonGroup;
class QKeyEvent;
class QPainter;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QTabWidget;
class QTimer;
class QUndoStack;
class CellsChange;
class RowsRewritten;
class RecoveryWriter;
class TableChange;
class WorkProgress;

// The zone map's drawing surface; it never takes the keyboard focus.
class Canvas : public QWidget {
    Q_OBJECT
public:
    explicit Canvas(QWidget *parent = nullptr);

    // Draws the whole canvas.
    std::function<void(QPainter &g)> paint;
    // A turn of the wheel in scroll steps, positive towards the bottom and the
    // right; true means handled.
    std::function<bool(int x, int y, int deltaX, int deltaY)> mouseWheel;
    // Whether Shift was held for the wheel turn being delivered.
    bool shiftHeld() const { return m_shiftHeld; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    QPoint m_wheelRest;  // eighths of a degree not yet turned into steps
    bool m_shiftHeld = false;
};

class Window1 : public QMainWindow {
    Q_OBJECT
public:
    // Takes `menuBar` (MenuBar1) as its menu bar and binds its menu handlers to
    // it; without one it builds an empty bar of its own.
    explicit Window1(MenuBar *menuBar = nullptr, QWidget *parent = nullptr);
    ~Window1() override;

    MenuBar *menuBar1() const { return m_menuBar; }

    // Binds this window's menu handlers by item name.
    void AddMenuHandlers();
    // Makes column 0 of the entry table a check box column and 1 to 5 editable.
    void Listbox1_Open();

    // The entry table and its controls (EntryTable.cpp).
    void Listbox1_CellTextChange(int row, int column);
    bool Listbox1_CellKeyDown(int row, int column, QKeyEvent *key);
    bool Listbox1_CellBackgroundPaint(QPainter &g, int row, int column, const QRect &rect);
    void PushButton1_Action();
    void PushButton2_Action();
    void PopupMenu1_Change();
    // Edit > Paste into the entry table with no cell being edited: one row per
    // pasted line (EntryTablePaste.cpp).
    void Listbox1_Paste(const QString &text);

    // Menu commands of the file menu, defined beside the coordinate list code.
    bool _FileOpen_Action();
    // What File > Open does once a file is chosen.
    bool openCoordinateList(const QString &path);
    bool _FileNew_Action();
    bool _FileSaveTable_Action();
    bool _FileSaveUTM_Action();
    bool _FileSaveLongLatitude_Action();
    void writeTextFile(const QString &mode);

    // The zone modes (ZoneCommands.cpp).
    bool _UTMZoneFixed_Action();
    bool _UTMZoneVariable_Action();

    // The zone map (ZoneMap.cpp).
    void Canvas1_Paint(QPainter &g);
    bool Canvas1_MouseWheel(int x, int y, int deltaX, int deltaY);
    void ScrollBar_ValueChanged();
    // The zone map picture, read on first use and kept; nullptr while it
    // cannot be read (each call then tries again, and the canvas's accessible
    // description says which file is missing).
    const QPixmap *UTMzones();
    // The file the picture is read from; empty: looked up beside the program.
    QString UTMzonesFile;

    // File > Import Data Table and the Parsed File table (ParsedFile.cpp).
    bool _FileImportDataTable_Action();
    // What File > Import Data Table does once a file is chosen.
    bool importDataTable(const QString &path);
    void Listbox2_Open();
    bool Listbox2_CellBackgroundPaint(QPainter &g, int row, int column, const QRect &rect);

    // Controls, placed as designed for a content area of 816 x 695 pixels.
    QTabWidget *TabPanel1;
    // Tab 0, "Table"
    Listbox *Listbox1;
    QRadioButton *RadioButton1;
    QRadioButton *RadioButton2;
    QButtonGroup *entryModeGroup;
    QPushButton *PushButton1;
    QLabel *Label1;
    QComboBox *PopupMenu1;
    QPushButton *PushButton2;
    // Tab 1, "Parsed File"
    Listbox *Listbox2;
    // Tab 2, "Zone Map"
    Canvas *Canvas1;
    QScrollBar *ScrollBarY;
    QScrollBar *ScrollBarx;

    // Offset of the zone map picture.
    std::int64_t shiftX = 0;
    std::int64_t shiftY = 0;
    // Where the imported table keeps its coordinates: [1] longitude, [2] latitude,
    // [3] easting, [4] northing, [5] zone; [0] is not used.
    std::array<std::int64_t, 6> locColumns{};
    bool hasHeaderLine = false;

    static constexpr QSize designSize{816, 695};

    // Unsaved work, undo and the recovery copy (Window1Undo.cpp, RecoveryCopy.cpp).
    enum class TableId { None, Entry, Parsed };
    // Every change of the tables, in order; Edit > Undo and Redo work on it.
    QUndoStack *undoStack;
    // Whether the table holds changes that no save has written.
    bool hasUnsavedWork(TableId table) const;
    // Before `table`'s contents are replaced or the window closes: asks
    // "Save changes to ...?" when it holds unsaved work. False: stop.
    bool maySaveChanges(TableId table);
    // Writes the table to a file the user chooses; true once it is saved.
    bool saveTable(TableId table, const QString &mode);
    // The entry table's file name, empty while it has none.
    QString documentName() const { return m_documentName; }

    // Heap bytes the undo history holds.
    std::size_t undoHistoryBytes() const;

    // Where this run keeps the recovery copy of a table.
    QString recoveryFile(TableId table) const;
    // Writes the copies of the tables with unsaved work that changed since
    // the last copy, in slices between events; `now` finishes them at once,
    // or, with `inPass`, leaves them to the work of the pass about to run
    // (finishPassCopies), so that the window paints while they are written.
    void writeRecoveryCopies(bool now = false, bool inPass = false);
    // At start: offers to restore copies that a run which did not end left.
    void offerRecovery();
    QTimer *recoveryTimer;  // every 30 s while there is work to copy
    // Rows from which a pass writes the copy first.
    static constexpr int kPassRowsForCopy = 10000;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    friend class TableStep;
    // What a step may change besides the cells.
    struct WindowState {
        Korvane::State core;
        int datum = 0;          // PopupMenu1
        bool geographic = true;  // RadioButton1
        QString name;           // the entry table's file
    };
    WindowState windowState() const;
    // Puts back whatever differs between `to` and `from`.
    void applyState(const WindowState &to, const WindowState &from);
    ListboxModel *tableModel(TableId table);
    // Records a change already made; `before` is the state before it.
    void pushStep(TableId table, const QString &text, const WindowState &before,
                  std::unique_ptr<TableChange> change);
    // A step did or undid a change of `table`.
    void tableChanged(TableId table);
    // Steps of the table between its last save and now (typing not counted).
    bool changedSinceSave(TableId table) const;
    // Stops writing copies and removes them.
    void dropRecoveryCopies();
    // Reads a copy left by a run that did not end; false if it is not one.
    bool restoreRecoveryCopy(const QString &path);
    void updateTitle();
    void connectUndo();
    // Takes every row out of the table (New, Open, an import).
    std::unique_ptr<TableChange> takeAllRows(TableId table);
    // The rows before a whole-table pass, kept for its undo step.
    std::unique_ptr<RowsRewritten> rowsBefore(TableId table);
    // Begins the recovery copy a long pass writes first, if one is due; the
    // pass's work writes it out with finishPassCopies before anything else,
    // and settlePassCopies ends it once the work is over (or never ran).
    void prepareLongPass(TableId table);
    void finishPassCopies(WorkProgress &progress);
    // `writeRest`: the work never ran, the copies are written here; else a
    // copy the work left unfinished (a Cancel, a failure) is dropped.
    void settlePassCopies(bool writeRest);
    // settlePassCopies(false) once the pass's work is over, however it ends.
    struct PassCopiesSettled {
        Window1 &window;
        ~PassCopiesSettled() { window.settlePassCopies(false); }
    };
    TableId shownTable() const;

    QString m_documentName;
    QString m_parsedName;  // the file of the last import
    int m_datumShown = 0;  // the popup's index before its change signal
    TableId m_stepTable = TableId::None;  // the table of the step undone or redone last
    // Stack index at which each table was last saved; -1: no longer reachable.
    std::array<int, 3> m_savedIndex{0, 0, 0};
    // The open cell editor's row as it was, and the state then.
    std::unique_ptr<CellsChange> m_editBefore;
    WindowState m_editState;
    int m_editRow = -1;
    bool m_typing = false;  // the open editor changed its cell
    bool m_pasteCancelled = false;  // the last paste was cancelled: no step
    std::array<bool, 3> m_copyDue{false, false, false};  // changed since the last copy
    std::array<RecoveryWriter *, 3> m_writers{};
    std::vector<std::size_t> m_passCopies;  // writers a pass's work finishes

private:
    class Anchors;

    void connectEntryTable();
    int firstInputColumn() const;
    int lastInputColumn() const;

    void connectZoneMap();
    // The table on the shown tab and where it keeps its points; no table on
    // the zone map.
    struct ShownPoints {
        ListboxModel *table = nullptr;
        PointColumns point{};
    };
    ShownPoints shownPoints();
    // False when cancelled: then nothing has changed. `stretch`, when given,
    // gathers what the zone in force costs the rows.
    bool reprojectShownTable(const WindowState &before, const QString &step,
                             FixedZoneStretch *stretch = nullptr);
    // Converts rows point.firstRow up to endRow of `table` from `source` in a
    // copy on other threads (runLongWork) and puts the copy's cells in place
    // at once, telling the core's messages to `messages`. False when
    // cancelled: the table is as it was, but the core's state may not be.
    bool reprojectInWork(ListboxModel &table, const PointColumns &point, PointSource source,
                         int endRow, const QString &name, const PassMessages &messages,
                         FixedZoneStretch *stretch = nullptr);
    QPixmap m_UTMzones;

    MenuBar *m_menuBar;
    Anchors *m_anchors;
};
