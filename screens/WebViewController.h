// The in-app web page: one address shown in a web view, under a slim bar with
// a back control that pops the page. Opened on the sent address after a web
// delivery and on the help address. Gives nothing back to its opener.
//
//   auto page = std::make_shared<WebViewController>();
//   page->setUrlString(address);     // without percent escapes
//   navigationController()->pushViewController(page, true);
#pragma once

#include <QString>

#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"

class WebViewController : public ui::ViewController, public ui::WebViewDelegate {
public:
    WebViewController();
    ~WebViewController() override;

    // The address to show, as the caller has it (no percent escapes); set
    // before the view is loaded.
    const QString& urlString() const { return urlString_; }
    void setUrlString(const QString& urlString) { urlString_ = urlString; }

    // The page's web view (held by the page's view).
    ui::WebView* webView() const { return webView_; }
    void setWebView(ui::WebView* webView);

    // The back control.
    ui::Button* backButton() const { return backButton_; }
    void back(ui::Control* sender);

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(int orientation) override;

    void webViewDidStartLoad(ui::WebView* webView) override;
    void webViewDidFinishLoad(ui::WebView* webView) override;
    void webViewDidFailLoadWithError(ui::WebView* webView, const QString& errorText) override;

    // Layout: the bar at the top and the web view filling the rest of the
    // 460-point view.
    static constexpr double kBarHeight = 32;

private:
    QString urlString_;
    ui::WebView* webView_ = nullptr;    // held by the view
    ui::Button* backButton_ = nullptr;  // held by the bar
};
