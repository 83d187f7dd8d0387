#include "screens/BarcodeViewController.h"

// TODO(tcp): the exchange with the receiver program.
void BarcodeViewController::sendTcpSocketData() {}
void BarcodeViewController::sendSocketData() {}
void BarcodeViewController::socketDidConnectToHost(net::TcpSocket*, const QString&, uint16_t) {}
void BarcodeViewController::socketDidReadData(net::TcpSocket*, const QByteArray&, long) {}
void BarcodeViewController::socketDidDisconnect(net::TcpSocket*, const QString&) {}
