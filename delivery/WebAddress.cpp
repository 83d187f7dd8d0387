/*
 * Joins a base address and captured values, pairing each value with the parameter at the same
 * index.
 */
#include "delivery/WebAddress.h"

#include "settings/ParameterKinds.h"

namespace webaddress {

std::optional<QString> buildWebAddress(const QString& base, const QStringList& parameters, const QStringList& values)
{
    if (parameters.size() != values.size()) {
        return std::nullopt;
    }
    QString address = base;
    for (qsizetype i = 0; i < parameters.size(); ++i) {
        // With base "h?q=", a data value "12", a key and a data value "ab" give "h?q=12ab".
        if (settings::isDataKind(parameters[i])) {
            address += values[i];
        }
    }
    return address;
}

}  // namespace webaddress
