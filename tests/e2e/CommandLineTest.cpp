// The program's own output: --help and --version answer without a display,
// and a normal start and end print nothing but the app's own log lines.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "RealApp.h"

namespace {

struct Outcome {
    int code = -1;
    QByteArray out;
    QByteArray err;
};

// The program run on its own, with no display and no runtime folder set.
Outcome runAlone(const QStringList& arguments)
{
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"}) {
        env.remove(QString::fromLatin1(name));
    }
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("TMPDIR"), home.path());
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(e2e::appProgram(), arguments);
    Outcome run;
    if (p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit) {
        run.code = p.exitCode();
    }
    run.out = p.readAllStandardOutput();
    run.err = p.readAllStandardError();
    return run;
}

// Lines that are not the app's own log lines ("---" and a name).
QList<QByteArray> foreignLines(const QByteArray& output)
{
    QList<QByteArray> lines;
    for (const QByteArray& line : output.split('\n')) {
        if (!line.trimmed().isEmpty() && !line.startsWith("---")) {
            lines << line;
        }
    }
    return lines;
}

}  // namespace

TEST(CommandLine, HelpAndVersionAnswerWithoutADisplay)
{
    const Outcome version = runAlone({QStringLiteral("--version")});
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, QByteArray("scanpad " SCANPAD_VERSION "\n"));
    EXPECT_EQ(version.err, QByteArray());

    const Outcome help = runAlone({QStringLiteral("--help")});
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.err, QByteArray());
    // Every option, and the environment variable beside each that has one.
    for (const char* word : {"--documents", "SCANPAD_DOCUMENTS", "--scan-source", "SCANPAD_SCAN_SOURCE", "video",
                             "folder", "--screenshot", "--help", "--version", "SCANPAD_CONFIG", "SCANPAD_PASSPHRASE"}) {
        EXPECT_TRUE(help.out.contains(word)) << word << "\n" << help.out.constData();
    }
}

TEST(CommandLine, ANormalStartAndEndSayNothingButTheAppsLog)
{
    e2e::XServer x;
    ASSERT_TRUE(x.ok()) << x.problem().toStdString();
    e2e::RealApp app(x);
    ASSERT_TRUE(app.launch()) << app.problem().toStdString();
    EXPECT_EQ(app.quit(), 0);
    EXPECT_EQ(foreignLines(app.standardError()), QList<QByteArray>()) << app.standardError().constData();
}
