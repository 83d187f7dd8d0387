/*
 * Shows one web address full width under a slim bar that replaces the navigation bar. The address
 * has to be set before the view loads, because viewDidLoad reads it once and starts the request
 * from it. The page is also its web view's delegate: load reports come back here, start and finish
 * going to the log and a failure to an alert.
 */
#include "screens/WebViewController.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/PercentEscape.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

WebViewController::WebViewController() = default;

WebViewController::~WebViewController()
{
    // The web view goes with the page's view after this; no load report may
    // reach the page from here on.
    setWebView(nullptr);
}

// Only detaches the page from a web view being replaced; the new one gets its delegate in
// viewDidLoad. Passing the current view again keeps its delegate.
void WebViewController::setWebView(ui::WebView* webView)
{
    if (webView_ && webView_ != webView) {
        webView_->setDelegate(nullptr);
    }
    webView_ = webView;
}

void WebViewController::loadView()
{
    ui::ViewController::loadView();  // the plain white 320 x 460 view
    ui::View* root = view();

    auto* bar = new ui::View({0, 0, 320, kBarHeight});
    bar->setBackgroundColor({0.45, 0.53, 0.65, 1});
    root->addSubview(bar);

    backButton_ = new ui::Button({4, 2, 76, kBarHeight - 4});
    auto* title = new ui::Label({0, 0, 76, kBarHeight - 4});
    title->setText(QStringLiteral("‹ 返回"));
    title->setFontSize(16);
    title->setTextColor(ui::Color::white());
    title->setBackgroundColor(ui::Color::clear());
    title->setUserInteractionEnabled(false);
    backButton_->addSubview(title);
    backButton_->addTarget(ui::ControlEvent::TouchUpInside, [this](ui::Control* sender) { back(sender); });
    bar->addSubview(backButton_);

    // Starts where the bar ends: with a bar of 32 points it is 428 high.
    auto* web = new ui::WebView({0, kBarHeight, 320, 460 - kBarHeight});
    root->addSubview(web);
    setWebView(web);
}

void WebViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    const QString escaped = foundation::addPercentEscapes(urlString_);
    const QUrl url(escaped);
    foundation::logText(
        QStringLiteral("URL = %1").arg(url.isValid() ? url.toString(QUrl::FullyEncoded) : QStringLiteral("(null)")));
    if (webView_) {
        // The delegate is set before the request, so that the first load report already finds the
        // page.
        webView_->setDelegate(this);
        webView_->loadRequest(url);
    }
}

void WebViewController::viewWillAppear(bool animated)
{
    ui::ViewController::viewWillAppear(animated);
    // Repeated at each appearance, since the bar belongs to the navigation controller and not to
    // this page.
    if (navigationController()) {
        navigationController()->setNavigationBarHidden(true, false);
    }
}

bool WebViewController::shouldAutorotateToInterfaceOrientation(int orientation)
{
    return orientation == ui::Portrait;
}

void WebViewController::back(ui::Control* /*sender*/)
{
    if (navigationController()) {
        navigationController()->popViewControllerAnimated(true);
    }
}

void WebViewController::webViewDidStartLoad(ui::WebView* /*webView*/)
{
    foundation::log("-----DidStartLoad-----");
}

void WebViewController::webViewDidFinishLoad(ui::WebView* /*webView*/)
{
    foundation::log("-----DidFinishLoad----");
}

void WebViewController::webViewDidFailLoadWithError(ui::WebView* /*webView*/, const QString& errorText)
{
    // A failed load leaves the page open; the user leaves it with the back control.
    auto* alert = new ui::AlertView(QString(), errorText, nullptr, QStringLiteral("OK"), {});
    alert->show();
}
