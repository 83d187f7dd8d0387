#include "platform/ui/WebView.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>
#include <QWebEngineCookieStore>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <unistd.h>

#include "platform/net/CookieStore.h"

namespace ui {

namespace {

// Chromium switches that keep the engine from reaching out on its own
// (component updates, field trials, first-run work): the only traffic is the
// pages the user opens.
constexpr const char* kQuietEngineFlags = "--disable-background-networking --disable-component-update --no-first-run "
                                          "--disable-domain-reliability --no-pings --disable-breakpad";

void appendFlags(const char* variable, const QByteArray& flags)
{
    QByteArray current = qgetenv(variable);
    if (current.contains(flags)) {
        return;
    }
    if (!current.isEmpty()) {
        current += ' ';
    }
    current += flags;
    qputenv(variable, current);
}

// Where a cookie of the store may be set in the engine.
QUrl originOf(const QNetworkCookie& cookie)
{
    QString host = cookie.domain();
    if (host.startsWith(u'.')) {
        host.remove(0, 1);
    }
    QUrl origin;
    origin.setScheme(cookie.isSecure() ? QStringLiteral("https") : QStringLiteral("http"));
    origin.setHost(host);
    return origin;
}

// The engine's profile for every page: it keeps nothing on disk of its own
// (off the record), and its cookies are kept in step with the device's one
// cookie store, both ways, from the first page of the run on. Made when the
// first page opens, so nothing of the engine starts before.
QWebEngineProfile* pageProfile()
{
    static QPointer<QWebEngineProfile> profile;
    if (profile) {
        return profile.data();
    }
    profile = new QWebEngineProfile(QCoreApplication::instance());
    QWebEngineCookieStore* engineCookies = profile->cookieStore();
    net::CookieStore* cookies = net::CookieStore::shared();
    auto pushAll = [engineCookies, cookies] {
        for (const QNetworkCookie& cookie : cookies->cookies()) {
            engineCookies->setCookie(cookie, originOf(cookie));
        }
    };
    pushAll();
    QObject::connect(
        cookies, &net::CookieStore::cookieChanged, engineCookies,
        [engineCookies](const QNetworkCookie& cookie) { engineCookies->setCookie(cookie, originOf(cookie)); });
    QObject::connect(
        cookies, &net::CookieStore::cookieRemoved, engineCookies,
        [engineCookies](const QNetworkCookie& cookie) { engineCookies->deleteCookie(cookie, originOf(cookie)); });
    QObject::connect(cookies, &net::CookieStore::reloaded, engineCookies, [engineCookies, pushAll] {
        engineCookies->deleteAllCookies();
        pushAll();
    });
    QObject::connect(engineCookies, &QWebEngineCookieStore::cookieAdded, cookies,
                     [cookies](const QNetworkCookie& cookie) { cookies->takeFromPage(cookie); });
    QObject::connect(engineCookies, &QWebEngineCookieStore::cookieRemoved, cookies,
                     [cookies](const QNetworkCookie& cookie) { cookies->removeFromPage(cookie); });
    return profile.data();
}

}  // namespace

struct WebView::Impl {
    QPointer<QWebEngineView> engine;
    WebViewDelegate* delegate = nullptr;
    QMetaObject::Connection loading;
    bool isLoading = false;
    QUrl requested;
};

void WebView::prepareEngineEnvironment()
{
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    appendFlags("QTWEBENGINE_CHROMIUM_FLAGS", kQuietEngineFlags);
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
        // Chromium's sandbox cannot run as root; without this the engine
        // refuses to start.
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
}

WebView::WebView(Rect frame) : View(frame), d_(new Impl) {}

WebView::~WebView()
{
    // No report may reach anyone while (or after) the engine goes.
    d_->delegate = nullptr;
    QObject::disconnect(d_->loading);
    delete d_->engine.data();
    delete d_;
}

void WebView::setDelegate(WebViewDelegate* delegate)
{
    d_->delegate = delegate;
}

WebViewDelegate* WebView::delegate() const
{
    return d_->delegate;
}

QWebEngineView* WebView::engineView() const
{
    return d_->engine.data();
}

bool WebView::isLoading() const
{
    return d_->isLoading;
}

QUrl WebView::url() const
{
    if (d_->engine && !d_->engine->url().isEmpty()) {
        return d_->engine->url();
    }
    return d_->requested;
}

void WebView::ensureEngine()
{
    if (d_->engine) {
        return;
    }
    prepareEngineEnvironment();
    auto* engine = new QWebEngineView(this);
    engine->setPage(new QWebEnginePage(pageProfile(), engine));
    net::CookieStore::shared();  // the cookies of the current data folder, before the page loads
    engine->setGeometry(0, 0, width(), height());
    QWebEngineSettings* settings = engine->settings();
    settings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    // Only the page itself is fetched (no favicon request to the site).
    settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    engine->show();
    d_->engine = engine;
    d_->loading =
        connect(engine->page(), &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
            switch (info.status()) {
            case QWebEngineLoadingInfo::LoadStartedStatus:
                d_->isLoading = true;
                if (d_->delegate) {
                    d_->delegate->webViewDidStartLoad(this);
                }
                break;
            case QWebEngineLoadingInfo::LoadSucceededStatus:
                d_->isLoading = false;
                if (d_->delegate) {
                    d_->delegate->webViewDidFinishLoad(this);
                }
                break;
            case QWebEngineLoadingInfo::LoadFailedStatus:
                d_->isLoading = false;
                if (d_->delegate) {
                    QString text = info.errorString();
                    if (text.isEmpty()) {
                        text = QStringLiteral("The page could not be loaded.");
                    }
                    d_->delegate->webViewDidFailLoadWithError(this, text);
                }
                break;
            case QWebEngineLoadingInfo::LoadStoppedStatus:
                // Cut short by the next load or stopped: no failure.
                d_->isLoading = false;
                break;
            }
        });
}

void WebView::loadRequest(const QUrl& url)
{
    d_->requested = url;
    if (!url.isValid() || url.isRelative() || url.isEmpty()) {
        // Nothing the engine can open: reported like any failed load, on the
        // next turn of the loop.
        QPointer<WebView> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self && self->d_->delegate) {
                self->d_->delegate->webViewDidStartLoad(self);
            }
            if (self && self->d_->delegate) {
                self->d_->delegate->webViewDidFailLoadWithError(self, QStringLiteral("unsupported URL"));
            }
        });
        return;
    }
    ensureEngine();
    d_->engine->load(url);
}

void WebView::stopLoading()
{
    if (d_->engine) {
        d_->engine->stop();
    }
}

void WebView::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    if (d_->engine) {
        d_->engine->setGeometry(0, 0, width(), height());
    }
}

}  // namespace ui
