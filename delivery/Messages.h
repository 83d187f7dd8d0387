// The messages of the walk and the deliveries, each named once. They are
// shown in the alert "消息提示" with the button "确定" (Presenter::showMessage).
#pragma once

#include <QString>

namespace delivery::messages {

// A start without an address or a parameter, and a resend with nothing to send.
inline const QString kAddParameterFirst = QStringLiteral("亲，请先点击‘添加参数’添加一个");
// A fixed parameter whose stored text is missing (%1: its ordinal).
inline const QString kMissingFixedText =
    QStringLiteral("第%1个固定数据没有保存的内容，本次录入已停止，没有发送任何数据。请清空参数后重新添加。");

// The receiver exchange.
inline const QString kSentToReceiver = QStringLiteral("发送成功");  // the success alert
inline const QString kConnectionCannotStart = QStringLiteral("连接失败,请重新连接");
inline const QString kConnectionFailed = QStringLiteral("连接失败,请重试");
inline const QString kPassPhraseRefused = QStringLiteral("验证失败，请重新验证");
inline const QString kDataLineRefused = QStringLiteral("服务器异常,请重新发送");

// The web delivery.
inline const QString kSentToWeb = QStringLiteral("发送成功了");  // the success alert
inline const QString kWebNotSent = QStringLiteral("发送失败了");

}  // namespace delivery::messages
