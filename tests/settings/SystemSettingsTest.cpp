// The system's fixed settings: defaults, the config file and the environment.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <optional>

#include "settings/PassPhrase.h"
#include "settings/SystemSettings.h"

namespace {

// Runs each test against a config path inside a fresh temporary folder and with SCANPAD_PASSPHRASE
// unset, so the settings of the machine running the tests do not leak in. The settings are shared
// by the whole process and change only on a reload here, so a test first writes the file or sets
// the environment, then calls reload(), then reads systemSettings().
class SystemSettingsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path;
    QByteArray oldConfig;
    // Kept beside the old value so that TearDown can tell a variable that was set but empty from
    // one that was not set, and unset the latter.
    bool hadConfig = false;
    QByteArray oldPhrase;
    bool hadPhrase = false;
    // The phrase in force with neither file nor environment, read in SetUp. Tests compare with it
    // to prove a fallback without spelling the phrase out.
    QString defaultPhrase;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = QDir(dir.path()).filePath(QStringLiteral("scanpad.conf"));
        // Both variables are saved before the lines below overwrite them, and both are changed
        // before the reload that reads them.
        hadConfig = qEnvironmentVariableIsSet("SCANPAD_CONFIG");
        oldConfig = qgetenv("SCANPAD_CONFIG");
        hadPhrase = qEnvironmentVariableIsSet("SCANPAD_PASSPHRASE");
        oldPhrase = qgetenv("SCANPAD_PASSPHRASE");
        qputenv("SCANPAD_CONFIG", path.toUtf8());
        qunsetenv("SCANPAD_PASSPHRASE");
        settings::reloadSystemSettings();  // no file yet: the built-in values
        defaultPhrase = settings::systemSettings().passPhrase;
    }
    void TearDown() override
    {
        // The environment is put back first and the settings are reloaded last, so later tests in
        // this process do not keep values from the temporary file.
        if (hadConfig) {
            qputenv("SCANPAD_CONFIG", oldConfig);
        } else {
            qunsetenv("SCANPAD_CONFIG");
        }
        if (hadPhrase) {
            qputenv("SCANPAD_PASSPHRASE", oldPhrase);
        } else {
            qunsetenv("SCANPAD_PASSPHRASE");
        }
        settings::reloadSystemSettings();
    }
    void writeConfig(const QByteArray& bytes)
    {
        // Truncate lets a loop write one config after another with nothing left of the longer one
        // before. The file is flushed and closed when it goes out of scope, so a reload() after
        // this call sees all the bytes.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // Reloads and gives back what went to stderr meanwhile.
    static std::string reload()
    {
        // The capture spans just the reload, so an empty result means that the reload reported
        // nothing.
        testing::internal::CaptureStderr();
        settings::reloadSystemSettings();
        return testing::internal::GetCapturedStderr();
    }
};

}  // namespace

TEST_F(SystemSettingsTest, BuiltInValues)
{
    const settings::SystemSettings& s = settings::systemSettings();
    EXPECT_TRUE(settings::isValidPassPhrase(s.passPhrase));
    EXPECT_EQ(s.defaultWebAddress, QStringLiteral("https://www.bing.com/search?q="));
    // The scheme and the tail are checked and the folder between them is left open, as it depends
    // on where the help files lie.
    EXPECT_TRUE(s.helpAddress.startsWith(QStringLiteral("file://"))) << s.helpAddress.toStdString();
    EXPECT_TRUE(s.helpAddress.endsWith(QStringLiteral("help/index.html"))) << s.helpAddress.toStdString();
    EXPECT_FALSE(s.footerText.isEmpty());
    EXPECT_FALSE(s.footerText.contains(u'\n'));
}

TEST_F(SystemSettingsTest, ConfigFileOverridesEveryKey)
{
    writeConfig("\xEF\xBB\xBF# scanpad settings\r\n"
                "\r\n"
                "passphrase = Zz9!Zz9!Zz9!Zz9\r\n"
                "help_address=http://127.0.0.1:8000/help.html\n"
                "  default_web_address=http://127.0.0.1/s?k=a=b  \n"
                "footer_text=扫码板 · 测试\n");
    EXPECT_EQ(reload(), "");
    const settings::SystemSettings& s = settings::systemSettings();
    EXPECT_EQ(s.passPhrase, QStringLiteral("Zz9!Zz9!Zz9!Zz9"));
    EXPECT_EQ(s.helpAddress, QStringLiteral("http://127.0.0.1:8000/help.html"));
    EXPECT_EQ(s.defaultWebAddress, QStringLiteral("http://127.0.0.1/s?k=a=b"));
    EXPECT_EQ(s.footerText, QStringLiteral("扫码板 · 测试"));
}

