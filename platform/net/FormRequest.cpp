#include "platform/net/FormRequest.h"

namespace net {

struct FormRequest::Impl {
    QUrl url;
    FormRequestDelegate* delegate = nullptr;
    int status = 0;
};

FormRequest* FormRequest::create(const QUrl& url)
{
    // TODO(WEB)
    auto* r = new FormRequest;
    r->d_ = new Impl;
    r->d_->url = url;
    return r;
}

FormRequest::~FormRequest() { delete d_; }

void FormRequest::setDelegate(FormRequestDelegate* delegate) { d_->delegate = delegate; }

void FormRequest::startAsynchronous()
{
    // TODO(WEB)
}

QUrl FormRequest::url() const { return d_->url; }

int FormRequest::responseStatusCode() const { return d_->status; }

void FormRequest::setTimeoutForTesting(double) {}  // TODO(WEB)

}  // namespace net
