// The app's documents folder: where the settings files live.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace foundation {

// Chosen in this order: setDocumentsFolder(), the app's option (the
// --documents DIR of its command line, setDocumentsOption), the environment
// variable SCANPAD_DOCUMENTS, else the XDG data folder:
// ~/.local/share/scanpad/Documents. Created when missing.
QString documentsFolder();
void setDocumentsFolder(const QString& folder);  // empty: back to the default rule
void setDocumentsOption(const QString& folder);  // empty: none

// Files of the documents folder, handled without following links: a name in
// the folder is the entry itself, never what a link points to.

// What reading one file gave.
struct FileRead {
    enum class Kind {
        Missing,     // no entry of that name
        Regular,     // a regular file: bytes
        NotRegular,  // a link, FIFO, device, socket or folder: never opened (what says which)
        TooLarge,    // a regular file of more than maxBytes
        Failed,      // it could not be read (what says why)
    };
    Kind kind = Kind::Missing;
    QByteArray bytes;
    QString what;
};
// Reads a regular file of at most maxBytes. Nothing else is opened, so a FIFO
// cannot hang the reader and a link to a device cannot flood it.
FileRead readRegularFile(const QString& path, qint64 maxBytes);

// True when there is an entry of that name (a dangling link counts).
bool entryExists(const QString& path);

// Writes data to a new file beside path, named path + "." and six letters or
// digits, written in full and synced; it gets the permissions of a regular
// file at path, if there is one. Returns its path; on failure nothing is left
// behind and *error (when given) says why.
std::optional<QString> writeTemporaryFile(const QString& path, const QByteArray& data, QString* error = nullptr);
// True when fileName is such a temporary file of a file named target.
bool isTemporaryFileOf(const QString& fileName, const QString& target);

// rename(2): the entry at from (a link as a link) replaces the entry at to.
bool renameEntry(const QString& from, const QString& to, QString* error = nullptr);
// unlink(2): a link goes, not its target.
bool removeEntry(const QString& path);
// Makes the renames and removals in a folder durable (best effort).
void syncFolder(const QString& folder);

// Writes data to path atomically: a temporary file beside it, written in full
// and synced, then renamed over path. A failure of any step leaves the old
// file whole and *error (when given) says why.
bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error = nullptr);

// The app's own config file (pass phrase, help and default web addresses,
// footer text): SCANPAD_CONFIG, else ~/.config/scanpad/scanpad.conf.
QString configFilePath();

}  // namespace foundation
