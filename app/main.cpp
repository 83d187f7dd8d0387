// scanpad's entry point: the application loop with AppDelegate as delegate.
//
// Options (see commandLineHelp): --documents DIR (the settings folder),
// --scan-source PATH (frames for the camera reader), and --screenshot PATH:
// write a picture of the window shortly after launch to PATH (PNG) and quit,
// without saving.
#include <QCommandLineOption>
#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <cstdio>

#include "app/AppDelegate.h"
#include "platform/foundation/Documents.h"
#include "platform/foundation/Scheduler.h"
#include "platform/ui/Application.h"

namespace {

QString screenshotOption(const QStringList& arguments)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QStringLiteral("--screenshot") && i + 1 < arguments.size()) {
            return arguments[i + 1];
        }
        if (a.startsWith(QStringLiteral("--screenshot="))) {
            return a.mid(13);
        }
    }
    return {};
}

class ScreenshotAppDelegate : public AppDelegate {
public:
    explicit ScreenshotAppDelegate(QString path) : path_(std::move(path)) {}

    bool applicationDidFinishLaunching() override
    {
        const bool launched = AppDelegate::applicationDidFinishLaunching();
        foundation::Scheduler::main().after(1.5, [this] {
            const bool ok = window() && window()->grabToPng(path_);
            std::fprintf(stderr, ok ? "screenshot written to %s\n" : "could not write the screenshot %s\n",
                         path_.toLocal8Bit().constData());
            QCoreApplication::exit(ok ? 0 : 1);
        });
        return launched;
    }

    // A picture is all this run is for: the settings stay as they were.
    void applicationDidEnterBackground() override {}

private:
    QString path_;
};

// What --help tells: every option, with the environment variable that does
// the same where there is one.
ui::CommandLineHelp commandLineHelp()
{
    ui::CommandLineHelp help;
    help.description = QStringLiteral(
        "scanpad: a wireless data-entry device. Builds a list of parameters (camera scans, typed text,\n"
        "fixed text, key presses), walks it and delivers the values to a receiver program over TCP or\n"
        "to a web address.");
    help.options = {
        {QStringLiteral("documents"),
         QStringLiteral("Folder of the settings files (default ~/.local/share/scanpad/Documents). "
                        "Environment: SCANPAD_DOCUMENTS."),
         QStringLiteral("DIR")},
        {QStringLiteral("scan-source"),
         QStringLiteral("What the camera reader reads instead of a camera: an image file, a folder of "
                        "images (read in name order, one after the other, starting again after the last) "
                        "or a video file (played in a loop). "
                        "Environment: SCANPAD_SCAN_SOURCE."),
         QStringLiteral("PATH")},
        {QStringLiteral("screenshot"),
         QStringLiteral("Write a PNG picture of the window to PATH shortly after launch, then quit "
                        "(nothing is saved). No environment variable."),
         QStringLiteral("PATH")},
    };
    help.epilogue = QStringLiteral(
        "Environment:\n"
        "  SCANPAD_CONFIG        The config file (default ~/.config/scanpad/scanpad.conf):\n"
        "                        pass phrase, help address, default web address, footer.\n"
        "  SCANPAD_PASSPHRASE    The receiver pass phrase (15 printable ASCII\n"
        "                        characters); wins over the config file's.\n"
        "  SCANPAD_DOCUMENTS     As --documents (the option wins).\n"
        "  SCANPAD_SCAN_SOURCE   As --scan-source (the option wins).\n");
    return help;
}

}  // namespace

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    foundation::parseCommonOptions(arguments);
    const QString screenshot = screenshotOption(arguments);
    return ui::applicationMain(
        argc, argv,
        [screenshot]() -> std::unique_ptr<ui::ApplicationDelegate> {
            if (!screenshot.isEmpty()) {
                return std::make_unique<ScreenshotAppDelegate>(screenshot);
            }
            return std::make_unique<AppDelegate>();
        },
        commandLineHelp());
}
