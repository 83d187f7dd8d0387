/*
 * Paints an on/off control from one boolean and flips it on a click. Both setOn and toggleByUser
 * store the new state and request a repaint, and paintEvent derives the colours, knob side and
 * label from it. A click acts on release, through toggleByUser, which alone notifies listeners.
 */
#include "platform/ui/Switch.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "platform/ui/LayerPrivate.h"

namespace ui {

namespace {
constexpr double kSwitchWidth = 79;
constexpr double kSwitchHeight = 27;
}  // namespace

Switch::Switch(Rect frame) : Control(frame) {}

void Switch::setOn(bool on, bool /*animated*/)
{
    on_ = on;
    update();
}

bool Switch::isOn() const
{
    return on_;
}

void Switch::toggleByUser()
{
    if (!isEnabled()) {
        return;
    }
    // Flipped before the action is sent, so a handler that calls isOn() reads the new state.
    on_ = !on_;
    update();
    sendActionsForControlEvent(ControlEvent::ValueChanged);
}

void Switch::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    // Clips the drawn size to the widget: a 100 x 20 frame reacts within 79 x 20, and a release
    // outside that changes nothing.
    const QRectF hit(0, 0, std::min<double>(width(), kSwitchWidth), std::min<double>(height(), kSwitchHeight));
    if (hit.contains(event->position())) {
        toggleByUser();
    }
}

void Switch::paintEvent(QPaintEvent* event)
{
    View::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) {
        // Applies to all drawing below, so track, label and knob fade together.
        p.setOpacity(0.45);
    }
    const QRectF track(0.5, 0.5, kSwitchWidth - 1, kSwitchHeight - 1);
    const double r = track.height() / 2;
    QPainterPath pill;
    pill.addRoundedRect(track, r, r);

    QLinearGradient fill(0, 0, 0, kSwitchHeight);
    if (on_) {
        fill.setColorAt(0, QColor(0x2a, 0x6f, 0xd6));
        fill.setColorAt(1, QColor(0x5d, 0x9c, 0xf5));
    } else {
        fill.setColorAt(0, QColor(0xd8, 0xd8, 0xd8));
        fill.setColorAt(1, QColor(0xfb, 0xfb, 0xfb));
    }
    p.setPen(QPen(QColor(0x8a, 0x8a, 0x8a), 1));
    p.setBrush(fill);
    p.drawPath(pill);

    const double knobD = kSwitchHeight - 2;
    // The knob is 25 wide: on, it spans 53 to 78; off, 1 to 26. Either way the label gets the
    // remaining 53.
    const double knobX = on_ ? kSwitchWidth - knobD - 1 : 1;
    const QRectF label = on_ ? QRectF(0, 0, knobX, kSwitchHeight)
                             : QRectF(knobX + knobD, 0, kSwitchWidth - knobX - knobD, kSwitchHeight);
    p.setFont(detail::font(14, true));
    p.setPen(on_ ? QColor(Qt::white) : QColor(0x7a, 0x7a, 0x7a));
    p.drawText(label, Qt::AlignCenter, on_ ? QStringLiteral("ON") : QStringLiteral("OFF"));

    QLinearGradient knob(0, 0, 0, kSwitchHeight);
    knob.setColorAt(0, QColor(0xfd, 0xfd, 0xfd));
    knob.setColorAt(1, QColor(0xd0, 0xd0, 0xd0));
    p.setPen(QPen(QColor(0x9a, 0x9a, 0x9a), 1));
    p.setBrush(knob);
    p.drawEllipse(QRectF(knobX, 1, knobD, knobD));
}

}  // namespace ui

namespace ui {

void Switch::mousePressEvent(QMouseEvent* event)
{
    // Taken for every button; button and position are tested on release.
    event->accept();
}

}  // namespace ui
