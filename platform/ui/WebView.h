// A web view: a page of a real browser engine (Qt WebEngine) inside a view.
// The engine is created only when the first address is loaded, so a screen
// that holds a web view costs nothing until it shows a page.
//
// Every page sees the device's one cookie store (net::CookieStore): the
// engine's cookies are kept in step with it both ways while the engine runs,
// and the engine keeps nothing on disk of its own.
//
// Load reports go to the delegate on the main loop: one start for every
// navigation, then either a finish or a failure with the engine's error
// text. A load cut short by the next one is neither. Nothing is reported
// once the view is gone or its delegate has been cleared.
#pragma once

#include <QString>
#include <QUrl>

#include "platform/ui/View.h"

class QWebEngineView;

namespace ui {

class WebView;

class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;
    virtual void webViewDidStartLoad(WebView* webView) = 0;
    virtual void webViewDidFinishLoad(WebView* webView) = 0;
    virtual void webViewDidFailLoadWithError(WebView* webView, const QString& errorText) = 0;
};

class WebView : public View {
    Q_OBJECT
public:
    explicit WebView(Rect frame = {});
    ~WebView() override;

    void setDelegate(WebViewDelegate* delegate);  // not owned; null: no more reports
    WebViewDelegate* delegate() const;

    // Starts loading url (an address that gives no URL fails at once, as a
    // load report).
    void loadRequest(const QUrl& url);
    void stopLoading();
    bool isLoading() const;
    QUrl url() const;  // the address of the page shown or being loaded

    // The engine's view, null until the first load.
    QWebEngineView* engineView() const;

    // Settles the engine's command line before the engine starts: no
    // background traffic of the engine's own, and no sandbox when the process
    // runs as root (the engine refuses to start otherwise). Called by the first
    // load; a no-op afterwards. Keeps what the environment already says.
    static void prepareEngineEnvironment();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ensureEngine();
    struct Impl;
    Impl* d_;
};

}  // namespace ui
