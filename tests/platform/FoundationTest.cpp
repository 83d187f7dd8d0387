/*
 * Tests the file, logging and resource helpers against real files, real environment variables and
 * the program's built-in pictures. Each file test works in its own temporary folder and compares
 * what is on disk with what was written. The folder, option, environment, log sink, signal and
 * file size settings are shared by the whole process. A test that changes one of them therefore
 * puts it back before it ends, or the tests after it would run under the wrong rule.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/foundation/Documents.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Resources.h"

namespace {

// Gives an empty array when the file cannot be opened, so a missing file and an empty one look
// alike. The comparisons with non-empty text still fail in both cases.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE returns from this helper only, not from the calling test, and needs a void function
// to do so. The bytes are flushed when f is destroyed at the closing brace.
void writeRaw(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}  // namespace

TEST(Documents, AtomicWriteReplacesTheFileWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("contentArray.plist");
    ASSERT_TRUE(foundation::writeFileAtomically(path, "first"));
    EXPECT_EQ(readAll(path), "first");
    ASSERT_TRUE(foundation::writeFileAtomically(path, "second, longer"));
    EXPECT_EQ(readAll(path), "second, longer");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"contentArray.plist"});  // no leftovers
    EXPECT_FALSE(foundation::writeFileAtomically(dir.filePath("missing/folder/x"), "x"));
}

TEST(Documents, FailedWriteLeavesTheOldFileWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ipStr.txt");
    writeRaw(path, "192.168.1.140");

    // The write fails half-way: the file size limit stops it (this works for
    // root too, unlike a folder without write permission).
    struct rlimit old {};
    // The old limit is read first because it is both the base for the small one and the value put
    // back later.
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit return an
    // error, which is the case wanted here.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again without privileges. With 1024 bytes allowed, the 65536 bytes written below must fail
    // after a part has gone out.
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = foundation::writeFileAtomically(path, QByteArray(64 * 1024, 'x'));
    // Both settings go back before the first check, so that nothing after this point, test output
    // included, runs under the limit.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(readAll(path), "192.168.1.140");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"ipStr.txt"});

    // Root passes permission checks, so the write would succeed and the expectation would fail for
    // it.
    if (geteuid() != 0) {
        // A folder that cannot be written to.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        EXPECT_FALSE(foundation::writeFileAtomically(path, "new"));
        // Write permission must return, or the temporary folder could not remove its contents at
        // the end.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EXPECT_EQ(readAll(path), "192.168.1.140");
    }
}

TEST(Documents, FolderRuleOverrideOptionEnvironmentAndCreation)
{
    QTemporaryDir dir;
    // qgetenv gives an empty array for an unset variable as well as for an empty one, so hadEnv is
    // kept apart to restore the right state.
    const QByteArray oldEnv = qgetenv("SCANPAD_DOCUMENTS");
    const bool hadEnv = qEnvironmentVariableIsSet("SCANPAD_DOCUMENTS");

    const QString fromEnv = dir.filePath("env/Documents");
    qputenv("SCANPAD_DOCUMENTS", fromEnv.toUtf8());
    // An empty string takes the override away. From here each step adds a stronger source: the
    // environment, then the option, then the folder set by call.
    foundation::setDocumentsFolder(QString());
    EXPECT_EQ(foundation::documentsFolder(), fromEnv);
    EXPECT_TRUE(QDir(fromEnv).exists());  // created when missing

    const QString fromOption = dir.filePath("option");
    foundation::setDocumentsOption(fromOption);
    EXPECT_EQ(foundation::documentsFolder(), fromOption);

    const QString fromCall = dir.filePath("call");
    foundation::setDocumentsFolder(fromCall);
    EXPECT_EQ(foundation::documentsFolder(), fromCall);

    // Back to the rule; the option is taken away again for the other tests.
    foundation::setDocumentsFolder(QString());
    foundation::setDocumentsOption(QString());
    // With the call and the option both emptied, the environment counts again, which shows that
    // neither left a trace.
    EXPECT_EQ(foundation::documentsFolder(), fromEnv);
    if (hadEnv) {
        qputenv("SCANPAD_DOCUMENTS", oldEnv);
    } else {
        qunsetenv("SCANPAD_DOCUMENTS");
        EXPECT_TRUE(foundation::documentsFolder().endsWith("/scanpad/Documents"));
    }
}

TEST(Documents, ConfigFileFromTheEnvironment)
{
    const QByteArray old = qgetenv("SCANPAD_CONFIG");
    qputenv("SCANPAD_CONFIG", "/tmp/x/scanpad.conf");
    EXPECT_EQ(foundation::configFilePath(), "/tmp/x/scanpad.conf");
    qunsetenv("SCANPAD_CONFIG");
    EXPECT_TRUE(foundation::configFilePath().endsWith("/scanpad/scanpad.conf"));
    if (!old.isEmpty()) {
        qputenv("SCANPAD_CONFIG", old);
    }
}

TEST(Log, FormatsOneLineAndHandsItToTheSink)
{
    QStringList lines;
    // The sink holds a reference to the local list, so it has to be removed before the test
    // returns. The line logged after removal must not add a fifth entry.
    foundation::setLogSink([&](const QString& line) { lines << line; });
    foundation::log("---%s", "sendTcpSocketData");
    foundation::log("%d-%s", 102, "发送成功");
    foundation::log("%s", QString(2000, 'a').toUtf8().constData());  // longer than any buffer
    foundation::logText("plain");
    foundation::setLogSink(nullptr);
    foundation::log("not heard");
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "---sendTcpSocketData");
    EXPECT_EQ(lines[1], "102-发送成功");
    EXPECT_EQ(lines[2].size(), 2000);
    EXPECT_EQ(lines[3], "plain");
}

TEST(Resources, PicturesByNameAtScaleTwo)
{
    struct Case {
        const char* name;
        // Size in points, half the pixel size at scale two: a bar of 320 by 44 points is a picture
        // of 640 by 88 pixels.
        QSizeF points;
    };
    const Case cases[] = {
        {"条纹背景.png", {320, 460}},
        {"上边栏.png", {320, 44}},
        {"传送到电脑正常.png", {160, 44}},
        {"传送到电脑按下.png", {160, 44}},
        {"传送到网页正常.png", {160, 44}},
        {"传送到网页按下.png", {160, 44}},
        {"添加参数.png", {86, 23}},
        {"帮助.png", {88, 32}},
        {"清空参数.png", {87, 27}},
        {"点击这里开始录入大.png", {320, 50}},
        {"重新传送上一次数据.png", {150, 32}},
    };
    for (const Case& c : cases) {
        const QPixmap p = foundation::imageNamed(QString::fromUtf8(c.name));
        ASSERT_FALSE(p.isNull()) << c.name;
        EXPECT_EQ(p.devicePixelRatio(), 2) << c.name;
        EXPECT_EQ(p.deviceIndependentSize(), c.points) << c.name;
    }
    EXPECT_TRUE(foundation::imageNamed("没有这张.png").isNull());
    EXPECT_TRUE(foundation::imageNamed("").isNull());
}

TEST(Resources, ResourceFileComesOutAsALocalCopy)
{
    const QString path = foundation::resourceFilePath("images/帮助.png");
    ASSERT_FALSE(path.isEmpty());
    EXPECT_FALSE(path.startsWith(":"));
    // The leading colon names the built-in resource itself, and its bytes are the measure for the
    // copy on disk.
    QFile resource(":/images/帮助.png");
    ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
    EXPECT_EQ(readAll(path), resource.readAll());
    EXPECT_EQ(foundation::resourceFilePath("help/没有.html"), QString());
}
