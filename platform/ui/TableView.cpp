#include "platform/ui/TableView.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/ui/LayerPrivate.h"

namespace ui {

namespace {

constexpr double kGroupInset = 10;  // grouped rows lie 10 points in from each side
constexpr double kGroupRadius = 10;
constexpr double kTitleHeaderHeight = 44;
constexpr double kSectionGap = 10;  // above a section without a header, and below every group
constexpr double kDefaultRowHeight = 44;
constexpr double kDragThreshold = 6;

// The grouped table's background: fine vertical stripes of grey-blue.
void paintStripes(QPainter& p, const QRect& area)
{
    p.fillRect(area, QColor(0xc5, 0xcc, 0xd4));
    const QColor stripe(0xcb, 0xd2, 0xd8);
    for (int x = area.left() - area.left() % 7; x < area.right() + 1; x += 7) {
        p.fillRect(QRect(x + 4, area.top(), 3, area.height()), stripe);
    }
}

QPainterPath groupShape(const QRectF& r, bool first, bool last)
{
    const double rad = kGroupRadius;
    QPainterPath path;
    const double tr = first ? rad : 0;
    const double br = last ? rad : 0;
    path.moveTo(r.left(), r.top() + tr);
    if (tr > 0) {
        path.arcTo(QRectF(r.left(), r.top(), 2 * tr, 2 * tr), 180, -90);
    }
    path.lineTo(r.right() - tr, r.top());
    if (tr > 0) {
        path.arcTo(QRectF(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr), 90, -90);
    }
    path.lineTo(r.right(), r.bottom() - br);
    if (br > 0) {
        path.arcTo(QRectF(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
    }
    path.lineTo(r.left() + br, r.bottom());
    if (br > 0) {
        path.arcTo(QRectF(r.left(), r.bottom() - 2 * br, 2 * br, 2 * br), 270, -90);
    }
    path.closeSubpath();
    return path;
}

// A section's header title: grey-blue bold text with a white shadow.
class HeaderTitle : public View {
public:
    HeaderTitle(Rect frame, const QString& title) : View(frame), title_(title) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(detail::font(17, true));
        const QRectF area(20, 0, width() - 40, height() - 7);
        const int flags = Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine;
        const QString shown = QFontMetricsF(p.font()).elidedText(title_, Qt::ElideRight, area.width());
        p.setPen(QColor(255, 255, 255, 200));
        p.drawText(area.translated(0, 1), flags, shown);
        p.setPen(QColor(0x4c, 0x56, 0x6c));
        p.drawText(area, flags, shown);
    }

private:
    QString title_;
};

}  // namespace

// The scrolled content: holds the rows and headers; a drag on it scrolls.
class TableContent : public View {
public:
    explicit TableContent(TableView* table) : table_(table) {}

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        lastY_ = e->globalPosition().y();
        e->accept();
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        const double y = e->globalPosition().y();
        table_->setContentOffsetY(table_->contentOffsetY() - (y - lastY_));
        lastY_ = y;
        e->accept();
    }

private:
    TableView* table_;
    double lastY_ = 0;
};

struct TableView::Impl {
    struct Section {
        QString title;
        View* headerView = nullptr;  // from the delegate
        View* headerSlot = nullptr;  // ours: holds the header view, which keeps its own frame
        View* titleView = nullptr;   // ours, when a title shows
        Rect headerRect;             // in content coordinates
        int rows = 0;
        double firstRowY = 0;         // content y of the first row's top
        double rowHeight = -1;        // every row's height, or negative: see rowTops
        std::vector<double> rowTops;  // each row's top from firstRowY, then the end

