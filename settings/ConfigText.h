// The app's config text, read over the built-in settings: a pure function, so
// that tests and the fuzzer can give it any bytes. Nothing is printed here.
//
// What it reports names the place (the file and line, or the environment
// variable) and what is wrong, and never quotes any part of a line: a line may
// hold a pass phrase with a mistyped separator.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

#include "settings/SystemSettings.h"

namespace settings {

struct SettingsReading {
    SystemSettings settings;
    QStringList messages;  // one line each, in the order found
};

// builtIn: the values that stand where nothing else says otherwise.
// configText: the bytes of the config file (nullopt: there is none), named
// configName in the messages. environmentPassPhrase: SCANPAD_PASSPHRASE
// (nullopt: not set); when usable it wins over the file's.
SettingsReading readSettings(const SystemSettings& builtIn, const std::optional<QByteArray>& configText,
                             const QString& configName, const std::optional<QString>& environmentPassPhrase);

// The name of the environment variable that overrides the file's pass phrase.
inline constexpr const char* kPassPhraseVariable = "SCANPAD_PASSPHRASE";

}  // namespace settings
