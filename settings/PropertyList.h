// Apple's XML property-list format for the settings files: a root array of
// strings or a root dictionary of strings, read and written through libplist.
// The writer produces what the phone platform's writer produces: the XML
// declaration, the DOCTYPE line, <plist version="1.0">, tab indentation, a
// final line end; dictionary keys in sorted order.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace settings {

QByteArray stringArrayToXml(const QStringList& list);
QByteArray stringDictionaryToXml(const QMap<QString, QString>& dict);

// nullopt when the bytes are not an XML property list whose root is of the
// asked kind with only string members.
std::optional<QStringList> stringArrayFromXml(const QByteArray& xml);
std::optional<QMap<QString, QString>> stringDictionaryFromXml(const QByteArray& xml);

}  // namespace settings
