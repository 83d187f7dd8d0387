#include "screens/BarcodeViewController.h"

void BarcodeViewController::linkHttp()
{
    // TODO(WEB)
}

void BarcodeViewController::sendHttpData()
{
    // TODO(WEB)
}

void BarcodeViewController::loadWebViews()
{
    // TODO(WEB)
}

void BarcodeViewController::requestFinished(net::FormRequest*)
{
    // TODO(WEB)
    deliveryRunning = false;
}

void BarcodeViewController::requestFailed(net::FormRequest*, const QString&)
{
    // TODO(WEB)
    deliveryRunning = false;
}
