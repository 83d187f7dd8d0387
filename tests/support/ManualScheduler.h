// The main scheduler in manual mode for the life of the object: delayed calls
// run only when the test moves the clock; what is pending is dropped at both
// ends.
#pragma once

#include "platform/foundation/Scheduler.h"

namespace testsupport {

class ManualScheduler {
public:
    ManualScheduler() : was_(foundation::Scheduler::main().isManual())
    {
        foundation::Scheduler::main().clear();
        foundation::Scheduler::main().setManual(true);
    }
    ~ManualScheduler()
    {
        foundation::Scheduler::main().clear();
        foundation::Scheduler::main().setManual(was_);
    }
    ManualScheduler(const ManualScheduler&) = delete;
    ManualScheduler& operator=(const ManualScheduler&) = delete;

    void advance(double seconds) { foundation::Scheduler::main().advance(seconds); }

private:
    bool was_;
};

}  // namespace testsupport
