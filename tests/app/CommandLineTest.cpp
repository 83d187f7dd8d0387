// The command line as the app reads it (what the program prints for --help
// and --version is tested on the built program, in tests/e2e).
#include <gtest/gtest.h>

#include "app/CommandLine.h"
#include "support/QtPrint.h"

namespace {

// Puts a program name in front, as in a real argument list, so the cases hold only what follows
// it.
CommandLine parse(const QStringList& options)
{
    return parseCommandLine(QStringList{QStringLiteral("scanpad")} + options);
}

}  // namespace

TEST(CommandLine, OptionsWithTheirValues)
{
    // In the expected values nullopt means the option was not given, while an empty string means
    // it was given without a value. The optional comparison below tells the two apart.
    struct Case {
        const char* name;
        QStringList options;
        std::optional<QString> documents;
        std::optional<QString> scanSource;
        std::optional<QString> screenshot;
    };
    // The rows mix both spellings on purpose: "--documents /a" followed by "--documents=/b" must
    // give "/b", so a later joined value replaces an earlier separate one.
    const Case cases[] = {
        {"none", {}, std::nullopt, std::nullopt, std::nullopt},
        {"value apart",
         {"--documents", "/d", "--scan-source", "/s", "--screenshot", "/p.png"},
         QString("/d"),
         QString("/s"),
         QString("/p.png")},
        {"value joined", {"--documents=/d", "--scan-source=/s"}, QString("/d"), QString("/s"), std::nullopt},
        {"empty value", {"--documents="}, QString(""), std::nullopt, std::nullopt},
        {"the last one counts", {"--documents", "/a", "--documents=/b"}, QString("/b"), std::nullopt, std::nullopt},
        // (an empty value is none: the environment's or the default stands)
        {"no value at the end", {"--scan-source"}, std::nullopt, QString(""), std::nullopt},
        {"Qt's own and unknown options are passed over",
         {"-platform", "offscreen", "--bogus", "--documents", "/d"},
         QString("/d"),
         std::nullopt,
         std::nullopt},
    };
    for (const Case& c : cases) {
        // All rows share the checks below, so a failure would not show which row it came from
        // without this name.
        SCOPED_TRACE(c.name);
        const CommandLine line = parse(c.options);
        EXPECT_EQ(line.documents, c.documents);
        EXPECT_EQ(line.scanSource, c.scanSource);
        EXPECT_EQ(line.screenshot, c.screenshot);
        // No row asks for help or the version, so an unknown option such as --bogus must not set
        // these flags either.
        EXPECT_FALSE(line.help || line.helpAll || line.version);
    }
}

TEST(CommandLine, HelpAndVersion)
{
    for (const char* help : {"-h", "--help", "-?"}) {
        EXPECT_TRUE(parse({help}).help) << help;
    }
    EXPECT_TRUE(parse({"--help-all"}).helpAll);
    // The two help flags are separate: --help-all sets its own and leaves the plain one unset.
    EXPECT_FALSE(parse({"--help-all"}).help);
    for (const char* version : {"-v", "--version"}) {
        EXPECT_TRUE(parse({version}).version) << version;
    }
    EXPECT_FALSE(parse({"--", "-?"}).help);  // after "--" nothing is an option
}
