// Child processes of the test process, as the system lists them.
#pragma once

namespace testsupport {

// Direct children of this process that are the browser engine's
// (QtWebEngineProcess).
int browserEngineProcesses();

}  // namespace testsupport