        double rowsHeight() const { return rowHeight >= 0 ? rowHeight * rows : rowTops.back(); }
        double rowTop(int r) const { return firstRowY + (rowHeight >= 0 ? rowHeight * r : rowTops[size_t(r)]); }
        double heightOfRow(int r) const
        {
            return rowHeight >= 0 ? rowHeight : rowTops[size_t(r) + 1] - rowTops[size_t(r)];
        }
        // The first row whose bottom lies below content y (rows when none).
        int firstRowEndingBelow(double y) const
        {
            const double within = y - firstRowY;
            if (rowHeight >= 0) {
                if (rowHeight <= 0) {
                    return rows;
                }
                const double r = std::floor(within / rowHeight);
                if (r < 0) {
                    return 0;
                }
                return r >= rows ? rows : int(r);
            }
            // rowTops[i + 1] is row i's bottom.
            auto it = std::upper_bound(rowTops.begin() + 1, rowTops.end(), within);
            return int(it - (rowTops.begin() + 1));
        }
    };

    TableViewStyle style = TableViewStyle::Grouped;
    TableViewDataSource* dataSource = nullptr;
    TableViewDelegate* delegate = nullptr;
    TableContent* content = nullptr;  // the visible area; rows are placed in it by the offset
    double offset = 0;
    std::vector<Section> sections;
    std::map<std::pair<int, int>, TableViewCell*> cells;  // the rows in view (and a pressed one)
    double contentHeight = 0;
    bool loaded = false;
    bool reloading = false;
    bool layingOut = false;

    bool grouped() const { return style == TableViewStyle::Grouped; }
    double rowX() const { return grouped() ? kGroupInset : 0; }
    double rowWidth(double tableWidth) const
    {
        return std::max(0.0, grouped() ? tableWidth - 2 * kGroupInset : tableWidth);
    }
    // reloadData's steps: the sections measured, their headers placed, and
    // the views of the reload before thrown away (those handed out again stay).
    void measureSections(TableView* table);
    void placeHeaders();
    bool stillShown(View* v) const;
    void dispose(std::vector<Section>& old, std::map<std::pair<int, int>, TableViewCell*>& oldCells);

