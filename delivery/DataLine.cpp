// The end of a computer-mode walk: the data line is built from the list and
// its captured values, kept for display and for the resend button, and handed
// to the receiver exchange.
#include "screens/BarcodeViewController.h"

#include "delivery/DataLineFormat.h"
#include "platform/foundation/Log.h"

void BarcodeViewController::linkSocket()
{
    foundation::log("---%s", __func__);
    const std::optional<QString> line = dataline::buildDataLine(contentArray, messArray);
    if (!line) {
        // Never a line from values out of step with their parameters.
        foundation::log("---%s: %lld parameters, %lld values: out of step, nothing sent", __func__,
                        static_cast<long long>(contentArray.size()), static_cast<long long>(messArray.size()));
        deliveryRunning = false;
        endWalk("out of step");
        return;
    }
    if (hudView) {
        hudView->setHidden(false);
    }
    socketData = *line;
    infos = *line;
    sendTcpSocketData();
}

QString BarcodeViewController::changeChar(const QString& text)
{
    return dataline::escapeDataText(text);
}

unsigned BarcodeViewController::judge(const QString& keyName)
{
    return dataline::keyCode(keyName);
}
