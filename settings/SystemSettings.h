// Settings of the system that no screen edits: the receiver pass phrase, the
// help address, the default web address and the footer text of both tables.
// Built-in defaults, overridden by the app's config file (configFilePath())
// and by environment variables.
#pragma once

#include <QString>

namespace settings {

struct SystemSettings {
    QString passPhrase;         // 15 printable ASCII characters; never logged or shown
    QString helpAddress;        // opened by the help button
    QString defaultWebAddress;  // offered by the address editor for the web base address
    QString footerText;         // one line under both tables
};

// Loaded once, on first use (a bad pass phrase in the config is reported on
// stderr and the built-in default stands).
const SystemSettings& systemSettings();
// Reload from the config file and environment (tests).
void reloadSystemSettings();

}  // namespace settings
