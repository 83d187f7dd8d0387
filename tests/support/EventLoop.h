// Helpers that run the Qt event loop from a test.
#pragma once

#include <functional>

namespace testsupport {

// Processes events until cond() holds or timeoutMs passes; returns cond().
bool pumpUntil(const std::function<bool()>& cond, int timeoutMs = 5000);

// Processes events for about ms milliseconds.
void pumpFor(int ms);

}  // namespace testsupport
