// An asynchronous HTTP form request: method "POST", no body, no Content-Type
// of ours. Time-out 10 seconds from the start, for the whole request
// (connection, redirects, headers); redirects followed (at most 5); User-Agent
// "scanpad <version> (<device model>; <system name> <version>; <locale>)";
// Accept-Encoding "gzip"; the cookies of the device's cookie store
// (CookieStore), which also keeps those the answers set.
// Exactly one callback follows start(), on the main loop: finished for any
// final HTTP response whatever its status, as soon as its headers are in (the
// body is never fetched); failed for no connection, time-out,
// an address that gives no URL, too many redirects, or authentication
// demanded (401 / 407). The client holds the request until its callback has
// run; then it is released.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace net {

class FormRequest;

class FormRequestDelegate {
public:
    // A delegate that goes detaches itself from every request still running
    // for it: such a request ends without a callback.
    virtual ~FormRequestDelegate();
    virtual void requestFinished(FormRequest* request) = 0;
    virtual void requestFailed(FormRequest* request, const QString& error) = 0;
};

class FormRequest {
public:
    // A new request for url, held by the client from start() on.
    static FormRequest* create(const QUrl& url);
    void setDelegate(FormRequestDelegate* delegate);  // not owned
    void startAsynchronous();

    QUrl url() const;
    int responseStatusCode() const;  // after finished

    // Test hooks: the time-out in seconds (10 by default; 0 or less: back to
    // the default), and the number of requests created and not yet released.
    static void setTimeoutForTesting(double seconds);
    static int liveRequestCount();

    // The User-Agent header every request carries.
    static QByteArray userAgent();

private:
    FormRequest() = default;
    ~FormRequest();
    struct Impl;
    Impl* d_ = nullptr;
    friend struct FormRequestAccess;
};

}  // namespace net
