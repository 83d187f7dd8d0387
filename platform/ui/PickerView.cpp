/*
 * Shows columns of text rows that turn like wheels, with row counts from a data source and titles
 * from a delegate. Impl caches titles and selections; a reload marks them stale, and ensureLoaded
 * fetches them on a timer, on show or when a query needs them. Mouse and wheel input ends in
 * selectRowByUser, which selects, turns the wheel and then tells the delegate, while selectRow
 * called from code tells nobody. A wheel's offset is just the drawn position; the selection itself
 * is in Impl. The lists wheels and components run in parallel, indexed by component.
 */
#include "platform/ui/PickerView.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/ui/LayerPrivate.h"

namespace ui {

namespace {
constexpr double kRowHeight = 44;
constexpr double kSideMargin = 9;
// A press that moves no further than this, in points, still counts as a click.
constexpr double kClickSlop = 4;
}  // namespace

// One wheel: rows of text turning past the centre.
class PickerWheel : public View {
public:
    PickerWheel(PickerView* picker, int component) : picker_(picker), component_(component) {}

    // At 2.5 the border between rows 2 and 3 lies at the centre.
    double offset = 0;  // the row at the centre, fractional while turning
    // Becomes null by itself when a finished animation is deleted, so turnTo can test it.
    QPointer<QVariantAnimation> turning;

    void turnTo(int row, bool animated)
    {
        // An earlier turn has to end first, or two animations would both write offset. stop()
        // merely schedules the deletion, so it is deleted here directly.
        if (turning) {
            turning->stop();
            delete turning.data();
        }
        if (!animated || !isVisible()) {
            offset = row;
            update();
            return;
        }
        auto* anim = new QVariantAnimation(this);
        // Starts from the present position, even in mid-turn or after a drag, so the wheel does
        // not jump.
        anim->setStartValue(offset);
        anim->setEndValue(double(row));
        anim->setDuration(250);
        anim->setEasingCurve(QEasingCurve::OutCubic);
        connect(anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            offset = v.toDouble();
            update();
        });
        turning = anim;
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() != Qt::LeftButton) {
            e->ignore();
            return;
        }
        e->accept();
        pressY_ = e->position().y();
        startOffset_ = offset;
        moved_ = false;
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        e->accept();
        const double dy = e->position().y() - pressY_;
        // Once set it holds until the next press: a drag that returns to its start is not taken
        // for a click.
        if (std::abs(dy) > kClickSlop) {
            moved_ = true;
        }
        if (moved_) {
            const int rows = picker_->numberOfRowsInComponent(component_);
            // Measured from the press: pulling down 66 points from row 3 gives 3 - 1.5 = 1.5. The
            // wheel may go half a row past either end, so five rows allow -0.5 to 4.5. Without
            // rows the upper bound is 0, which keeps the clamp's bounds in order.
            offset = std::clamp(startOffset_ - dy / kRowHeight, -0.5, std::max(0.0, rows - 0.5));
            update();
        }
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() != Qt::LeftButton) {
            e->ignore();
            return;
        }
        e->accept();
        const int rows = picker_->numberOfRowsInComponent(component_);
        if (rows <= 0) {
            return;
        }
        int row;
        if (moved_) {
            // At the drag limits rounding leaves the range: -0.5 gives -1, and 4.5 with five rows
            // gives 5. The clamp below brings both back.
            row = int(std::lround(offset));
        } else {
            // A click on a row turns the wheel to it.
            row = picker_->selectedRowInComponent(component_) +
                  int(std::lround((e->position().y() - height() / 2.0) / kRowHeight));
        }
        // For a click at y = 150 on a wheel 200 high, (150 - 100) / 44 rounds to 1, the row after
        // the selected one. A drag also ends here, so the wheel settles on a whole row.
        picker_->selectRowByUser(std::clamp(row, 0, rows - 1), component_);
    }
    void wheelEvent(QWheelEvent* e) override
    {
        e->accept();
        const int rows = picker_->numberOfRowsInComponent(component_);
        // One notch is 120 units; a smaller delta divides to 0 and changes nothing. A positive
        // delta goes to earlier rows.
        const int steps = e->angleDelta().y() / 120;
        if (rows <= 0 || steps == 0) {
            return;
        }
        const int row = std::clamp(picker_->selectedRowInComponent(component_) - steps, 0, rows - 1);
        picker_->selectRowByUser(row, component_);
    }

