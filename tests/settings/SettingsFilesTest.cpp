// The nine settings files, written and read by the running app.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include "screens/QtPrint.h"
#include "support/AppHarness.h"
#include "settings/PropertyList.h"

using testsupport::AppHarness;
using testsupport::AppHarnessOptions;

namespace {

const QStringList kAllFiles{"tcpIpStr.txt",     "tcpPortStr.txt",         "tcpContentArray.plist",
                            "tcpMessArray.plist", "tcpFixTextArray.plist", "httpIpStr.txt",
                            "httpContentArray.plist", "httpMessArray.plist", "httpFixTextArray.plist"};

const QByteArray kPlistHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                              "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                              "<plist version=\"1.0\">\n";

// A full state of both modes, put straight into the fields.
void fillBothModes(BarcodeViewController& s)
{
    s.ipStr = QStringLiteral("192.168.1.140");
    s.currPort = QStringLiteral("9000abc");
    s.contentArray = {"拍摄条码", "TAB", "固定数据", "ENTER", "固定数据"};
    s.messArray = {"6901234567892", "TAB", "甲", "ENTER"};
    s.fixTextArray = {{"1", "甲"}, {"2", "乙 two"}};
    s.httpTView->setIpStr(QStringLiteral("https://example.com/s?q="));
    s.httpTView->setContentArray({"手动数据", "固定数据"});
    s.httpTView->setMessArray({"typed"});
    s.httpTView->setFixTextArray({{"1", "&<>"}});
}

}  // namespace

TEST(SettingsFiles, FirstLaunchHasTheDefaultsAndTheFirstSaveWritesSevenFiles)
{
    AppHarness app;
    BarcodeViewController& s = app.screen();
    EXPECT_FALSE(s.ipStr);
    EXPECT_EQ(s.currPort, QStringLiteral("9000"));
    EXPECT_TRUE(s.contentArray.isEmpty());
    EXPECT_TRUE(s.fixTextArray.isEmpty());
    EXPECT_FALSE(app.web().ipStr());
    EXPECT_FALSE(app.web().info());
    EXPECT_TRUE(app.web().contentArray().isEmpty());

    app.enterBackground();
    EXPECT_TRUE(app.logContains("----applicationDidEnterBackground---"));
    EXPECT_FALSE(app.hasDocument("tcpIpStr.txt"));
    EXPECT_FALSE(app.hasDocument("httpIpStr.txt"));
    EXPECT_EQ(app.readDocument("tcpPortStr.txt"), QByteArray("9000"));
    EXPECT_EQ(app.readDocument("tcpContentArray.plist"), kPlistHead + "<array/>\n</plist>\n");
    EXPECT_EQ(app.readDocument("tcpFixTextArray.plist"), kPlistHead + "<dict/>\n</plist>\n");
    for (const char* name : {"tcpMessArray.plist", "httpContentArray.plist", "httpMessArray.plist", "httpFixTextArray.plist"}) {
        EXPECT_TRUE(app.hasDocument(name)) << name;
    }
}

