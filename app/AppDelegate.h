// The application delegate: holds the documents folder for this copy of the
// app, builds the window and the navigation stack whose root is the main
// screen at launch, has the main screen write the settings files at every
// entry into the background, and has it tell a failed save when the app comes
// back to the foreground.
#pragma once

#include <memory>

#include "app/FolderLock.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

class BarcodeViewController;

class AppDelegate : public ui::ApplicationDelegate {
public:
    AppDelegate();
    ~AppDelegate() override;

    bool applicationDidFinishLaunching() override;
    void applicationWillResignActive() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    void applicationDidBecomeActive() override;
    void applicationWillTerminate() override;

    ui::Window* window() const { return window_.get(); }
    void setWindow(std::unique_ptr<ui::Window> window) { window_ = std::move(window); }
    BarcodeViewController* barcode() const { return barcode_; }
    // The navigation controller made at launch: it holds the main screen, and
    // the delegate holds it.
    ui::NavigationController* navigationController() const { return navigation_.get(); }

private:
    FolderLock folderLock_;  // declared first, so released last
    // Declared before the window so that the window goes first on teardown
    // (it holds the navigation view... which the controller owns; see .cpp).
    std::shared_ptr<ui::NavigationController> navigation_;
    std::unique_ptr<ui::Window> window_;
    BarcodeViewController* barcode_ = nullptr;  // not owned: the navigation controller holds it
};