    bool validRow(IndexPath p) const
    {
        return p.section >= 0 && p.section < int(sections.size()) && p.row >= 0 &&
               p.row < sections[size_t(p.section)].rows;
    }
};

// ---- TableViewCell

TableViewCell::TableViewCell(int /*style*/, const QString& reuseIdentifier)
    : View(Rect{0, 0, kScreenWidth - 2 * kGroupInset, kDefaultRowHeight}), textLabel_(new Label()),
      reuseId_(reuseIdentifier)
{
    setBackgroundColor(Color::white());
    textLabel_->setBackgroundColor(Color::clear());
    textLabel_->setFontBold(true);
    textLabel_->setFontSize(17);
    addSubview(textLabel_);
    sizeDidChange();
}

Label* TableViewCell::textLabel()
{
    return textLabel_;
}

QString TableViewCell::reuseIdentifier() const
{
    return reuseId_;
}

void TableViewCell::setSelectionStyle(int style)
{
    selectionStyle_ = style;
    if (style == CellSelectionNone) {
        setHighlighted(false);
    }
}

void TableViewCell::setHighlighted(bool highlighted)
{
    highlighted = highlighted && selectionStyle_ != CellSelectionNone;
    if (highlighted == highlighted_) {
        return;
    }
    highlighted_ = highlighted;
    // The text turns white on the highlight and back to its own colour after;
    // painting changes nothing.
    if (highlighted) {
        textColorBeforeHighlight_ = textLabel_->textColor();
        textLabel_->setTextColor(Color::white());
    } else {
        textLabel_->setTextColor(textColorBeforeHighlight_);
    }
    update();
}

int TableViewCell::selectionStyle() const
{
    return selectionStyle_;
}

void TableViewCell::setBackgroundView(View* view)
{
    if (view == backgroundView_) {
        return;
    }
    if (backgroundView_) {
        detail::disposeView(backgroundView_);
    }
    backgroundView_ = view;
    if (view) {
        addSubview(view);
        view->setFrame({0, 0, frame().width, frame().height});
        view->lower();
    }
    update();
}

View* TableViewCell::backgroundView() const
{
    return backgroundView_;
}

void TableViewCell::sizeDidChange()
{
    const Rect f = frame();
    // Below the row's top line (the line between two rows is the lower row's
    // top edge), so a label with a fill of its own does not hide it.
    textLabel_->setFrame({10, 1, std::max(0.0, f.width - 20.0), std::max(0.0, f.height - 1.0)});
    if (backgroundView_ && backgroundView_->parentWidget() == this) {
        backgroundView_->setFrame({0, 0, f.width, f.height});
    }
}

void TableViewCell::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool highlight = highlighted_ && selectionStyle_ != CellSelectionNone;
    const QPainterPath shape = grouped_ ? groupShape(r, firstInGroup_, lastInGroup_) : [&] {
        QPainterPath path;
        path.addRect(r);
        return path;
    }();
    if (highlight) {
        QLinearGradient g(0, 0, 0, height());
        if (selectionStyle_ == CellSelectionGray) {
            g.setColorAt(0, QColor(0xb8, 0xb8, 0xb8));
            g.setColorAt(1, QColor(0x8c, 0x8c, 0x8c));
        } else {
            g.setColorAt(0, QColor(0x05, 0x8c, 0xf5));
            g.setColorAt(1, QColor(0x01, 0x5e, 0xe6));
        }
        p.fillPath(shape, g);
    } else if (!backgroundView_) {
        p.fillPath(shape, backgroundColor().toQColor());
    }
    if (!backgroundView_ && grouped_) {
        // The outline; between two rows only one line shows (the lower row's
        // top edge): a row above another draws its bottom edge out of sight.
        const QPainterPath outline = lastInGroup_ ? shape : groupShape(r.adjusted(0, 0, 0, 2), firstInGroup_, false);
        p.setPen(QPen(QColor(0xab, 0xab, 0xab), 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(outline);
    } else if (!grouped_) {
        p.setPen(QPen(QColor(0xe0, 0xe0, 0xe0), 1));
        p.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
    }
}

void TableViewCell::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    pressY_ = lastDragY_ = event->globalPosition().y();
    dragging_ = false;
    pressed_ = true;
    setHighlighted(true);
}

void TableViewCell::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    const double y = event->globalPosition().y();
    if (!dragging_ && std::abs(y - pressY_) > kDragThreshold) {
        dragging_ = true;
        setHighlighted(false);
    }
    if (dragging_ && table_) {
        table_->setContentOffsetY(table_->contentOffsetY() - (y - lastDragY_));
    }
    lastDragY_ = y;
}

void TableViewCell::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    const bool wasDrag = dragging_;
    dragging_ = false;
    pressed_ = false;
    setHighlighted(false);
    TableView* table = table_;
    if (!table) {
        return;
    }
    if (!wasDrag && rect().contains(event->position().toPoint())) {
        // The delegate may reload the table, which throws this cell away
        // (later: input is being handled).
        if (table->d_->delegate) {
            table->d_->delegate->didSelectRowAtIndexPath(table, indexPath_);
        }
    } else {
        table->cellReleased();  // dragged out of view: thrown away now
    }
}

// ---- TableView

TableView::TableView(Rect frame, TableViewStyle style) : View(frame), d_(new Impl)
{
    d_->style = style;
    // The default background: the stripes (grouped) or white (plain); any
    // other colour set later replaces it.
    setBackgroundColor(style == TableViewStyle::Grouped ? Color{0.773, 0.800, 0.831, 1} : Color::white());
    d_->content = new TableContent(this);
    d_->content->setFrame({0, 0, frame.width, frame.height});
    // The rows in view reach out of it at the top and bottom: cut there, as
    // the table's frame cuts them (no growing to show them in full).
    d_->content->setClipsToBounds(true);
    addSubview(d_->content);
}

TableView::~TableView()
{
    for (auto& [path, cell] : d_->cells) {
        cell->table_ = nullptr;
    }
    delete d_;
    d_ = nullptr;
}

