/*
 * Runs the modal window in which the user tells how a parsed text file is to be read.
 * ParseTextFile fills the preview list and the column popups, and from then on a change in a popup
 * or in the zone field goes through updateOkay, which reads the controls afresh with choices() and
 * enables Okay once nothing is missing. Okay converts the preview as long work, and only a
 * finished result is written to the target table and its output variables; the window then closes
 * and the collected messages are told. Controls placed on the window itself are kept as design
 * rectangles with anchors, from which each resize works out their geometry.
 */
#include "ParseTextFileWindow.h"

#include "AnchoredRect.h"
#include "CoordinateList.h"
#include "ImportTable.h"
#include "TextTable.h"
#include "Listbox.h"
#include "ListboxModel.h"
#include "LongWork.h"
#include "NumberText.h"
#include "PassMessages.h"
#include "UiServices.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>

#include <algorithm>
#include <charconv>

namespace {

// Shared by instance() and existing(), so both speak of the same window.
SingleInstance<ParseTextFileWindow> importWindow;

// The design's text sizes are the toolkit's 72-per-inch points: pixels here,
// so that the texts fit the designed label heights.
QFont sized(QFont font, int size)
{
    font.setPixelSize(size);
    return font;
}

// The design's size where the label's text fits its designed box, else the
// largest smaller one that does: our fonts run wider than the design's.
void fitFont(QLabel *label, int size)
{
    QFont font = label->font();
    const QRect box(QPoint(), label->size());
    const int flags = label->wordWrap() ? int(Qt::TextWordWrap) : 0;
    // Size 8 is the floor and is taken without measuring: starting from 11, the sizes 11, 10 and 9
    // are tried, then 8 is used whether it fits or not. The label needs its text, wrapping and
    // geometry before the call, since all three enter the measurement.
    for (; size > 8; --size) {
        font.setPixelSize(size);
        if (box.contains(QFontMetrics(font).boundingRect(box, flags, label->text())))
            break;
    }
    label->setFont(sized(font, size));
}

constexpr auto kLeftTop = Qt::LeftEdge | Qt::TopEdge;

} // namespace

const FileType &importFileType()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const FileType type{
        QStringLiteral("text/plain"),
        {QStringLiteral(".csv"), QStringLiteral(".tsv"), QStringLiteral(".txt"),
         QStringLiteral(".tab"), QStringLiteral(".prn"), QStringLiteral(".dat"),
         QStringLiteral(".xyz"), QStringLiteral(".asc"), QStringLiteral(".ascii"),
         QStringLiteral(".text")},
        QStringLiteral("TEXT"),
        QStringLiteral("????"),
        QStringLiteral("public.text"),
        QString(),
    };
    return type;
}

bool paintImportedRow(QPainter &g, int row, const QRect &rect)
{
    // Row 0 and every second row after it get the pale tint, the rows between them white.
    g.fillRect(rect, row % 2 == 0 ? QColor(0xF3, 0xF6, 0xFA) : QColor(0xFF, 0xFF, 0xFF));
    return false;
}

ParseTextFileWindow *ParseTextFileWindow::instance(const ParsedFileTarget &target, QWidget *parent)
{
    return importWindow.instance(target, parent);
}

ParseTextFileWindow *ParseTextFileWindow::existing() { return importWindow.existing(); }

