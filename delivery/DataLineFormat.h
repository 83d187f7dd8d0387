// The data line that carries a computer-mode walk to the receiver program:
// one item per parameter, data items as "{escaped text}", key items as
// "[key code]" (settings/ParameterKinds.h), then CR LF. Pure functions, no
// state.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace dataline {

// Replaces, in this order, "{" "}" "[" "]" LF CR by "/*LB*/" "/*RB*/"
// "/*LM*/" "/*RB*/" "/*NL*/" "/*RT*/". Nothing else changes.
QString escapeDataText(const QString& text);

// The data line for a parameter list and its captured values, CR LF included.
// nullopt when the two lists are not of the same length: a line is never
// built from values out of step with their parameters.
std::optional<QString> buildDataLine(const QStringList& parameters, const QStringList& values);

}  // namespace dataline
