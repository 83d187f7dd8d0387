/*
 * Runs the real app inside a test, on a temporary folder with its own config file and, unless the
 * options name another, its own documents folder. The constructor prepares files, environment,
 * settings and scheduler before it launches the app, because these are shared by the process and
 * the app may read them as it starts; the destructor puts them back. Between the two, tests act as
 * a user through taps, picker turns and alert buttons. Most of these steps then run the event loop
 * or settle(), so that their effects are there when the call returns.
 */
#include "AppHarness.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <stdexcept>

#include "EventLoop.h"
#include "platform/foundation/Documents.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Scheduler.h"
#include "platform/ui/PickerView.h"
#include "settings/SystemSettings.h"

namespace testsupport {

AppHarness::AppHarness() : AppHarness(AppHarnessOptions{}) {}

AppHarness::AppHarness(AppHarnessOptions options) : options_(std::move(options))
{
    // This throw and the one in writeDocument() come before the environment is touched. That
    // matters because a constructor that throws gets no destructor call to restore it.
    if (!dir_.isValid()) {
        throw std::runtime_error("AppHarness: no temporary folder");
    }
    // A folder given by the caller is used as it is and lies outside dir_, so it is not removed
    // with the harness.
    documents_ = options_.documentsFolder.isEmpty() ? QDir(dir_.path()).filePath(QStringLiteral("Documents"))
                                                    : options_.documentsFolder;
    QDir().mkpath(documents_);
    config_ = QDir(dir_.path()).filePath(QStringLiteral("scanpad.conf"));
    // With no config bytes the file is not created, and SCANPAD_CONFIG then names a missing file.
    if (!options_.config.isEmpty()) {
        QFile file(config_);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(options_.config);
        }
    }
    for (const auto& [name, bytes] : options_.documents) {
        writeDocument(name, bytes);
    }
    hadConfigEnv_ = qEnvironmentVariableIsSet("SCANPAD_CONFIG");
    oldConfigEnv_ = qgetenv("SCANPAD_CONFIG");
    // Must come before the reload, which looks up the config path through this variable.
    qputenv("SCANPAD_CONFIG", config_.toUtf8());
    settings::reloadSystemSettings();
    foundation::setDocumentsFolder(documents_);

    // The scheduler is shared by the process, so its earlier mode is kept for the destructor.
    wasManual_ = foundation::Scheduler::main().isManual();
    foundation::Scheduler::main().setManual(options_.manualScheduler);

    if (options_.launch) {
        launch();
    }
}

AppHarness::~AppHarness()
{
    // The app goes first, while its folder and settings are still in place. shutDown() does
    // nothing if no app is running, so the scheduler is cleared here once more.
    shutDown();
    foundation::Scheduler::main().clear();
    foundation::Scheduler::main().setManual(wasManual_);
    foundation::setDocumentsFolder(QString());
    if (hadConfigEnv_) {
        qputenv("SCANPAD_CONFIG", oldConfigEnv_);
    } else {
        qunsetenv("SCANPAD_CONFIG");
    }
    settings::reloadSystemSettings();
}

void AppHarness::launch()
{
    if (application_) {
        return;
    }
    // Set at every launch, so that a relaunch starts on this harness's folder even if a test has
    // changed it since.
    foundation::setDocumentsFolder(documents_);
    // The sink holds a pointer to this harness, so shutDown() has to remove it. Neither of the two
    // clears log_: after a relaunch, logContains() still finds earlier lines.
    foundation::setLogSink([this](const QString& line) { log_.append(line); });
    auto delegate = std::make_unique<AppDelegate>();
    // The plain pointer is taken before ownership moves to the application. It is good only as
    // long as the app lives, and shutDown() sets it to null.
    delegate_ = delegate.get();
    application_ = ui::Application::start(std::move(delegate));
    // If start() has not led to a window yet, the launch step is called by hand; the check keeps
    // it from running twice.
    if (!delegate_->window()) {
        delegate_->applicationDidFinishLaunching();
    }
    QCoreApplication::processEvents();
}

void AppHarness::shutDown()
{
    if (!application_) {
        return;
    }
    // Pending delayed calls belong to the app that is going.
    foundation::Scheduler::main().clear();
    application_.reset();
    delegate_ = nullptr;
    // Drops calls that were scheduled while the app was being destroyed.
    foundation::Scheduler::main().clear();
    // Removed only after the app is gone, so lines logged during its shutdown still reach log_.
    foundation::setLogSink(nullptr);
    QCoreApplication::processEvents();
}

void AppHarness::relaunch()
{
    // Files stay on disk between the two steps, so a test can check what the app saves and loads
    // again.
    shutDown();
    launch();
}

void AppHarness::enterBackground()
{
    ui::Application::shared()->enterBackground();
}

void AppHarness::enterForeground()
{
    ui::Application::shared()->enterForeground();
}

AppDelegate& AppHarness::delegate() const
{
    if (!delegate_) {
        throw std::logic_error("AppHarness: the app is not running");
    }
    return *delegate_;
}

BarcodeViewController& AppHarness::screen() const
{
    BarcodeViewController* screen = delegate().barcode();
    if (!screen) {
        throw std::logic_error("AppHarness: no main screen");
    }
    return *screen;
}

MyHttpTableView& AppHarness::web() const
{
    return *screen().httpTView;
}

ui::NavigationController& AppHarness::navigation() const
{
    return *delegate().navigationController();
}

