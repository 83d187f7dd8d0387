// The system's fixed settings: built-in defaults, then the config file, then
// the environment. The format of the config file is described in the header.
#include "settings/SystemSettings.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cstdio>
#include <optional>

#include "platform/foundation/Documents.h"
#include "platform/foundation/Resources.h"
#include "settings/ConfigText.h"

namespace settings {

namespace {

// 15 printable ASCII characters; the receiver program must expect the same.
const char* const kDefaultPassPhrase = "sCanPad_rcv2026";
const char* const kDefaultWebAddress = "https://www.bing.com/search?q=";
const char* const kDefaultFooterText = "scanpad · 版权所有 © 2026";  // fits the 290-point footer line
const char* const kHelpPage = "help/index.html";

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

// Does the input and output around readSettings(): it gathers the defaults, the raw file bytes and
// the variable, leaves the choice between them to that call, and prints the messages that come
// back.
SystemSettings load()
{
    SystemSettings builtIn;
    builtIn.passPhrase = QString::fromLatin1(kDefaultPassPhrase);
    builtIn.helpAddress = defaultHelpAddress();
    builtIn.defaultWebAddress = QString::fromLatin1(kDefaultWebAddress);
    builtIn.footerText = QString::fromUtf8(kDefaultFooterText);

    const QString path = foundation::configFilePath();
    // Stays nullopt when there is no file or it cannot be opened, which keeps that case apart from
    // a file that is present but empty.
    std::optional<QByteArray> text;
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            text = file.readAll();
        } else {
            report(QStringLiteral("cannot read the config file %1: %2").arg(path, file.errorString()));
        }
    }
    std::optional<QString> environment;
    // A variable that is set but empty is passed on as an empty string, not as nullopt.
    if (qEnvironmentVariableIsSet(kPassPhraseVariable)) {
        environment = qEnvironmentVariable(kPassPhraseVariable);
    }
    const SettingsReading reading = readSettings(builtIn, text, path, environment);
    for (const QString& message : reading.messages) {
        report(message);
    }
    return reading.settings;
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

// Assigns into the same optional, so references handed out earlier by systemSettings() stay valid
// and show the new values.
void reloadSystemSettings()
{
    loaded() = load();
}

}  // namespace settings
