/*
 * Turns the argument list into a CommandLine value and prints the help and version texts.
 * parseCommandLine() needs no application object, so its caller can look at the result before
 * deciding which one to create. describe() gives the same option table to a fresh parser in each
 * public function, which keeps what is parsed and what is printed in step. The two print functions
 * each build their own application object, so a run of the program calls one or the other.
 */
#include "app/CommandLine.h"

#include <QApplication>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

#include "platform/ui/Application.h"

namespace {

// Shared by describe(), which declares the options, and parseCommandLine(), which looks them up: a
// name spelled differently in the two would not be found.
const QString kDocuments = QStringLiteral("documents");
const QString kScanSource = QStringLiteral("scan-source");
const QString kScreenshot = QStringLiteral("screenshot");

// Every option, with the environment variable that does the same where there
// is one; the help's first lines and its last ones.
void describe(QCommandLineParser& parser)
{
    parser.setApplicationDescription(
        QStringLiteral("scanpad: a wireless data-entry device. Builds a list of parameters (camera scans, typed text,\n"
                       "fixed text, key presses), walks it and delivers the values to a receiver program over TCP or\n"
                       "to a web address."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions({
        {kDocuments,
         QStringLiteral("Folder of the settings files (default ~/.local/share/scanpad/Documents). "
                        "Environment: SCANPAD_DOCUMENTS."),
         QStringLiteral("DIR")},
        {kScanSource,
         QStringLiteral("What the camera reader reads instead of a camera: an image file, a folder of "
                        "images (read in name order, one after the other, starting again after the last) "
                        "or a video file (played in a loop). "
                        "Environment: SCANPAD_SCAN_SOURCE."),
         QStringLiteral("PATH")},
        {kScreenshot,
         QStringLiteral("Write a PNG picture of the window to PATH shortly after launch, then quit "
                        "(nothing is saved). No environment variable."),
         QStringLiteral("PATH")},
    });
}

// Keep this text ASCII: printHelpOrVersion() converts it with fromLatin1(), which would garble
// UTF-8 characters.
const char* const kEnvironment = "Environment:\n"
                                 "  SCANPAD_CONFIG        The config file (default ~/.config/scanpad/scanpad.conf):\n"
                                 "                        pass phrase, help address, default web address, footer.\n"
                                 "  SCANPAD_PASSPHRASE    The receiver pass phrase (15 printable ASCII\n"
                                 "                        characters); wins over the config file's.\n"
                                 "  SCANPAD_DOCUMENTS     As --documents (the option wins).\n"
                                 "  SCANPAD_SCAN_SOURCE   As --scan-source (the option wins).\n";

// nullopt means the option was not given; "--documents=" counts as given and yields an empty
// string.
std::optional<QString> valueOf(const QCommandLineParser& parser, const QString& name)
{
    if (!parser.isSet(name)) {
        return std::nullopt;
    }
    return parser.value(name);
}

}  // namespace

CommandLine parseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    describe(parser);
    // Options the app does not know (Qt's own, a mistyped one) are no error
    // here: what is known still counts.
    parser.parse(arguments);
    CommandLine line;
    line.documents = valueOf(parser, kDocuments);
    line.scanSource = valueOf(parser, kScanSource);
    line.screenshot = valueOf(parser, kScreenshot);
    line.help = parser.isSet(QStringLiteral("help"));
    line.helpAll = parser.isSet(QStringLiteral("help-all"));
    line.version = parser.isSet(QStringLiteral("version"));
    // Starts at 1 to skip the program's name and stops at "--", after which arguments are plain
    // words. With {"scanpad", "-?", "--", "x"}, i = 1 sets help and i = 2 ends the loop; "scanpad
    // -- -?" leaves help as the parser set it.
    for (qsizetype i = 1; i < arguments.size() && arguments[i] != QLatin1String("--"); ++i) {
        line.help = line.help || arguments[i] == QLatin1String("-?");  // the help's other name
    }
    return line;
}

int printHelpOrVersion(const CommandLine& commandLine, int argc, char** argv)
{
    QCoreApplication core(argc, argv);  // names the program in the help's first line
    ui::nameTheApplication();
    QCommandLineParser parser;
    describe(parser);
    // Help wins when both flags are set. helpText() needs only the declared options, so nothing is
    // parsed again here.
    if (commandLine.help) {
        QString text = parser.helpText() + QLatin1Char('\n') + QString::fromLatin1(kEnvironment);
        std::fputs(text.toLocal8Bit().constData(), stdout);
    } else {
        std::printf("%s %s\n", qPrintable(QCoreApplication::applicationName()),
                    qPrintable(QCoreApplication::applicationVersion()));
    }
    return 0;
}

int printHelpAll(int argc, char** argv)
{
    ui::usePrivateRuntimeFolder();
    QApplication app(argc, argv);
    ui::nameTheApplication();
    QCommandLineParser parser;
    describe(parser);
    parser.process(app);  // prints the help with Qt's options and ends the process
    // Not reached when --help-all is among the arguments; it gives the function a result on every
    // path.
    return 0;
}
