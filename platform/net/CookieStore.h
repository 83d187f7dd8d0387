// The device's one cookie store: the cookies the web requests send and keep,
// and the ones the in-app web page sees (the page's browser engine is kept in
// step with it while it runs, see WebView).
//
// Session cookies live for the run; cookies with an expiry are also kept on
// disk, in the file "cookies" of the data folder (foundation::dataFolder()),
// mode 0600, written after every change. The store follows the data folder:
// when that changes (tests), the cookies of the new folder are read. Cookie
// values are never logged.
#pragma once

#include <QList>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QString>
#include <QUrl>

namespace net {

class CookieStore : public QNetworkCookieJar {
    Q_OBJECT
public:
    // The one store of the run (made on first use, owned by the application).
    static CookieStore* shared();

    // Where the cookies are kept on disk.
    QString filePath() const;
    // Every cookie held now, expired ones dropped.
    QList<QNetworkCookie> cookies() const;

    // What the web page's engine reports: taken in without being reported
    // back to it. A removal is taken only when the store still holds that
    // very cookie (same identity and value), as the engine also reports the
    // old cookie when one is replaced.
    void takeFromPage(const QNetworkCookie& cookie);
    void removeFromPage(const QNetworkCookie& cookie);

    // QNetworkCookieJar, as the web requests use it.
    QList<QNetworkCookie> cookiesForUrl(const QUrl& url) const override;
    bool setCookiesFromUrl(const QList<QNetworkCookie>& cookieList, const QUrl& url) override;
    bool insertCookie(const QNetworkCookie& cookie) override;
    bool updateCookie(const QNetworkCookie& cookie) override;
    bool deleteCookie(const QNetworkCookie& cookie) override;

signals:
    // A change that did not come from the page: a cookie new or changed, a
    // cookie gone, or every cookie replaced (the data folder changed).
    void cookieChanged(const QNetworkCookie& cookie);
    void cookieRemoved(const QNetworkCookie& cookie);
    void reloaded();

private:
    CookieStore();
    void follow() const;  // reads the file of the current data folder when it changed
    void load();
    void save() const;
    bool insertQuietly(const QNetworkCookie& cookie);  // true when it changed something
    bool sameCookieHeld(const QNetworkCookie& cookie) const;

    mutable QString folder_;  // the data folder the cookies in memory belong to
    bool fromPage_ = false;   // a change now comes from the page: not reported back
};

}  // namespace net
