// The settings files: both modes' parameter sets saved and loaded together,
// the files' names, their readers and writers, and the save that writes them
// together.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

#include "settings/ParameterSet.h"

namespace settings {

// Writes the nine files of the folder from both sets: the addresses and the
// port as text files (one whose value is absent is not written), each set's
// list, captured values and fixed texts as property lists, all together
// (saveSettingsFiles). Returns why it failed ("FILE: reason"); then no file
// changed.
std::optional<QString> saveParameterSets(const QString& folder, const ParameterSet& computer, const ParameterSet& web);
// Reads the nine files of the folder into the sets, after finishing or
// undoing an interrupted save. A missing text file leaves its value as it is,
// except the port, which is then "9000"; a stored web base address is also
// the web current-settings text. Lists that are missing or unreadable read
// as empty (see readListFile).
void loadParameterSets(const QString& folder, ParameterSet& computer, ParameterSet& web);

extern const char* const kTcpIpStr;          // "tcpIpStr.txt"
extern const char* const kTcpPortStr;        // "tcpPortStr.txt"
extern const char* const kTcpContentArray;   // "tcpContentArray.plist"
extern const char* const kTcpMessArray;      // "tcpMessArray.plist"
extern const char* const kTcpFixTextArray;   // "tcpFixTextArray.plist"
extern const char* const kHttpIpStr;         // "httpIpStr.txt"
extern const char* const kHttpContentArray;  // "httpContentArray.plist"
extern const char* const kHttpMessArray;     // "httpMessArray.plist"
extern const char* const kHttpFixTextArray;  // "httpFixTextArray.plist"
// The save in progress: the temporary files that a save has written in full,
// one name a line. It exists only between the writing of the last temporary
// file and the renaming of all of them.
extern const char* const kSaveJournal;  // ".saveData.journal"

// A text file's bytes as UTF-8, without a leading byte-order mark; nullopt
// when they are not valid UTF-8.
std::optional<QString> decodeTextFile(const QByteArray& bytes);

// A text file: present says whether there was an entry of that name. A
// regular file gives its text (none when it is not UTF-8; the file stays).
// Anything else there (a link, a FIFO, a file larger than the limit) gives no
// text and is moved aside as NAME.unreadable.
struct TextSetting {
    bool present = false;
    std::optional<QString> text;
};
TextSetting readTextSetting(const QString& path);

// A missing file gives an empty list / dictionary; a file that cannot be read
// as a flat property list of the expected root also gives an empty one and is
// moved aside as NAME.unreadable first. Members that are no text are dropped
// (and named in the log); the rest are kept.
QStringList readListFile(const QString& path);
QMap<QString, QString> readDictionaryFile(const QString& path);

// Finishes a save that was interrupted after its journal was written (every
// temporary file it names is renamed over its settings file), then removes the
// journal and every other temporary file of a settings file. Run at start
// (the caller holds the documents folder) and before each save.
void recoverInterruptedSave(const QString& folder);

// Writes the given settings files (name, bytes) together: each to a temporary
// file, then the journal, then every temporary file renamed over its file in
// the given order. Either all of them are replaced or none is; a failure
// before the journal removes the temporary files, one after it is finished by
// the next start. Returns why it failed, naming the file ("NAME: reason").
std::optional<QString> saveSettingsFiles(const QString& folder,
                                         const std::vector<std::pair<QString, QByteArray>>& files);

}  // namespace settings
