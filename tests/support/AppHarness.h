// AppHarness: launches scanpad inside a test the way the app launches
// (AppDelegate with its window, a navigation controller rooted at the main
// screen, the main screen's view loaded and the settings read), in a fresh
// temporary documents folder and with a temporary config file, and tears it
// all down again when it goes out of scope. Several harnesses may be made one
// after another in one test program (not two at the same time).
//
//   testsupport::AppHarness app;               // manual scheduler (default)
//   BarcodeViewController& s = app.screen();
//   app.chooseWebMode();
//   app.addParameter("手动数据");
//   app.enterBackground();                     // writes the settings files
//   app.relaunch();                            // same documents folder, new app
//
// Scheduler: with manualScheduler (the default) foundation::Scheduler::main()
// stands still until the test calls advance() (or app.settle()): delayed
// calls (the 0.5 s manual continuation, the 0.15 s web loop restart,
// animations) run only then. Without it they run on the real event loop.
//
// Teardown drops every pending scheduled call, every alert and the whole
// window, restores the documents folder rule, the config path and the
// scheduler mode.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

#include "app/AppDelegate.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Window.h"
#include "screens/BarcodeViewController.h"
#include "screens/MyHttpTableView.h"

namespace testsupport {

struct AppHarnessOptions {
    bool manualScheduler = true;
    // Contents of the app's config file (SCANPAD_CONFIG points at a file in
    // the temporary folder); empty: no config file, built-in defaults.
    QByteArray config;
    // A documents folder of the caller's (e.g. shared with another process);
    // empty: a fresh one inside the harness's temporary folder.
    QString documentsFolder;
    // Files to put into the documents folder before launch: name -> bytes.
    std::vector<std::pair<QString, QByteArray>> documents;
    // false: only prepare the folder; call launch() yourself.
    bool launch = true;
};

class AppHarness {
public:
    AppHarness();
    explicit AppHarness(AppHarnessOptions options);
    ~AppHarness();
    AppHarness(const AppHarness&) = delete;
    AppHarness& operator=(const AppHarness&) = delete;

    // Launching and leaving.
    void launch();    // no-op when running
    void shutDown();  // tears the app down, keeps the documents folder
    void relaunch();  // shutDown() then launch(), same folder and config
    bool isRunning() const { return application_ != nullptr; }
    void enterBackground();  // as the platform reports it: saveData runs
    void enterForeground();

    // What the app made.
    AppDelegate& delegate() const;
    BarcodeViewController& screen() const;
    MyHttpTableView& web() const;  // screen().httpTView
    ui::NavigationController& navigation() const;
    ui::Window& window() const;

    // The temporary folders.
    QString documentsFolder() const;                     // the app's documents folder
    QString documentPath(const QString& name) const;     // a file in it
    QByteArray readDocument(const QString& name) const;  // empty when missing
    bool hasDocument(const QString& name) const;
    void writeDocument(const QString& name, const QByteArray& bytes) const;
    QString configPath() const;

    // Log lines written since launch (or since clearLog()).
    const QStringList& logLines() const { return log_; }
    bool logContains(const QString& text) const;  // any line containing text
    void clearLog() { log_.clear(); }

    // Time: runs scheduled calls due within seconds (manual scheduler) or
    // processes events for that long (real scheduler).
    void settle(double seconds = 1.0);

    // Driving the main screen as a user would.
    void chooseComputerMode();               // taps the computer-mode button
    void chooseWebMode();                    // taps the web-mode button
    void openPicker();                       // taps "添加参数" (the add button)
    void turnPickerTo(const QString& name);  // turns the wheel to the row of that name
    void pressPickerAdd();                   // toolbar "添加参数"
    void pressPickerCancel();                // toolbar "取消"
    // openPicker + turnPickerTo + pressPickerAdd + settle; for "固定数据" the
    // fixed-text prompt is then on top (see confirmPrompt).
    void addParameter(const QString& name);
    // addParameter("固定数据") and confirms its prompt with text.
    void addFixedParameter(const QString& text);
    // Types text into the shared text box and presses the prompt's confirm
    // button ("确定录入"), then settles (so a manual continuation runs).
    void confirmPrompt(const QString& text);
    void tapStart();  // the start button

    ui::Toolbar* pickerToolbar() const;
    ui::Button* startButton() const;

    // Alerts on screen (bottom to top), the top one, and pressing a button of
    // the top alert by its title.
    std::vector<ui::AlertView*> alerts() const { return ui::AlertView::visibleAlerts(); }
    ui::AlertView* topAlert() const { return ui::AlertView::topAlert(); }
    bool pressAlertButton(const QString& title);
    void dismissAllAlerts();  // presses button 0 of each, top first

    // A screenshot of the window (PNG, scale 2) at path, taken once the
    // running slide animations (real time, about 0.3 s) are over; false on
    // failure.
    bool screenshot(const QString& path);

private:
    AppHarnessOptions options_;
    QTemporaryDir dir_;
    QString documents_;
    QString config_;
    QByteArray oldConfigEnv_;
    bool hadConfigEnv_ = false;
    bool wasManual_ = false;
    std::unique_ptr<ui::Application> application_;
    AppDelegate* delegate_ = nullptr;
    QStringList log_;
};

}  // namespace testsupport