TEST(SettingsFiles, AllNineComeBackAfterARelaunch)
{
    AppHarness app;
    fillBothModes(app.screen());
    app.chooseWebMode();
    app.screen().repeat = 1;
    app.web().repeat = 1;
    app.web().switchWeb()->setOn(false);
    app.screen().infos = QStringLiteral("shown");
    app.enterBackground();

    // Exact bytes of a text file and of a list.
    EXPECT_EQ(app.readDocument("tcpIpStr.txt"), QByteArray("192.168.1.140"));
    EXPECT_EQ(app.readDocument("tcpPortStr.txt"), QByteArray("9000abc"));
    EXPECT_EQ(app.readDocument("httpContentArray.plist"),
              kPlistHead + "<array>\n\t<string>手动数据</string>\n\t<string>固定数据</string>\n</array>\n</plist>\n");
    EXPECT_EQ(app.readDocument("httpFixTextArray.plist"),
              kPlistHead + "<dict>\n\t<key>1</key>\n\t<string>&amp;&lt;&gt;</string>\n</dict>\n</plist>\n");

    app.relaunch();
    BarcodeViewController& s = app.screen();
    EXPECT_EQ(s.ipStr, QStringLiteral("192.168.1.140"));
    EXPECT_EQ(s.currPort, QStringLiteral("9000abc"));
    EXPECT_EQ(s.contentArray, QStringList({"拍摄条码", "TAB", "固定数据", "ENTER", "固定数据"}));
    EXPECT_EQ(s.messArray, QStringList({"6901234567892", "TAB", "甲", "ENTER"}));
    EXPECT_EQ(s.fixTextArray, (QMap<QString, QString>{{"1", "甲"}, {"2", "乙 two"}}));
    EXPECT_EQ(app.web().ipStr(), QStringLiteral("https://example.com/s?q="));
    EXPECT_EQ(app.web().info(), QStringLiteral("https://example.com/s?q="));
    EXPECT_EQ(app.web().contentArray(), QStringList({"手动数据", "固定数据"}));
    EXPECT_EQ(app.web().messArray(), QStringList({"typed"}));
    EXPECT_EQ(app.web().fixTextArray(), (QMap<QString, QString>{{"1", "&<>"}}));
    // Not stored: mode, loop flags, open-page switch, computer current settings.
    EXPECT_EQ(s.isTcpOrHttp, 1);
    EXPECT_EQ(s.repeat, 0);
    EXPECT_EQ(app.web().repeat, 0);
    EXPECT_TRUE(app.web().switchWeb()->isOn());
    EXPECT_FALSE(s.infos);
}

TEST(SettingsFiles, EmptyAddressIsAPresentValue)
{
    AppHarnessOptions options;
    options.documents = {{"httpIpStr.txt", ""}, {"tcpIpStr.txt", ""}};
    AppHarness app(options);
    EXPECT_EQ(app.screen().ipStr, QString(""));
    EXPECT_EQ(app.web().ipStr(), QString(""));
    EXPECT_EQ(app.web().info(), QString(""));
    app.enterBackground();
    EXPECT_TRUE(app.hasDocument("httpIpStr.txt"));
    EXPECT_EQ(app.readDocument("httpIpStr.txt"), QByteArray());
}

TEST(SettingsFiles, DeletedPortFileBringsBack9000AndNothingElseChanges)
{
    AppHarness app;
    fillBothModes(app.screen());
    app.enterBackground();
    QFile::remove(app.documentPath("tcpPortStr.txt"));
    app.relaunch();
    EXPECT_EQ(app.screen().currPort, QStringLiteral("9000"));
    EXPECT_EQ(app.screen().ipStr, QStringLiteral("192.168.1.140"));
    EXPECT_EQ(app.screen().contentArray.size(), 5);
    EXPECT_EQ(app.web().contentArray().size(), 2);
}

TEST(SettingsFiles, TextFileThatIsNotUtf8ReadsAsNoValueAndStays)
{
    const QByteArray notUtf8("\xc0\xaf\xff 10.0.0.1", 12);
    AppHarnessOptions options;
    options.documents = {{"tcpIpStr.txt", notUtf8}, {"tcpPortStr.txt", notUtf8}, {"httpIpStr.txt", notUtf8}};
    AppHarness app(options);
    EXPECT_FALSE(app.screen().ipStr);
    EXPECT_FALSE(app.screen().currPort);  // not the default: the file is there
    EXPECT_FALSE(app.web().ipStr());
    EXPECT_FALSE(app.web().info());

    app.enterBackground();
    EXPECT_EQ(app.readDocument("tcpIpStr.txt"), notUtf8);
    EXPECT_EQ(app.readDocument("tcpPortStr.txt"), notUtf8);
    EXPECT_EQ(app.readDocument("httpIpStr.txt"), notUtf8);

    // A new value replaces it.
    app.enterForeground();
    app.screen().saveMethod(0, QStringLiteral("10.0.0.9"));
    app.enterBackground();
    EXPECT_EQ(app.readDocument("tcpIpStr.txt"), QByteArray("10.0.0.9"));
}

