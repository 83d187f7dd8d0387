/*
 * Lists the numbered entries of /proc and counts those whose stat line names this process as
 * parent and whose name begins as the browser engine's does.
 */
#include "ChildProcesses.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>

namespace testsupport {

int browserEngineProcesses()
{
    int count = 0;
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        // Entries that are no process have no stat file, and a process may end after the listing;
        // both are passed over.
        if (!stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        // "pid (name) state ppid ...": the name may hold blanks and brackets.
        const QString line = QString::fromLatin1(stat.readAll());
        const qsizetype open = line.indexOf(u'(');
        const qsizetype close = line.lastIndexOf(u')');
        if (open < 0 || close < open) {
            continue;
        }
        const QString name = line.mid(open + 1, close - open - 1);
        const QStringList rest = line.mid(close + 2).split(u' ');
        // rest holds state, then ppid. Linux cuts the name to 15 characters ("QtWebEngineProc"),
        // so only its beginning is compared.
        if (rest.size() > 1 && rest.at(1) == self && name.startsWith(QLatin1String("QtWebEngine"))) {
            ++count;
        }
    }
    return count;
}

}  // namespace testsupport
