// File > Import Data Table: the preview of any column table, where the user
// says which columns hold the coordinates before "Okay" builds the Parsed File
// table from it.
#pragma once

#include "FileType.h"
#include "ImportTable.h"
#include "SingleInstance.h"
#include "TextTable.h"

#include <QDialog>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

class Listbox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPainter;
class QPushButton;

// What "Okay" writes: the main window's Parsed File table and the two members
// that say where its points stand.
struct ParsedFileTarget {
    Listbox *table = nullptr;
    std::array<std::int64_t, 6> *locColumns = nullptr;
    bool *hasHeaderLine = nullptr;
    // Brings the Parsed File tab to the front.
    std::function<void()> show;
    // The datum the points are converted on, as the main window names it.
    QString datum;
};

// The open dialog's file type for the import: "text/plain" with the endings
// tables come with first (.csv, .tsv, .txt, ...), all shown by default.
const FileType &importFileType();

// Puts the table that Okay made into the Parsed File table: rows, column
// count, widths and headings (none outside the coordinate block but "Row").
void showParsedTable(ImportTable::ParsedTable &table, Listbox &parsed);

// The row striping of the preview and the Parsed File table: even rows
// F3F6FA, odd rows white. Returns false: the list draws the cell itself.
bool paintImportedRow(QPainter &g, int row, const QRect &rect);

class ParseTextFileWindow : public QDialog {
    Q_OBJECT
public:
    // The one window, created with its design values when none is open.
    static ParseTextFileWindow *instance(const ParsedFileTarget &target, QWidget *parent = nullptr);
    // The window while it is open, else nullptr.
    static ParseTextFileWindow *existing();

    static constexpr QSize designSize{616, 395};

    // The preview of a file's text (UTF-8, as read once by the command),
    // read on other threads as long work named `name`; nothing when it was
    // cancelled.
    static std::optional<TextTable::Preview> readPreviewInWork(std::string_view text,
                                                               const QString &name);
    // Fills the preview, the column popups and nFields from it.
    void ParseTextFile(TextTable::Preview preview);
    // Both; false, and nothing changed, when the reading was cancelled.
    bool ParseTextFile(std::string_view text);

    void Listbox1_Open();
    void Event_Open();
    void PopupMenu1_Change();
    // Okay is enabled once the coordinate columns (and for UTM a zone) are
    // chosen; Label12 says what is missing and on which datum Okay converts.
    void updateOkay();
    void PushButton1_Action();
    void PushButton2_Action();
    bool Listbox1_CellBackgroundPaint(QPainter &g, int row, int column, const QRect &rect);

    // Columns of the preview: the row number plus the widest line's fields,
    // at most 61.
    std::int64_t nFields = 0;

    QLabel *Label1;
    Listbox *Listbox1;
    QLabel *Label10;
    QComboBox *PopupMenu1;
    QLabel *Label3;
    QLineEdit *TextField1;
    QGroupBox *GroupBox1;
    QLabel *Label4;
    QComboBox *PopupMenu2;
    QLabel *Label5;
    QComboBox *PopupMenu3;
    QLabel *Label9;
    QComboBox *PopupMenu7;
    QLabel *Label11;
    QLineEdit *TextField2;
    QPushButton *PushButton2;  // "Cancel", Escape
    QPushButton *PushButton1;  // "Okay", Return
    QLabel *Label12;           // what is missing, and the datum

public slots:
    // Escape and the close button count as Cancel.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class SingleInstance<ParseTextFileWindow>;
    ParseTextFileWindow(const ParsedFileTarget &target, QWidget *parent);

    struct Placed {
        QWidget *widget;
        QRect design;
        Qt::Edges anchors;
    };
    void place(QWidget *widget, const QRect &design, Qt::Edges anchors);

    // The choices as they stand in the controls.
    ImportTable::Choices choices() const;

    ParsedFileTarget m_target;
    std::vector<Placed> m_placed;
    bool m_opened = false;
};
