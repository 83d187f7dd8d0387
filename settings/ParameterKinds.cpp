/*
 * Holds one fixed table of parameter kinds and answers questions about stored names from it. The
 * table is built on the first call of parameterKinds() and shared from then on; the key lookup and
 * both picker lists scan it in order. Telling data kinds from keys needs no table, only three
 * whole-name comparisons.
 */
#include "settings/ParameterKinds.h"

namespace settings {

namespace {

std::vector<ParameterKind> makeTable()
{
    // Keys made here are left out of the web picker, so web mode offers three entries and computer
    // mode all twenty-three.
    auto key = [](const char* name, unsigned code, const char* explanation) {
        return ParameterKind{QString::fromLatin1(name), Kind::Key, code, QString::fromUtf8(explanation), false};
    };
    // Lists store these names, so respelling one makes keyCode() return 0 for lists already saved.
    return {
        {kScan, Kind::Scan, 0, QStringLiteral("(条形码或二维码)"), true},
        {kFixed, Kind::Fixed, 0, QStringLiteral("(任意文字或者数字)"), true},
        {kManual, Kind::Manual, 0, QString(), true},
        key("TAB", 9, "(跳格键)"),
        key("ENTER", 13, "(回车键)"),
        key("SPACE", 32, "(空格键)"),
        key("BACKSPASE", 8, "(向前删除键)"),
        key("ESC", 27, "(取消键)"),
        key("INSERT", 45, "(插入键)"),
        key("DELETE", 46, "(向后删除键)"),
        key("HOME", 36, "(显示当前窗口的顶端)"),
        key("END", 35, "(显示当前窗口的底端)"),
        key("PAGEUP", 33, "(上翻键)"),
        key("PAGEDOWN", 34, "(下翻键)"),
        key("UP", 38, "(向上键)"),
        key("DOWN", 40, "(向下键)"),
        key("LEFT", 37, "(向左键)"),
        key("RIGHT", 39, "(向右键)"),
        key("CTRL+C", 301, "(复制键)"),
        key("CTRL+V", 302, "(粘贴键)"),
        key("ALT+F4", 304, "(关闭键)"),
        key("CTRL+A", 308, "(全选键)"),
        key("CTRL+Z", 309, "(撤销键)"),
    };
}

bool offeredIn(const ParameterKind& kind, Mode mode)
{
    return mode == Mode::Computer || kind.inWebMode;
}

}  // namespace

const std::vector<ParameterKind>& parameterKinds()
{
    static const std::vector<ParameterKind> table = makeTable();
    return table;
}

Kind kindOf(const QString& name)
{
    if (name == kScan) {
        return Kind::Scan;
    }
    if (name == kFixed) {
        return Kind::Fixed;
    }
    if (name == kManual) {
        return Kind::Manual;
    }
    // No check against the table: "F5" counts as a key here, yet keyCode("F5") is 0.
    return Kind::Key;
}

bool isDataKind(const QString& name)
{
    return kindOf(name) != Kind::Key;
}

unsigned keyCode(const QString& name)
{
    for (const ParameterKind& kind : parameterKinds()) {
        if (kind.kind == Kind::Key && kind.name == name) {
            return kind.keyCode;
        }
    }
    return 0;
}

// Must filter exactly as offeredExplanations() does, or names and explanations no longer match by
// index.
QStringList offeredNames(Mode mode)
{
    QStringList names;
    for (const ParameterKind& kind : parameterKinds()) {
        if (offeredIn(kind, mode)) {
            names << kind.name;
        }
    }
    return names;
}

QStringList offeredExplanations(Mode mode)
{
    QStringList explanations;
    for (const ParameterKind& kind : parameterKinds()) {
        if (offeredIn(kind, mode)) {
            explanations << kind.explanation;
        }
    }
    return explanations;
}

}  // namespace settings
