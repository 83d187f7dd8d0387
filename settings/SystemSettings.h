// Settings of the system that no screen edits: the receiver pass phrase, the
// help address, the default web address and the footer text of both tables.
// Built-in defaults, overridden by the app's config file (configFilePath())
// and by environment variables.
//
// The config file is UTF-8 text, one "key=value" per line; blanks around key
// and value are dropped, empty lines and lines beginning with '#' are
// skipped, a later line wins over an earlier one. Keys:
//   passphrase=<15 printable ASCII characters, 0x21..0x7E>
//   help_address=<address of the help page>       (default: the help page of
//                                                  the app's resources, file://)
//   default_web_address=<address>                 (default https://www.bing.com/search?q=)
//   footer_text=<one line>                        (default: app name and rights notice)
// The environment variable SCANPAD_PASSPHRASE overrides the file's pass
// phrase. A pass phrase that is not 15 printable ASCII characters, an empty
// address, an unknown key or a line without '=' is reported on stderr and not
// used: the value before it stands. The report names the line (or the
// variable) and what is wrong, never any part of the line; for a pass phrase
// it also says which one is used instead. (See ConfigText.h.)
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
