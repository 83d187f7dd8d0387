// A delivery mode's parameter set: what the user builds (the parameter list,
// its fixed texts, the address), what a walk captures (one value for each
// parameter taken, the step index, the fixed-data counter), the
// current-settings text shown under the list, and the loop flag. Computer mode
// and web mode have one each; the settings files hold both (SettingsFiles.h).
//
// An absent text (std::nullopt) is not the same as the empty text.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace settings {

// The delivery modes, numbered as the mode byte isTcpOrHttp numbers them.
enum class Mode : int8_t { Web = 0, Computer = 1 };

struct ParameterSet {
    QStringList contentArray;             // the parameter list, in send order
    QStringList messArray;                // the captured values: value k belongs to parameter k
    QMap<QString, QString> fixTextArray;  // fixed texts by ordinal among the fixed parameters ("1", "2", ...)
    uint32_t whichStep = 0;               // the list position of the next parameter a walk takes
    uint32_t fixCount = 0;                // the fixed-data counter
    std::optional<QString> ipStr;         // the receiver's address, or the web base address
    std::optional<QString> currPort;      // the receiver's port as decimal text (computer mode only)
    std::optional<QString> info;          // the current-settings text (computer mode: the last data line)
    int8_t repeat = 0;                    // the loop flag: 1 on, 0 off (never saved)
    uint64_t listGeneration = 0;          // bumped by every change of the list; a wait of a walk remembers it

    // Appends a parameter to the list.
    void appendParameter(const QString& name);
    // Empties the captured values, the fixed texts and the list, in this order.
    void clearList();
    // A new list read in (the settings files): what waits for the old one ends.
    void replaceList(QStringList list);
    // The number of fixed-data parameters in the list: while the list and its
    // fixed texts are in step, the number of stored fixed texts, so the next
    // fixed parameter takes this number plus one.
    uint32_t fixedEntries() const;
    // The list holds a camera or a manual parameter: only then can a walk of
    // it loop (the loop switch is enabled).
    bool holdsCapturedKind() const;
    // A start needs an address that is present and not empty, and a parameter.
    bool canStart() const;
    // What every start resets: the step index, the fixed-data counter and the
    // captured values.
    void resetWalk();
};

}  // namespace settings
