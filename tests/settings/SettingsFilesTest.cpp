// The nine settings files, written and read by the running app.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "PlistFixtures.h"
#include "support/QtPrint.h"
#include "settings/PropertyList.h"
#include "settings/SettingsFiles.h"
#include "support/AppHarness.h"

using testsupport::AppHarness;
using testsupport::AppHarnessOptions;

namespace {

// The order here is not alphabetical, so a copy has to be sorted before it is compared with a
// folder listing.
const QStringList kAllFiles{"tcpIpStr.txt",           "tcpPortStr.txt",        "tcpContentArray.plist",
                            "tcpMessArray.plist",     "tcpFixTextArray.plist", "httpIpStr.txt",
                            "httpContentArray.plist", "httpMessArray.plist",   "httpFixTextArray.plist"};

// Saved lists are compared byte for byte, so they must begin with exactly this text. It also
// serves as the head of a hand-written list further down.
const QByteArray kPlistHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                              "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                              "<plist version=\"1.0\">\n";

// A full state of both modes, put straight into the fields.
void fillBothModes(BarcodeViewController& s)
{
    s.modes.computer.ipStr = QStringLiteral("192.168.1.140");
    // The port is kept as text, so the letters after the digits must come back unchanged as well.
    s.modes.computer.currPort = QStringLiteral("9000abc");
    s.modes.computer.contentArray = {"拍摄条码", "TAB", "固定数据", "ENTER", "固定数据"};
    s.modes.computer.messArray = {"6901234567892", "TAB", "甲", "ENTER"};
    // The keys are numbers written as text, starting at "1", with one entry for each "固定数据" in
    // contentArray: two there, two here.
    s.modes.computer.fixTextArray = {{"1", "甲"}, {"2", "乙 two"}};
    s.httpTView->setIpStr(QStringLiteral("https://example.com/s?q="));
    s.httpTView->setContentArray({"手动数据", "固定数据"});
    s.httpTView->setMessArray({"typed"});
    s.httpTView->setFixTextArray({{"1", "&<>"}});
}

}  // namespace

TEST(SettingsFiles, TwoSetsGoIntoTheNineFilesAndComeBackWithoutTheApp)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    settings::ParameterSet computer;
    computer.ipStr = QStringLiteral("10.1.1.1");
    computer.currPort = QStringLiteral("7000");
    computer.contentArray = {"固定数据", "TAB"};
    computer.messArray = {"f", "TAB"};
    computer.fixTextArray = {{"1", "f"}};
    // Info and the loop flag get values only so that the load can show they were not stored.
    computer.info = QStringLiteral("{f}[9]\r\n");
    computer.repeat = 1;
    settings::ParameterSet web;
    web.ipStr = QStringLiteral("http://h/?q=");
    web.contentArray = {"手动数据"};
    web.info = QStringLiteral("not saved");
    // The return value stands for a failure, so a false one means that the whole save went
    // through.
    ASSERT_FALSE(settings::saveParameterSets(dir.path(), computer, web));
    // Both addresses are set, so no file is skipped. QDir::Files without QDir::Hidden leaves dot
    // files out of the count.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 9);

    settings::ParameterSet computerRead;
    settings::ParameterSet webRead;
    // The two sets start out fresh, so whatever matches below can only have come from the files.
    settings::loadParameterSets(dir.path(), computerRead, webRead);
    EXPECT_EQ(computerRead.ipStr, computer.ipStr);
    EXPECT_EQ(computerRead.currPort, computer.currPort);
    EXPECT_EQ(computerRead.contentArray, computer.contentArray);
    EXPECT_EQ(computerRead.messArray, computer.messArray);
    EXPECT_EQ(computerRead.fixTextArray, computer.fixTextArray);
    EXPECT_FALSE(computerRead.info);    // the current settings are not kept
    EXPECT_EQ(computerRead.repeat, 0);  // nor the loop flag
    EXPECT_EQ(webRead.ipStr, web.ipStr);
    EXPECT_EQ(webRead.info, web.ipStr);  // the stored base address is shown
    EXPECT_EQ(webRead.contentArray, web.contentArray);
    EXPECT_GT(webRead.listGeneration, 0u);  // a walk waiting on the old list ends

    // Without the text files the values stand as they were, the port is 9000.
    for (const char* name : {"tcpIpStr.txt", "tcpPortStr.txt", "httpIpStr.txt"}) {
        ASSERT_TRUE(QFile::remove(QDir(dir.path()).filePath(name)));
    }
    // The sets still hold the values of the first load, which lets the checks tell a value left
    // alone from one that was reset. The port goes from 7000 to 9000, while both addresses stay.
    settings::loadParameterSets(dir.path(), computerRead, webRead);
    EXPECT_EQ(computerRead.ipStr, computer.ipStr);
    EXPECT_EQ(computerRead.currPort, QStringLiteral("9000"));
    EXPECT_EQ(webRead.ipStr, web.ipStr);
}

TEST(SettingsFiles, FirstLaunchHasTheDefaultsAndTheFirstSaveWritesSevenFiles)
{
    AppHarness app;
    BarcodeViewController& s = app.screen();
    // No value at all, which differs from an empty address: the first writes no file, the second
    // an empty one.
    EXPECT_FALSE(s.modes.computer.ipStr);
    EXPECT_EQ(s.modes.computer.currPort, QStringLiteral("9000"));
    EXPECT_TRUE(s.modes.computer.contentArray.isEmpty());
    EXPECT_TRUE(s.modes.computer.fixTextArray.isEmpty());
    EXPECT_FALSE(app.web().ipStr());
    EXPECT_FALSE(app.web().info());
    EXPECT_TRUE(app.web().contentArray().isEmpty());

    app.enterBackground();
    EXPECT_TRUE(app.logContains("----applicationDidEnterBackground---"));
    // Only the two addresses can be without a value here, and nine files less these two leaves
    // seven.
    EXPECT_FALSE(app.hasDocument("tcpIpStr.txt"));
    EXPECT_FALSE(app.hasDocument("httpIpStr.txt"));
    EXPECT_EQ(app.readDocument("tcpPortStr.txt"), QByteArray("9000"));
    // An empty list is still written, as an empty element, so after the first save a missing list
    // file is not the normal state.
    EXPECT_EQ(app.readDocument("tcpContentArray.plist"), kPlistHead + "<array/>\n</plist>\n");
    EXPECT_EQ(app.readDocument("tcpFixTextArray.plist"), kPlistHead + "<dict/>\n</plist>\n");
    for (const char* name :
         {"tcpMessArray.plist", "httpContentArray.plist", "httpMessArray.plist", "httpFixTextArray.plist"}) {
        EXPECT_TRUE(app.hasDocument(name)) << name;
    }
}

