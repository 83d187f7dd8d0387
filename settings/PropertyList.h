// The list and dictionary settings files as Qt values: the XML property-list
// format, a root array of strings or a root dictionary of
// strings (the bytes are settings/FileFormat's). The writer lays them out as
// settings files always are: the XML declaration, the DOCTYPE line,
// <plist version="1.0">, tab indentation, a final line end; dictionary keys
// in sorted order.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>

#include "settings/FileFormat.h"

namespace settings {

// UTF-8 (already checked) as a QString, every character kept (a leading
// U+FEFF too).
QString textFromUtf8(const std::string& text);

QByteArray stringArrayToXml(const QStringList& list);
QByteArray stringDictionaryToXml(const QMap<QString, QString>& dict);

// What reading a list or dictionary file gave: when readable, its string
// members (the others dropped and named for the log).
struct StringListRead {
    format::PropertyList::Status status = format::PropertyList::Status::NotAPropertyList;
    QStringList array;
    QMap<QString, QString> dictionary;
    QStringList dropped;  // a few of the dropped members, named
    qsizetype droppedCount = 0;
    bool readable() const { return status == format::PropertyList::Status::Ok; }
};
StringListRead readStringArray(const QByteArray& bytes);
StringListRead readStringDictionary(const QByteArray& bytes);

// The strings of a readable list / dictionary (XML in UTF-8 or UTF-16, or the
// binary form); nullopt when the file is unreadable (see FileFormat.h).
std::optional<QStringList> parseStringArray(const QByteArray& bytes);
std::optional<QMap<QString, QString>> parseStringDictionary(const QByteArray& bytes);

}  // namespace settings
