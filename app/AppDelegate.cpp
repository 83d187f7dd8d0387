// Launch: the lock on the documents folder, the window, the navigation stack
// rooted at the main screen. Every entry into the background writes the
// settings files; coming back tells a save that failed.
#include "app/AppDelegate.h"

#include <cstdio>

#include "platform/foundation/Documents.h"
#include "platform/foundation/Log.h"
#include "screens/BarcodeViewController.h"

AppDelegate::AppDelegate() = default;

AppDelegate::~AppDelegate()
{
    // The navigation stack first (its view stands in the window), then the window.
    barcode_ = nullptr;
    navigation_.reset();
    window_.reset();
}

bool AppDelegate::applicationDidFinishLaunching()
{
    // Two copies on one folder would overwrite each other's settings: the
    // second one leaves before it reads or writes anything.
    const QString folder = foundation::documentsFolder();
    QString error;
    switch (folderLock_.acquire(folder, &error)) {
    case FolderLock::Result::Locked:
        break;
    case FolderLock::Result::HeldByAnother:
        std::fprintf(
            stderr, "scanpad: another copy of scanpad is already running on the documents folder %s; this copy exits\n",
            folder.toLocal8Bit().constData());
        return false;
    case FolderLock::Result::NoLock:
        foundation::log("---%s: no lock on the documents folder (%s)", __func__, error.toUtf8().constData());
        break;
    }

    setWindow(std::make_unique<ui::Window>(ui::screenBounds()));
    window()->setBackgroundColor(ui::Color::white());

    auto screen = std::make_shared<BarcodeViewController>();
    barcode_ = screen.get();
    navigation_ = std::make_shared<ui::NavigationController>(std::move(screen));

    window()->addSubview(navigation_->view());
    window()->makeKeyAndVisible();
    return true;
}

void AppDelegate::applicationWillResignActive() {}

void AppDelegate::applicationDidEnterBackground()
{
    foundation::log("----%s---", __func__);
    if (barcode_) {
        barcode_->saveData();
    }
}

void AppDelegate::applicationWillEnterForeground()
{
    if (barcode_) {
        barcode_->tellSaveFailure();
    }
}

void AppDelegate::applicationDidBecomeActive() {}

void AppDelegate::applicationWillTerminate() {}
