// The system's fixed settings: built-in defaults, then the config file, then
// the environment. The format of the config file is described in the header.
#include "settings/SystemSettings.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

#include <cstdio>
#include <optional>

#include "delivery/ReceiverProtocol.h"
#include "platform/foundation/Documents.h"
#include "platform/foundation/Resources.h"

namespace settings {

namespace {

// 15 printable ASCII characters; the receiver program must expect the same.
const char* const kDefaultPassPhrase = "sCanPad_rcv2026";
const char* const kDefaultWebAddress = "https://www.bing.com/search?q=";
const char* const kDefaultFooterText = "scanpad · 版权所有 © 2026";  // fits the 290-point footer line
const char* const kHelpPage = "help/index.html";
const char* const kPassPhraseVariable = "SCANPAD_PASSPHRASE";

void report(const QString& text)
{
    std::fprintf(stderr, "scanpad: %s\n", text.toUtf8().constData());
    std::fflush(stderr);
}

QString defaultHelpAddress()
{
    const QString path = foundation::resourceFilePath(QString::fromLatin1(kHelpPage));
    if (path.isEmpty()) {
        return QString();
    }
    return QUrl::fromLocalFile(path).toString();
}

// Takes a pass phrase from source when it is valid; reports it otherwise
// (never its value).
void takePassPhrase(SystemSettings& s, const QString& value, const QString& source)
{
    if (receiver::isValidPassPhrase(value)) {
        s.passPhrase = value;
    } else {
        report(QStringLiteral("%1: the pass phrase is not %2 printable ASCII characters; it is not used")
                   .arg(source)
                   .arg(receiver::kPassPhraseLength));
    }
}

void readConfigFile(SystemSettings& s, const QString& path)
{
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        return;  // no config file: the defaults stand
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        report(QStringLiteral("cannot read the config file %1: %2").arg(path, file.errorString()));
        return;
    }
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        bytes.remove(0, 3);
    }
    const QStringList lines = QString::fromUtf8(bytes).split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(u'\r')) {
            line.chop(1);
        }
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u'#')) {
            continue;
        }
        const QString where = QStringLiteral("%1 line %2").arg(path).arg(i + 1);
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0) {
            report(where + QStringLiteral(": no \"key=value\"; ignored"));
            continue;
        }
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("passphrase")) {
            takePassPhrase(s, value, where);
        } else if (key == QLatin1String("help_address") || key == QLatin1String("default_web_address")) {
            if (value.isEmpty()) {
                report(where + QStringLiteral(": %1 is empty; ignored").arg(key));
            } else if (key == QLatin1String("help_address")) {
                s.helpAddress = value;
            } else {
                s.defaultWebAddress = value;
            }
        } else if (key == QLatin1String("footer_text")) {
            s.footerText = value;
        } else {
            report(where + QStringLiteral(": unknown key \"%1\"; ignored").arg(key));
        }
    }
}

SystemSettings load()
{
    SystemSettings s;
    s.passPhrase = QString::fromLatin1(kDefaultPassPhrase);
    s.helpAddress = defaultHelpAddress();
    s.defaultWebAddress = QString::fromLatin1(kDefaultWebAddress);
    s.footerText = QString::fromUtf8(kDefaultFooterText);
    readConfigFile(s, foundation::configFilePath());
    if (qEnvironmentVariableIsSet(kPassPhraseVariable)) {
        takePassPhrase(s, qEnvironmentVariable(kPassPhraseVariable), QString::fromLatin1(kPassPhraseVariable));
    }
    return s;
}

std::optional<SystemSettings>& loaded()
{
    static std::optional<SystemSettings> s;
    return s;
}

}  // namespace

const SystemSettings& systemSettings()
{
    if (!loaded()) {
        loaded() = load();
    }
    return *loaded();
}

void reloadSystemSettings()
{
    loaded() = load();
}

}  // namespace settings
