/*
 * Serves pictures from the compiled-in resources through Qt's pixmap cache, and copies resource
 * files out to disk for programs that need a real path. A name that cannot be served gives a null
 * pixmap or an empty string.
 */
#include "platform/foundation/Resources.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPixmapCache>
#include <QStandardPaths>

namespace foundation {

QPixmap imageNamed(const QString& name)
{
    if (name.isEmpty()) {
        return {};
    }
    // The pixmap cache is shared by the whole application; the prefix keeps these keys apart.
    const QString key = QStringLiteral("scanpad:") + name;
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap)) {
        return pixmap;
    }
    pixmap = QPixmap(QStringLiteral(":/images/") + name);
    if (pixmap.isNull()) {
        return {};
    }
    // Set before the insert so that cached copies carry it: 200 pixels draw 100 wide.
    pixmap.setDevicePixelRatio(2);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

QString resourceFilePath(const QString& name)
{
    const QString source = QStringLiteral(":/") + name;
    if (name.isEmpty() || !QFileInfo(source).isFile()) {
        return QString();
    }
    QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (base.isEmpty()) {
        base = QDir::tempPath() + QStringLiteral("/scanpad");
    }
    base += QStringLiteral("/resources");
    // The whole folder of the file goes out with it, so that a page finds the
    // pictures and styles next to it.
    const QString folder = QFileInfo(name).path();
    // "help/index.html" takes :/help with its subfolders; a bare name has the path "." and takes
    // the whole resource tree.
    const QString sourceDir = folder == QStringLiteral(".") ? QStringLiteral(":/") : QStringLiteral(":/") + folder;
    QDirIterator it(sourceDir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        const QString relative = from.mid(2);  // without ":/"
        if (relative.startsWith(QStringLiteral("qt-project.org")) || relative.startsWith(QStringLiteral("qpdf"))) {
            continue;  // Qt's own resources
        }
        const QString to = base + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(to).path());
        // QFile::copy never overwrites, so the copy left by an earlier call must go first.
        QFile::remove(to);
        if (QFile::copy(from, to)) {
            QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        }
    }
    const QString target = base + QLatin1Char('/') + name;
    // A failed copy shows only here, as a missing file.
    return QFileInfo::exists(target) ? target : QString();
}

}  // namespace foundation
