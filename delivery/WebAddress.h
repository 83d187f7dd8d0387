// The web address that carries a web-mode walk: the base address followed
// directly by the captured text of every data parameter, in list order (no
// separators, no names, no escaping). Pure functions, no state.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace webaddress {

// "拍摄条码", "固定数据" or "手动数据": the parameters whose value goes into
// the address. Any other name adds nothing.
bool addsToAddress(const QString& parameter);

// The address for a base address, a parameter list and its captured values.
// nullopt when the two lists are not of the same length: an address is never
// built from values out of step with their parameters.
std::optional<QString> buildWebAddress(const QString& base, const QStringList& parameters,
                                       const QStringList& values);

}  // namespace webaddress
