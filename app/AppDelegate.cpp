// Launch: the window, the navigation stack rooted at the main screen. Every
// entry into the background writes the settings files.
#include "app/AppDelegate.h"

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

void AppDelegate::applicationWillEnterForeground() {}

void AppDelegate::applicationDidBecomeActive() {}

void AppDelegate::applicationWillTerminate() {}