TEST(SettingsFiles, AllNineComeBackAfterARelaunch)
{
    AppHarness app;
    fillBothModes(app.screen());
    // Web mode, the loop flags, the switch and the current settings are all moved away from their
    // starting values before the save. Finding the starting values again after the relaunch then
    // proves that they are not stored.
    app.chooseWebMode();
    app.screen().modes.computer.repeat = 1;
    app.web().setRepeat(1);
    app.web().switchWeb()->setOn(false);
    app.screen().modes.computer.info = QStringLiteral("shown");
    app.enterBackground();

    // Exact bytes of a text file and of a list.
    EXPECT_EQ(app.readDocument("tcpIpStr.txt"), QByteArray("192.168.1.140"));
    EXPECT_EQ(app.readDocument("tcpPortStr.txt"), QByteArray("9000abc"));
    EXPECT_EQ(app.readDocument("httpContentArray.plist"),
              kPlistHead + "<array>\n\t<string>手动数据</string>\n\t<string>固定数据</string>\n</array>\n</plist>\n");
    EXPECT_EQ(app.readDocument("httpFixTextArray.plist"),
              kPlistHead + "<dict>\n\t<key>1</key>\n\t<string>&amp;&lt;&gt;</string>\n</dict>\n</plist>\n");

    app.relaunch();
    // The screen is asked for again after a relaunch. A reference taken before one is not used
    // afterwards in these tests.
    BarcodeViewController& s = app.screen();
    EXPECT_EQ(s.modes.computer.ipStr, QStringLiteral("192.168.1.140"));
    EXPECT_EQ(s.modes.computer.currPort, QStringLiteral("9000abc"));
    EXPECT_EQ(s.modes.computer.contentArray, QStringList({"拍摄条码", "TAB", "固定数据", "ENTER", "固定数据"}));
    EXPECT_EQ(s.modes.computer.messArray, QStringList({"6901234567892", "TAB", "甲", "ENTER"}));
    EXPECT_EQ(s.modes.computer.fixTextArray, (QMap<QString, QString>{{"1", "甲"}, {"2", "乙 two"}}));
    EXPECT_EQ(app.web().ipStr(), QStringLiteral("https://example.com/s?q="));
    // The web info was never set by itself: loading fills it from the stored base address.
    EXPECT_EQ(app.web().info(), QStringLiteral("https://example.com/s?q="));
    EXPECT_EQ(app.web().contentArray(), QStringList({"手动数据", "固定数据"}));
    EXPECT_EQ(app.web().messArray(), QStringList({"typed"}));
    EXPECT_EQ(app.web().fixTextArray(), (QMap<QString, QString>{{"1", "&<>"}}));
    // Not stored: mode, loop flags, open-page switch, computer current settings.
    EXPECT_EQ(s.modes.isTcpOrHttp, 1);
    EXPECT_EQ(s.modes.computer.repeat, 0);
    EXPECT_EQ(app.web().repeat(), 0);
    EXPECT_TRUE(app.web().switchWeb()->isOn());
    EXPECT_FALSE(s.modes.computer.info);
}

TEST(SettingsFiles, EmptyAddressIsAPresentValue)
{
    AppHarnessOptions options;
    options.documents = {{"httpIpStr.txt", ""}, {"tcpIpStr.txt", ""}};
    AppHarness app(options);
    // Comparing with QString("") also fails when there is no value, so this checks that an empty
    // file counts as an address of length zero.
    EXPECT_EQ(app.screen().modes.computer.ipStr, QString(""));
    EXPECT_EQ(app.web().ipStr(), QString(""));
    EXPECT_EQ(app.web().info(), QString(""));
    app.enterBackground();
    // Whether the file exists is checked separately, since empty bytes alone do not prove that a
    // file is there.
    EXPECT_TRUE(app.hasDocument("httpIpStr.txt"));
    EXPECT_EQ(app.readDocument("httpIpStr.txt"), QByteArray());
}

TEST(SettingsFiles, DeletedPortFileBringsBack9000AndNothingElseChanges)
{
    AppHarness app;
    fillBothModes(app.screen());
    app.enterBackground();
    // Only this one file goes missing between the two runs, so any other value that changes would
    // show that the files depend on each other.
    QFile::remove(app.documentPath("tcpPortStr.txt"));
    app.relaunch();
    EXPECT_EQ(app.screen().modes.computer.currPort, QStringLiteral("9000"));
    EXPECT_EQ(app.screen().modes.computer.ipStr, QStringLiteral("192.168.1.140"));
    // Five and two are the lengths that fillBothModes gave the lists.
    EXPECT_EQ(app.screen().modes.computer.contentArray.size(), 5);
    EXPECT_EQ(app.web().contentArray().size(), 2);
}

TEST(SettingsFiles, TextFileThatIsNotUtf8ReadsAsNoValueAndStays)
{
    // The bytes C0 and FF never occur in UTF-8, so the text is invalid although a plain address
    // follows. The length of 12 is three such bytes, a space and eight characters.
    const QByteArray notUtf8("\xc0\xaf\xff 10.0.0.1", 12);
    AppHarnessOptions options;
    options.documents = {{"tcpIpStr.txt", notUtf8}, {"tcpPortStr.txt", notUtf8}, {"httpIpStr.txt", notUtf8}};
    AppHarness app(options);
    EXPECT_FALSE(app.screen().modes.computer.ipStr);
    EXPECT_FALSE(app.screen().modes.computer.currPort);  // not the default: the file is there
    EXPECT_FALSE(app.web().ipStr());
    EXPECT_FALSE(app.web().info());

    app.enterBackground();
    // A field without a value writes nothing, so the save neither empties nor removes a file that
    // could not be read.
    EXPECT_EQ(app.readDocument("tcpIpStr.txt"), notUtf8);
    EXPECT_EQ(app.readDocument("tcpPortStr.txt"), notUtf8);
    EXPECT_EQ(app.readDocument("httpIpStr.txt"), notUtf8);

    // A new value replaces it.
    app.enterForeground();
    // Once the field has a value, the next save treats the file like any other and replaces its
    // content.
    app.screen().saveMethod(0, QStringLiteral("10.0.0.9"));
    app.enterBackground();
    EXPECT_EQ(app.readDocument("tcpIpStr.txt"), QByteArray("10.0.0.9"));
}

