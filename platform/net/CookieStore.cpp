/*
 * Keeps the cookies in the memory of QNetworkCookieJar and mirrors those with an expiry to a file.
 * The public calls first go through follow(), which swaps the whole set when the data folder has
 * changed, so a read can also reload. Insertions and deletions meet in insertCookie and
 * deleteCookie, which change memory, save the file and then emit a signal, unless fromPage_ says
 * that the change came from the page.
 */
#include "platform/net/CookieStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSaveFile>

#include "platform/foundation/DataFolder.h"
#include "platform/foundation/Log.h"

namespace net {

namespace {

constexpr const char* kFileName = "cookies";
constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;

// A session cookie has no expiry date, and an invalid date sorts before now, so it must be ruled
// out first. An expiry of exactly now counts as expired.
bool isExpired(const QNetworkCookie& cookie, const QDateTime& now)
{
    return !cookie.isSessionCookie() && cookie.expirationDate() <= now;
}

}  // namespace

CookieStore::CookieStore() = default;

CookieStore* CookieStore::shared()
{
    // Turns null when the application object deletes the store, so a later call makes a new one
    // instead of using a dead pointer.
    static QPointer<CookieStore> store;
    if (!store) {
        store = new CookieStore;
        store->setParent(QCoreApplication::instance());
    }
    store->follow();
    return store.data();
}

QString CookieStore::filePath() const
{
    follow();
    return QDir(folder_).filePath(QString::fromLatin1(kFileName));
}

void CookieStore::follow() const
{
    const QString current = foundation::dataFolder();
    if (current == folder_) {
        return;
    }
    auto* self = const_cast<CookieStore*>(this);
    // Set before loading and before the signal: load() reads from this folder, and a receiver of
    // reloaded() that asks for cookies comes back into follow(), which must then find nothing to
    // do.
    folder_ = current;
    self->load();
    emit self->reloaded();
}

void CookieStore::load()
{
    // Emptied first, so that the old folder's cookies do not live on when the new folder has no
    // readable file.
    setAllCookies({});
    QFile file(QDir(folder_).filePath(QString::fromLatin1(kFileName)));
    if (!file.exists()) {
        return;
    }
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes) {
        foundation::log("---cookies: the cookie file cannot be read; starting without the kept cookies");
        return;
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<QNetworkCookie> kept;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& line : lines) {
        if (line.trimmed().isEmpty()) {
            continue;
        }
        // save() writes one cookie per line in the Set-Cookie form, which parseCookies reads back.
        for (const QNetworkCookie& cookie : QNetworkCookie::parseCookies(line)) {
            // Only whole cookies as they were written: with a domain, a path and an expiry.
            if (!cookie.domain().isEmpty() && !cookie.path().isEmpty() && !isExpired(cookie, now) &&
                !cookie.isSessionCookie()) {
                kept.append(cookie);
            }
        }
    }
    setAllCookies(kept);
}

void CookieStore::save() const
{
    if (folder_.isEmpty()) {
        return;
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QByteArray text;
    for (const QNetworkCookie& cookie : allCookies()) {
        if (!cookie.isSessionCookie() && !isExpired(cookie, now)) {
            text += cookie.toRawForm(QNetworkCookie::Full) + '\n';
        }
    }
    const QString path = QDir(folder_).filePath(QString::fromLatin1(kFileName));
    QSaveFile file(path);
    // Without the fallback, a folder that takes no temporary file makes open() fail rather than
    // having the old file overwritten in place.
    file.setDirectWriteFallback(false);
    // The permissions are narrowed before the first byte is written, so the values never lie in a
    // file that others can read. The old file is replaced only by commit().
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(text) != text.size() || !file.commit()) {
        file.cancelWriting();
        foundation::log("---cookies: the cookie file could not be written; the cookies stay for this run only");
    }
}

QList<QNetworkCookie> CookieStore::cookies() const
{
    follow();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<QNetworkCookie> live;
    for (const QNetworkCookie& cookie : allCookies()) {
        if (!isExpired(cookie, now)) {
            live.append(cookie);
        }
    }
    return live;
}

