// Fuzzes the config-file reader with arbitrary config text and an arbitrary
// (or no) pass phrase from the environment. Checks what holds whatever the
// input: the pass phrase in use is always a usable one; every report is one
// line made only of the characters of the reader's own texts, so no part of
// any config line (a pass phrase with a mistyped separator, say) reaches the
// reports; there are no more reports than lines, plus one.
#include <fuzzer/FuzzedDataProvider.h>

#include <QByteArray>
#include <QSet>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "settings/PassPhrase.h"
#include "settings/ConfigText.h"

namespace {

void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

const QString kConfigName = QStringLiteral("fuzz.conf");

settings::SystemSettings builtIn()
{
    settings::SystemSettings s;
    s.passPhrase = QStringLiteral("sCanPad_rcv2026");
    s.helpAddress = QStringLiteral("file:///help/index.html");
    s.defaultWebAddress = QStringLiteral("https://www.bing.com/search?q=");
    s.footerText = QStringLiteral("footer");
    return s;
}

// The characters the reader's reports are made of: those of every kind of
// report for harmless input, the config file's name and the digits of line
// numbers.
const QSet<QChar>& ownCharacters()
{
    static const QSet<QChar> characters = [] {
        QSet<QChar> set;
        const char* inputs[] = {
            "x\n",
            "colour=1\n",
            "help_address=\ndefault_web_address=\n",
            "passphrase=1\n",
            "passphrase:1\n",
            "passphrase=abcdefghijklmno\npassphrase=1\n",
        };
        const std::optional<QString> environments[] = {std::nullopt, QStringLiteral("1"),
                                                       QStringLiteral("abcdefghijklmno")};
        for (const char* input : inputs) {
            for (const auto& environment : environments) {
                const auto reading = settings::readSettings(builtIn(), QByteArray(input), kConfigName, environment);
                for (const QString& message : reading.messages) {
                    for (QChar c : message) {
                        set.insert(c);
                    }
                }
            }
        }
        for (char c = '0'; c <= '9'; ++c) {
            set.insert(QChar(c));
        }
        return set;
    }();
    return characters;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    std::optional<QString> environment;
    if (in.ConsumeBool()) {
        const std::string bytes = in.ConsumeRandomLengthString(40);
        environment = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    }
    std::optional<QByteArray> config;
    if (in.ConsumeBool()) {
        const std::string bytes = in.ConsumeRemainingBytesAsString();
        config = QByteArray(bytes.data(), qsizetype(bytes.size()));
    }

    const settings::SettingsReading reading = settings::readSettings(builtIn(), config, kConfigName, environment);

    check(settings::isValidPassPhrase(reading.settings.passPhrase), "the pass phrase in use is usable");
    const qsizetype lines = config ? config->count('\n') + 1 : 0;
    check(reading.messages.size() <= lines + 1, "at most one report a line, and one for the environment");
    const QSet<QChar>& own = ownCharacters();
    for (const QString& message : reading.messages) {
        check(!message.isEmpty(), "a report says something");
        for (QChar c : message) {
            check(own.contains(c), "a report is made of the reader's own characters");
        }
    }
    if (environment && settings::isValidPassPhrase(*environment)) {
        check(reading.settings.passPhrase == *environment, "a usable environment pass phrase wins");
    }
    return 0;
}
