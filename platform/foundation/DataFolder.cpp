/*
 * Derives a folder beside the documents folder from that folder's name and creates it when needed.
 */
#include "platform/foundation/DataFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/foundation/Documents.h"

namespace foundation {

QString dataFolder()
{
    const QFileInfo documents(documentsFolder());
    const QString name = documents.fileName();
    const QString folderName =
        name == QLatin1String("Documents") ? QStringLiteral("Library") : name + QStringLiteral("-Library");
    const QString folder = QDir(documents.absolutePath()).filePath(folderName);
    // Permissions are set only on a folder just made here; one that already exists keeps its own.
    if (!QFileInfo::exists(folder) && QDir().mkpath(folder)) {
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    return folder;
}

}  // namespace foundation
