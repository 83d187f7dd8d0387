// The data line that carries a computer-mode walk to the receiver program:
// one item per parameter, data items as "{escaped text}", key items as
// "[key code]", then CR LF. Pure functions, no state.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace dataline {

// The three data kinds; any other parameter name is a key parameter.
inline const QString kScan = QStringLiteral("拍摄条码");
inline const QString kFixed = QStringLiteral("固定数据");
inline const QString kManual = QStringLiteral("手动数据");

bool isDataKind(const QString& parameter);

// Replaces, in this order, "{" "}" "[" "]" LF CR by "/*LB*/" "/*RB*/"
// "/*LM*/" "/*RB*/" "/*NL*/" "/*RT*/". Nothing else changes.
QString escapeDataText(const QString& text);

// The receiver's key code of a key name (case-sensitive, whole text), 0 for
// any other text.
unsigned keyCode(const QString& keyName);

// The data line for a parameter list and its captured values, CR LF included.
// nullopt when the two lists are not of the same length: a line is never
// built from values out of step with their parameters.
std::optional<QString> buildDataLine(const QStringList& parameters, const QStringList& values);

}  // namespace dataline