QList<QNetworkCookie> CookieStore::cookiesForUrl(const QUrl& url) const
{
    follow();
    return QNetworkCookieJar::cookiesForUrl(url);
}

bool CookieStore::sameCookieHeld(const QNetworkCookie& cookie) const
{
    for (const QNetworkCookie& held : allCookies()) {
        if (held.hasSameIdentifier(cookie)) {
            // Identity is name, domain and path; the jar holds at most one cookie of each, so the
            // first match decides.
            return held.value() == cookie.value();
        }
    }
    return false;
}

bool CookieStore::insertQuietly(const QNetworkCookie& cookie)
{
    for (const QNetworkCookie& held : allCookies()) {
        // Compares the full form, not just the value: the same value with a later expiry is still
        // a change and must reach the file. An identical cookie costs no write and no signal.
        if (held.hasSameIdentifier(cookie) &&
            held.toRawForm(QNetworkCookie::Full) == cookie.toRawForm(QNetworkCookie::Full)) {
            return false;  // nothing new
        }
    }
    return QNetworkCookieJar::insertCookie(cookie);
}

bool CookieStore::insertCookie(const QNetworkCookie& cookie)
{
    follow();
    const bool expired = isExpired(cookie, QDateTime::currentDateTimeUtc());
    if (expired) {
        // An expired cookie from a server deletes the one it names.
        return deleteCookie(cookie);
    }
    if (!insertQuietly(cookie)) {
        return false;
    }
    // Saved before the signal, so receivers find memory and file already in step.
    save();
    if (!fromPage_) {
        emit cookieChanged(cookie);
    }
    return true;
}

bool CookieStore::updateCookie(const QNetworkCookie& cookie)
{
    follow();
    bool held = false;
    for (const QNetworkCookie& c : allCookies()) {
        held = held || c.hasSameIdentifier(cookie);
    }
    // An expired cookie passes through here too: insertCookie then deletes the held one and
    // returns true.
    return held && insertCookie(cookie);
}

bool CookieStore::deleteCookie(const QNetworkCookie& cookie)
{
    follow();
    QNetworkCookie gone;
    bool found = false;
    for (const QNetworkCookie& held : allCookies()) {
        if (held.hasSameIdentifier(cookie)) {
            // The held cookie is kept for the signal, since the one passed in may have another
            // value or expiry.
            gone = held;
            found = true;
        }
    }
    if (!found || !QNetworkCookieJar::deleteCookie(gone)) {
        return false;
    }
    save();
    if (!fromPage_) {
        emit cookieRemoved(gone);
    }
    return true;
}

bool CookieStore::setCookiesFromUrl(const QList<QNetworkCookie>& cookieList, const QUrl& url)
{
    follow();
    // The checks of QNetworkCookieJar (domain and path against the address),
    // one cookie at a time, so that each is stored and reported through ours.
    bool added = false;
    for (QNetworkCookie cookie : cookieList) {
        // Fills in a missing domain and path from the address, which validateCookie needs; hence
        // the loop works on a copy.
        cookie.normalize(url);
        if (validateCookie(cookie, url)) {
            // insertCookie stands left of ||, otherwise the cookies after the first one stored
            // would be skipped.
            added = insertCookie(cookie) || added;
        }
    }
    return added;
}

void CookieStore::takeFromPage(const QNetworkCookie& cookie)
{
    follow();
    // Silences only cookieChanged and cookieRemoved; the change is still saved. It is set after
    // follow(), whose reloaded() is emitted regardless.
    fromPage_ = true;
    insertCookie(cookie);
    fromPage_ = false;
}

void CookieStore::removeFromPage(const QNetworkCookie& cookie)
{
    follow();
    // When the page replaces a=1 by a=2 and the store already holds a=2, the reported removal of
    // a=1 does not match and a=2 stays.
    if (!sameCookieHeld(cookie)) {
        return;  // the store holds another value now: the engine's old one was replaced
    }
    fromPage_ = true;
    deleteCookie(cookie);
    fromPage_ = false;
}

}  // namespace net
