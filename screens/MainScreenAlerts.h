// The main screen's alerts: the tags of those that need an answer (the one
// alert delegate method of the main screen dispatches on them), and the
// messages of the screen's own alerts.
#pragma once

#include <QString>

namespace alerts {

constexpr int kManualPromptTag = 0;   // the manual-data prompt
constexpr int kFixedPromptTag = 1;    // the fixed-text prompt
constexpr int kSuccessAlertTag = 10;  // a delivery's success alert

// Every message alert: this title and the one button.
inline const QString kTitle = QStringLiteral("消息提示");
inline const QString kOk = QStringLiteral("确定");

inline const QString kNoWebAddress = QStringLiteral("网址不能为空");  // an add in web mode without a base address
inline const QString kSaveFailed =
    QStringLiteral("设置未能保存，文件中仍是上一次保存的设置。\n原因：");  // then "FILE: reason"

}  // namespace alerts
