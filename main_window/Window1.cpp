#include "Window1.h"

#include "AnchoredRect.h"
#include "Korvane.h"
#include "Listbox.h"
#include "MenuBar.h"
#include "RecoveryCopy.h"
#include "TableSteps.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>

#include <algorithm>
#include <vector>

// Positions are designed in content-area coordinates, also for controls on tab
// pages. Whenever a control's parent is resized or moved (the content area, or
// a tab page once the tab panel has laid it out) its controls are placed again:
// anchored in content coordinates, then mapped into the parent.
class Window1::Anchors : public QObject {
public:
    Anchors(QWidget *content, QObject *parent) : QObject(parent), m_content(content)
    {
        content->installEventFilter(this);
    }

    void add(QWidget *control, const QRect &design, Qt::Edges anchors)
    {
        QWidget *parent = control->parentWidget();
        if (parent != m_content
            && std::none_of(m_controls.begin(), m_controls.end(),
                            [parent](const Control &c) { return c.widget->parentWidget() == parent; }))
            parent->installEventFilter(this);
        m_controls.push_back({control, design, anchors});
        place(m_controls.back());
    }

    // The smallest content area at which controls that stand apart in the
    // design still do, and every control that stretches keeps at least its
    // minimum size hint. Shrinking only brings controls closer, so the first
    // size that fails, going down from the design, is the limit.
    QSize minimumContentSize() const
    {
        const QSize design = Window1::designSize;
        const auto fits = [this, design](QSize content) {
            const QSize delta = content - design;
            for (std::size_t i = 0; i < m_controls.size(); ++i) {
                const Control &c = m_controls[i];
                const QRect rect = anchoredRect(c.design, delta, c.anchors);
                const QSize least = c.widget->minimumSizeHint().expandedTo(QSize(1, 1));
                const bool stretchesX = c.anchors.testFlags(Qt::LeftEdge | Qt::RightEdge);
                const bool stretchesY = c.anchors.testFlags(Qt::TopEdge | Qt::BottomEdge);
                if ((stretchesX && rect.width() < least.width())
                    || (stretchesY && rect.height() < least.height()) || rect.isEmpty())
                    return false;
                for (std::size_t j = 0; j < i; ++j) {
                    const Control &o = m_controls[j];
                    if (o.widget->parentWidget() == c.widget->parentWidget()
                        && !o.design.intersects(c.design)
                        && anchoredRect(o.design, delta, o.anchors).intersects(rect))
                        return false;
                }
            }
            return true;
        };
        QSize least = design;
        while (least.width() > 1 && fits({least.width() - 1, least.height()}))
            least.rwidth() -= 1;
        while (least.height() > 1 && fits({least.width(), least.height() - 1}))
            least.rheight() -= 1;
        return least;
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const auto type = event->type();
        if (type == QEvent::Resize || type == QEvent::Move || type == QEvent::Show) {
            for (const Control &c : m_controls)
                if (c.widget->parentWidget() == watched)
                    place(c);
        }
        return false;
    }

private:
    struct Control {
        QWidget *widget;
        QRect design;
        Qt::Edges anchors;
    };

    void place(const Control &c) const
    {
        QWidget *parent = c.widget->parentWidget();
        QRect rect = anchoredRect(c.design, m_content->size() - Window1::designSize, c.anchors);
        if (parent != m_content) {
            rect.translate(-parent->mapTo(m_content, QPoint(0, 0)));
            // A control designed flush with the tab panel's outer edges ends at
            // the page's edges instead of under its frame.
            const QRect inside = rect.intersected(parent->rect());
            if (!inside.isEmpty())
                rect = inside;
        }
        c.widget->setGeometry(rect);
    }

    QWidget *m_content;
    std::vector<Control> m_controls;
};

