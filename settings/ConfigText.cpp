/*
 * Lays the config text and then the environment's pass phrase over the built-in settings, and
 * collects messages about what was ignored. One Reader carries the state: each line goes through
 * readLine, which changes a setting, adds a message or records a turned-down pass phrase. The
 * environment is read after the file because the last usable pass phrase wins. finish comes last,
 * as only then is it known which pass phrase is in use.
 */
#include "settings/ConfigText.h"

#include <QList>

#include "settings/PassPhrase.h"

namespace settings {

namespace {

const QString kPassPhraseKey = QStringLiteral("passphrase");
const QString kKnownKeys = QStringLiteral("passphrase, help_address, default_web_address, footer_text");

// Where the pass phrase in use, or one that was turned down, comes from.
struct PassPhraseSource {
    enum Kind { BuiltIn, ConfigLine, Environment } kind = BuiltIn;
    // Counted from 1; stays 0 for the other kinds.
    int line = 0;  // ConfigLine
};

// Kept apart from the messages until finish, because a later line or the environment may still
// change the pass phrase in use. The reason never contains the phrase itself.
struct Rejection {
    PassPhraseSource source;
    QString why;
};

// A key that begins with "passphrase" but is not it: most likely a pass
// phrase line with its '=' mistyped.
bool looksLikeAPassPhraseLine(const QString& keyOrLine)
{
    // Case is ignored for the beginning but not for the exact key, so "PassPhrase" and
    // "passphrase: x" both match while "passphrase" does not.
    return keyOrLine.startsWith(kPassPhraseKey, Qt::CaseInsensitive) && keyOrLine != kPassPhraseKey;
}

// One reading of the config text and the environment: the settings as they
// stand so far, where the pass phrase in use comes from, and the pass phrases
// turned down.
class Reader {
public:
    // Starting from a copy of the built-in values means that whatever is not set later keeps its
    // built-in value.
    Reader(const SystemSettings& builtIn, const QString& configName) : reading_{builtIn, {}}, configName_(configName) {}

    void readConfig(QByteArray bytes);
    void readLine(int number, const QString& line);
    void readEnvironment(const QString& passPhrase);
    // Said once everything is read, so that each names the one in use.
    SettingsReading finish();

private:
    QString describe(const PassPhraseSource& source) const;
    QString notUsable() const
    {
        return QStringLiteral("the pass phrase is not %1 printable ASCII characters (letters, digits, punctuation)")
            .arg(kPassPhraseLength);
    }

    SettingsReading reading_;
    QString configName_;
    // Changes together with the pass phrase in reading_, so that the messages name the right
    // source.
    PassPhraseSource inUse_;
    QList<Rejection> rejected_;
};

QString Reader::describe(const PassPhraseSource& source) const
{
    switch (source.kind) {
    case PassPhraseSource::ConfigLine:
        return QStringLiteral("config file %1 line %2").arg(configName_).arg(source.line);
    case PassPhraseSource::Environment:
        return QStringLiteral("environment variable %1").arg(QLatin1String(kPassPhraseVariable));
    case PassPhraseSource::BuiltIn:
        break;
    }
    return QStringLiteral("the built-in pass phrase");
}

void Reader::readConfig(QByteArray bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        bytes.remove(0, 3);
    }
    // The bytes are split before decoding, which cannot cut a character: in UTF-8 the newline byte
    // is never part of a longer sequence. A final newline gives one more, empty line, which
    // readLine skips.
    const QList<QByteArray> lines = bytes.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        QString line = QString::fromUtf8(lines.at(i));
        if (line.endsWith(u'\r')) {
            line.chop(1);
        }
        readLine(i + 1, line);
    }
}

void Reader::readLine(int number, const QString& line)
{
    SystemSettings& s = reading_.settings;
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(u'#')) {
        return;
    }
    const QString where = QStringLiteral("config file %1 line %2: ").arg(configName_).arg(number);
    // The first '=' separates, so a value may contain more of them: "footer_text = a=b" gives
    // "a=b".
    const qsizetype eq = line.indexOf(u'=');
    // Without '=' the whole line stands as the key, so that a mistyped pass phrase line is
    // recognised before the general "no key=value" message.
    const QString key = eq < 0 ? trimmed : line.left(eq).trimmed();
    if (looksLikeAPassPhraseLine(key)) {
        rejected_.append({{PassPhraseSource::ConfigLine, number},
                          QStringLiteral("no pass phrase can be read: the line begins with \"passphrase\", "
                                         "but the key is not followed by '='")});
        return;
    }
    if (eq < 0) {
        reading_.messages << where + QStringLiteral("no \"key=value\" here; the line is ignored");
        return;
    }
    const QString value = line.mid(eq + 1).trimmed();
    if (key == kPassPhraseKey) {
        // A later usable line replaces an earlier one; an unusable line leaves the earlier phrase
        // in force.
        if (isValidPassPhrase(value)) {
            s.passPhrase = value;
            inUse_ = {PassPhraseSource::ConfigLine, number};
        } else {
            rejected_.append({{PassPhraseSource::ConfigLine, number}, notUsable()});
        }
    } else if (key == QLatin1String("help_address") || key == QLatin1String("default_web_address")) {
        // An empty address keeps the value set so far, whereas an empty footer_text further down
        // is accepted and clears the footer.
        if (value.isEmpty()) {
            reading_.messages << where + QStringLiteral("%1 is empty; the line is ignored").arg(key);
        } else if (key == QLatin1String("help_address")) {
            s.helpAddress = value;
        } else {
            s.defaultWebAddress = value;
        }
    } else if (key == QLatin1String("footer_text")) {
        s.footerText = value;
    } else {
        reading_.messages << where + QStringLiteral("the key is none of %1; the line is ignored").arg(kKnownKeys);
    }
}

void Reader::readEnvironment(const QString& passPhrase)
{
    // An unusable phrase here does not undo the one from the file.
    if (isValidPassPhrase(passPhrase)) {
        reading_.settings.passPhrase = passPhrase;
        inUse_ = {PassPhraseSource::Environment, 0};
    } else {
        rejected_.append({{PassPhraseSource::Environment, 0}, notUsable()});
    }
}

SettingsReading Reader::finish()
{
    for (const Rejection& r : rejected_) {
        reading_.messages << QStringLiteral("%1: %2; ignored, %3 is used")
                                 .arg(describe(r.source), r.why,
                                      inUse_.kind == PassPhraseSource::BuiltIn
                                          ? describe(inUse_)
                                          : QStringLiteral("the pass phrase of ") + describe(inUse_));
    }
    return reading_;
}

}  // namespace

SettingsReading readSettings(const SystemSettings& builtIn, const std::optional<QByteArray>& configText,
                             const QString& configName, const std::optional<QString>& environmentPassPhrase)
{
    Reader reader(builtIn, configName);
    // No file and an empty file give the same result: the built-in settings and no message.
    if (configText) {
        reader.readConfig(*configText);
    }
    if (environmentPassPhrase) {
        reader.readEnvironment(*environmentPassPhrase);
    }
    return reader.finish();
}

}  // namespace settings
