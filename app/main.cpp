// scanpad's entry point: the command line, then the application loop with
// AppDelegate as delegate.
//
// Options (app/CommandLine.h): --documents DIR (the settings folder),
// --scan-source PATH (frames for the camera reader), and --screenshot PATH:
// write a picture of the window shortly after launch to PATH (PNG) and quit,
// without saving.
#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <cstdio>

#include "app/AppDelegate.h"
#include "app/CommandLine.h"
#include "platform/camera/FrameSource.h"
#include "platform/foundation/Documents.h"
#include "platform/foundation/Scheduler.h"
#include "platform/ui/Application.h"

namespace {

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

}  // namespace

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    const CommandLine commandLine = parseCommandLine(arguments);
    if (commandLine.help || commandLine.version) {
        return printHelpOrVersion(commandLine, argc, argv);
    }
    if (commandLine.helpAll) {
        return printHelpAll(argc, argv);
    }
    foundation::setDocumentsOption(commandLine.documents.value_or(QString()));
    camera::setScanSourceOption(commandLine.scanSource.value_or(QString()));
    const QString screenshot = commandLine.screenshot.value_or(QString());
    return ui::applicationMain(argc, argv, [screenshot]() -> std::unique_ptr<ui::ApplicationDelegate> {
        if (!screenshot.isEmpty()) {
            return std::make_unique<ScreenshotAppDelegate>(screenshot);
        }
        return std::make_unique<AppDelegate>();
    });
}