Canvas::Canvas(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

Window1::Window1(MenuBar *menuBar, QWidget *parent)
    : QMainWindow(parent), m_menuBar(menuBar ? menuBar : new MenuBar)
{
    setWindowTitle(QStringLiteral("Untitled"));
    // A document window: close and minimise, no maximise or full-screen button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setMenuBar(m_menuBar);

    auto *content = new QWidget(this);
    setCentralWidget(content);
    m_anchors = new Anchors(content, this);
    constexpr auto all = Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge;

    TabPanel1 = new QTabWidget(content);
    TabPanel1->setObjectName(QStringLiteral("TabPanel1"));
    auto *table = new QWidget;
    auto *parsed = new QWidget;
    auto *zoneMap = new QWidget;
    TabPanel1->addTab(table, QStringLiteral("Table"));
    TabPanel1->addTab(parsed, QStringLiteral("Parsed File"));
    TabPanel1->addTab(zoneMap, QStringLiteral("Zone Map"));
    TabPanel1->setCurrentIndex(0);
    m_anchors->add(TabPanel1, {20, 14, 776, 661}, all);

    // Tab 0: the entry table and its controls.
    Listbox1 = new Listbox(table);
    Listbox1->setObjectName(QStringLiteral("Listbox1"));
    Listbox1->setColumnCount(6);
    const QStringList headings{QStringLiteral("No"),       QStringLiteral("Longitude"),
                               QStringLiteral("Latitude"), QStringLiteral("Zone"),
                               QStringLiteral("Easting"),  QStringLiteral("Northing")};
    for (int c = 0; c < headings.size(); ++c)
        Listbox1->setHeading(c, headings[c]);
    Listbox1->setMultipleSelection(true);
    Listbox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Listbox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Equal widths that fill the table; the user cannot drag them.
    Listbox1->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Tab leaves the table for the next control; inside a cell editor the
    // entry table's own key handling decides.
    Listbox1->setTabKeyNavigation(false);
    m_anchors->add(Listbox1, {34, 75, 748, 551}, all);

    RadioButton1 = new QRadioButton(QStringLiteral("entered Geographic"), table);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    m_anchors->add(RadioButton1, {207, 49, 149, 20}, Qt::TopEdge);
    RadioButton2 = new QRadioButton(QStringLiteral("entered UTM"), table);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    m_anchors->add(RadioButton2, {529, 49, 108, 20}, Qt::TopEdge | Qt::RightEdge);
    entryModeGroup = new QButtonGroup(this);
    entryModeGroup->setExclusive(true);
    entryModeGroup->addButton(RadioButton1);
    entryModeGroup->addButton(RadioButton2);
    RadioButton1->setChecked(true);

    PushButton1 = new QPushButton(QStringLiteral("add row"), table);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    PushButton1->setToolTip(QStringLiteral(
        "Add a new row of data (or you can press Return while editing an existing row)"));
    m_anchors->add(PushButton1, {34, 644, 88, 20}, Qt::LeftEdge | Qt::BottomEdge);

    Label1 = new QLabel(QStringLiteral("entered datum:"), table);
    Label1->setObjectName(QStringLiteral("Label1"));
    m_anchors->add(Label1, {267, 643, 100, 20}, Qt::BottomEdge);

    PopupMenu1 = new QComboBox(table);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    for (const Korvane::Datum &datum : Korvane::datums)
        PopupMenu1->addItem(QString::fromUtf8(datum.name));
    PopupMenu1->setCurrentIndex(0);
    PopupMenu1->setToolTip(QStringLiteral(
        "The datum the data were entered in. If you made a mistake on entry, you can choose "
        "a new datum here and the values will be recalculated."));
    m_anchors->add(PopupMenu1, {373, 643, 176, 20}, Qt::BottomEdge);

    PushButton2 = new QPushButton(QStringLiteral("delete row"), table);
    PushButton2->setObjectName(QStringLiteral("PushButton2"));
    PushButton2->setToolTip(QStringLiteral(
        "Delete the selected row(s) of data in the list box, above. Edit > Undo brings them back."));
    m_anchors->add(PushButton2, {691, 644, 91, 20}, Qt::RightEdge | Qt::BottomEdge);

    QWidget::setTabOrder(Listbox1, PushButton1);
    QWidget::setTabOrder(PushButton1, PushButton2);
    QWidget::setTabOrder(PushButton2, PopupMenu1);
    QWidget::setTabOrder(PopupMenu1, RadioButton1);
    QWidget::setTabOrder(RadioButton1, RadioButton2);

    // Tab 1: the last imported table.
    Listbox2 = new Listbox(parsed);
    Listbox2->setObjectName(QStringLiteral("Listbox2"));
    Listbox2->setColumnCount(6);
    Listbox2->setColumnWidths(QStringLiteral("60,80,80,80,80,80,80"));
    Listbox2->setHeading(0, QStringLiteral("Row"));
    for (int c = 1; c < 6; ++c)
        Listbox2->setHeading(c, QString());
    Listbox2->setMultipleSelection(false);
    Listbox2->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Listbox2->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Listbox2->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_anchors->add(Listbox2, {20, 52, 776, 623}, all);

    // Tab 2: the zone map, its scroll bars over the canvas.
    Canvas1 = new Canvas(zoneMap);
    Canvas1->setObjectName(QStringLiteral("Canvas1"));
    m_anchors->add(Canvas1, {27, 52, 763, 616}, all);
    auto makeScrollBar = [zoneMap](Qt::Orientation orientation, const char *name) {
        auto *bar = new QScrollBar(orientation, zoneMap);
        bar->setObjectName(QString::fromLatin1(name));
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setSingleStep(1);
        bar->setPageStep(20);
        bar->setTracking(true);
        return bar;
    };
    ScrollBarY = makeScrollBar(Qt::Vertical, "ScrollBarY");
    m_anchors->add(ScrollBarY, {775, 52, 16, 601}, Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
    ScrollBarx = makeScrollBar(Qt::Horizontal, "ScrollBarx");
    m_anchors->add(ScrollBarx, {27, 652, 747, 16}, Qt::LeftEdge | Qt::RightEdge | Qt::BottomEdge);

    Listbox1_Open();
    Listbox2_Open();
    connectEntryTable();
    connectZoneMap();
    connectUndo();

    // The menu bar comes on top of the content area.
    setMinimumSize(m_anchors->minimumContentSize()
                   + QSize(0, m_menuBar->sizeHint().height()));
    setMaximumSize(32000, 32000);
    // The design size is the content area's; the menu bar comes on top of it.
    resize(designSize.width(), designSize.height() + m_menuBar->sizeHint().height());

    AddMenuHandlers();
}

// The copies stay: a window destroyed without being closed (the session
// ended) has not been told what to do with unsaved work.
Window1::~Window1()
{
    // The steps go before the tables they point into, quietly; an editor
    // closed while the table goes makes no step.
    Listbox1->cellEditOpened = nullptr;
    Listbox1->cellEditClosed = nullptr;
    disconnect(undoStack, nullptr, this, nullptr);
    delete undoStack;
}

void Window1::Listbox1_Open()
{
    Listbox1->setColumnType(0, Listbox::ColumnType::CheckBox);
    for (int c = 1; c < 6; ++c)
        Listbox1->setColumnType(c, Listbox::ColumnType::Editable);
}

void Window1::AddMenuHandlers()
{
    // Bound in this order as their commands are built:
    // FileOpen, FileNew, FileSaveTable, FileSaveUTM, FileSaveLongLatitude,
    // UTMZoneFixed, UTMZoneVariable, FileImportDataTable.
    // An item without a handler stays disabled.
    m_menuBar->bind(QStringLiteral("FileOpen"), [this] { return _FileOpen_Action(); });
    m_menuBar->bind(QStringLiteral("FileNew"), [this] { return _FileNew_Action(); });
    m_menuBar->bind(QStringLiteral("FileSaveTable"), [this] { return _FileSaveTable_Action(); });
    m_menuBar->bind(QStringLiteral("FileSaveUTM"), [this] { return _FileSaveUTM_Action(); });
    m_menuBar->bind(QStringLiteral("FileSaveLongLatitude"),
                    [this] { return _FileSaveLongLatitude_Action(); });
    m_menuBar->bind(QStringLiteral("UTMZoneFixed"), [this] { return _UTMZoneFixed_Action(); });
    m_menuBar->bind(QStringLiteral("UTMZoneVariable"), [this] { return _UTMZoneVariable_Action(); });
    m_menuBar->bind(QStringLiteral("FileImportDataTable"),
                    [this] { return _FileImportDataTable_Action(); });
}