private:
    PickerView* picker_;
    int component_;
    double pressY_ = 0;
    double startOffset_ = 0;
    bool moved_ = false;
};

// The glass over the wheels: shading at the top and bottom and the
// selection indicator band; lets every touch through.
class PickerGlass : public View {
public:
    // A copy of the picker's flag, since the glass has no pointer to the picker.
    bool indicator = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const double h = height();
        QLinearGradient top(0, 0, 0, h / 2);
        top.setColorAt(0, QColor(0, 0, 0, 120));
        top.setColorAt(1, QColor(0, 0, 0, 0));
        p.fillRect(QRectF(0, 0, width(), h / 2), top);
        QLinearGradient bottom(0, h / 2, 0, h);
        bottom.setColorAt(0, QColor(0, 0, 0, 0));
        bottom.setColorAt(1, QColor(0, 0, 0, 120));
        p.fillRect(QRectF(0, h / 2, width(), h / 2), bottom);
        if (indicator) {
            // One row high, centred where the selected row comes to rest: 78 to 122 on a height of
            // 200.
            const QRectF band(0, (h - kRowHeight) / 2, width(), kRowHeight);
            QLinearGradient g(band.topLeft(), band.bottomLeft());
            g.setColorAt(0, QColor(0xe8, 0xee, 0xfa, 110));
            g.setColorAt(0.5, QColor(0x9d, 0xaf, 0xd9, 90));
            g.setColorAt(0.51, QColor(0x7f, 0x95, 0xc9, 100));
            g.setColorAt(1, QColor(0x8c, 0xa0, 0xd0, 110));
            p.fillRect(band, g);
            p.setPen(QColor(0x6b, 0x78, 0x94));
            p.drawLine(band.topLeft(), band.topRight());
            p.drawLine(band.bottomLeft(), band.bottomRight());
        }
    }
};

struct PickerView::Impl {
    struct Component {
        // Its size is the component's row count.
        std::vector<QString> titles;
        // Kept within titles by clamping; 0 when there are no rows.
        int selected = 0;
    };
    PickerViewDataSource* dataSource = nullptr;
    PickerViewDelegate* delegate = nullptr;
    std::vector<Component> components;
    std::vector<PickerWheel*> wheels;
    PickerGlass* glass = nullptr;
    // False means that everything must be asked anew, whatever dirty holds.
    bool loaded = false;
    bool loadPending = false;
    std::set<int> dirty;  // components to ask anew
    bool indicator = false;
    int autoresizing = 0;
};

void PickerWheel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.fillRect(rect(), Qt::white);
    // Paints what was last loaded; never loads from here.
    const auto& components = picker_->d_->components;
    // A wheel whose deletion was put off may outlast its component, so the index is checked.
    if (component_ >= int(components.size())) {
        return;
    }
    const auto& titles = components[size_t(component_)].titles;
    const int rows = int(titles.size());
    p.setFont(detail::font(20, true));
    p.setPen(Qt::black);
    const double centre = height() / 2.0;
    // Just the rows in sight are drawn, with one spare at each end: at offset 10 and height 200
    // these are rows 6 to 14, however long the list is.
    const int first = std::max(0, int(std::floor(offset - centre / kRowHeight)) - 1);
    const int last = std::min(rows - 1, int(std::ceil(offset + centre / kRowHeight)) + 1);
    for (int row = first; row <= last; ++row) {
        // The top edge of the row. At offset 10 and height 200, row 10 starts at 78 and row 11 at
        // 122.
        const double y = centre + (row - offset) * kRowHeight - kRowHeight / 2;
        const QRectF area(12, y, width() - 24, kRowHeight);
        const QString& title = titles[size_t(row)];
        p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   QFontMetricsF(p.font()).elidedText(title, Qt::ElideRight, area.width()));
    }
}

