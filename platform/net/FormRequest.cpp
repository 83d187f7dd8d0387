#include "platform/net/FormRequest.h"

#include "platform/net/CookieStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSysInfo>
#include <QTimer>

#include <sys/utsname.h>

#include <algorithm>
#include <vector>

namespace net {

namespace {

constexpr double kDefaultTimeoutSeconds = 10;
constexpr int kMaxRedirects = 5;

double gTimeoutSeconds = kDefaultTimeoutSeconds;

// Every request from create() until it is released.
std::vector<FormRequest*>& liveRequests()
{
    static std::vector<FormRequest*> requests;
    return requests;
}

// One client for the run: one connection pool, and the device's cookie store.
QNetworkAccessManager* manager();

// A header value of printable ASCII only: what the host reports about itself
// may hold anything.
QString headerSafe(const QString& text)
{
    QString out;
    for (QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7f) {
            out += c;
        }
    }
    return out.simplified();
}

QString unameMachine()
{
    struct utsname names {};
    if (uname(&names) == 0) {
        return QString::fromLocal8Bit(names.machine);
    }
    return {};
}

QString deviceModel()
{
    QFile file(QStringLiteral("/sys/class/dmi/id/product_name"));
    if (file.open(QIODevice::ReadOnly)) {
        const QString name = headerSafe(QString::fromUtf8(file.read(256)));
        if (!name.isEmpty()) {
            return name;
        }
    }
    QString machine = headerSafe(QSysInfo::currentCpuArchitecture());
    if (machine.isEmpty()) {
        machine = headerSafe(unameMachine());
    }
    return machine.isEmpty() ? QStringLiteral("unknown") : machine;
}

}  // namespace

struct FormRequest::Impl {
    QUrl url;
    FormRequestDelegate* delegate = nullptr;
    int status = 0;
    bool started = false;
    bool done = false;
    bool finalResponse = false;  // the headers of a final response have come
    QPointer<QNetworkReply> reply;
    std::vector<QMetaObject::Connection> connections;  // ours to the reply (never Qt's own)
    QTimer* deadline = nullptr;                        // the time-out, from the start of the request on

    void disconnectReply()
    {
        for (const auto& c : connections) {
            QObject::disconnect(c);
        }
        connections.clear();
    }
};

// Private steps of a request, kept out of the header.
struct FormRequestAccess {
    // Runs the one callback (unless the delegate is gone), then releases the
    // request. Nothing of the request is touched after the callback returns
    // except to release it.
    static void complete(FormRequest* request, bool finished, const QString& error)
    {
        if (request->d_->done) {
            return;
        }
        request->d_->done = true;
        request->d_->disconnectReply();
        if (FormRequestDelegate* delegate = request->d_->delegate) {
            if (finished) {
                delegate->requestFinished(request);
            } else {
                delegate->requestFailed(request, error);
            }
        }
        delete request;
    }

    // The outcome of a reply whose final response (or failure) is known.
    static void conclude(FormRequest* request, QNetworkReply* reply)
    {
        const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const bool hasStatus = statusAttribute.isValid() && statusAttribute.toInt() > 0;
        const int status = hasStatus ? statusAttribute.toInt() : 0;
        const QNetworkReply::NetworkError error = reply->error();
        const int code = static_cast<int>(error);

        bool failed;
        if (status == 401 || status == 407 || error == QNetworkReply::AuthenticationRequiredError ||
            error == QNetworkReply::ProxyAuthenticationRequiredError) {
            failed = true;  // authentication demanded
        } else if (request->d_->finalResponse) {
            failed = false;  // answered, whatever became of the body afterwards
        } else if (code >= 1 && code <= 199) {
            failed = true;  // connection, time-out, redirects, proxy: no final response
        } else {
            failed = !hasStatus;  // a final HTTP response of any status is a completion
        }
        request->d_->status = status;
        QString text;
        if (failed) {
            text = reply->errorString();
            if (error == QNetworkReply::NoError) {
                text = QStringLiteral("HTTP %1").arg(status);
            }
        }
        complete(request, !failed, text);
    }

    // The headers of a response are in. The body is not wanted, so a final
    // response ends the request here, whatever its status: a slow, endless or
    // huge body keeps nobody waiting and is not fetched. A redirect goes on to
    // its target (finished() reports on one that is not followed).
    static void headersArrived(FormRequest* request, QNetworkReply* reply)
    {
        const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!statusAttribute.isValid()) {
            return;
        }
        const int status = statusAttribute.toInt();
        if (status < 200 || (status >= 300 && status < 400 && reply->hasRawHeader("Location"))) {
            return;  // not final yet
        }
        request->d_->finalResponse = status != 401 && status != 407;
        conclude(request, reply);
    }

    // The time-out has passed, however far the request got.
    static void timedOut(FormRequest* request)
    {
        if (!request->d_->done && request->d_->reply) {
            request->d_->disconnectReply();
            request->d_->reply->abort();
        }
        complete(request, false, QStringLiteral("The request timed out"));
    }

    static void detach(const FormRequestDelegate* delegate)
    {
        for (FormRequest* request : liveRequests()) {
            if (request->d_->delegate == delegate) {
                request->d_->delegate = nullptr;
            }
        }
    }

    static void releaseAll()
    {
        // The client is going (the application ends): what still runs ends
        // without a callback.
        const std::vector<FormRequest*> pending = liveRequests();
        for (FormRequest* request : pending) {
            request->d_->done = true;
            delete request;
        }
    }
};