TEST(SettingsFiles, UnreadableListIsMovedAsideAndTheFieldStartsEmpty)
{
    const QByteArray garbage = "this is not a property list";
    // This is a well-formed property list, but it holds a dictionary where httpMessArray.plist
    // needs an array.
    const QByteArray wrongRoot = settings::stringDictionaryToXml({{"1", "a"}});
    AppHarnessOptions options;
    // Nesting as deep as this overflows the property-list library's stack
    // when it parses; it is refused before.
    const QByteArray deepBinary = plistfixture::deepBinary(100000);
    const QByteArray deepXml = plistfixture::deepXml(200000);
    // Five of these lists cannot be used: one is garbage, two have the wrong kind of root and two
    // are nested too deeply. The fixed texts of computer mode are good and have to load
    // regardless. An older .unreadable file already holds the name that the garbage will be moved
    // to.
    options.documents = {{"tcpContentArray.plist", garbage},
                         {"tcpContentArray.plist.unreadable", "an older one"},
                         {"httpMessArray.plist", wrongRoot},
                         {"httpFixTextArray.plist", settings::stringArrayToXml({"a"})},
                         {"tcpFixTextArray.plist", settings::stringDictionaryToXml({{"1", "kept"}})},
                         {"tcpMessArray.plist", deepBinary},
                         {"httpContentArray.plist", deepXml}};
    AppHarness app(options);
    EXPECT_TRUE(app.screen().modes.computer.contentArray.isEmpty());
    EXPECT_TRUE(app.screen().modes.computer.messArray.isEmpty());
    EXPECT_TRUE(app.web().contentArray().isEmpty());
    EXPECT_TRUE(app.web().messArray().isEmpty());
    EXPECT_TRUE(app.web().fixTextArray().isEmpty());
    // One bad file has no effect on its neighbours, since each list is judged by itself.
    EXPECT_EQ(app.screen().modes.computer.fixTextArray.value("1"), "kept");

    EXPECT_FALSE(app.hasDocument("tcpContentArray.plist"));
    // The name was taken, and the newly moved file replaced the older one, so only the latest
    // unreadable version is kept.
    EXPECT_EQ(app.readDocument("tcpContentArray.plist.unreadable"), garbage);
    EXPECT_EQ(app.readDocument("httpMessArray.plist.unreadable"), wrongRoot);
    EXPECT_TRUE(app.hasDocument("httpFixTextArray.plist.unreadable"));
    // Only refused files are moved; the list that loaded stays under its own name.
    EXPECT_FALSE(app.hasDocument("tcpFixTextArray.plist.unreadable"));
    EXPECT_EQ(app.readDocument("tcpMessArray.plist.unreadable"), deepBinary);
    EXPECT_EQ(app.readDocument("httpContentArray.plist.unreadable"), deepXml);
    EXPECT_TRUE(app.logContains("tcpContentArray.plist.unreadable"));
    EXPECT_TRUE(app.logContains("tcpMessArray.plist is unreadable (nested lists inside)"));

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
    // With no change in between, a second save must give the same bytes again, which holds only if
    // writing has no varying order or content.
    const QByteArray first = app.readDocument("tcpContentArray.plist");
    app.enterForeground();
    app.enterBackground();
    EXPECT_EQ(app.readDocument("tcpContentArray.plist"), first);

    // Coming back re-reads nothing: a file changed meanwhile is not seen.
    app.enterForeground();
    app.writeDocument("tcpIpStr.txt", "10.1.1.1");
    EXPECT_EQ(app.screen().modes.computer.ipStr, QStringLiteral("192.168.1.140"));

    // A clear in computer mode, then the background: that mode's lists are
    // empty, its address, port and the web files stay.
    const QByteArray web = app.readDocument("httpContentArray.plist");
    // The app is in computer mode here, as no test step has chosen web mode, so the clear applies
    // to the computer lists alone.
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
    // Changing a value or adding a parameter writes nothing at once; the files appear only when
    // the state is saved as a whole.
    EXPECT_FALSE(app.hasDocument("tcpIpStr.txt"));
    app.window().close();
    // Events that the close has queued get their turn before the files are looked at.
    QCoreApplication::processEvents();
    EXPECT_EQ(app.readDocument("tcpIpStr.txt"), QByteArray("127.0.0.1"));
    EXPECT_EQ(settings::parseStringArray(app.readDocument("tcpContentArray.plist")), QStringList{"ENTER"});
}

// ---- the folder's entries on real file systems

