// A presenter for tests of the walk and the deliveries without a screen: it
// keeps what they asked to be shown, in order.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

#include "delivery/Messages.h"
#include "delivery/Presenter.h"

namespace testsupport {

class RecordingPresenter : public delivery::Presenter {
public:
    // The alerts asked for and not yet dismissed, oldest first: a message, or
    // the success alert of a mode (kept as the message it shows).
    struct Alert {
        QString message;
        bool success = false;
    };
    std::vector<Alert> alerts;
    bool busy = false;                    // the overlay as it stands
    std::vector<settings::Mode> reloads;  // every reload asked for
    QStringList pages;                    // the pages opened
    int scans = 0;                        // the readers asked for
    int manualPrompts = 0;                // the manual-data prompts asked for

    QStringList alertMessages() const
    {
        QStringList messages;
        for (const Alert& alert : alerts) {
            messages << alert.message;
        }
        return messages;
    }
    void dismissAll() { alerts.clear(); }

    void showMessage(const QString& message) override { alerts.push_back({message, false}); }
    void showSuccess(settings::Mode mode) override
    {
        alerts.push_back(
            {mode == settings::Mode::Computer ? delivery::messages::kSentToReceiver : delivery::messages::kSentToWeb,
             true});
    }
    void setBusy(bool b) override { busy = b; }
    void reload(settings::Mode mode) override { reloads.push_back(mode); }
    void openPage(const QString& address) override { pages << address; }
    void askScan() override { ++scans; }
    void askManual() override { ++manualPrompts; }
};

}  // namespace testsupport