void TableView::setDataSource(TableViewDataSource* dataSource)
{
    d_->dataSource = dataSource;
    d_->loaded = d_->loaded && dataSource;
}

void TableView::setDelegate(TableViewDelegate* delegate)
{
    d_->delegate = delegate;
}

void TableView::reloadData()
{
    if (d_->reloading || d_->layingOut) {
        return;  // a data source that reloads while it is being asked
    }
    d_->reloading = true;
    d_->loaded = true;
    std::vector<Impl::Section> old = std::move(d_->sections);
    d_->sections.clear();
    std::map<std::pair<int, int>, TableViewCell*> oldCells = std::move(d_->cells);
    d_->cells.clear();

    d_->measureSections(this);
    d_->placeHeaders();
    // The new rows in view (the offset kept, within the new height), then
    // the old rows and headers thrown away (views handed out again stay).
    d_->offset = std::round(std::clamp(d_->offset, 0.0, std::max(0.0, d_->contentHeight - frame().height)));
    layoutRows();
    d_->dispose(old, oldCells);
    d_->reloading = false;
}

void TableView::Impl::measureSections(TableView* table)
{
    // The sections' geometry: headers, row counts and heights (a section of
    // rows of one height is not walked row by row).
    const double width = table->frame().width;
    TableViewDataSource* ds = dataSource;
    TableViewDelegate* dg = delegate;
    const int sectionCount = ds ? std::max(0, ds->numberOfSectionsInTableView(table)) : 0;
    double y = 0;
    for (int s = 0; s < sectionCount; ++s) {
        Section section;
        section.headerView = dg ? dg->viewForHeaderInSection(table, s) : nullptr;
        if (section.headerView) {
            const double h = std::max(kSectionGap, section.headerView->frame().height);
            section.headerRect = {0, y, width, h};
        } else {
            section.title = ds->titleForHeaderInSection(table, s);
            const double h = section.title.isEmpty() ? kSectionGap : kTitleHeaderHeight;
            section.headerRect = {0, y, width, h};
        }
        y += section.headerRect.height;
        section.firstRowY = y;
        section.rows = std::max(0, ds->numberOfRowsInSection(table, s));
        const double every = dg ? dg->heightForEveryRowInSection(table, s) : kDefaultRowHeight;
        if (every >= 0) {
            section.rowHeight = every;
        } else {
            section.rowTops.reserve(size_t(section.rows) + 1);
            double top = 0;
            for (int r = 0; r < section.rows; ++r) {
                section.rowTops.push_back(top);
                double h = dg->heightForRowAtIndexPath(table, {s, r});
                top += h >= 0 ? h : kDefaultRowHeight;
            }
            section.rowTops.push_back(top);
        }
        y += section.rowsHeight();
        if (grouped()) {
            y += kSectionGap;
        }
        sections.push_back(std::move(section));
    }
    contentHeight = y + (grouped() && sectionCount > 0 ? kSectionGap : 0);
}

void TableView::Impl::placeHeaders()
{
    for (auto& section : sections) {
        if (section.headerView) {
            section.headerSlot = new View(section.headerRect);
            content->addSubview(section.headerSlot);
            section.headerSlot->addSubview(section.headerView);
        } else if (!section.title.isEmpty()) {
            section.titleView = new HeaderTitle(section.headerRect, section.title);
            content->addSubview(section.titleView);
        }
    }
}

bool TableView::Impl::stillShown(View* v) const
{
    for (const auto& section : sections) {
        if (section.headerView == v) {
            return true;
        }
    }
    for (const auto& [path, cell] : cells) {
        if (cell == v) {
            return true;
        }
    }
    return false;
}

