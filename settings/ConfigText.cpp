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
    int line = 0;  // ConfigLine
};

struct Rejection {
    PassPhraseSource source;
    QString why;
};

// A key that begins with "passphrase" but is not it: most likely a pass
// phrase line with its '=' mistyped.
bool looksLikeAPassPhraseLine(const QString& keyOrLine)
{
    return keyOrLine.startsWith(kPassPhraseKey, Qt::CaseInsensitive) && keyOrLine != kPassPhraseKey;
}

}  // namespace

SettingsReading readSettings(const SystemSettings& builtIn, const std::optional<QByteArray>& configText,
                             const QString& configName, const std::optional<QString>& environmentPassPhrase)
{
    SettingsReading reading{builtIn, {}};
    SystemSettings& s = reading.settings;
    PassPhraseSource inUse;
    QList<Rejection> rejected;

    auto describe = [&](const PassPhraseSource& source) {
        switch (source.kind) {
        case PassPhraseSource::ConfigLine:
            return QStringLiteral("config file %1 line %2").arg(configName).arg(source.line);
        case PassPhraseSource::Environment:
            return QStringLiteral("environment variable %1").arg(QLatin1String(kPassPhraseVariable));
        case PassPhraseSource::BuiltIn:
            break;
        }
        return QStringLiteral("the built-in pass phrase");
    };
    const QString notUsable = QStringLiteral("the pass phrase is not %1 printable ASCII characters (letters, "
                                             "digits, punctuation)")
                                  .arg(kPassPhraseLength);

    if (configText) {
        QByteArray bytes = *configText;
        if (bytes.startsWith("\xEF\xBB\xBF")) {
            bytes.remove(0, 3);
        }
        const QList<QByteArray> lines = bytes.split('\n');
        for (int i = 0; i < lines.size(); ++i) {
            const int number = i + 1;
            QString line = QString::fromUtf8(lines.at(i));
            if (line.endsWith(u'\r')) {
                line.chop(1);
            }
            const QString trimmed = line.trimmed();
            if (trimmed.isEmpty() || trimmed.startsWith(u'#')) {
                continue;
            }
            const QString where = QStringLiteral("config file %1 line %2: ").arg(configName).arg(number);
            const qsizetype eq = line.indexOf(u'=');
            const QString key = eq < 0 ? trimmed : line.left(eq).trimmed();
            if (looksLikeAPassPhraseLine(key)) {
                rejected.append({{PassPhraseSource::ConfigLine, number},
                                 QStringLiteral("no pass phrase can be read: the line begins with \"passphrase\", "
                                                "but the key is not followed by '='")});
                continue;
            }
            if (eq < 0) {
                reading.messages << where + QStringLiteral("no \"key=value\" here; the line is ignored");
                continue;
            }
            const QString value = line.mid(eq + 1).trimmed();
            if (key == kPassPhraseKey) {
                if (isValidPassPhrase(value)) {
                    s.passPhrase = value;
                    inUse = {PassPhraseSource::ConfigLine, number};
                } else {
                    rejected.append({{PassPhraseSource::ConfigLine, number}, notUsable});
                }
            } else if (key == QLatin1String("help_address") || key == QLatin1String("default_web_address")) {
                if (value.isEmpty()) {
                    reading.messages << where + QStringLiteral("%1 is empty; the line is ignored").arg(key);
                } else if (key == QLatin1String("help_address")) {
                    s.helpAddress = value;
                } else {
                    s.defaultWebAddress = value;
                }
            } else if (key == QLatin1String("footer_text")) {
                s.footerText = value;
            } else {
                reading.messages << where + QStringLiteral("the key is none of %1; the line is ignored").arg(kKnownKeys);
            }
        }
    }

    if (environmentPassPhrase) {
        if (isValidPassPhrase(*environmentPassPhrase)) {
            s.passPhrase = *environmentPassPhrase;
            inUse = {PassPhraseSource::Environment, 0};
        } else {
            rejected.append({{PassPhraseSource::Environment, 0}, notUsable});
        }
    }

    // Said once everything is read, so that each names the one in use.
    for (const Rejection& r : rejected) {
        reading.messages << QStringLiteral("%1: %2; ignored, %3 is used")
                                .arg(describe(r.source), r.why,
                                     inUse.kind == PassPhraseSource::BuiltIn
                                         ? describe(inUse)
                                         : QStringLiteral("the pass phrase of ") + describe(inUse));
    }
    return reading;
}

}  // namespace settings
