// Helpers of the tests of the walk and the deliveries without a screen.
#pragma once

#include <QStringList>

#include <vector>

#include "delivery/Delivery.h"
#include "delivery/Walk.h"
#include "settings/ParameterSet.h"
#include "support/RecordingPresenter.h"

namespace deliverytest {

// A delivery that keeps the captured values of every set handed to it.
class RecordingDelivery : public delivery::Delivery {
public:
    explicit RecordingDelivery(settings::ParameterSet& set) : set_(set) {}
    bool deliver() override
    {
        delivered.push_back(set_.messArray);
        return true;
    }
    bool deliveryRunning() const override { return false; }
    std::vector<QStringList> delivered;

private:
    settings::ParameterSet& set_;
};

// The presenter as the main screen is to a walk: a manual-data prompt it is
// asked for opens at once and takes the walk's mark (Walk::promptShown).
class PromptingPresenter : public testsupport::RecordingPresenter {
public:
    delivery::Walk* walk = nullptr;
    std::vector<delivery::Walk::Mark> prompts;  // the marks of the prompts opened, oldest first
    void askManual() override
    {
        RecordingPresenter::askManual();
        prompts.push_back(walk->promptShown());
    }
};

}  // namespace deliverytest