void TableView::Impl::dispose(std::vector<Section>& old, std::map<std::pair<int, int>, TableViewCell*>& oldCells)
{
    for (auto& section : old) {
        if (section.headerView && !stillShown(section.headerView)) {
            detail::disposeView(section.headerView);
        }
        detail::disposeView(section.headerSlot);
        detail::disposeView(section.titleView);
    }
    for (auto& [path, cell] : oldCells) {
        if (!stillShown(cell)) {
            cell->table_ = nullptr;
            detail::disposeView(cell);
        }
    }
}

void TableView::layoutRows()
{
    if (d_->layingOut || !d_->loaded) {
        return;
    }
    d_->layingOut = true;
    const double top = d_->offset;
    const double bottom = top + frame().height;
    const double width = frame().width;
    const double rowX = d_->rowX();
    const double rowWidth = d_->rowWidth(width);

    // Which rows lie (partly) in view.
    std::vector<std::pair<int, int>> wanted;
    for (int s = 0; s < int(d_->sections.size()); ++s) {
        const Impl::Section& section = d_->sections[size_t(s)];
        for (int r = section.firstRowEndingBelow(top); r < section.rows; ++r) {
            if (section.rowTop(r) >= bottom) {
                break;
            }
            if (section.heightOfRow(r) > 0) {
                wanted.emplace_back(s, r);
            }
        }
    }
    // Rows that left the view go, unless a finger is still on one.
    for (auto it = d_->cells.begin(); it != d_->cells.end();) {
        const bool inView = std::binary_search(wanted.begin(), wanted.end(), it->first);
        if (!inView && !it->second->pressed_) {
            it->second->table_ = nullptr;
            detail::disposeView(it->second);
            it = d_->cells.erase(it);
        } else {
            ++it;
        }
    }
    // Rows that came into view are built.
    TableViewDataSource* ds = d_->dataSource;
    for (const auto& key : wanted) {
        if (d_->cells.count(key) || !ds) {
            continue;
        }
        const IndexPath path{key.first, key.second};
        TableViewCell* cell = ds->cellForRowAtIndexPath(this, path);
        if (!cell) {
            cell = new TableViewCell(0, QString());
        }
        cell->table_ = this;
        cell->indexPath_ = path;
        cell->grouped_ = d_->grouped();
        cell->firstInGroup_ = key.second == 0;
        cell->lastInGroup_ = key.second == d_->sections[size_t(key.first)].rows - 1;
        d_->cells[key] = cell;
        d_->content->addSubview(cell);
        cell->update();
    }
    // Everything in place for the offset.
    for (auto& [key, cell] : d_->cells) {
        const Impl::Section& section = d_->sections[size_t(key.first)];
        cell->setFrame({rowX, section.rowTop(key.second) - top, rowWidth, section.heightOfRow(key.second)});
    }
    for (Impl::Section& section : d_->sections) {
        View* header = section.headerSlot ? section.headerSlot : section.titleView;
        if (!header) {
            continue;
        }
        const Rect r = section.headerRect;
        // Room above for what a header view holds above its top (the resend
        // button reaches 5 points above its header).
        const bool inView = r.y + r.height > top - 40 && r.y < bottom + 40;
        header->setHidden(!inView);
        if (inView) {
            header->setFrame({r.x, r.y - top, width, r.height});
        }
    }
    d_->content->setFrame({0, 0, width, frame().height});
    d_->layingOut = false;
}

void TableView::cellReleased()
{
    layoutRows();
}

int TableView::numberOfSections() const
{
    if (!d_->loaded && d_->dataSource) {
        const_cast<TableView*>(this)->reloadData();  // first use: load as the first showing would
    }
    return int(d_->sections.size());
}

int TableView::numberOfRowsInSection(int section) const
{
    if (section < 0 || section >= numberOfSections()) {
        return 0;
    }
    return d_->sections[size_t(section)].rows;
}

