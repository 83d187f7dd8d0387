// The kinds of parameter a list can hold, in one table: the three data kinds
// and the twenty key names, each with the receiver's key code, the picker's
// explanation and the modes whose picker offers it. A parameter is stored as
// its name; its kind is told by comparing the whole name.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

#include "settings/ParameterSet.h"

namespace settings {

enum class Kind {
    Scan,    // "拍摄条码": read with the camera
    Fixed,   // "固定数据": typed once when added, stored with the list
    Manual,  // "手动数据": typed when its turn comes
    Key,     // a key press: its value is the key name itself
};

struct ParameterKind {
    QString name;
    Kind kind;
    unsigned keyCode;     // the receiver's key code (Key kinds; 0 for the data kinds)
    QString explanation;  // shown beside the name in the picker
    bool inWebMode;       // offered by the web-mode picker (every kind is offered in computer mode)
};

// Every kind, in the order the computer-mode picker lists them.
const std::vector<ParameterKind>& parameterKinds();

inline const QString kScan = QStringLiteral("拍摄条码");
inline const QString kFixed = QStringLiteral("固定数据");
inline const QString kManual = QStringLiteral("手动数据");

// The kind of a stored name: any name that is no data kind is a key.
Kind kindOf(const QString& name);
// "拍摄条码", "固定数据" or "手动数据": a value that travels as text.
bool isDataKind(const QString& name);
// The receiver's key code of a key name (whole text, case-sensitive); 0 for
// any other text. The fifteen plain keys carry the Windows virtual-key codes,
// the five combinations numbers of the receiver's own.
unsigned keyCode(const QString& name);

// What the picker of a mode offers, and the explanations of the same index.
QStringList offeredNames(Mode mode);
QStringList offeredExplanations(Mode mode);

}  // namespace settings
