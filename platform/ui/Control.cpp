#include "platform/ui/Control.h"

#include <QPointer>

namespace ui {

Control::Control(Rect frame) : View(frame) {}

void Control::addTarget(ControlEvent event, Action action)
{
    if (action) {
        actions_.emplace_back(event, std::move(action));
    }
}

void Control::addTarget(ControlEvent event, std::function<void()> action)
{
    if (action) {
        actions_.emplace_back(event, [action = std::move(action)](Control*) { action(); });
    }
}

void Control::sendActionsForControlEvent(ControlEvent event)
{
    // An action may add targets or even delete this control: run a copy and
    // stop once the control is gone.
    std::vector<Action> toRun;
    for (const auto& [e, action] : actions_) {
        if (e == event) {
            toRun.push_back(action);
        }
    }
    QPointer<Control> self(this);
    for (const Action& action : toRun) {
        if (!self) {
            return;
        }
        action(this);
    }
}

void Control::setEnabled(bool enabled)
{
    enabled_ = enabled;
    update();
}

bool Control::isEnabled() const
{
    return enabled_;
}

}  // namespace ui