namespace {

// Every entry of a folder, hidden ones too, but the lock file.
QStringList entriesOf(const QString& folder)
{
    // The extra flags matter: without Hidden a leftover journal would go unseen, and without
    // System so would a FIFO or a link whose target is missing.
    QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    // The lock file stays in the folder whether a save succeeds or not, so it would upset each
    // exact comparison of entries.
    names.removeAll(QStringLiteral(".scanpad.lock"));
    return names;
}

// Reads a folder into a map from name to bytes, so that two moments can be compared with a single
// equality check. An entry that cannot be opened for reading, such as a folder, is left out.
QMap<QString, QByteArray> contentsOf(const QString& folder)
{
    QMap<QString, QByteArray> contents;
    for (const QString& name : entriesOf(folder)) {
        QFile file(QDir(folder).filePath(name));
        if (file.open(QIODevice::ReadOnly)) {
            contents.insert(name, file.readAll());
        }
    }
    return contents;
}

// Gives the type bits of the entry itself. It uses lstat, because stat would follow a symbolic
// link and report its target. The result 0 means that nothing has this name, as no file type has
// the value 0.
mode_t typeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

// A documents folder on a small file system that the test fills: a tmpfs when
// this process may mount one (root, as in CI), else a limit on the size of
// the files this process writes (RLIMIT_FSIZE; writes past it fail).
class SmallDisk {
public:
    SmallDisk()
    {
        // The mount covers the temporary folder. A failure is expected without the needed rights
        // and just selects the file size limit instead.
        mounted_ = ::mount("tmpfs", QFile::encodeName(root_.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                           "size=256k,mode=0700") == 0;
        // The folder has to be made after the mount. Made earlier, it would lie on the disk below,
        // hidden by the tmpfs.
        QDir().mkpath(folder());
    }
    ~SmallDisk()
    {
        // Runs even when an ASSERT has ended the test early, so the size limit and the signal
        // handler, which belong to the whole process, do not carry over into later tests. The
        // unmount then has to come before root_ removes its folder, since a mount point cannot be
        // deleted.
        free();
        if (mounted_) {
            ::umount2(QFile::encodeName(root_.path()).constData(), MNT_DETACH);
        }
    }
    QString folder() const { return root_.filePath("Documents"); }
    bool isTmpfs() const { return mounted_; }
    // The system's own words for the error that the app should meet: ENOSPC on the full tmpfs,
    // EFBIG above the size limit. The test looks for this text in the log and in the alert.
    QString reason() const { return QString::fromLocal8Bit(std::strerror(mounted_ ? ENOSPC : EFBIG)); }

    void fill()
    {
        if (mounted_) {
            // The filler lies next to the Documents folder and not in it, so it takes up the space
            // without showing in the folder's contents.
            const int fd = ::open(QFile::encodeName(root_.filePath("filler")).constData(), O_WRONLY | O_CREAT, 0600);
            ASSERT_GE(fd, 0);
            const char block[4096] = {};
            // Writes blocks until one fails. Only a failure with ENOSPC means that the disk is
            // full, and errno is read before close, which may change it.
            while (::write(fd, block, sizeof block) > 0) {
            }
            EXPECT_EQ(errno, ENOSPC);
            ::close(fd);
        } else {
            // The present limit is kept first, so that free can put it back.
            ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_), 0);
            // Writing past the limit raises SIGXFSZ, which by default ends the process. With the
            // signal ignored the write just fails with EFBIG, and the app gets to handle the
            // error.
            oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
            struct rlimit small = old_;
            // Only the soft limit goes down. The hard limit stays, so even a process without
            // special rights may raise the soft one again later.
            small.rlim_cur = 64;
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        }
        full_ = true;
    }
    void free()
    {
        // Makes a second call harmless: the test frees the disk itself and the destructor calls
        // this once more.
        if (!full_) {
            return;
        }
        if (mounted_) {
            QFile::remove(root_.filePath("filler"));
        } else {
            setrlimit(RLIMIT_FSIZE, &old_);
            std::signal(SIGXFSZ, oldHandler_);
        }
        full_ = false;
    }

private:
    QTemporaryDir root_;
    bool mounted_ = false;
    bool full_ = false;
    struct rlimit old_ {};
    void (*oldHandler_)(int) = SIG_DFL;
};

}  // namespace

TEST(SettingsFiles, AFullDiskChangesNoFileAndTheFailureIsTold)
{
    // Declared before the app so that it is destroyed after it: the folder is still there while
    // the app shuts down.
    SmallDisk disk;
    std::printf("documents folder on %s\n", disk.isTmpfs() ? "a 256 KB tmpfs" : "a 64-byte file size limit");
    AppHarnessOptions options;
    options.documentsFolder = disk.folder();
    AppHarness app(options);
    BarcodeViewController& s = app.screen();
    s.modes.computer.ipStr = QStringLiteral("192.168.1.140");
    s.modes.computer.currPort = QStringLiteral("9100");
    s.modes.computer.contentArray = {"拍摄条码", "TAB", "固定数据", "ENTER", "手动数据", "固定数据"};
    s.modes.computer.fixTextArray = {{"1", "甲"}, {"2", "乙"}};
    app.enterBackground();
    const QMap<QString, QByteArray> saved = contentsOf(disk.folder());
    // Nine files less httpIpStr.txt, because the web address has no value in this test.
    ASSERT_EQ(saved.size(), 8);
    ASSERT_EQ(saved.value("tcpPortStr.txt"), QByteArray("9100"));
    app.enterForeground();
    EXPECT_EQ(app.topAlert(), nullptr);

    // Changes, then the background with the disk full.
    s.modes.computer.currPort = QStringLiteral("9200");
    // A text and a list both change. Under the 64-byte limit the four bytes of the port would
    // still fit, while a list does not, as its head alone is longer. A save that replaced its
    // files one by one could thus leave the new port beside the old list.
    s.modes.computer.contentArray.append("SPACE");
    app.clearLog();
    disk.fill();
    app.enterBackground();
    // Taken while the disk is still full, so it shows what the failed save itself left behind.
    const QMap<QString, QByteArray> afterFailure = contentsOf(disk.folder());
    // The size limit applies to whatever this process writes, test output included, so it is
    // lifted before the first check.
    disk.free();
    EXPECT_EQ(afterFailure, saved);  // every file as it was, no temporary file left
    // The log names the file that could not be written and why.
    const QStringList told = app.logLines().filter("---saveData: the settings could not be saved: ");
    ASSERT_EQ(told.size(), 1) << app.logLines().join("\n").toStdString();
    // Drops the first two parts of the line and keeps the file and the reason. From "---saveData:
    // the settings could not be saved: tcpIpStr.txt: No space left on device" this leaves
    // "tcpIpStr.txt: No space left on device".
    const QString fileAndReason = told[0].section(": ", 2);
    // Which file fails first depends on how the disk was filled, so any of the nine names will do,
    // but the reason has to match exactly.
    EXPECT_TRUE(kAllFiles.contains(fileAndReason.section(": ", 0, 0))) << told[0].toStdString();
    EXPECT_EQ(fileAndReason.section(": ", 1), disk.reason()) << told[0].toStdString();

    // The app shows again: the alert says so, with the reason.
    app.enterForeground();
    ui::AlertView* alert = app.topAlert();
    // The alert is used through its pointer below, so the test cannot go on without one.
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "消息提示");
    EXPECT_TRUE(alert->message().startsWith("设置未能保存")) << alert->message().toStdString();
    EXPECT_TRUE(alert->message().contains(disk.reason())) << alert->message().toStdString();
    EXPECT_TRUE(app.pressAlertButton("确定"));
    EXPECT_EQ(app.topAlert(), nullptr);

    // With room again the next save goes through, and nothing more is told.
    app.enterBackground();
    app.enterForeground();
    EXPECT_EQ(app.topAlert(), nullptr);
    app.relaunch();
    // The failed save did not touch the values in memory, so the later one still writes the new
    // port.
    EXPECT_EQ(app.screen().modes.computer.currPort, QStringLiteral("9200"));
    // Six parameters from the first save and the appended "SPACE".
    EXPECT_EQ(app.screen().modes.computer.contentArray.size(), 7);
}