TEST_F(SystemSettingsTest, BadPassPhraseIsReportedWithoutItsValueAndNotUsed)
{
    // The third and fourth values are 15 bytes long, the length a phrase needs, so a check of the
    // byte count alone would let them pass. In the fourth, é takes two bytes in UTF-8: 14
    // characters, 15 bytes.
    const QByteArray bad[] = {
        "short",              // too short
        "abcdefghijklmnopq",  // too long
        "abcdefg1ijkl\tno",   // control character
        "abcdefgéijklmn",     // not ASCII
        "",                   // empty
    };
    for (const QByteArray& value : bad) {
        SCOPED_TRACE(value.toStdString());
        writeConfig("passphrase=" + value + "\nfooter_text=kept\n");
        const std::string err = reload();
        EXPECT_NE(err.find("pass phrase"), std::string::npos) << err;
        EXPECT_NE(err.find("line 1"), std::string::npos) << err;
        // An empty string is found at position 0 of any text, so the check would fail for the
        // empty value. The other values have at least 5 bytes and are all checked.
        if (value.size() >= 3) {
            EXPECT_EQ(err.find(value.constData()), std::string::npos) << err;
        }
        EXPECT_EQ(settings::systemSettings().passPhrase, defaultPhrase);
        EXPECT_EQ(settings::systemSettings().footerText, QStringLiteral("kept"));  // the rest is read
    }
}

TEST_F(SystemSettingsTest, EnvironmentOverridesTheFileWhenValid)
{
    // Both phrases have 15 characters and are valid, so the environment wins and the unused one in
    // the file is no reason for a report.
    writeConfig("passphrase=FromFile!FromFi\n");
    qputenv("SCANPAD_PASSPHRASE", "FromEnv!FromEnv");
    EXPECT_EQ(reload(), "");
    EXPECT_EQ(settings::systemSettings().passPhrase, QStringLiteral("FromEnv!FromEnv"));

    // Ten characters, so not valid. The file is still in place, and the fallback is its phrase,
    // not the built-in one.
    qputenv("SCANPAD_PASSPHRASE", "secret env");
    const std::string err = reload();
    EXPECT_NE(err.find("SCANPAD_PASSPHRASE"), std::string::npos) << err;
    EXPECT_EQ(err.find("secret env"), std::string::npos) << err;
    EXPECT_EQ(settings::systemSettings().passPhrase, QStringLiteral("FromFile!FromFi"));
}

TEST_F(SystemSettingsTest, MalformedLinesAreReportedAndSkipped)
{
    writeConfig("footer_text=one\n"
                "no equals sign here\n"
                "colour=blue\n"
                "help_address=\n"
                "footer_text=two\n");
    const std::string err = reload();
    EXPECT_NE(err.find("line 2: no \"key=value\""), std::string::npos) << err;
    EXPECT_NE(err.find("line 3: the key is none of passphrase, help_address"), std::string::npos) << err;
    // The unknown key is not quoted, since a mistyped line may hold a pass phrase anywhere, even
    // before the '='.
    EXPECT_EQ(err.find("colour"), std::string::npos) << err;
    EXPECT_NE(err.find("line 4: help_address is empty"), std::string::npos) << err;
    const settings::SystemSettings& s = settings::systemSettings();
    EXPECT_EQ(s.footerText, QStringLiteral("two"));  // the later line wins
    // An empty value does not clear the setting: the built-in address stays.
    EXPECT_TRUE(s.helpAddress.startsWith(QStringLiteral("file://")));
    EXPECT_EQ(s.passPhrase, defaultPhrase);
}