TableViewCell* TableView::cellForRowAtIndexPath(IndexPath indexPath) const
{
    if (indexPath.row < 0 || indexPath.row >= numberOfRowsInSection(indexPath.section)) {
        return nullptr;
    }
    auto it = d_->cells.find({indexPath.section, indexPath.row});
    if (it == d_->cells.end()) {
        return nullptr;
    }
    // (a pressed row dragged out of view keeps its cell until let go)
    const Rect r = rectForRowAtIndexPath(indexPath);
    const bool inView = r.y < d_->offset + frame().height && r.y + r.height > d_->offset;
    return inView ? it->second : nullptr;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const
{
    numberOfSections();
    std::vector<IndexPath> out;
    const double top = d_->offset;
    const double bottom = top + frame().height;
    for (const auto& [key, cell] : d_->cells) {
        const Impl::Section& section = d_->sections[size_t(key.first)];
        const double y = section.rowTop(key.second);
        if (y < bottom && y + section.heightOfRow(key.second) > top) {
            out.push_back({key.first, key.second});
        }
    }
    return out;
}

View* TableView::headerViewForSection(int section) const
{
    if (section < 0 || section >= numberOfSections()) {
        return nullptr;
    }
    return d_->sections[size_t(section)].headerView;
}

QString TableView::headerTitleForSection(int section) const
{
    if (section < 0 || section >= numberOfSections()) {
        return QString();
    }
    return d_->sections[size_t(section)].title;
}

Rect TableView::rectForRowAtIndexPath(IndexPath indexPath) const
{
    if (indexPath.row < 0 || indexPath.row >= numberOfRowsInSection(indexPath.section)) {
        return {};
    }
    const Impl::Section& section = d_->sections[size_t(indexPath.section)];
    return {d_->rowX(), section.rowTop(indexPath.row), d_->rowWidth(frame().width), section.heightOfRow(indexPath.row)};
}

double TableView::contentHeight() const
{
    numberOfSections();
    return d_->contentHeight;
}

void TableView::selectRowByUser(IndexPath indexPath)
{
    if (indexPath.row < 0 || indexPath.row >= numberOfRowsInSection(indexPath.section) || !d_->delegate) {
        return;
    }
    if (!cellForRowAtIndexPath(indexPath)) {
        scrollToRow(indexPath);  // a finger reaches only rows in view
    }
    d_->delegate->didSelectRowAtIndexPath(this, indexPath);
}

void TableView::scrollToRow(IndexPath indexPath)
{
    if (indexPath.row < 0 || indexPath.row >= numberOfRowsInSection(indexPath.section)) {
        return;
    }
    const Rect r = rectForRowAtIndexPath(indexPath);
    const double top = contentOffsetY();
    if (r.y < top) {
        setContentOffsetY(r.y);
    } else if (r.y + r.height > top + frame().height) {
        setContentOffsetY(r.y + r.height - frame().height);
    }
}

double TableView::contentOffsetY() const
{
    return d_->offset;
}

void TableView::setContentOffsetY(double y)
{
    const double most = std::max(0.0, d_->contentHeight - frame().height);
    d_->offset = std::round(std::clamp(y, 0.0, most));
    layoutRows();
}

void TableView::wheelEvent(QWheelEvent* event)
{
    event->accept();
    setContentOffsetY(contentOffsetY() - event->angleDelta().y() / 120.0 * 40);
}

void TableView::paintEvent(QPaintEvent* event)
{
    if (d_->style == TableViewStyle::Grouped && backgroundColor() == Color{0.773, 0.800, 0.831, 1}) {
        QPainter p(this);
        paintStripes(p, rect());
        return;
    }
    View::paintEvent(event);
}

void TableView::sizeDidChange()
{
    if (d_->loaded) {
        for (auto& section : d_->sections) {
            section.headerRect.width = frame().width;
        }
    }
    setContentOffsetY(contentOffsetY());  // clamps, and places the rows for the new size
    d_->content->setFrame({0, 0, frame().width, frame().height});
}

void TableView::showEvent(QShowEvent* event)
{
    View::showEvent(event);
    if (!d_->loaded && d_->dataSource) {
        reloadData();
    }
}

}  // namespace ui
