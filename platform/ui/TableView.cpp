#include "platform/ui/TableView.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "platform/ui/LayerPrivate.h"

namespace ui {

namespace {

constexpr double kGroupInset = 10;     // grouped rows lie 10 points in from each side
constexpr double kGroupRadius = 10;
constexpr double kTitleHeaderHeight = 44;
constexpr double kSectionGap = 10;     // above a section without a header, and below every group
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
        View* headerView = nullptr;   // from the delegate
        View* headerSlot = nullptr;   // ours: holds the header view, which keeps its own frame
        View* titleView = nullptr;    // ours, when a title shows
        Rect headerRect;
        std::vector<TableViewCell*> cells;
        std::vector<Rect> rowRects;
    };

    TableViewStyle style = TableViewStyle::Grouped;
    TableViewDataSource* dataSource = nullptr;
    TableViewDelegate* delegate = nullptr;
    TableContent* content = nullptr;  // moved up by the scroll offset
    double offset = 0;
    std::vector<Section> sections;
    double contentHeight = 0;
    bool loaded = false;
    bool reloading = false;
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
    setHighlighted(false);
    if (!wasDrag && table_ && rect().contains(event->position().toPoint())) {
        // The delegate may reload the table, which throws this cell away.
        table_->selectRowByUser(indexPath_);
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
    addSubview(d_->content);
}

TableView::~TableView()
{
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

TableViewCell* TableView::dequeueReusableCellWithIdentifier(const QString&)
{
    return nullptr;
}

void TableView::reloadData()
{
    if (d_->reloading) {
        return;  // a data source that reloads while it is being asked
    }
    d_->reloading = true;
    d_->loaded = true;
    std::vector<Impl::Section> old = std::move(d_->sections);
    d_->sections.clear();

    const bool grouped = d_->style == TableViewStyle::Grouped;
    const double width = frame().width;
    const double rowX = grouped ? kGroupInset : 0;
    const double rowWidth = std::max(0.0, grouped ? width - 2 * kGroupInset : width);
    TableViewDataSource* ds = d_->dataSource;
    TableViewDelegate* dg = d_->delegate;

    const int sectionCount = ds ? std::max(0, ds->numberOfSectionsInTableView(this)) : 0;
    double y = 0;
    for (int s = 0; s < sectionCount; ++s) {
        Impl::Section section;
        section.headerView = dg ? dg->viewForHeaderInSection(this, s) : nullptr;
        if (section.headerView) {
            const double h = std::max(kSectionGap, section.headerView->frame().height);
            section.headerRect = {0, y, width, h};
        } else {
            section.title = ds->titleForHeaderInSection(this, s);
            const double h = section.title.isEmpty() ? kSectionGap : kTitleHeaderHeight;
            section.headerRect = {0, y, width, h};
        }
        y += section.headerRect.height;

        const int rows = std::max(0, ds->numberOfRowsInSection(this, s));
        for (int r = 0; r < rows; ++r) {
            const IndexPath path{s, r};
            double h = dg ? dg->heightForRowAtIndexPath(this, path) : kDefaultRowHeight;
            if (!(h >= 0)) {
                h = kDefaultRowHeight;
            }
            TableViewCell* cell = ds->cellForRowAtIndexPath(this, path);
            if (!cell) {
                cell = new TableViewCell(0, QString());
            }
            cell->table_ = this;
            cell->indexPath_ = path;
            cell->grouped_ = grouped;
            cell->firstInGroup_ = r == 0;
            cell->lastInGroup_ = r == rows - 1;
            section.cells.push_back(cell);
            section.rowRects.push_back({rowX, y, rowWidth, h});
            y += h;
        }
        if (grouped) {
            y += kSectionGap;
        }
        d_->sections.push_back(std::move(section));
    }
    d_->contentHeight = y + (grouped && sectionCount > 0 ? kSectionGap : 0);

    // Put the new rows and headers in, then throw the old ones away (views the
    // data source handed out again stay).
    for (auto& section : d_->sections) {
        if (section.headerView) {
            section.headerSlot = new View(section.headerRect);
            d_->content->addSubview(section.headerSlot);
            section.headerSlot->addSubview(section.headerView);
        } else if (!section.title.isEmpty()) {
            section.titleView = new HeaderTitle(section.headerRect, section.title);
            d_->content->addSubview(section.titleView);
        }
        for (size_t i = 0; i < section.cells.size(); ++i) {
            d_->content->addSubview(section.cells[i]);
            section.cells[i]->setFrame(section.rowRects[i]);
            section.cells[i]->update();
        }
    }
    auto stillShown = [this](View* v) {
        for (const auto& section : d_->sections) {
            if (section.headerView == v) {
                return true;
            }
            if (std::find(section.cells.begin(), section.cells.end(), v) != section.cells.end()) {
                return true;
            }
        }
        return false;
    };
    for (auto& section : old) {
        if (section.headerView && stillShown(section.headerView)) {
            // Handed out again: it has moved to its new slot already.
        } else if (section.headerView) {
            detail::disposeView(section.headerView);
        }
        detail::disposeView(section.headerSlot);
        detail::disposeView(section.titleView);
        for (TableViewCell* cell : section.cells) {
            if (!stillShown(cell)) {
                cell->table_ = nullptr;
                detail::disposeView(cell);
            }
        }
    }
    setContentOffsetY(contentOffsetY());  // sizes the content, clamps to the new height
    d_->reloading = false;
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
    return int(d_->sections[size_t(section)].cells.size());
}

TableViewCell* TableView::cellForRowAtIndexPath(IndexPath indexPath) const
{
    if (indexPath.row < 0 || indexPath.row >= numberOfRowsInSection(indexPath.section)) {
        return nullptr;
    }
    return d_->sections[size_t(indexPath.section)].cells[size_t(indexPath.row)];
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
    return d_->sections[size_t(indexPath.section)].rowRects[size_t(indexPath.row)];
}

void TableView::selectRowByUser(IndexPath indexPath)
{
    if (!cellForRowAtIndexPath(indexPath) || !d_->delegate) {
        return;
    }
    d_->delegate->didSelectRowAtIndexPath(this, indexPath);
}

void TableView::scrollToRow(IndexPath indexPath)
{
    if (!cellForRowAtIndexPath(indexPath)) {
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
    const double h = frame().height;
    const double most = std::max(0.0, d_->contentHeight - h);
    d_->offset = std::round(std::clamp(y, 0.0, most));
    d_->content->setFrame({0, -d_->offset, frame().width, std::max(d_->contentHeight, h)});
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
        // Row widths follow the table's width.
        const bool grouped = d_->style == TableViewStyle::Grouped;
        const double w = frame().width;
        const double rowWidth = std::max(0.0, grouped ? w - 2 * kGroupInset : w);
        for (auto& section : d_->sections) {
            section.headerRect.width = w;
            if (section.headerSlot) {
                section.headerSlot->setFrame(section.headerRect);
            }
            if (section.titleView) {
                section.titleView->setFrame(section.headerRect);
            }
            for (size_t i = 0; i < section.cells.size(); ++i) {
                section.rowRects[i].width = rowWidth;
                section.cells[i]->setFrame(section.rowRects[i]);
            }
        }
    }
    setContentOffsetY(contentOffsetY());
}

void TableView::showEvent(QShowEvent* event)
{
    View::showEvent(event);
    if (!d_->loaded && d_->dataSource) {
        reloadData();
    }
}

}  // namespace ui
