/*
 * Dims the middle of a view with a spinner box and swallows the mouse input that lands on it.
 * Showing it starts a timer and hiding it stops the timer; a tick advances phase_ and asks for a
 * repaint, and painting works out the brightness of the spokes from phase_.
 */
#include "platform/ui/BusyOverlay.h"

#include <QEvent>
#include <QHideEvent>
#include <QShowEvent>
#include <QPainter>
#include <QTimerEvent>

#include <cmath>

namespace ui {

namespace {
constexpr int kSpokes = 12;
constexpr double kBoxSize = 100;
}  // namespace

BusyOverlay::BusyOverlay(Rect frame) : View(frame)
{
    setFloatsAboveSiblings(true);
}

// The spinner turns only while the overlay is on screen: a hidden overlay
// wakes nobody. Shown, it lies over everything of the view it covers.
void BusyOverlay::showEvent(QShowEvent* event)
{
    View::showEvent(event);
    raise();
    if (!timer_) {
        timer_ = startTimer(80);
    }
}

void BusyOverlay::hideEvent(QHideEvent* event)
{
    if (timer_) {
        killTimer(timer_);
        // Zero stands for no timer, so the next showEvent starts a new one.
        timer_ = 0;
    }
    View::hideEvent(event);
}

BusyOverlay* BusyOverlay::showAddedTo(View* view, bool /*animated*/)
{
    if (!view) {
        return nullptr;
    }
    auto* overlay = new BusyOverlay({0, 0, view->frame().width, view->frame().height});
    view->addSubview(overlay);
    return overlay;
}

void BusyOverlay::superviewSizeDidChange()
{
    if (View* view = superview()) {
        setFrame({0, 0, view->frame().width, view->frame().height});
    }
}

bool BusyOverlay::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
        // Accepting the event and returning true keeps it from travelling on to the covered view.
        event->accept();
        return true;
    default:
        return View::event(event);
    }
}

void BusyOverlay::timerEvent(QTimerEvent* event)
{
    if (!timer_ || event->timerId() != timer_) {
        View::timerEvent(event);
        return;
    }
    if (isVisible()) {
        phase_ = (phase_ + 1) % kSpokes;
        update();
    }
}

void BusyOverlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width() / 2.0, height() / 2.0);
    const QRectF box(centre.x() - kBoxSize / 2, centre.y() - kBoxSize / 2, kBoxSize, kBoxSize);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 175));
    p.drawRoundedRect(box, 10, 10);
    // The spinner: twelve spokes, the brightest one turning.
    for (int i = 0; i < kSpokes; ++i) {
        // Spokes count clockwise from the top. With phase_ 3, spoke 3 has age 0 and alpha 255,
        // spoke 2 has age 1 and alpha 238, and spoke 4 wraps to age 11 and alpha 68. Adding
        // kSpokes keeps the remainder from going negative.
        const int age = (phase_ - i + kSpokes) % kSpokes;
        const double angle = 2 * M_PI * i / kSpokes;
        const QPointF dir(std::sin(angle), -std::cos(angle));
        QPen pen(QColor(255, 255, 255, 255 - age * 17), 4, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        p.drawLine(centre + dir * 11, centre + dir * 20);
    }
}

}  // namespace ui
