/*
 * Draws a bar and its buttons with QPainter and turns mouse releases into item actions; the items
 * are plain objects, not child widgets. layoutItems works out the rectangles anew from the item
 * list and the bar's current size. Both paintEvent and mouseReleaseEvent call it, so the drawn
 * buttons and the places that react agree without any stored layout. Items are held by shared
 * pointers, which lets one outlive its list while its action runs.
 */
#include "platform/ui/Toolbar.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "platform/ui/LayerPrivate.h"

namespace ui {

namespace detail {

void paintBarButton(QPainter& p, const QRectF& rect, const QColor& tint, const QString& title, bool pressed,
                    bool bordered, double fontSize)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (bordered) {
        QPainterPath path;
        // Half a pixel inwards, so that the outline, one pixel wide, lies wholly inside rect.
        path.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        QLinearGradient g(rect.topLeft(), rect.bottomLeft());
        const QColor base = pressed ? shade(tint, 0.7) : tint;
        g.setColorAt(0, shade(base, 1.25));
        g.setColorAt(0.5, base);
        g.setColorAt(1, shade(base, 0.85));
        // Taken from tint, not base: the outline keeps its colour while a pressed button's fill
        // darkens.
        p.setPen(QPen(shade(tint, 0.55), 1));
        p.setBrush(g);
        p.drawPath(path);
    } else if (pressed) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 60));
        p.drawRoundedRect(rect, 5, 5);
    }
    p.setFont(font(fontSize, true));
    p.setPen(QColor(0, 0, 0, 110));
    // A dark copy one pixel higher, drawn first, leaves a shadow along the top edges of the white
    // title.
    p.drawText(rect.translated(0, -1), Qt::AlignCenter, title);
    p.setPen(Qt::white);
    p.drawText(rect, Qt::AlignCenter, title);
    p.restore();
}

}  // namespace detail

namespace {

constexpr double kToolbarHeight = 44;
constexpr double kItemHeight = 30;
constexpr double kMargin = 6;
constexpr double kGap = 10;

QColor barColor(int style)
{
    switch (style) {
    // Both black styles share this colour; paintEvent tells them apart by opacity.
    case 1:
    case 2:
        return QColor(0x1c, 0x1c, 0x1c);
    default:
        return QColor(0x6d, 0x84, 0xa2);
    }
}

// An item never grows wider than the bar leaves room for (a long title is
// centred in it and its ends are cut).
double itemWidth(const BarButtonItem& item, double barWidth)
{
    const QFontMetricsF m(detail::font(13, true));
    // A title 20 wide needs 40 with its padding: a plain item gets 40, while other styles are
    // raised to their minimum of 48.
    const double wanted = std::max(item.style() == BarItemPlain ? 24.0 : 48.0, m.horizontalAdvance(item.title()) + 20);
    return std::min(wanted, std::max(0.0, barWidth - 2 * kMargin));
}

// Where each item lies: fixed items at their width, the slack shared by the
// flexible spaces (left to right, centred when there is none).
std::vector<QRectF> layoutItems(const std::vector<std::shared_ptr<BarButtonItem>>& items, double width, double height)
{
    // Indexes match items. A null item keeps an empty rectangle and takes no room.
    std::vector<QRectF> rects(items.size());
    double fixed = 0;
    int flexible = 0;
    int shown = 0;
    for (const auto& item : items) {
        if (!item) {
            continue;
        }
        if (item->isFlexibleSpace()) {
            ++flexible;
        } else {
            fixed += itemWidth(*item, width);
            ++shown;
        }
    }
    const double gaps = shown > 1 ? kGap * (shown - 1) : 0;
    // On a 320-wide bar, two 60-wide buttons leave 320 - 12 - 120 - 10 = 178. With a flexible
    // space between them, they lie at 6 to 66 and 254 to 314; with none, the row starts at 6 + 89
    // = 95. When items need more than the bar has, slack is 0 and the row runs past the right
    // edge.
    const double slack = std::max(0.0, width - 2 * kMargin - fixed - gaps);
    double x = kMargin + (flexible == 0 ? slack / 2 : 0);
    const double y = (height - kItemHeight) / 2;
    bool previousFixed = false;
    for (size_t i = 0; i < items.size(); ++i) {
        if (!items[i]) {
            continue;
        }
        if (items[i]->isFlexibleSpace()) {
            // No division by zero: the first loop has counted this very space.
            const double w = slack / flexible;
            rects[i] = QRectF(x, y, w, kItemHeight);
            x += w;
            continue;
        }
        // A flexible space does not reset previousFixed, so the gap is added after it too, as
        // counted in gaps.
        if (previousFixed) {
            x += kGap;
        }
        const double w = itemWidth(*items[i], width);
        rects[i] = QRectF(x, y, w, kItemHeight);
        x += w;
        previousFixed = true;
    }
    return rects;
}

}  // namespace

