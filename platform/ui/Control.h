// Controls with target-action: a callable bound to an event.
#pragma once

#include <functional>
#include <vector>

#include "platform/ui/View.h"

namespace ui {

enum class ControlEvent { TouchUpInside, ValueChanged };

class Control : public View {
    Q_OBJECT
public:
    using Action = std::function<void(Control* sender)>;

    explicit Control(Rect frame = {});
    void addTarget(ControlEvent event, Action action);
    void addTarget(ControlEvent event, std::function<void()> action);
    void sendActionsForControlEvent(ControlEvent event);  // runs the bound actions in the order added

    void setEnabled(bool enabled);
    bool isEnabled() const;

private:
    std::vector<std::pair<ControlEvent, Action>> actions_;
    bool enabled_ = true;
};

}  // namespace ui
