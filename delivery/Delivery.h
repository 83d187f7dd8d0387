// A mode's delivery as the walk sees it: the receiver exchange in computer
// mode, the web delivery in web mode. Each works on its mode's set.
#pragma once

namespace delivery {

class Delivery {
public:
    virtual ~Delivery() = default;
    // A walk of the set has captured a value for every parameter: build what
    // goes out (the data line, the web address) and send it. False when the
    // values are out of step with the list: then nothing is built or sent.
    virtual bool deliver() = 0;
    // From the hand-over of a walk (or a resend that covers the screen) until
    // its outcome is known.
    virtual bool deliveryRunning() const = 0;
};

}  // namespace delivery
