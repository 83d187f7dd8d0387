// The app's documents folder: where the settings files live.
#pragma once

#include <QString>
#include <QStringList>

namespace foundation {

// Chosen in this order: setDocumentsFolder(), the command-line option
// --documents DIR (see parseCommonOptions), the environment variable
// SCANPAD_DOCUMENTS, else the XDG data folder: ~/.local/share/scanpad/Documents.
// Created when missing.
QString documentsFolder();
void setDocumentsFolder(const QString& folder);  // empty: back to the default rule

// Writes data to path atomically: a temporary file beside it, flushed and
// synced, then renamed over path. A failure leaves the old file whole.
bool writeFileAtomically(const QString& path, const QByteArray& data);

// The app's own config file (pass phrase, help and default web addresses,
// footer text): SCANPAD_CONFIG, else ~/.config/scanpad/scanpad.conf.
QString configFilePath();

// Options of the app shared by the platform: --documents DIR, --scan-source PATH.
// Reads them from arguments (Qt style: "--opt value" or "--opt=value").
void parseCommonOptions(const QStringList& arguments);
QString scanSourceOption();  // empty unless given

}  // namespace foundation
