// Keeps the system's log lines while it lives (one at a time; not with an
// AppHarness, which keeps its own).
#pragma once

#include <QString>
#include <QStringList>

#include "platform/foundation/Log.h"

namespace testsupport {

class LogRecorder {
public:
    LogRecorder()
    {
        foundation::setLogSink([this](const QString& line) { lines_.append(line); });
    }
    ~LogRecorder() { foundation::setLogSink(nullptr); }
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    const QStringList& lines() const { return lines_; }
    bool contains(const QString& text) const
    {
        for (const QString& line : lines_) {
            if (line.contains(text)) {
                return true;
            }
        }
        return false;
    }
    void clear() { lines_.clear(); }

private:
    QStringList lines_;
};

}  // namespace testsupport
