// An asynchronous HTTP form request: method "POST", no body, no Content-Type
// of ours. Time-out 10 seconds; redirects followed (at most 5); User-Agent
// "scanpad <version> (<device model>; <system name> <version>; <locale>)";
// Accept-Encoding "gzip"; one in-memory cookie store for the run.
// Exactly one callback follows start(), on the main loop: finished for any
// final HTTP response whatever its status; failed for no connection, time-out,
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
    virtual ~FormRequestDelegate() = default;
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

    // Test hook: the time-out in seconds (10 by default).
    static void setTimeoutForTesting(double seconds);

private:
    FormRequest() = default;
    ~FormRequest();
    struct Impl;
    Impl* d_ = nullptr;
    friend struct FormRequestAccess;
};

}  // namespace net
