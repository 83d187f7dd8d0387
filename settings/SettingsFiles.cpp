// The nine settings files in the documents folder: a save writes them all
// from both modes' parameter sets, a load reads them all into the sets.
//
// Text files hold the text's UTF-8 bytes and nothing else; lists and
// dictionaries are XML property lists. Only regular files of the folder are
// read, up to a size limit; a link is never followed. A list or dictionary
// file that cannot be read as what it should hold, and anything that stands
// in a settings file's place and is no regular file, is moved aside as
// NAME.unreadable (the field starts empty), so nothing is silently lost.
//
// A save writes every file to a temporary file first; once all are written
// and synced, a journal names them, and then each is renamed over its file.
// A save killed before the journal leaves the old files (its temporary files
// are removed at the next start); one killed after it is finished at the next
// start. So the folder always holds the files of one save: the fixed texts
// and the lists that refer to them stay in step. A save that fails (a full
// disk, say) changes no file and is told: in the log at once, and in an alert
// when the window shows again.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/foundation/Documents.h"
#include "platform/foundation/Log.h"
#include "settings/PropertyList.h"
#include "settings/SettingsFiles.h"

namespace settings {

const char* const kTcpIpStr = "tcpIpStr.txt";
const char* const kTcpPortStr = "tcpPortStr.txt";
const char* const kTcpContentArray = "tcpContentArray.plist";
const char* const kTcpMessArray = "tcpMessArray.plist";
const char* const kTcpFixTextArray = "tcpFixTextArray.plist";
const char* const kHttpIpStr = "httpIpStr.txt";
const char* const kHttpContentArray = "httpContentArray.plist";
const char* const kHttpMessArray = "httpMessArray.plist";
const char* const kHttpFixTextArray = "httpFixTextArray.plist";
const char* const kSaveJournal = ".saveData.journal";

namespace {

const char* const kAllFiles[] = {kTcpIpStr,  kTcpPortStr,       kTcpContentArray, kTcpMessArray,    kTcpFixTextArray,
                                 kHttpIpStr, kHttpContentArray, kHttpMessArray,   kHttpFixTextArray};

QByteArray nameOf(const QString& path)
{
    return QFileInfo(path).fileName().toUtf8();
}

// Text files may be larger than lists.
std::size_t limitOf(const QString& path)
{
    return path.endsWith(QStringLiteral(".txt")) ? format::kMaxTextFileBytes : format::kMaxListFileBytes;
}

QString limitText(const QString& path)
{
    return QStringLiteral("larger than %1 MB").arg(limitOf(path) / (1024 * 1024));
}

// Moves a broken settings file (a link as a link) aside, replacing an older
// copy, so the next save cannot overwrite what the user had.
void moveAside(const QString& path, const QString& why)
{
    const QString aside = path + QStringLiteral(".unreadable");
    foundation::removeEntry(aside);
    QString error;
    if (foundation::renameEntry(path, aside, &error)) {
        foundation::log("---settings file %s is unreadable (%s), moved to %s", nameOf(path).constData(),
                        why.toUtf8().constData(), nameOf(aside).constData());
    } else {
        foundation::log("---settings file %s is unreadable (%s) and could not be moved aside: %s",
                        nameOf(path).constData(), why.toUtf8().constData(), error.toUtf8().constData());
    }
}

// The bytes of a list or dictionary file; nullopt when it is missing or was
// moved aside.
std::optional<QByteArray> readListBytes(const QString& path)
{
    foundation::FileRead read = foundation::readRegularFile(path, static_cast<qint64>(limitOf(path)));
    switch (read.kind) {
    case foundation::FileRead::Kind::Missing:
        return std::nullopt;
    case foundation::FileRead::Kind::Regular:
        return std::move(read.bytes);
    case foundation::FileRead::Kind::TooLarge:
        moveAside(path, limitText(path));
        return std::nullopt;
    case foundation::FileRead::Kind::NotRegular:
    case foundation::FileRead::Kind::Failed:
        moveAside(path, read.what);
        return std::nullopt;
    }
    return std::nullopt;
}

// The list or dictionary read from a file's bytes: moved aside when it is
// unreadable, dropped members named in the log.
std::optional<StringListRead> takeRead(const QString& path, StringListRead read)
{
    if (!read.readable()) {
        moveAside(path, QString::fromUtf8(format::describe(read.status)));
        return std::nullopt;
    }
    if (read.droppedCount > 0) {
        QString named = read.dropped.join(QStringLiteral(", "));
        if (read.droppedCount > read.dropped.size()) {
            named += QStringLiteral(", ...");
        }
        foundation::log("---settings file %s: dropped what is no text (%lld): %s", nameOf(path).constData(),
                        static_cast<long long>(read.droppedCount), named.toUtf8().constData());
    }
    return read;
}

bool isSettingsTemporary(const QString& fileName)
{
    if (foundation::isTemporaryFileOf(fileName, QString::fromUtf8(kSaveJournal))) {
        return true;
    }
    for (const char* name : kAllFiles) {
        if (foundation::isTemporaryFileOf(fileName, QString::fromUtf8(name))) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::optional<QString> decodeTextFile(const QByteArray& bytes)
{
    std::optional<std::string> text =
        format::decodeText(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!text) {
        return std::nullopt;
    }
    return textFromUtf8(*text);
}

TextSetting readTextSetting(const QString& path)
{
    TextSetting setting;
    foundation::FileRead read = foundation::readRegularFile(path, static_cast<qint64>(limitOf(path)));
    switch (read.kind) {
    case foundation::FileRead::Kind::Missing:
        return setting;
    case foundation::FileRead::Kind::Regular:
        setting.present = true;
        setting.text = decodeTextFile(read.bytes);
        return setting;
    case foundation::FileRead::Kind::TooLarge:
        setting.present = true;
        moveAside(path, limitText(path));
        return setting;
    case foundation::FileRead::Kind::NotRegular:
    case foundation::FileRead::Kind::Failed:
        setting.present = true;
        moveAside(path, read.what);
        return setting;
    }
    return setting;
}

QStringList readListFile(const QString& path)
{
    std::optional<QByteArray> bytes = readListBytes(path);
    if (!bytes) {
        return {};
    }
    std::optional<StringListRead> read = takeRead(path, readStringArray(*bytes));
    return read ? read->array : QStringList();
}

QMap<QString, QString> readDictionaryFile(const QString& path)
{
    std::optional<QByteArray> bytes = readListBytes(path);
    if (!bytes) {
        return {};
    }
    std::optional<StringListRead> read = takeRead(path, readStringDictionary(*bytes));
    return read ? read->dictionary : QMap<QString, QString>();
}

void recoverInterruptedSave(const QString& folder)
{
    const QDir dir(folder);
    const QString journalPath = dir.filePath(QString::fromUtf8(kSaveJournal));
    foundation::FileRead journal = foundation::readRegularFile(journalPath, 64 * 1024);
    if (journal.kind == foundation::FileRead::Kind::Regular) {
        // Only names of temporary settings files count; a journal holding
        // anything else was not written by a save and finishes nothing.
        const QStringList lines = QString::fromUtf8(journal.bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        bool valid = !lines.isEmpty();
        for (const QString& line : lines) {
            valid = valid && isSettingsTemporary(line) && !line.startsWith(QString::fromUtf8(kSaveJournal));
        }
        if (valid) {
            int finished = 0;
            for (const QString& line : lines) {
                const QString temporary = dir.filePath(line);
                const QFileInfo entry(temporary);
                if (!entry.isFile() || entry.isSymLink()) {
                    continue;  // renamed before the save was interrupted
                }
                QString error;
                const QString target = temporary.left(temporary.size() - 7);
                if (foundation::renameEntry(temporary, target, &error)) {
                    ++finished;
                } else {
                    foundation::log("---settings: could not finish the interrupted save of %s: %s",
                                    nameOf(target).constData(), error.toUtf8().constData());
                }
            }
            foundation::syncFolder(folder);
            foundation::log("---settings: finished an interrupted save (%d files)", finished);
        }
    }
    if (journal.kind != foundation::FileRead::Kind::Missing) {
        foundation::removeEntry(journalPath);
    }
    for (const QString& name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (isSettingsTemporary(name) && foundation::removeEntry(dir.filePath(name))) {
            foundation::log("---settings: removed %s, left by an interrupted save", name.toUtf8().constData());
        }
    }
}

std::optional<QString> saveSettingsFiles(const QString& folder,
                                         const std::vector<std::pair<QString, QByteArray>>& files)
{
    recoverInterruptedSave(folder);
    const QDir dir(folder);
    std::vector<std::pair<QString, QString>> written;  // temporary file, settings file
    auto abandon = [&](const QString& name, const QString& reason) -> std::optional<QString> {
        for (const auto& [temporary, target] : written) {
            foundation::removeEntry(temporary);
        }
        return name + QStringLiteral(": ") + reason;
    };
    for (const auto& [name, bytes] : files) {
        if (static_cast<std::size_t>(bytes.size()) > limitOf(name)) {
            return abandon(name, limitText(name));
        }
        const QString target = dir.filePath(name);
        if (QFileInfo(target).isDir() && !QFileInfo(target).isSymLink()) {
            return abandon(name, QStringLiteral("a folder stands in its place"));
        }
        QString error;
        std::optional<QString> temporary = foundation::writeTemporaryFile(target, bytes, &error);
        if (!temporary) {
            return abandon(name, error);
        }
        written.emplace_back(*temporary, target);
    }
    if (written.empty()) {
        return std::nullopt;
    }
    QByteArray journal;
    for (const auto& [temporary, target] : written) {
        journal += QFileInfo(temporary).fileName().toUtf8() + '\n';
    }
    QString error;
    if (!foundation::writeFileAtomically(dir.filePath(QString::fromUtf8(kSaveJournal)), journal, &error)) {
        return abandon(QString::fromUtf8(kSaveJournal), error);
    }
    for (const auto& [temporary, target] : written) {
        if (!foundation::renameEntry(temporary, target, &error)) {
            // The journal stays: the next start (or save) finishes the renames.
            return QFileInfo(target).fileName() + QStringLiteral(": ") + error;
        }
    }
    foundation::syncFolder(folder);
    foundation::removeEntry(dir.filePath(QString::fromUtf8(kSaveJournal)));
    return std::nullopt;
}

std::optional<QString> saveParameterSets(const QString& folder, const ParameterSet& computer, const ParameterSet& web)
{
    // In the order of renaming: each mode's fixed texts before the list that
    // refers to them. A text without a value writes nothing.
    std::vector<std::pair<QString, QByteArray>> files;
    auto text = [&files](const char* name, const std::optional<QString>& value) {
        if (value) {
            files.emplace_back(QString::fromUtf8(name), value->toUtf8());
        }
    };
    auto add = [&files](const char* name, QByteArray bytes) {
        files.emplace_back(QString::fromUtf8(name), std::move(bytes));
    };
    text(kTcpIpStr, computer.ipStr);
    text(kTcpPortStr, computer.currPort);
    add(kTcpFixTextArray, stringDictionaryToXml(computer.fixTextArray));
    add(kTcpContentArray, stringArrayToXml(computer.contentArray));
    add(kTcpMessArray, stringArrayToXml(computer.messArray));
    text(kHttpIpStr, web.ipStr);
    add(kHttpFixTextArray, stringDictionaryToXml(web.fixTextArray));
    add(kHttpContentArray, stringArrayToXml(web.contentArray));
    add(kHttpMessArray, stringArrayToXml(web.messArray));
    return saveSettingsFiles(folder, files);
}

void loadParameterSets(const QString& folder, ParameterSet& computer, ParameterSet& web)
{
    recoverInterruptedSave(folder);
    const QDir dir(folder);
    auto path = [&dir](const char* name) { return dir.filePath(QString::fromUtf8(name)); };

    const TextSetting tcpIp = readTextSetting(path(kTcpIpStr));
    if (tcpIp.present) {
        computer.ipStr = tcpIp.text;
    }
    const TextSetting tcpPort = readTextSetting(path(kTcpPortStr));
    if (tcpPort.present) {
        computer.currPort = tcpPort.text;
    } else {
        computer.currPort = QStringLiteral("9000");
    }
    computer.replaceList(readListFile(path(kTcpContentArray)));
    computer.messArray = readListFile(path(kTcpMessArray));
    computer.fixTextArray = readDictionaryFile(path(kTcpFixTextArray));

    const TextSetting httpIp = readTextSetting(path(kHttpIpStr));
    if (httpIp.present) {
        web.ipStr = httpIp.text;
        web.info = web.ipStr;
    }
    web.replaceList(readListFile(path(kHttpContentArray)));
    web.messArray = readListFile(path(kHttpMessArray));
    web.fixTextArray = readDictionaryFile(path(kHttpFixTextArray));
}

}  // namespace settings