TEST_F(SystemSettingsTest, NoPartOfALineIsEverEchoed)
{
    // Lines that hold a pass phrase (or look as if they did) with the wrong
    // separator, a wrong key or no separator at all.
    struct Case {
        QByteArray line;
        const char* what;  // expected in the report
    };
    // In the first line the '=' belongs to the phrase, so the text before it,
    // "passphrase:Zq8!mK2", must not be quoted as an unknown key. The third is recognised despite
    // its capitals but not accepted; the fourth does not begin with the real key and counts as
    // unknown.
    const Case cases[] = {
        {"passphrase:Zq8!mK2=vL5#xR9x", "the key is not followed by '='"},
        {"passphrase Zq8!mK2vL5#xR9x", "the key is not followed by '='"},
        {"PassPhrase=Zq8!mK2vL5#xR9x", "the key is not followed by '='"},
        {"pass_phrase=Zq8!mK2vL5#xR9x", "the key is none of"},
        {"Zq8!mK2vL5#xR9x", "no \"key=value\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        writeConfig("# settings\n" + c.line + "\nfooter_text=kept\n");
        const std::string err = reload();
        EXPECT_NE(err.find("line 2: "), std::string::npos) << err;
        EXPECT_NE(err.find(c.what), std::string::npos) << err;
        // The phrase is looked for in short pieces, so that a partial echo is caught as well, such
        // as just the "vL5#xR9x" after the '=' of the first case.
        for (const char* piece : {"Zq8", "mK2", "vL5", "xR9", "pass_phrase", "PassPhrase"}) {
            EXPECT_EQ(err.find(piece), std::string::npos) << piece << " in: " << err;
        }
        EXPECT_EQ(settings::systemSettings().passPhrase, defaultPhrase);
        EXPECT_EQ(settings::systemSettings().footerText, QStringLiteral("kept"));
    }
}

TEST_F(SystemSettingsTest, AnUnusablePassPhraseSaysWhichSourceIsIgnoredAndWhichIsUsed)
{
    struct Case {
        const char* what;
        QByteArray config;
        // No value means that the variable is unset, which differs from setting it to an empty
        // string.
        std::optional<QByteArray> environment;
        std::string report;  // the whole report, after the config file's path where it is named
        QString used;
    };
    const std::string file = "config file " + path.toStdString();
    const Case cases[] = {
        {"the file's", "passphrase=short\n", std::nullopt,
         file + " line 1: the pass phrase is not 15 printable ASCII characters (letters, digits, punctuation); "
                "ignored, the built-in pass phrase is used\n",
         defaultPhrase},
        {"the file's, mistyped", "passphrase:Zq8!mK2=vL5#xR9x\n", std::nullopt,
         file + " line 1: no pass phrase can be read: the line begins with \"passphrase\", but the key is not "
                "followed by '='; ignored, the built-in pass phrase is used\n",
         defaultPhrase},
        {"the environment's", "", QByteArray("short"),
         "environment variable SCANPAD_PASSPHRASE: the pass phrase is not 15 printable ASCII characters (letters, "
         "digits, punctuation); ignored, the built-in pass phrase is used\n",
         defaultPhrase},
        {"the environment's, the file's stands", "\npassphrase=FromFile!FromFi\n", QByteArray("short"),
         "environment variable SCANPAD_PASSPHRASE: the pass phrase is not 15 printable ASCII characters (letters, "
         "digits, punctuation); ignored, the pass phrase of " +
             file + " line 2 is used\n",
         QStringLiteral("FromFile!FromFi")},
        {"an earlier line's, a later one stands", "passphrase=short\npassphrase=FromFile!FromFi\n", std::nullopt,
         file +
             " line 1: the pass phrase is not 15 printable ASCII characters (letters, digits, punctuation); "
             "ignored, the pass phrase of " +
             file + " line 2 is used\n",
         QStringLiteral("FromFile!FromFi")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeConfig(c.config);
        // Every case sets or unsets the variable, or the "short" of the fourth case would still be
        // in force in the fifth.
        if (c.environment) {
            qputenv("SCANPAD_PASSPHRASE", *c.environment);
        } else {
            qunsetenv("SCANPAD_PASSPHRASE");
        }
        // The whole output is compared, so a second message or an echoed value would fail the test
        // too.
        EXPECT_EQ(reload(), "scanpad: " + c.report);
        EXPECT_EQ(settings::systemSettings().passPhrase, c.used);
    }
}