TEST(SettingsFiles, AListTooLargeToBeReadBackIsNotSavedAndThatIsTold)
{
    AppHarness app;
    app.screen().modes.computer.contentArray = {"TAB"};
    app.enterBackground();
    const QMap<QString, QByteArray> saved = contentsOf(app.documentsFolder());
    app.enterForeground();

    // This change is small and could be saved alone. It must not reach its file either, since one
    // list that cannot be saved holds back the whole save.
    app.screen().modes.computer.contentArray.append("固定数据");
    // Nine MB is above the 8 MB at which the reader refuses a list. Were it written, the next
    // start would find its own file unreadable.
    app.screen().modes.computer.fixTextArray.insert("1", QString(9 * 1024 * 1024, QChar('x')));
    app.enterBackground();
    EXPECT_EQ(contentsOf(app.documentsFolder()), saved);
    EXPECT_TRUE(app.logContains("could not be saved: tcpFixTextArray.plist: larger than 8 MB"));
    app.enterForeground();
    // Checked first because the next statement uses the alert's message.
    ASSERT_NE(app.topAlert(), nullptr);
    EXPECT_TRUE(app.topAlert()->message().endsWith("tcpFixTextArray.plist: larger than 8 MB"))
        << app.topAlert()->message().toStdString();

    // A long text file is no list: 9 MB of address are saved and read back.
    app.dismissAllAlerts();
    // The oversized text has to go, or it would hold back the following save as well.
    app.screen().modes.computer.fixTextArray.clear();
    // The size limit belongs to lists alone, so the same nine MB have to pass as an address.
    app.screen().modes.computer.ipStr = QString(9 * 1024 * 1024, QChar('a'));
    app.enterBackground();
    app.relaunch();
    EXPECT_EQ(app.screen().modes.computer.ipStr->size(), 9 * 1024 * 1024);
}

TEST(SettingsFiles, OnlyRegularFilesOfTheFolderAreReadAndWritten)
{
    QTemporaryDir outside;
    const QString secret = outside.filePath("secret.txt");
    const QString outsideList = outside.filePath("fixed.plist");
    // Nothing is created at this path. A link to it dangles, and the last check makes sure that no
    // save has brought the file into being.
    const QString danglingTarget = outside.filePath("made-by-a-save");
    {
        // The inner block closes both files at its end, so their bytes are on disk before the app
        // could follow a link to them.
        QFile f(secret);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("10.9.9.9");
        QFile l(outsideList);
        ASSERT_TRUE(l.open(QIODevice::WriteOnly));
        l.write(settings::stringDictionaryToXml({{"1", "from outside"}}));
    }
    AppHarnessOptions options;
    // The app must not start yet, because the links, the FIFO and the folder have to be in place
    // when it first reads.
    options.launch = false;
    options.documents = {{"tcpMessArray.plist", QByteArray(9 * 1024 * 1024, 'x')}};
    AppHarness app(options);
    const QDir docs(app.documentsFolder());
    // Puts a symbolic link into the documents folder. The target need not exist, which the
    // dangling case relies on.
    auto link = [&](const QString& target, const char* name) {
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(docs.filePath(name)).constData()),
                  0);
    };
    // Opening a FIFO for reading normally waits until someone opens it for writing. Nobody does so
    // here, so a plain open would hang the launch.
    ASSERT_EQ(::mkfifo(QFile::encodeName(docs.filePath("tcpContentArray.plist")).constData(), 0600), 0);
    // This device never reaches an end, so reading until the end of the file would not stop.
    link("/dev/zero", "httpContentArray.plist");
    link(secret, "tcpIpStr.txt");
    link(danglingTarget, "httpIpStr.txt");
    link(outsideList, "tcpFixTextArray.plist");
    ASSERT_TRUE(docs.mkdir("httpMessArray.plist"));

    app.launch();  // neither waits at the FIFO nor reads /dev/zero
    BarcodeViewController& s = app.screen();
    EXPECT_FALSE(s.modes.computer.ipStr);
    EXPECT_FALSE(app.web().ipStr());
    EXPECT_TRUE(s.modes.computer.contentArray.isEmpty());
    EXPECT_TRUE(s.modes.computer.messArray.isEmpty());
    EXPECT_TRUE(s.modes.computer.fixTextArray.isEmpty());
    EXPECT_TRUE(app.web().contentArray().isEmpty());
    EXPECT_TRUE(app.web().messArray().isEmpty());

    // Each moved aside as it is: a link stays a link, its target untouched.
    const std::pair<const char*, mode_t> movedAside[] = {
        {"tcpContentArray.plist", S_IFIFO}, {"httpContentArray.plist", S_IFLNK}, {"tcpIpStr.txt", S_IFLNK},
        {"httpIpStr.txt", S_IFLNK},         {"tcpFixTextArray.plist", S_IFLNK},  {"httpMessArray.plist", S_IFDIR},
        {"tcpMessArray.plist", S_IFREG}};
    // Each entry is checked twice: its old name has to be free, and the new name has to hold an
    // entry of the same type. A link that had been copied instead of renamed would show up as a
    // regular file.
    for (const auto& [name, type] : movedAside) {
        EXPECT_EQ(typeOf(docs.filePath(name)), 0u) << name;
        EXPECT_EQ(typeOf(docs.filePath(QString(name) + ".unreadable")), type) << name;
    }
    for (const char* why : {"(a FIFO)", "(a symbolic link)", "(a folder)", "(larger than 8 MB)"}) {
        EXPECT_TRUE(app.logContains(why)) << why;
    }

    // A link put in a file's place while the app runs is replaced by the
    // save, not written through.
    link(secret, "tcpPortStr.txt");
    // Both addresses were without a value after the launch and would not have been written, so
    // they need one for their files to appear.
    s.modes.computer.ipStr = QStringLiteral("10.0.0.7");
    app.web().setIpStr(QStringLiteral("http://127.0.0.1/?q="));
    s.modes.computer.contentArray = {"TAB"};
    app.enterBackground();
    for (const char* name :
         {"tcpIpStr.txt", "tcpPortStr.txt", "httpIpStr.txt", "tcpContentArray.plist", "tcpFixTextArray.plist"}) {
        EXPECT_EQ(typeOf(docs.filePath(name)), mode_t(S_IFREG)) << name;
    }
    EXPECT_EQ(app.readDocument("tcpIpStr.txt"), QByteArray("10.0.0.7"));
    EXPECT_EQ(app.readDocument("tcpPortStr.txt"), QByteArray("9000"));
    QFile f(secret);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Had the save written through the link, this file would now hold the port 9000.
    EXPECT_EQ(f.readAll(), QByteArray("10.9.9.9"));
    EXPECT_EQ(settings::parseStringDictionary([&] {
                  QFile l(outsideList);
                  return l.open(QIODevice::ReadOnly) ? l.readAll() : QByteArray();
              }()),
              (QMap<QString, QString>{{"1", "from outside"}}));
    // Opening a dangling link to create a file makes its target, so the missing target shows that
    // the save did not write through such a link.
    EXPECT_FALSE(QFileInfo::exists(danglingTarget));
}

