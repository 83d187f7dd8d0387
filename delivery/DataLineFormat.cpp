#include "delivery/DataLineFormat.h"

namespace dataline {

namespace {

// The fifteen plain keys carry the Windows virtual-key codes; the five
// combinations carry the receiver's own numbers.
struct KeyCodeEntry {
    const char* name;
    unsigned code;
};

const KeyCodeEntry kKeyCodes[] = {
    {"ESC", 27},      {"BACKSPASE", 8}, {"TAB", 9},     {"SPACE", 32},    {"ENTER", 13},
    {"INSERT", 45},   {"DELETE", 46},   {"HOME", 36},   {"END", 35},      {"PAGEUP", 33},
    {"PAGEDOWN", 34}, {"UP", 38},       {"DOWN", 40},   {"LEFT", 37},     {"RIGHT", 39},
    {"CTRL+C", 301},  {"CTRL+V", 302},  {"ALT+F4", 304}, {"CTRL+A", 308}, {"CTRL+Z", 309},
};

}  // namespace

bool isDataKind(const QString& parameter)
{
    return parameter == kScan || parameter == kFixed || parameter == kManual;
}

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

unsigned keyCode(const QString& keyName)
{
    for (const KeyCodeEntry& entry : kKeyCodes) {
        if (keyName == QLatin1String(entry.name)) {
            return entry.code;
        }
    }
    return 0;
}

std::optional<QString> buildDataLine(const QStringList& parameters, const QStringList& values)
{
    if (parameters.size() != values.size()) {
        return std::nullopt;
    }
    QString line;
    for (qsizetype i = 0; i < parameters.size(); ++i) {
        if (isDataKind(parameters[i])) {
            line += QLatin1Char('{') + escapeDataText(values[i]) + QLatin1Char('}');
        } else {
            line += QLatin1Char('[') + QString::number(keyCode(values[i])) + QLatin1Char(']');
        }
    }
    line += QStringLiteral("\r\n");
    return line;
}

}  // namespace dataline