PickerView::PickerView(Rect frame) : View(frame), d_(new Impl)
{
    setBackgroundColor({0.16, 0.17, 0.21, 1});
    // Created first, because the setters and sizeDidChange use the glass without testing for null.
    d_->glass = new PickerGlass();
    d_->glass->setUserInteractionEnabled(false);
    addSubview(d_->glass);
}

PickerView::~PickerView()
{
    // Frees the cached rows but not the wheels or the glass, which Impl holds by plain pointer.
    delete d_;
    d_ = nullptr;
}

// Marks the cache stale without asking the new source yet. The source is not owned and must stay
// alive while it is set.
void PickerView::setDataSource(PickerViewDataSource* dataSource)
{
    d_->dataSource = dataSource;
    d_->loaded = false;
    update();
}

void PickerView::setDelegate(PickerViewDelegate* delegate)
{
    d_->delegate = delegate;
    d_->loaded = false;
    update();
}

void PickerView::setShowsSelectionIndicator(bool shows)
{
    d_->indicator = shows;
    d_->glass->indicator = shows;
    d_->glass->update();
}

bool PickerView::showsSelectionIndicator() const
{
    return d_->indicator;
}

void PickerView::setAutoresizingMask(int mask)
{
    d_->autoresizing = mask;
}

void PickerView::ensureLoaded() const
{
    // Const queries load on demand, hence the cast.
    auto* self = const_cast<PickerView*>(this);
    if (!d_->loaded) {
        self->loadAll();
    }
    if (!d_->dirty.empty()) {
        std::set<int> dirty;
        // Emptied before loading, so a query made from within the data source does not start the
        // same loads again.
        dirty.swap(d_->dirty);
        for (int c : dirty) {
            self->loadComponent(c);
        }
    }
}

void PickerView::scheduleLoad()
{
    // A reload asks the data source when the picker is next
    // laid out (or asked about its rows), not while the caller is still
    // setting up what the rows show.
    if (d_->loadPending) {
        return;
    }
    // Reloads made before the event loop runs share one timer; if a query loads the rows earlier,
    // the timer finds nothing to do.
    d_->loadPending = true;
    QTimer::singleShot(0, this, [this] {
        d_->loadPending = false;
        ensureLoaded();
    });
}

void PickerView::reloadAllComponents()
{
    d_->loaded = false;
    d_->dirty.clear();
    scheduleLoad();
}

void PickerView::reloadComponent(int component)
{
    // While a full load is due it covers this component too, so nothing is noted.
    if (d_->loaded) {
        d_->dirty.insert(component);
    }
    scheduleLoad();
}

void PickerView::loadAll()
{
    // Set before the data source is asked, so that a query it makes back to the picker does not
    // enter loadAll again.
    d_->loaded = true;
    d_->dirty.clear();
    const int count = d_->dataSource ? std::max(0, d_->dataSource->numberOfComponentsInPickerView(this)) : 0;
    std::vector<int> selected;
    // Selections survive a reload by component index; loadComponent then fits them to the new row
    // counts.
    for (const auto& c : d_->components) {
        selected.push_back(c.selected);
    }
    d_->components.assign(size_t(count), {});
    for (PickerWheel* wheel : d_->wheels) {
        // A wheel's own mouse handler can lead here through a row query, so the wheel is not
        // deleted outright.
        detail::disposeView(wheel);
    }
    d_->wheels.clear();
    for (int c = 0; c < count; ++c) {
        auto* wheel = new PickerWheel(this, c);
        addSubview(wheel);
        // Has to be in the list before loadComponent, which turns the wheel by index.
        d_->wheels.push_back(wheel);
        if (size_t(c) < selected.size()) {
            d_->components[size_t(c)].selected = selected[size_t(c)];
        }
        loadComponent(c);
    }
    // The new wheels were added after the glass and would cover it.
    bringSubviewToFront(d_->glass);
    // The new wheels have no frame until this lays them out.
    sizeDidChange();
}