ui::Window& AppHarness::window() const
{
    return *delegate().window();
}

QString AppHarness::documentsFolder() const
{
    return documents_;
}

QString AppHarness::documentPath(const QString& name) const
{
    return QDir(documents_).filePath(name);
}

QByteArray AppHarness::readDocument(const QString& name) const
{
    // A missing document and an empty one both give an empty result; hasDocument() tells them
    // apart.
    QFile file(documentPath(name));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

bool AppHarness::hasDocument(const QString& name) const
{
    return QFile::exists(documentPath(name));
}

void AppHarness::writeDocument(const QString& name, const QByteArray& bytes) const
{
    QFile file(documentPath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw std::runtime_error("AppHarness: cannot write a document");
    }
    file.write(bytes);
}

QString AppHarness::configPath() const
{
    return config_;
}

bool AppHarness::logContains(const QString& text) const
{
    for (const QString& line : log_) {
        if (line.contains(text)) {
            return true;
        }
    }
    return false;
}

void AppHarness::settle(double seconds)
{
    // Events already queued are handled first, as they may schedule delayed calls. A manual
    // scheduler then jumps ahead without waiting, and the second round handles what those calls
    // posted. Otherwise real time passes: 0.5 becomes 500 ms.
    QCoreApplication::processEvents();
    if (foundation::Scheduler::main().isManual()) {
        foundation::Scheduler::main().advance(seconds);
        QCoreApplication::processEvents();
    } else {
        pumpFor(static_cast<int>(seconds * 1000));
    }
}

void AppHarness::chooseComputerMode()
{
    screen().tcpButton->tap();
    QCoreApplication::processEvents();
}

void AppHarness::chooseWebMode()
{
    screen().httpButton->tap();
    QCoreApplication::processEvents();
}

void AppHarness::openPicker()
{
    screen().addCell->tap();
    settle(0.5);
}

void AppHarness::turnPickerTo(const QString& name)
{
    BarcodeViewController& s = screen();
    const QStringList& offer = s.pickerRows->names();
    // The position in names() serves as the picker row. An unknown name gives -1 and is refused
    // before it reaches the picker.
    const int row = static_cast<int>(offer.indexOf(name));
    if (row < 0) {
        throw std::invalid_argument("AppHarness: the picker offers no such parameter");
    }
    s.datePicker->selectRowByUser(row, 0);
}

ui::Toolbar* AppHarness::pickerToolbar() const
{
    for (ui::View* child : screen().pickerView->subviews()) {
        if (auto* bar = dynamic_cast<ui::Toolbar*>(child)) {
            return bar;
        }
    }
    return nullptr;
}

ui::Button* AppHarness::startButton() const
{
    for (ui::View* child : screen().view()->subviews()) {
        auto* button = dynamic_cast<ui::Button*>(child);
        // The button is recognised by its exact frame alone, so a change to the screen's layout
        // must be made here too, or the result is null.
        if (button && button->frame() == ui::Rect{0, 80, 320, 50}) {
            return button;
        }
    }
    return nullptr;
}

void AppHarness::pressPickerAdd()
{
    // Toolbar items are addressed by position: 2 adds and 0 cancels, so reordering them breaks
    // both helpers.
    pickerToolbar()->items().at(2)->trigger();
}

void AppHarness::pressPickerCancel()
{
    pickerToolbar()->items().at(0)->trigger();
}

void AppHarness::addParameter(const QString& name)
{
    openPicker();
    turnPickerTo(name);
    pressPickerAdd();
    settle(0.5);
}

void AppHarness::addFixedParameter(const QString& text)
{
    // Choosing this parameter brings up a prompt for its text, so it can be confirmed only after
    // addParameter() has settled.
    addParameter(QStringLiteral("固定数据"));
    confirmPrompt(text);
}

void AppHarness::confirmPrompt(const QString& text)
{
    // The text goes in before the press, so that it is there when the button's handler runs.
    screen().textView->setText(text);
    if (!pressAlertButton(QStringLiteral("确定录入"))) {
        throw std::logic_error("AppHarness: no prompt on top");
    }
    settle(1.0);
}

void AppHarness::tapStart()
{
    startButton()->tap();
    QCoreApplication::processEvents();
}

bool AppHarness::pressAlertButton(const QString& title)
{
    ui::AlertView* alert = topAlert();
    if (!alert) {
        return false;
    }
    for (int i = 0; i < alert->numberOfButtons(); ++i) {
        // The title must match exactly. After the press the alert is not touched again, as it may
        // be gone by then.
        if (alert->buttonTitleAtIndex(i) == title) {
            alert->pressButtonAtIndex(i);
            QCoreApplication::processEvents();
            return true;
        }
    }
    return false;
}

void AppHarness::dismissAllAlerts()
{
    // The top alert is fetched anew each round, since a press may close it or bring up another.
    // The limit of 100 ends the loop if alerts keep coming.
    for (int guard = 0; guard < 100; ++guard) {
        ui::AlertView* alert = topAlert();
        if (!alert) {
            return;
        }
        alert->pressButtonAtIndex(0);
        QCoreApplication::processEvents();
    }
}

// Waits with pumpFor() and not settle(), which on a manual scheduler moves only the scheduler's
// time and would leave the slides unfinished.
bool AppHarness::screenshot(const QString& path)
{
    // Slides (picker, push, pop) run on real time: let them end first.
    pumpFor(450);
    return window().grabToPng(path);
}

}  // namespace testsupport
