#include "platform/foundation/Documents.h"

#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>

namespace foundation {

namespace {
QString gFolderOverride;  // setDocumentsFolder
QString gFolderOption;    // --documents
QString gScanSource;      // --scan-source

QString optionValue(const QStringList& args, const QString& name, bool* found)
{
    const QString flag = QStringLiteral("--") + name;
    const QString prefix = flag + QLatin1Char('=');
    QString value;
    *found = false;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == flag && i + 1 < args.size()) {
            value = args[i + 1];
            *found = true;
            ++i;
        } else if (args[i].startsWith(prefix)) {
            value = args[i].mid(prefix.size());
            *found = true;
        }
    }
    return value;
}
}  // namespace

QString documentsFolder()
{
    QString folder = gFolderOverride;
    if (folder.isEmpty()) {
        folder = gFolderOption;
    }
    if (folder.isEmpty()) {
        folder = qEnvironmentVariable("SCANPAD_DOCUMENTS");
    }
    if (folder.isEmpty()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                 QStringLiteral("/scanpad/Documents");
    }
    folder = QDir::cleanPath(QDir(folder).absolutePath());
    QDir().mkpath(folder);
    return folder;
}

void setDocumentsFolder(const QString& folder)
{
    gFolderOverride = folder;
}

bool writeFileAtomically(const QString& path, const QByteArray& data)
{
    QSaveFile file(path);
    file.setDirectWriteFallback(false);  // never write over the old file in place
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();  // flushed, synced, then renamed over path
}

QString configFilePath()
{
    const QString env = qEnvironmentVariable("SCANPAD_CONFIG");
    if (!env.isEmpty()) {
        return env;
    }
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/scanpad/scanpad.conf");
}

void parseCommonOptions(const QStringList& arguments)
{
    bool found = false;
    const QString docs = optionValue(arguments, QStringLiteral("documents"), &found);
    if (found) {
        gFolderOption = docs;
    }
    const QString source = optionValue(arguments, QStringLiteral("scan-source"), &found);
    if (found) {
        gScanSource = source;
    }
}

QString scanSourceOption()
{
    return gScanSource;
}

}  // namespace foundation
