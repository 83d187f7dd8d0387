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

// The strings of a property list (XML, or the binary form) whose root is an
// array / a dictionary; nullopt when the bytes are no property list, the root
// is of another kind, or a member is not a string in UTF-8.
std::optional<QStringList> parseStringArray(const QByteArray& bytes);
std::optional<QMap<QString, QString>> parseStringDictionary(const QByteArray& bytes);

}  // namespace settings