TEST(SettingsFiles, ReadsLenientlyAndKeepsEveryCharacter)
{
    namespace fx = plistfixture;
    AppHarnessOptions options;
    // The mark and the address are two literals on purpose. In one literal the digits after \xbf
    // would be read as part of the same hexadecimal escape. Between them the files cover a
    // byte-order mark, UTF-16, the binary form and a member that is not text.
    options.documents = {
        {"tcpIpStr.txt", "\xef\xbb\xbf"
                         "192.168.1.140"},
        {"tcpContentArray.plist",
         "\xef\xbb\xbf" + kPlistHead +
             "<array><string>TAB</string><integer>7</integer><string>固定数据</string></array></plist>"},
        {"httpContentArray.plist", fx::utf16(settings::stringArrayToXml({"手动数据"}), false, true)},
        {"tcpFixTextArray.plist", fx::binary({fx::dictionary({1}, {2}, 1), fx::ascii("1"), fx::ascii("bin")}, 0, 1)},
    };
    AppHarness app(options);
    BarcodeViewController& s = app.screen();
    EXPECT_EQ(s.modes.computer.ipStr, QStringLiteral("192.168.1.140"));  // the byte-order mark is no part of it
    EXPECT_EQ(s.modes.computer.contentArray, QStringList({"TAB", "固定数据"}));
    EXPECT_TRUE(app.logContains("tcpContentArray.plist: dropped what is no text (1): member 2 (integer)"));
    EXPECT_EQ(app.web().contentArray(), QStringList{"手动数据"});
    EXPECT_EQ(s.modes.computer.fixTextArray, (QMap<QString, QString>{{"1", "bin"}}));
    // Unusual encodings and a dropped member are no reason to move a file aside.
    EXPECT_EQ(entriesOf(app.documentsFolder()).filter(".unreadable"), QStringList());

    // A U+0000 in a text is kept through a save and a relaunch.
    const QString nul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    // The zero comes last here, where code that treats the text as a C string would lose it
    // without a trace.
    s.modes.computer.ipStr = QStringLiteral("10.0.0.1") + QChar(0);
    s.modes.computer.fixTextArray.insert("2", nul);
    s.modes.computer.messArray = {nul};
    app.web().setIpStr(nul);
    app.enterBackground();
    // The length is given because the literal holds a zero: eight characters and the zero byte
    // make 9.
    EXPECT_EQ(app.readDocument("tcpIpStr.txt"), QByteArray("10.0.0.1\0", 9));
    // The integer dropped at launch is not in the saved file, so after a save only the text
    // members remain.
    EXPECT_EQ(app.readDocument("tcpContentArray.plist"),
              kPlistHead + "<array>\n\t<string>TAB</string>\n\t<string>固定数据</string>\n</array>\n</plist>\n");
    app.relaunch();
    EXPECT_EQ(app.screen().modes.computer.ipStr, QStringLiteral("10.0.0.1") + QChar(0));
    EXPECT_EQ(app.screen().modes.computer.fixTextArray, (QMap<QString, QString>{{"1", "bin"}, {"2", nul}}));
    EXPECT_EQ(app.screen().modes.computer.messArray, QStringList{nul});
    EXPECT_EQ(app.web().ipStr(), nul);
}

