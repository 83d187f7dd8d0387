// The end of a computer-mode walk: the data line is built from the list and
// its captured values, kept for display and for the resend button, and handed
// to the receiver exchange.
#include "screens/BarcodeViewController.h"

#include "delivery/DataLineFormat.h"
#include "settings/ParameterKinds.h"
#include "platform/foundation/Log.h"

void BarcodeViewController::linkSocket()
{
    foundation::log("---%s", __func__);
    const settings::ParameterSet& set = modes.computer;
    const std::optional<QString> line = dataline::buildDataLine(set.contentArray, set.messArray);
    if (!line) {
        // Never a line from values out of step with their parameters.
        foundation::log("---%s: %lld parameters, %lld values: out of step, nothing sent", __func__,
                        static_cast<long long>(set.contentArray.size()), static_cast<long long>(set.messArray.size()));
        deliveryRunning = false;
        endWalk("out of step");
        return;
    }
    if (hudView) {
        hudView->setHidden(false);
    }
    socketData = *line;
    modes.computer.info = *line;
    sendTcpSocketData();
}

QString BarcodeViewController::changeChar(const QString& text)
{
    return dataline::escapeDataText(text);
}

unsigned BarcodeViewController::judge(const QString& keyName)
{
    return settings::keyCode(keyName);
}
