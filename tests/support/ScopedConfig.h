// The app's config file for one test: SCANPAD_CONFIG points at a file of the
// given contents in a temporary folder (empty: no file at all), and the
// system settings are read again; both are put back afterwards.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "settings/SystemSettings.h"

namespace testsupport {

class ScopedConfig {
public:
    explicit ScopedConfig(const QByteArray& contents = {})
    {
        hadConfig_ = qEnvironmentVariableIsSet("SCANPAD_CONFIG");
        oldConfig_ = qgetenv("SCANPAD_CONFIG");
        const QString path = QDir(dir_.path()).filePath(QStringLiteral("scanpad.conf"));
        if (!contents.isEmpty()) {
            QFile file(path);
            if (file.open(QIODevice::WriteOnly)) {
                file.write(contents);
            }
        }
        qputenv("SCANPAD_CONFIG", path.toUtf8());
        settings::reloadSystemSettings();
    }
    ~ScopedConfig()
    {
        if (hadConfig_) {
            qputenv("SCANPAD_CONFIG", oldConfig_);
        } else {
            qunsetenv("SCANPAD_CONFIG");
        }
        settings::reloadSystemSettings();
    }
    ScopedConfig(const ScopedConfig&) = delete;
    ScopedConfig& operator=(const ScopedConfig&) = delete;

private:
    QTemporaryDir dir_;
    bool hadConfig_ = false;
    QByteArray oldConfig_;
};

}  // namespace testsupport
