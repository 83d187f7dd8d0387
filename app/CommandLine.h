// The app's command line, parsed once, before anything else runs. Qt's own
// options (-platform, ...) are left in argv for Qt. An option given twice
// counts by its last value; "--opt value" and "--opt=value" are the same.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

struct CommandLine {
    std::optional<QString> documents;   // --documents DIR: the folder of the settings files
    std::optional<QString> scanSource;  // --scan-source PATH: what the camera reader reads instead of a camera
    std::optional<QString> screenshot;  // --screenshot PATH: a picture of the window, then quit
    bool help = false;                  // -h, -?, --help
    bool helpAll = false;               // --help-all: the help with Qt's own options
    bool version = false;               // -v, --version
};

// arguments: the program's name first, as argv has it.
CommandLine parseCommandLine(const QStringList& arguments);

// --help or --version: printed on standard output; needs no display.
int printHelpOrVersion(const CommandLine& commandLine, int argc, char** argv);
// --help-all: the help with Qt's own options, which only the window system's
// application knows; so this one needs a display.
int printHelpAll(int argc, char** argv);