TEST(SettingsFiles, AnInterruptedSaveIsUndoneOrFinishedAtTheNextStart)
{
    using settings::stringArrayToXml;
    using settings::stringDictionaryToXml;
    // Killed before its journal was written: its temporary files go, the
    // files stay as they were. Names that are not of a save stay too.
    AppHarnessOptions options;
    options.launch = false;
    // A leftover is recognised by its name: a settings file or the journal, then a dot and six
    // letters or digits. "OVOyM" has only five, "unreadable" has ten and notes.txt is no settings
    // file, so those three entries stay.
    options.documents = {{"tcpContentArray.plist", stringArrayToXml({"TAB"})},
                         {"tcpContentArray.plist.OVOyMf", stringArrayToXml({"ENTER"})},
                         {"tcpFixTextArray.plist.a1B2c3", ""},
                         {"httpIpStr.txt.Qq0000", "http://half.example/"},
                         {".saveData.journal.Zz9Yy8", "tcpContentArr"},
                         {"tcpContentArray.plist.unreadable", "kept"},
                         {"tcpContentArray.plist.OVOyM", "kept"},
                         {"notes.txt.OVOyMf", "kept"}};
    AppHarness app(options);
    app.launch();
    // The finished file wins over the temporary one, which held "ENTER": without a journal nothing
    // shows that the temporary files were complete.
    EXPECT_EQ(app.screen().modes.computer.contentArray, QStringList{"TAB"});
    EXPECT_FALSE(app.web().ipStr());
    EXPECT_EQ(entriesOf(app.documentsFolder()),
              QStringList({"notes.txt.OVOyMf", "tcpContentArray.plist", "tcpContentArray.plist.OVOyM",
                           "tcpContentArray.plist.unreadable"}));
    EXPECT_TRUE(app.logContains("removed tcpContentArray.plist.OVOyMf, left by an interrupted save"));

    // Killed after its journal: the next start finishes the renames (the
    // port's was done before the kill).
    app.shutDown();
    app.writeDocument("tcpContentArray.plist.Abc123", stringArrayToXml({"固定数据", "固定数据"}));
    app.writeDocument("tcpFixTextArray.plist.Def456", stringDictionaryToXml({{"1", "x"}, {"2", "y"}}));
    app.writeDocument("tcpPortStr.txt", "9001");
    // The journal holds one temporary name per line. The first, for the port, has no file any more
    // because its rename is already done. The start has to take that as finished and still carry
    // out the other two.
    app.writeDocument(".saveData.journal",
                      "tcpPortStr.txt.Ghi789\ntcpFixTextArray.plist.Def456\ntcpContentArray.plist.Abc123\n");
    app.launch();
    EXPECT_EQ(app.screen().modes.computer.contentArray, QStringList({"固定数据", "固定数据"}));
    EXPECT_EQ(app.screen().modes.computer.fixTextArray, (QMap<QString, QString>{{"1", "x"}, {"2", "y"}}));
    EXPECT_EQ(app.screen().modes.computer.currPort, QStringLiteral("9001"));
    // Neither the journal nor a temporary file remains, so a further start would find nothing to
    // repeat.
    EXPECT_EQ(entriesOf(app.documentsFolder()),
              QStringList({"notes.txt.OVOyMf", "tcpContentArray.plist", "tcpContentArray.plist.OVOyM",
                           "tcpContentArray.plist.unreadable", "tcpFixTextArray.plist", "tcpPortStr.txt"}));
    // The count covers only the renames done at this start: three lines in the journal, less the
    // port's.
    EXPECT_TRUE(app.logContains("finished an interrupted save (2 files)"));
}

// ---- one copy of the app per documents folder

namespace {

// True when the process pid holds a flock on the file at path (read from
// /proc/locks, so that looking takes no lock).
bool holdsLock(qint64 pid, const QString& path)
{
    // The lock table names files by inode and not by path, so the inode is looked up first. If the
    // lock file does not exist yet the answer is no, which lets callers poll from the very
    // beginning.
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        return false;
    }
    QFile locks("/proc/locks");
    if (!locks.open(QIODevice::ReadOnly)) {
        return false;
    }
    // The leading colon makes the comparison cover the whole number: ":678" does not match an
    // entry that ends in ":5678".
    const QString inode = QStringLiteral(":%1").arg(st.st_ino);
    for (const QByteArray& line : locks.readAll().split('\n')) {
        // A line looks like "1: FLOCK ADVISORY WRITE 1234 08:01:5678 0 EOF", so field 1 is the
        // kind, field 4 the process and field 5 the device and inode. The columns are padded with
        // several blanks, hence the skipping of empty parts. A process that still waits for a lock
        // has "->" in field 1 and does not count.
        const QStringList fields = QString::fromLatin1(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (fields.size() > 5 && fields[1] == "FLOCK" && fields[4] == QString::number(pid) &&
            fields[5].endsWith(inode)) {
            return true;
        }
    }
    return false;
}

// Polls the condition about every 20 ms and returns false once the time is used up. The condition
// is tested before the clock, so it is asked at least once.
bool waitUntil(const std::function<bool()>& condition, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds) {
            return false;
        }
        QThread::msleep(20);
    }
    return true;
}

}  // namespace

TEST(SettingsFiles, ASecondCopyOnTheSameFolderSaysSoAndLeaves)
{
    const QString binary = QStringLiteral(SCANPAD_BINARY_DIR "/app/scanpad");
    ASSERT_TRUE(QFileInfo(binary).isExecutable()) << binary.toStdString();
    QTemporaryDir dir;
    const QString docs = dir.filePath("Documents");
    const QString lockFile = QDir(docs).filePath(".scanpad.lock");
    // Starts a copy on the shared folder. The offscreen platform needs no display, and the
    // configuration path points to a file that this test does not create.
    auto start = [&](QProcess& copy) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("SCANPAD_CONFIG", dir.filePath("none.conf"));
        copy.setProcessEnvironment(env);
        copy.start(binary, {"--documents", docs});
        ASSERT_TRUE(copy.waitForStarted());
    };

    QProcess first;
    start(first);
    // Waiting for the process to start would not be enough: the second copy may only begin once
    // the first really holds the lock, or the two would race for it.
    ASSERT_TRUE(waitUntil([&] { return holdsLock(first.processId(), lockFile); }, 60000));

    QProcess second;
    start(second);
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(second.exitCode(), 0);
    const QString said = QString::fromLocal8Bit(second.readAllStandardError());
    EXPECT_TRUE(said.contains("scanpad: another copy of scanpad is already running on the documents folder " + docs))
        << said.toStdString();
    // The first copy has not saved anything yet either, so apart from the lock file the folder has
    // to be empty.
    EXPECT_EQ(entriesOf(docs), QStringList());  // it wrote nothing on its way out

    // A copy that was killed leaves its lock file, but not the lock.
    first.kill();
    ASSERT_TRUE(first.waitForFinished(10000));
    ASSERT_TRUE(QFileInfo::exists(lockFile));
    QProcess third;
    start(third);
    // The wait also ends when the third copy has exited, so a refusal shows at once instead of
    // after a minute. The next line then decides which of the two it was and prints what the copy
    // said.
    waitUntil([&] { return holdsLock(third.processId(), lockFile) || third.state() == QProcess::NotRunning; }, 60000);
    ASSERT_TRUE(holdsLock(third.processId(), lockFile)) << third.readAllStandardError().toStdString();
    third.terminate();  // SIGTERM: the app saves and ends
    ASSERT_TRUE(third.waitForFinished(60000));
    EXPECT_EQ(third.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(third.exitCode(), 0);
    // The four bytes of the default port "9000" show that the copy saved before it ended.
    EXPECT_EQ(QFile(QDir(docs).filePath("tcpPortStr.txt")).size(), 4);
}

