/*
 * Formats printf-style text into one line and passes it to logText, which writes it to Qt's debug
 * output first and then to the sink, if one is set.
 */
#include "platform/foundation/Log.h"

#include <QDebug>

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace foundation {

namespace {
std::function<void(const QString&)>& sink()
{
    static std::function<void(const QString&)> s;
    return s;
}
}  // namespace

void log(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The first vsnprintf uses up args, so a second pass needs this copy.
    va_list copy;
    va_copy(copy, args);
    char small[512];
    const int needed = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    QString line;
    if (needed < 0) {
        line = QString::fromUtf8(format);  // a format the C library refuses: keep what was meant
    } else if (size_t(needed) < sizeof small) {
        line = QString::fromUtf8(small, needed);
    } else {
        // The count leaves out the closing zero: a text of 512 bytes no longer fits in small and
        // needs 513 here.
        std::vector<char> big(size_t(needed) + 1);
        std::vsnprintf(big.data(), big.size(), format, copy);
        line = QString::fromUtf8(big.data(), needed);
    }
    va_end(copy);
    logText(line);
}

void logText(const QString& line)
{
    qDebug().noquote() << line;
    // A copy: the sink may replace itself.
    if (auto s = sink()) {
        s(line);
    }
}

void setLogSink(std::function<void(const QString&)> s)
{
    sink() = std::move(s);
}

}  // namespace foundation