ParseTextFileWindow::ParseTextFileWindow(const ParsedFileTarget &target, QWidget *parent)
    : QDialog(parent), m_target(target)
{
    setWindowTitle(QStringLiteral("Parse Text File"));
    // A movable modal window: close and minimise buttons, no maximise.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                   | Qt::WindowMinimizeButtonHint);
    setModal(true);
    setSizeGripEnabled(false);
    setMinimumSize(64, 64);
    // Has to come before the first place(), which measures the window against designSize; here the
    // difference is zero and controls land exactly on their design rectangles.
    resize(designSize);
    constexpr auto all = Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge;

    Label1 = new QLabel(QStringLiteral("The program does not recognize the format of this text "
                                       "file, which has been parsed into rows and columns."),
                        this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    place(Label1, {20, 14, 576, 21}, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge);
    fitFont(Label1, 11);

    Listbox1 = new Listbox(this);
    Listbox1->setObjectName(QStringLiteral("Listbox1"));
    // Seven columns are only the starting state; ParseTextFile sets the real count and widths.
    Listbox1->setColumnCount(7);
    Listbox1->setColumnWidths(QStringLiteral("60,80,80,80,80,80,80"));
    Listbox1->setHeading(0, QStringLiteral("Row #"));
    Listbox1->setMultipleSelection(true);
    Listbox1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    Listbox1->horizontalHeader()->setVisible(true);
    Listbox1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Listbox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Tab goes on to the next control, not to the next cell.
    Listbox1->setTabKeyNavigation(false);
    Listbox1->cellBackgroundPaint = [this](QPainter &g, int row, int column, const QRect &rect) {
        return Listbox1_CellBackgroundPaint(g, row, column, rect);
    };
    place(Listbox1, {19, 40, 576, 173}, all);

    Label10 = new QLabel(QStringLiteral("Locations in this file are"), this);
    Label10->setObjectName(QStringLiteral("Label10"));
    place(Label10, {20, 227, 124, 20}, Qt::LeftEdge | Qt::BottomEdge);
    fitFont(Label10, 11);

    PopupMenu1 = new QComboBox(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // The design's "&&" is the toolkit's way of writing one ampersand.
    PopupMenu1->addItem(QStringLiteral("Latitude & Longitude"));
    PopupMenu1->addItem(QStringLiteral("UTM"));
    PopupMenu1->setCurrentIndex(0);
    place(PopupMenu1, {160, 225, 144, 20}, Qt::LeftEdge | Qt::BottomEdge);

    Label3 = new QLabel(QStringLiteral("First row with data:"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    place(Label3, {385, 226, 126, 20}, Qt::RightEdge | Qt::BottomEdge);

    TextField1 = new QLineEdit(QStringLiteral("2"), this);
    TextField1->setObjectName(QStringLiteral("TextField1"));
    place(TextField1, {516, 225, 80, 22}, Qt::RightEdge | Qt::BottomEdge);

    GroupBox1 = new QGroupBox(QStringLiteral("Assign Columns"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    const QRect groupDesign{20, 258, 575, 85};
    place(GroupBox1, groupDesign, Qt::LeftEdge | Qt::RightEdge | Qt::BottomEdge);
    // Qt passes a widget's font on to its children. The controls in the box are therefore given
    // the plain copy explicitly, and the bold one stays with the box's title.
    QFont bold = GroupBox1->font();
    bold.setBold(true);
    QFont plain = bold;
    plain.setBold(false);
    GroupBox1->setFont(bold);
    // Controls in the box are designed in window coordinates and keep their
    // place in the box, whose height never changes.
    const auto inBox = [&](QWidget *control, const char *name, const QRect &design) {
        control->setObjectName(QString::fromLatin1(name));
        control->setFont(plain);
        // A child's geometry counts from the box's corner: Label4 at (28, 281) in the window
        // becomes (8, 23) in the box at (20, 258).
        control->setGeometry(design.translated(-groupDesign.topLeft()));
    };
    Label4 = new QLabel(QStringLiteral("Longitude:"), GroupBox1);
    inBox(Label4, "Label4", {28, 281, 113, 20});
    PopupMenu2 = new QComboBox(GroupBox1);
    inBox(PopupMenu2, "PopupMenu2", {147, 281, 80, 20});
    Label5 = new QLabel(QStringLiteral("Latitude:"), GroupBox1);
    inBox(Label5, "Label5", {28, 309, 107, 20});
    PopupMenu3 = new QComboBox(GroupBox1);
    inBox(PopupMenu3, "PopupMenu3", {147, 309, 80, 20});
    Label9 = new QLabel(QStringLiteral("UTM Zone:"), GroupBox1);
    inBox(Label9, "Label9", {259, 281, 70, 20});
    // The four zone controls start hidden to agree with the first item of PopupMenu1. That item
    // was selected before any signal was connected, so PopupMenu1_Change does not run for it.
    Label9->hide();
    PopupMenu7 = new QComboBox(GroupBox1);
    inBox(PopupMenu7, "PopupMenu7", {334, 281, 80, 20});
    PopupMenu7->hide();
    Label11 = new QLabel(QStringLiteral("or"), GroupBox1);
    inBox(Label11, "Label11", {426, 282, 22, 20});
    Label11->setAlignment(Qt::AlignCenter);
    Label11->hide();
    TextField2 = new QLineEdit(GroupBox1);
    inBox(TextField2, "TextField2", {460, 281, 115, 22});
    TextField2->setPlaceholderText(QStringLiteral("enter UTM zone"));
    TextField2->hide();

    PushButton2 = new QPushButton(QStringLiteral("Cancel"), this);
    PushButton2->setObjectName(QStringLiteral("PushButton2"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Cancel would then take
    // over Return while it has the focus.
    PushButton2->setAutoDefault(false);
    place(PushButton2, {20, 355, 80, 20}, Qt::LeftEdge | Qt::BottomEdge);

    PushButton1 = new QPushButton(QStringLiteral("Okay"), this);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    // Return means Okay wherever the focus is.
    PushButton1->setAutoDefault(false);
    PushButton1->setDefault(true);
    place(PushButton1, {516, 355, 80, 20}, Qt::RightEdge | Qt::BottomEdge);

    // Between the buttons: what Okay still needs, and the datum it converts on.
    Label12 = new QLabel(this);
    Label12->setObjectName(QStringLiteral("Label12"));
    Label12->setAlignment(Qt::AlignCenter);
    place(Label12, {110, 355, 396, 20}, Qt::LeftEdge | Qt::RightEdge | Qt::BottomEdge);

    // Each call puts its second control behind its first, so the pairs must follow one another as
    // a chain. Hidden zone controls are passed over by Tab until UTM is chosen.
    setTabOrder(Listbox1, PopupMenu1);
    setTabOrder(PopupMenu1, TextField1);
    setTabOrder(TextField1, PopupMenu2);
    setTabOrder(PopupMenu2, PopupMenu3);
    setTabOrder(PopupMenu3, PopupMenu7);
    setTabOrder(PopupMenu7, TextField2);
    setTabOrder(TextField2, PushButton2);
    setTabOrder(PushButton2, PushButton1);

    // Qt calls slots in the order they were connected, so for PopupMenu1 the labels change first
    // and updateOkay runs after that.
    connect(PopupMenu1, &QComboBox::currentIndexChanged, this,
            &ParseTextFileWindow::PopupMenu1_Change);
    for (QComboBox *box : {PopupMenu1, PopupMenu2, PopupMenu3, PopupMenu7})
        connect(box, &QComboBox::currentIndexChanged, this, &ParseTextFileWindow::updateOkay);
    connect(TextField2, &QLineEdit::textChanged, this, &ParseTextFileWindow::updateOkay);
    connect(PushButton1, &QPushButton::clicked, this, &ParseTextFileWindow::PushButton1_Action);
    connect(PushButton2, &QPushButton::clicked, this, &ParseTextFileWindow::PushButton2_Action);

    Listbox1_Open();
    // Comes last because choices() reads the popups and both text fields, and the result goes to
    // PushButton1 and Label12: all of them must exist by now.
    updateOkay();
}

void ParseTextFileWindow::place(QWidget *widget, const QRect &design, Qt::Edges anchors)
{
    // The design rectangle is stored, not the resulting geometry, so repeated resizing always
    // starts from the same numbers and no rounding adds up. Only direct children of the window
    // belong here; controls inside GroupBox1 are positioned by inBox.
    m_placed.push_back({widget, design, anchors});
    widget->setGeometry(anchoredRect(design, size() - designSize, anchors));
}

void ParseTextFileWindow::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // The difference is taken from the design size, not from the previous size, and is negative
    // when the window is made smaller than designed.
    const QSize delta = event->size() - designSize;
    for (const Placed &p : m_placed)
        p.widget->setGeometry(anchoredRect(p.design, delta, p.anchors));
}

void ParseTextFileWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A window can be shown more than once, for example after being hidden. The flag keeps later
    // shows from moving the focus and selecting the text again while the user is at work.
    if (!m_opened) {
        m_opened = true;
        Event_Open();
    }
}

void ParseTextFileWindow::Listbox1_Open()
{
    Listbox1->setColumnType(0, Listbox::ColumnType::CheckBox);
}

void ParseTextFileWindow::Event_Open()
{
    TextField1->setFocus();
    TextField1->selectAll();
}

// The column is ignored, so all cells of a row get the same colour.
bool ParseTextFileWindow::Listbox1_CellBackgroundPaint(QPainter &g, int row, int,
                                                       const QRect &rect)
{
    return paintImportedRow(g, row, rect);
}

// Reads the text as long work and returns no value when runLongWork reports false, even if the
// lambda had already stored a preview. The text is only a view, so the caller's buffer must stay
// alive until this returns.
std::optional<TextTable::Preview> ParseTextFileWindow::readPreviewInWork(std::string_view text,
                                                                        const QString &name)
{
    std::optional<TextTable::Preview> preview;
    // The total is two units for each byte: a text of 1,000 bytes counts as 2,000.
    WorkProgress progress(2 * std::int64_t(text.size()));
    if (!runLongWork(name, progress, [&](WorkProgress &p) {
            preview = TextTable::readPreview(text, PassMessages::kShownNumbers, &p);
        }))
        return std::nullopt;
    return preview;
}

bool ParseTextFileWindow::ParseTextFile(std::string_view text)
{
    std::optional<TextTable::Preview> preview =
        readPreviewInWork(text, QStringLiteral("Reading the table"));
    // Nothing in the window has been touched yet, so a false result leaves the list, the popups
    // and nFields as they were.
    if (!preview)
        return false;
    ParseTextFile(std::move(*preview));
    return true;
}

// Takes the preview over and moves its rows into the list. Call it once for a window: the popups
// are filled by appending, and a second call would offer each column number twice.
void ParseTextFileWindow::ParseTextFile(TextTable::Preview preview)
{
    using namespace TextTable;

    const TableShape &shape = preview.shape;
    nFields = shape.nFields;
    if (shape.capped) {
        UiServices::instance().message(QStringLiteral(
            "Your text file has > 60 columns of data. You will only be able to import data "
            "from the first 60 columns."));
    }

    // The count includes column 0 with the check boxes and line numbers, which is why the popups
    // below begin at 1. With nFields 4 they offer 1, 2 and 3, and PopupMenu7 has "N/A" ahead of
    // them.
    const int columns = int(nFields);
    // Without any delimiter there are no data columns, but the line numbers
    // and check boxes still show.
    Listbox1->setColumnCount(std::max(columns, 1));
    QString widths = QStringLiteral("80");
    for (int c = 1; c < columns; ++c)
        widths += QStringLiteral(",80");
    Listbox1->setColumnWidths(widths);

    PopupMenu7->addItem(QStringLiteral("N/A"));
    for (int l = 1; l < columns; ++l) {
        const QString item = QString::number(l);
        // A QComboBox makes the first item added to it the current one, so the indexes must be
        // reset after filling, not before.
        PopupMenu2->addItem(item);
        PopupMenu3->addItem(item);
        PopupMenu7->addItem(item);
    }
    // Nothing is chosen until the user picks a column.
    PopupMenu2->setCurrentIndex(-1);
    PopupMenu3->setCurrentIndex(-1);
    PopupMenu7->setCurrentIndex(-1);

    {
        ListboxModel &table = Listbox1->tableModel();
        // The inner block ends the batch before a message can come up. Only the rows are moved out
        // of the preview; its line counts can still be read afterwards.
        const ListboxModel::Batch batch(table);
        table.replaceRows(std::move(preview.rows));
    }
    // Lines of a quoted field written over a line break: their fields do not
    // stand in their columns, so they start unchecked and are named once.
    if (preview.cutLines > 0)
        UiServices::instance().message(PassMessages::summary(
            "A quoted field runs over a line break: these lines are left unchecked",
            PassMessages::Unit::Lines, preview.cutLines, preview.firstCut));

    // The check for missing choices takes the column count, which is known only now.
    updateOkay();
    TextField1->setFocus();
    TextField1->selectAll();
}

// Reads the controls anew on each call and keeps nothing, so the check behind the button and the
// conversion follow the same rules. The popup texts are the preview's column numbers themselves
// and need no shift.
ImportTable::Choices ParseTextFileWindow::choices() const
{
    ImportTable::Choices c;
    c.firstRow = TextTable::firstDataRow(TextField1->text().toUtf8().toStdString());
    c.kind = PopupMenu1->currentIndex() == 1 ? TextTable::Kind::Utm : TextTable::Kind::Geographic;
    // A popup without a selection reads as column 0: not chosen.
    c.p = textToInteger(PopupMenu2->currentText());
    c.q = textToInteger(PopupMenu3->currentText());
    const QString zoneColumn = PopupMenu7->currentText();
    // "N/A" is not parsed as a number; zoneColumn then keeps its default 0, the same as with no
    // column picked.
    if (zoneColumn != QStringLiteral("N/A"))
        c.zoneColumn = textToInteger(zoneColumn);
    c.typedZone = TextField2->text().toUtf8().toStdString();
    // Fonts are measured here, so the conversion gets plain pixel numbers and needs no widget for
    // them. With '0' 7 pixels wide and '-' 5, charWidth is 7 and cellPadding 2 * 7 + 4 = 18.
    // Without a target table both keep their defaults.
    if (m_target.table) {
        const QFontMetrics metrics(m_target.table->font());
        c.charWidth = std::max(metrics.horizontalAdvance(QLatin1Char('0')),
                               metrics.horizontalAdvance(QLatin1Char('-')));
        c.cellPadding = 2 * metrics.horizontalAdvance(QLatin1Char('0')) + 4;
    }
    return c;
}

// Brings the button and the note in line with the current choices. An empty text from
// missingChoice means that nothing is lacking; otherwise it comes first in the note, followed by
// the datum sentence if the target names a datum.
void ParseTextFileWindow::updateOkay()
{
    const QString missing = ImportTable::missingChoice(choices(), Listbox1->columnCount());
    PushButton1->setEnabled(missing.isEmpty());
    QStringList parts;
    if (!missing.isEmpty())
        parts << missing;
    if (!m_target.datum.isEmpty())
        parts << QStringLiteral("Points are converted on %1.").arg(m_target.datum);
    Label12->setText(parts.join(u' '));
    // Starts from 11 each time, so the font grows back when a long note gives way to a short one.
    fitFont(Label12, 11);
}

void ParseTextFileWindow::PopupMenu1_Change()
{
    // Only captions and visibility change here. The columns picked in PopupMenu2 and PopupMenu3
    // stay and take on the new meaning, longitude becoming easting and latitude northing.
    const bool utm = PopupMenu1->currentIndex() == 1;
    Label4->setText(utm ? QStringLiteral("Eastings") : QStringLiteral("Longitude"));
    Label5->setText(utm ? QStringLiteral("Northings") : QStringLiteral("Latitude"));
    if (utm)
        Label9->setText(QStringLiteral("UTM Zone"));
    Label9->setVisible(utm);
    PopupMenu7->setVisible(utm);
    Label11->setVisible(utm);
    TextField2->setVisible(utm);
}

void ParseTextFileWindow::PushButton1_Action()
{
    // One snapshot serves both the check and the conversion, so what is converted is what was
    // checked.
    const ImportTable::Choices chosen = choices();
    // Return reaches a disabled default button too: nothing to convert yet.
    if (!ImportTable::missingChoice(chosen, Listbox1->columnCount()).isEmpty())
        return;
    // Converted on other threads while this window stays in front; nothing
    // changes the preview meanwhile. Cancel, between two pieces or at the
    // end, throws the result away and leaves this window as it was.
    ImportTable::ParsedTable table;
    const int rows = Listbox1->rowCount();
    // Counts the rows from the first data row to the end. The clamp keeps the total between 0 and
    // rows: of 100 rows, a first row of 2 leaves 98, and a first row of 500 leaves 0.
    WorkProgress progress(rows - std::clamp<std::int64_t>(chosen.firstRow, 0, rows));
    if (!runLongWork(QStringLiteral("Importing"), progress, [&](WorkProgress &p) {
            table = ImportTable::convert(Listbox1->tableModel(), chosen, &p);
        }))
        return;
    if (m_target.table)
        m_target.table->deleteAllRows();
    if (m_target.table)
        showParsedTable(table, *m_target.table);
    // Still intact after showParsedTable, which moves only the rows out of table. Each part of the
    // target is optional and is tested on its own.
    if (m_target.locColumns)
        *m_target.locColumns = table.locColumns;
    if (m_target.hasHeaderLine)
        *m_target.hasHeaderLine = table.hasHeaderLine;
    // Called once the table and both output variables are filled, so whatever it shows can rely on
    // them.
    if (m_target.show)
        m_target.show();
    // Told over the Parsed File table, once this window is gone; the window
    // is deleted later, so only locals are used after accept().
    const std::vector<ImportTable::Message> messages = std::move(table.messages);
    accept();
    for (const ImportTable::Message &m : messages)
        UiServices::instance().message(
            PassMessages::summary(m.text, PassMessages::Unit::Rows, m.count, m.first));
}

// Moves the converted rows into the list and leaves the table without them, so it can be shown
// only once. The column count is set before headings and rows, which are laid out by it.
void showParsedTable(ImportTable::ParsedTable &table, Listbox &parsed)
{
    ListboxModel &model = parsed.tableModel();
    {
        const ListboxModel::Batch batch(model);
        parsed.deleteAllRows();
        parsed.setColumnCount(table.columns);
        // Headings of an earlier import never stand over another column.
        for (int c = 1; c < table.columns; ++c) {
            // Position within the block of five headings that starts at column s. With s = 4,
            // columns 4 to 8 take headings 0 to 4 and the others from column 1 on are blanked; the
            // heading of column 0 is not touched.
            const int k = c - table.s;
            parsed.setHeading(c, k >= 0 && k < 5 ? QString::fromLatin1(table.headings[std::size_t(k)])
                                                 : QString());
        }
        model.replaceRows(std::move(table.rows));
    }
    // The widths are passed as one text with commas: 40 and 90 become "40,90".
    QStringList widths;
    for (int width : table.widths)
        widths << QString::number(width);
    parsed.setColumnWidths(widths.join(u','));
}

// The qualified call matters: a plain reject() would reach the override below, which calls this
// method again without end.
void ParseTextFileWindow::PushButton2_Action() { QDialog::reject(); }

// QDialog sends Escape and the title bar's close button here, so both end the window the same way
// as Cancel.
void ParseTextFileWindow::reject() { PushButton2_Action(); }