TEST(SettingsFiles, UnreadableListIsMovedAsideAndTheFieldStartsEmpty)
{
    const QByteArray garbage = "this is not a property list";
    const QByteArray wrongRoot = settings::stringDictionaryToXml({{"1", "a"}});
    AppHarnessOptions options;
    options.documents = {{"tcpContentArray.plist", garbage},
                         {"tcpContentArray.plist.unreadable", "an older one"},
                         {"httpMessArray.plist", wrongRoot},
                         {"httpFixTextArray.plist", settings::stringArrayToXml({"a"})},
                         {"tcpFixTextArray.plist", settings::stringDictionaryToXml({{"1", "kept"}})}};
    AppHarness app(options);
    EXPECT_TRUE(app.screen().contentArray.isEmpty());
    EXPECT_TRUE(app.web().messArray().isEmpty());
    EXPECT_TRUE(app.web().fixTextArray().isEmpty());
    EXPECT_EQ(app.screen().fixTextArray.value("1"), "kept");

    EXPECT_FALSE(app.hasDocument("tcpContentArray.plist"));
    EXPECT_EQ(app.readDocument("tcpContentArray.plist.unreadable"), garbage);
    EXPECT_EQ(app.readDocument("httpMessArray.plist.unreadable"), wrongRoot);
    EXPECT_TRUE(app.hasDocument("httpFixTextArray.plist.unreadable"));
    EXPECT_FALSE(app.hasDocument("tcpFixTextArray.plist.unreadable"));
    EXPECT_TRUE(app.logContains("tcpContentArray.plist.unreadable"));

    // The app works on: the list takes parameters and is saved anew, and the
    // moved file stays.
    app.addParameter("TAB");
    app.enterBackground();
    EXPECT_EQ(settings::parseStringArray(app.readDocument("tcpContentArray.plist")), QStringList{"TAB"});
    EXPECT_EQ(app.readDocument("tcpContentArray.plist.unreadable"), garbage);
}

TEST(SettingsFiles, EachEntryIntoTheBackgroundWritesThatMomentsState)
{
    AppHarness app;
    fillBothModes(app.screen());
    app.enterBackground();
    const QByteArray first = app.readDocument("tcpContentArray.plist");
    app.enterForeground();
    app.enterBackground();
    EXPECT_EQ(app.readDocument("tcpContentArray.plist"), first);

    // Coming back re-reads nothing: a file changed meanwhile is not seen.
    app.enterForeground();
    app.writeDocument("tcpIpStr.txt", "10.1.1.1");
    EXPECT_EQ(app.screen().ipStr, QStringLiteral("192.168.1.140"));

    // A clear in computer mode, then the background: that mode's lists are
    // empty, its address, port and the web files stay.
    const QByteArray web = app.readDocument("httpContentArray.plist");
    app.screen().setAgain();
    app.enterBackground();
    EXPECT_EQ(settings::parseStringArray(app.readDocument("tcpContentArray.plist")), QStringList{});
    EXPECT_EQ(settings::parseStringArray(app.readDocument("tcpMessArray.plist")), QStringList{});
    EXPECT_EQ(settings::parseStringDictionary(app.readDocument("tcpFixTextArray.plist")), (QMap<QString, QString>{}));
    EXPECT_EQ(app.readDocument("tcpIpStr.txt"), QByteArray("192.168.1.140"));
    EXPECT_EQ(app.readDocument("tcpPortStr.txt"), QByteArray("9000abc"));
    EXPECT_EQ(app.readDocument("httpContentArray.plist"), web);
}

