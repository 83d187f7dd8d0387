// The web address that carries a web-mode walk: the base address followed
// directly by the captured text of every data parameter, in list order (no
// separators, no names, no escaping). Pure functions, no state.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace webaddress {

// The address for a base address, a parameter list and its captured values:
// the value of each data parameter (settings::isDataKind) is appended, a key
// parameter adds nothing. nullopt when the two lists are not of the same
// length: an address is never built from values out of step with their
// parameters.
std::optional<QString> buildWebAddress(const QString& base, const QStringList& parameters, const QStringList& values);

}  // namespace webaddress