// ---- a save killed at a random moment leaves the files of one save

namespace {

// The parent passes the folder to its child in this variable. While it is unset, the endless test
// below skips itself.
const char* const kLoopEnv = "SCANPAD_TEST_SAVE_LOOP_DOCUMENTS";

// The two states the child saves in turn; the large one makes each write take
// a while. Each holds fixed parameters with their texts; every file differs
// between the two, so each file tells which save it is from.
void applyState(BarcodeViewController& s, bool large)
{
    QStringList list;
    QMap<QString, QString> dict;
    if (large) {
        // Gives 4000 list entries, half of them "固定数据", and 2000 texts with the keys "1" to
        // "2000". The small state has one of each. In both states the number of such entries
        // equals the number of texts, which the last test checks after each kill.
        for (int i = 0; i < 2000; ++i) {
            list << QStringLiteral("手动数据") << QStringLiteral("固定数据");
            dict.insert(QString::number(i + 1), QStringLiteral("固定文字 %1").arg(i));
        }
    } else {
        list = {"TAB", "固定数据", "ENTER"};
        dict = {{"1", "small"}};
    }
    s.modes.computer.ipStr = large ? QString(2000, QChar(u'地')) : QStringLiteral("10.0.0.1");
    s.modes.computer.currPort = large ? QStringLiteral("65535") : QStringLiteral("9000");
    s.modes.computer.contentArray = list;
    s.modes.computer.messArray = list;
    s.modes.computer.fixTextArray = dict;
    s.httpTView->setIpStr(s.modes.computer.ipStr);
    s.httpTView->setContentArray(list);
    s.httpTView->setMessArray(list);
    s.httpTView->setFixTextArray(dict);
}

// What each file may hold: the bytes of either state, small first.
QMap<QString, QList<QByteArray>> expectedVersions()
{
    QMap<QString, QList<QByteArray>> versions;
    AppHarness app;
    // The order of this loop sets the meaning of the positions: index 0 is the small state and
    // index 1 the large one, the same for each file.
    for (bool large : {false, true}) {
        applyState(app.screen(), large);
        // The bytes come from the app's own save, so the comparison holds whatever the exact
        // format is.
        app.screen().saveData();
        for (const QString& name : kAllFiles) {
            versions[name].append(app.readDocument(name));
        }
    }
    return versions;
}

// Counts the entries that need a text in the dictionary. After a start the count has to equal the
// size of that dictionary; a list from one save beside texts from another would break this.
qsizetype fixedParameters(const QStringList& list)
{
    return list.count(QStringLiteral("固定数据"));
}

}  // namespace

// Runs only as the child of the test below: saves the two states in turn
// until it is killed.
TEST(SettingsSaveLoopChild, SavesUntilKilled)
{
    const QString folder = qEnvironmentVariable(kLoopEnv);
    // A normal run of all tests ends up here, where the loop below would otherwise never return.
    if (folder.isEmpty()) {
        GTEST_SKIP() << "only run by SettingsFiles.KilledSaveLeavesTheFilesOfOneSave";
    }
    AppHarnessOptions options;
    options.documentsFolder = folder;
    AppHarness app(options);
    // There is no way out of this loop but the kill. Even rounds save the small state and odd ones
    // the large, so each save changes all nine files.
    for (unsigned i = 0;; ++i) {
        applyState(app.screen(), i % 2 == 1);
        app.screen().saveData();
    }
}

TEST(SettingsFiles, KilledSaveLeavesTheFilesOfOneSave)
{
    const QMap<QString, QList<QByteArray>> versions = expectedVersions();
    // One folder serves all ten rounds, so each child starts on what the previous kill and the
    // start after it have left.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (int round = 0; round < 10; ++round) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kLoopEnv, dir.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.setStandardOutputFile(QProcess::nullDevice());
        // The child is this same test program, limited by the filter to the one test that saves in
        // a loop.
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
        // The delay is between 20 and 249 ms, as the upper bound is excluded. Over ten rounds the
        // kills fall on different steps of a save.
        QThread::msleep(QRandomGenerator::global()->bounded(20, 250));
        child.kill();  // SIGKILL
        ASSERT_TRUE(child.waitForFinished(10000));
        // The loop can also end through a failure of its own. A crash exit confirms that the child
        // was still running when the signal came.
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit);

        // The next start: every file whole, all nine from the same save, no
        // temporary file left, and the fixed parameters have their texts.
        AppHarnessOptions options;
        options.documentsFolder = dir.path();
        // Creating the harness starts the app, which finishes or undoes the interrupted save. The
        // files must therefore be read after this line.
        AppHarness next(options);
        QSet<qsizetype> saves;
        for (const QString& name : kAllFiles) {
            // Finds which state the bytes belong to, 0 or 1. The result -1 means that they match
            // neither, for instance because a file was only half written.
            const qsizetype version = versions.value(name).indexOf(next.readDocument(name));
            EXPECT_GE(version, 0) << "round " << round << ": " << name.toStdString()
                                  << " is not one of the saved versions";
            saves.insert(version);
        }
        // Each file adds its index to the set, so nine files of one save leave a single element.
        // Size 2 would mean that old and new files are mixed, even if each of them is whole.
        EXPECT_EQ(saves.size(), 1) << "round " << round << ": the folder holds files of different saves";
        // entriesOf lists by name, so the expected names are sorted as well. Equality also rules
        // out a journal or temporary file left behind.
        QStringList nine = kAllFiles;
        nine.sort();
        EXPECT_EQ(entriesOf(dir.path()), nine) << "round " << round;
        BarcodeViewController& s = next.screen();
        // Checks the loaded values and not just the bytes: 1 and 1 after a small save, 2000 and
        // 2000 after a large one.
        EXPECT_EQ(fixedParameters(s.modes.computer.contentArray), s.modes.computer.fixTextArray.size())
            << "round " << round;
        EXPECT_EQ(fixedParameters(next.web().contentArray()), next.web().fixTextArray().size()) << "round " << round;
    }
}
