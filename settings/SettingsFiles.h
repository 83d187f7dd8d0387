// The settings files' names and their readers and writers (used by
// BarcodeViewController::saveData / getData).
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace settings {

extern const char* const kTcpIpStr;          // "tcpIpStr.txt"
extern const char* const kTcpPortStr;        // "tcpPortStr.txt"
extern const char* const kTcpContentArray;   // "tcpContentArray.plist"
extern const char* const kTcpMessArray;      // "tcpMessArray.plist"
extern const char* const kTcpFixTextArray;   // "tcpFixTextArray.plist"
extern const char* const kHttpIpStr;         // "httpIpStr.txt"
extern const char* const kHttpContentArray;  // "httpContentArray.plist"
extern const char* const kHttpMessArray;     // "httpMessArray.plist"
extern const char* const kHttpFixTextArray;  // "httpFixTextArray.plist"

// The path of a settings file in the documents folder.
QString settingsPath(const char* fileName);

// A text file's bytes as UTF-8; nullopt when they are not valid UTF-8 (a
// leading byte-order mark is kept as a character, like any other).
std::optional<QString> decodeTextFile(const QByteArray& bytes);
// nullopt when the file is missing, cannot be opened or is not UTF-8.
std::optional<QString> readTextFile(const QString& path);
// Writes the text's UTF-8 bytes (no byte-order mark, no line end)
// atomically; an absent text writes nothing (false).
bool writeTextFile(const QString& path, const std::optional<QString>& text);

// A missing file gives an empty list / dictionary; a file that is not a
// property list of the expected root (only strings in it) also gives an empty
// one and is moved aside as NAME.unreadable first.
QStringList readListFile(const QString& path);
QMap<QString, QString> readDictionaryFile(const QString& path);
bool writeListFile(const QString& path, const QStringList& list);
bool writeDictionaryFile(const QString& path, const QMap<QString, QString>& dict);

}  // namespace settings