void PickerView::loadComponent(int component)
{
    if (component < 0 || size_t(component) >= d_->components.size()) {
        return;
    }
    auto& c = d_->components[size_t(component)];
    const int rows = d_->dataSource ? std::max(0, d_->dataSource->numberOfRowsInComponent(this, component)) : 0;
    c.titles.clear();
    for (int r = 0; r < rows; ++r) {
        c.titles.push_back(d_->delegate ? d_->delegate->titleForRow(this, r, component) : QString());
    }
    // Row 7 kept from a longer list becomes 4 when five rows remain.
    c.selected = rows == 0 ? 0 : std::clamp(c.selected, 0, rows - 1);
    d_->wheels[size_t(component)]->turnTo(c.selected, false);
}

void PickerView::selectRow(int row, int component, bool animated)
{
    // Loading first lets a caller select a row before the picker has been shown.
    ensureLoaded();
    if (component < 0 || size_t(component) >= d_->components.size()) {
        return;
    }
    auto& c = d_->components[size_t(component)];
    if (c.titles.empty()) {
        return;
    }
    // Out-of-range rows go to the nearest end: of five rows, 9 selects 4 and -1 selects 0.
    c.selected = std::clamp(row, 0, int(c.titles.size()) - 1);
    d_->wheels[size_t(component)]->turnTo(c.selected, animated);
}

// Gives -1 for an unknown component and for one without rows.
int PickerView::selectedRowInComponent(int component) const
{
    ensureLoaded();
    if (component < 0 || size_t(component) >= d_->components.size()) {
        return -1;
    }
    const auto& c = d_->components[size_t(component)];
    return c.titles.empty() ? -1 : c.selected;
}

int PickerView::numberOfRowsInComponent(int component) const
{
    ensureLoaded();
    if (component < 0 || size_t(component) >= d_->components.size()) {
        return 0;
    }
    return int(d_->components[size_t(component)].titles.size());
}

QString PickerView::titleForRow(int row, int component) const
{
    ensureLoaded();
    if (component < 0 || size_t(component) >= d_->components.size()) {
        return QString();
    }
    const auto& titles = d_->components[size_t(component)].titles;
    if (row < 0 || size_t(row) >= titles.size()) {
        return QString();
    }
    return titles[size_t(row)];
}

void PickerView::selectRowByUser(int row, int component)
{
    // Unlike selectRow, this drops a row out of range instead of clamping it.
    if (row < 0 || row >= numberOfRowsInComponent(component)) {
        return;
    }
    selectRow(row, component, true);
    // Told after the selection is stored, so the delegate can read the new row. It is called even
    // when the same row is chosen again.
    if (d_->delegate) {
        d_->delegate->didSelectRow(this, row, component);
    }
}

void PickerView::showEvent(QShowEvent* event)
{
    View::showEvent(event);
    // Painting never loads, so the rows have to be there before the first paint.
    ensureLoaded();
}

void PickerView::sizeDidChange()
{
    const double inner = std::max(0.0, frame().width - 2 * kSideMargin);
    const double top = 10;
    const double h = std::max(0.0, frame().height - 2 * top);
    const size_t n = d_->wheels.size();
    const double gap = 4;
    // Three wheels in a width of 320 share 302 - 8 points, 98 each, and start at 9, 111 and 213.
    const double w = n ? (inner - gap * double(n - 1)) / double(n) : 0;
    for (size_t i = 0; i < n; ++i) {
        d_->wheels[i]->setFrame({kSideMargin + double(i) * (w + gap), top, std::max(0.0, w), h});
    }
    d_->glass->setFrame({kSideMargin, top, inner, h});
}

}  // namespace ui