TEST(SettingsFiles, ClosingTheWindowSavesTheSettings)
{
    AppHarness app;
    app.screen().saveMethod(0, QStringLiteral("127.0.0.1"));
    app.addParameter("ENTER");
    EXPECT_FALSE(app.hasDocument("tcpIpStr.txt"));
    app.window().close();
    QCoreApplication::processEvents();
    EXPECT_EQ(app.readDocument("tcpIpStr.txt"), QByteArray("127.0.0.1"));
    EXPECT_EQ(settings::parseStringArray(app.readDocument("tcpContentArray.plist")), QStringList{"ENTER"});
}

// ---- a save killed at a random moment leaves every file whole

namespace {

const char* const kLoopEnv = "SCANPAD_TEST_SAVE_LOOP_DOCUMENTS";

// The two states the child saves in turn; the large one makes each write take
// a while.
void applyState(BarcodeViewController& s, bool large)
{
    const int n = large ? 4000 : 3;
    QStringList list;
    QMap<QString, QString> dict;
    for (int i = 0; i < n; ++i) {
        list.append(large ? QStringLiteral("手动数据") : QStringLiteral("TAB"));
        dict.insert(QString::number(i + 1), QStringLiteral("固定文字 %1").arg(i));
    }
    s.ipStr = large ? QString(2000, QChar(u'地')) : QStringLiteral("10.0.0.1");
    s.currPort = large ? QStringLiteral("65535") : QStringLiteral("9000");
    s.contentArray = list;
    s.messArray = list;
    s.fixTextArray = dict;
    s.httpTView->setIpStr(s.ipStr);
    s.httpTView->setContentArray(list);
    s.httpTView->setMessArray(list);
    s.httpTView->setFixTextArray(dict);
}

// What each file may hold: the bytes of either state.
QMap<QString, QList<QByteArray>> expectedVersions()
{
    QMap<QString, QList<QByteArray>> versions;
    AppHarness app;
    for (bool large : {false, true}) {
        applyState(app.screen(), large);
        app.screen().saveData();
        for (const QString& name : kAllFiles) {
            versions[name].append(app.readDocument(name));
        }
    }
    return versions;
}

}  // namespace

// Runs only as the child of the test below: saves the two states in turn
// until it is killed.
TEST(SettingsSaveLoopChild, SavesUntilKilled)
{
    const QString folder = qEnvironmentVariable(kLoopEnv);
    if (folder.isEmpty()) {
        GTEST_SKIP() << "only run by SettingsFiles.KilledSaveLeavesEveryFileWhole";
    }
    AppHarnessOptions options;
    options.documentsFolder = folder;
    AppHarness app(options);
    for (unsigned i = 0;; ++i) {
        applyState(app.screen(), i % 2 == 1);
        app.screen().saveData();
    }
}

TEST(SettingsFiles, KilledSaveLeavesEveryFileWhole)
{
    const QMap<QString, QList<QByteArray>> versions = expectedVersions();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (int round = 0; round < 6; ++round) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kLoopEnv, dir.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.setStandardOutputFile(QProcess::nullDevice());
        child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=SettingsSaveLoopChild.SavesUntilKilled"});
        ASSERT_TRUE(child.waitForStarted());
        // Wait until the child has saved every file once, then a random moment.
        QElapsedTimer timer;
        timer.start();
        auto allThere = [&] {
            for (const QString& name : kAllFiles) {
                if (!QFile::exists(QDir(dir.path()).filePath(name))) {
                    return false;
                }
            }
            return true;
        };
        while (!allThere() && timer.elapsed() < 20000) {
            QThread::msleep(5);
        }
        ASSERT_TRUE(allThere()) << "the child saved nothing";
        QThread::msleep(QRandomGenerator::global()->bounded(20, 250));
        child.kill();  // SIGKILL
        ASSERT_TRUE(child.waitForFinished(10000));
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit);

        for (const QString& name : kAllFiles) {
            QFile file(QDir(dir.path()).filePath(name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
            const QByteArray bytes = file.readAll();
            EXPECT_TRUE(versions.value(name).contains(bytes))
                << "round " << round << ": " << name.toStdString() << " is not one of the saved versions ("
                << bytes.size() << " bytes)";
        }
    }
}
