// The system's log: free-text lines, printf-style format (UTF-8), written to
// Qt's debug output. Tests can capture the lines.
#pragma once

#include <QString>

#include <functional>

namespace foundation {

void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logText(const QString& line);

// Receives every line (also still written to the debug output); null to remove.
void setLogSink(std::function<void(const QString&)> sink);

}  // namespace foundation