BarButtonItem::BarButtonItem(const QString& title, int style, std::function<void()> action)
    : title_(title), style_(style), action_(std::move(action))
{
}

std::shared_ptr<BarButtonItem> BarButtonItem::flexibleSpace()
{
    // Uses new because make_shared cannot reach the private default constructor.
    std::shared_ptr<BarButtonItem> item(new BarButtonItem());
    item->flexible_ = true;
    return item;
}

void BarButtonItem::trigger()
{
    // Calling an empty std::function would throw, so an item without an action does nothing.
    if (flexible_ || !action_) {
        return;
    }
    // The action may replace the items and so destroy this one.
    auto action = action_;
    action();
}

Toolbar::Toolbar(Rect frame) : View(frame) {}

void Toolbar::setBarStyle(int style)
{
    style_ = style;
    update();
}

int Toolbar::barStyle() const
{
    return style_;
}

void Toolbar::setItems(std::vector<std::shared_ptr<BarButtonItem>> items)
{
    items_ = std::move(items);
    // A repaint is enough, since the positions are computed while painting.
    update();
}

const std::vector<std::shared_ptr<BarButtonItem>>& Toolbar::items() const
{
    return items_;
}

void Toolbar::sizeToFit()
{
    Rect f = frame();
    f.height = kToolbarHeight;
    setFrame(f);
}

void Toolbar::setAutoresizingMask(int mask)
{
    autoresizing_ = mask;
}

void Toolbar::paintEvent(QPaintEvent* event)
{
    View::paintEvent(event);
    QPainter p(this);
    const QColor base = barColor(style_);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, detail::shade(base, style_ == 0 ? 1.35 : 1.9));
    g.setColorAt(0.5, detail::shade(base, style_ == 0 ? 1.05 : 1.2));
    // The stops at 0.5 and 0.51 lie so close that the shade changes abruptly halfway down, which
    // gives the glossy look.
    g.setColorAt(0.51, base);
    g.setColorAt(1, detail::shade(base, 0.92));
    // The translucent black bar lets only a faint trace of what lies behind
    // it through: never enough for text behind it to read.
    if (style_ == 2) {
        p.setOpacity(0.99);
    }
    p.fillRect(rect(), g);
    // Full opacity again for the top line and the buttons.
    p.setOpacity(1);
    p.setPen(detail::shade(base, 0.6));
    p.drawLine(0, 0, width(), 0);

    const auto rects = layoutItems(items_, width(), height());
    for (size_t i = 0; i < items_.size(); ++i) {
        if (!items_[i] || items_[i]->isFlexibleSpace()) {
            continue;
        }
        const int style = items_[i]->style();
        QColor tint = style_ == 0 ? detail::shade(base, 0.9) : QColor(0x3a, 0x3a, 0x3a);
        if (style == BarItemDone) {
            tint = QColor(0x2f, 0x6c, 0xd8);
        } else if (style == BarItemStyle3) {
            tint = QColor(0x5a, 0x8e, 0xe6);
        }
        detail::paintBarButton(p, rects[i], tint, items_[i]->title(), false, style != BarItemPlain);
    }
}

void Toolbar::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    // Only the place of the release counts: a press that slides onto another button triggers that
    // one.
    const auto rects = layoutItems(items_, width(), height());
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i] && !items_[i]->isFlexibleSpace() && rects[i].contains(event->position())) {
            auto item = items_[i];  // holds it while its action runs
            item->trigger();
            // Must leave here: the action may have replaced items_, and rects still describes the
            // old list.
            return;
        }
    }
}

}  // namespace ui

namespace ui {

void Toolbar::mousePressEvent(QMouseEvent* event)
{
    // Accepting also keeps a press on the bare bar from going on to the superview.
    event->accept();
}

}  // namespace ui
