#include "settings/SystemSettings.h"

namespace settings {

// TODO(tcp): defaults, config file, environment.
const SystemSettings& systemSettings()
{
    static SystemSettings s;
    return s;
}

void reloadSystemSettings() {}

}  // namespace settings
