// The application loop and its delegate.
#pragma once

#include <functional>
#include <memory>

namespace ui {

class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationWillResignActive() {}
    virtual void applicationDidEnterBackground() {}
    virtual void applicationWillEnterForeground() {}
    virtual void applicationDidBecomeActive() {}
    virtual void applicationWillTerminate() {}
};

// Runs the application: a QApplication (unless one exists), the delegate's
// launch, then the event loop until the user leaves the app. The app enters
// the background (delegate hears applicationDidEnterBackground) when:
//  - its window is closed (then applicationWillTerminate, then the loop ends);
//  - the process gets SIGTERM, SIGINT or SIGHUP (then it terminates the same way);
//  - the platform reports it hidden or suspended (a phone shell does); it
//    comes back to the foreground when the platform reports it active again.
// A launch that returns false ends the run at once with exit code 1 (the
// delegate hears nothing more). The app's own options are the app's: argc
// and argv go to Qt, which takes its own (-platform, ...).
int applicationMain(int argc, char** argv, std::function<std::unique_ptr<ApplicationDelegate>()> makeDelegate);

// Before Qt starts (applicationMain does it first): a process without
// XDG_RUNTIME_DIR is given a private runtime folder of its own (mode 0700, in
// the temporary folder), so that Qt neither warns about it nor shares one
// with other users.
void usePrivateRuntimeFolder();
// Names the running Qt application "scanpad" with the app's version.
void nameTheApplication();

class Application {
public:
    static Application* shared();  // null outside applicationMain / before start()
    ApplicationDelegate* delegate() const;
    // Entry into the background and termination, as the platform reports them;
    // tests call them to play the platform.
    void enterBackground();
    void enterForeground();
    void terminate();  // background first when still active, then willTerminate, then quits the loop
    bool isInBackground() const { return background_; }
    // False when the delegate's launch said no: the app then ends at once.
    bool didLaunch() const { return launched_; }
    bool isTerminated() const { return terminated_; }

    // For tests: an Application around a delegate without running a loop.
    static std::unique_ptr<Application> start(std::unique_ptr<ApplicationDelegate> delegate);
    ~Application();

private:
    explicit Application(std::unique_ptr<ApplicationDelegate> delegate);
    std::unique_ptr<ApplicationDelegate> delegate_;
    bool background_ = false;
    bool terminated_ = false;
    bool launched_ = false;
};

}  // namespace ui