namespace {

QNetworkAccessManager* manager()
{
    static QPointer<QNetworkAccessManager> shared;
    if (!shared) {
        shared = new QNetworkAccessManager(QCoreApplication::instance());
        shared->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        // The device's one cookie store, shared with the in-app page; the
        // manager does not own it.
        CookieStore* cookies = CookieStore::shared();
        shared->setCookieJar(cookies);
        cookies->setParent(QCoreApplication::instance());
        QObject::connect(shared.data(), &QObject::destroyed, [] { FormRequestAccess::releaseAll(); });
    }
    return shared.data();
}

bool isHttpAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

}  // namespace

FormRequestDelegate::~FormRequestDelegate()
{
    FormRequestAccess::detach(this);
}

FormRequest* FormRequest::create(const QUrl& url)
{
    auto* request = new FormRequest;
    request->d_ = new Impl;
    request->d_->url = url;
    liveRequests().push_back(request);
    return request;
}

FormRequest::~FormRequest()
{
    auto& live = liveRequests();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    if (QNetworkReply* reply = d_->reply.data()) {
        // A body still coming is not wanted: the connection is given up.
        // Deleted later, as this may run inside one of the reply's signals.
        d_->disconnectReply();
        if (reply->isRunning()) {
            reply->abort();
        }
        reply->deleteLater();
    }
    if (d_->deadline) {
        // Perhaps inside its own signal: it goes on the next turn.
        d_->deadline->stop();
        d_->deadline->deleteLater();
    }
    delete d_;
}

void FormRequest::setDelegate(FormRequestDelegate* delegate)
{
    d_->delegate = delegate;
}

void FormRequest::startAsynchronous()
{
    if (d_->started) {
        return;
    }
    d_->started = true;
    QNetworkAccessManager* client = manager();

    if (!isHttpAddress(d_->url)) {
        // No request can be made of this address; the failure still comes as
        // a callback on a later turn of the loop.
        FormRequest* self = this;
        QTimer::singleShot(0, client, [self] {
            FormRequestAccess::complete(self, false, QStringLiteral("Unable to create request (bad url?)"));
        });
        return;
    }

    QNetworkRequest request(d_->url);
    request.setRawHeader("User-Agent", userAgent());
    request.setRawHeader("Accept-Encoding", "gzip");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);

    // A POST with no body: sent as the verb itself, so that Qt adds no form
    // Content-Type of its own.
    QNetworkReply* reply = client->sendCustomRequest(request, "POST", QByteArray());
    d_->reply = reply;
    FormRequest* self = this;
    // One deadline for the whole request (connection, redirects, headers),
    // however slowly bytes trickle in meanwhile.
    d_->deadline = new QTimer;
    d_->deadline->setSingleShot(true);
    d_->deadline->setTimerType(Qt::PreciseTimer);
    QObject::connect(d_->deadline, &QTimer::timeout, d_->deadline, [self] { FormRequestAccess::timedOut(self); });
    d_->deadline->start(std::max(1, static_cast<int>(gTimeoutSeconds * 1000)));
    // The body is not wanted: dropped as it comes, so that nothing piles up.
    d_->connections.push_back(
        QObject::connect(reply, &QIODevice::readyRead, reply, [reply] { reply->skip(reply->bytesAvailable()); }));
    d_->connections.push_back(QObject::connect(reply, &QNetworkReply::metaDataChanged, reply,
                                               [self, reply] { FormRequestAccess::headersArrived(self, reply); }));
    d_->connections.push_back(QObject::connect(reply, &QNetworkReply::finished, reply,
                                               [self, reply] { FormRequestAccess::conclude(self, reply); }));
}

QUrl FormRequest::url() const
{
    return d_->url;
}

int FormRequest::responseStatusCode() const
{
    return d_->status;
}

void FormRequest::setTimeoutForTesting(double seconds)
{
    gTimeoutSeconds = seconds > 0 ? seconds : kDefaultTimeoutSeconds;
}

int FormRequest::liveRequestCount()
{
    return static_cast<int>(liveRequests().size());
}

QByteArray FormRequest::userAgent()
{
    static const QByteArray agent = [] {
        QString systemName = headerSafe(QSysInfo::productType());
        QString systemVersion = headerSafe(QSysInfo::productVersion());
        if (systemName.isEmpty() || systemName == QLatin1String("unknown")) {
            systemName = headerSafe(QSysInfo::kernelType());
            systemVersion = headerSafe(QSysInfo::kernelVersion());
        }
        const QString text = QStringLiteral("%1 %2 (%3; %4 %5; %6)")
                                 .arg(QStringLiteral("scanpad"), headerSafe(QStringLiteral(SCANPAD_VERSION)),
                                      deviceModel(), systemName, systemVersion, headerSafe(QLocale::system().name()));
        return text.toLatin1();
    }();
    return agent;
}

}  // namespace net
