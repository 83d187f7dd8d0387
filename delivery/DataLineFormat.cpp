/*
 * Joins a walk's values into one line of text: buildDataLine pairs value and parameter by index,
 * and since data texts pass through escapeDataText, the bare braces and brackets in the result are
 * the item delimiters.
 */
#include "delivery/DataLineFormat.h"

#include "settings/ParameterKinds.h"

namespace dataline {

QString escapeDataText(const QString& text)
{
    QString out = text;
    out.replace(QLatin1Char('{'), QStringLiteral("/*LB*/"));
    out.replace(QLatin1Char('}'), QStringLiteral("/*RB*/"));
    out.replace(QLatin1Char('['), QStringLiteral("/*LM*/"));
    out.replace(QLatin1Char(']'), QStringLiteral("/*RB*/"));
    out.replace(QLatin1Char('\n'), QStringLiteral("/*NL*/"));
    out.replace(QLatin1Char('\r'), QStringLiteral("/*RT*/"));
    return out;
}

std::optional<QString> buildDataLine(const QStringList& parameters, const QStringList& values)
{
    if (parameters.size() != values.size()) {
        return std::nullopt;
    }
    QString line;
    for (qsizetype i = 0; i < parameters.size(); ++i) {
        if (settings::isDataKind(parameters[i])) {
            line += QLatin1Char('{') + escapeDataText(values[i]) + QLatin1Char('}');
        } else {
            line += QLatin1Char('[') + QString::number(settings::keyCode(values[i])) + QLatin1Char(']');
        }
    }
    line += QStringLiteral("\r\n");
    return line;
}

}  // namespace dataline
