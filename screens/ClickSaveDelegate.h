#pragma once

#include <QString>

#include <cstdint>

// What the address editor reports: which value was edited and the typed text.
class ClickSaveDelegate {
public:
    virtual ~ClickSaveDelegate() = default;
    virtual void saveMethod(uint32_t whichOne, const QString& saveData) = 0;
};
