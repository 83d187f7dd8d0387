#include "delivery/WebAddress.h"

namespace webaddress {

bool addsToAddress(const QString& parameter)
{
    return parameter == QStringLiteral("拍摄条码") || parameter == QStringLiteral("固定数据") ||
           parameter == QStringLiteral("手动数据");
}

std::optional<QString> buildWebAddress(const QString& base, const QStringList& parameters,
                                       const QStringList& values)
{
    if (parameters.size() != values.size()) {
        return std::nullopt;
    }
    QString address = base;
    for (qsizetype i = 0; i < parameters.size(); ++i) {
        if (addsToAddress(parameters[i])) {
            address += values[i];
        }
    }
    return address;
}

}  // namespace webaddress
