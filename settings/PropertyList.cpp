/*
 * Converts between Qt containers and the UTF-8 strings of settings::format, which does the actual
 * parsing and writing. Reading runs from a borrowed view of the bytes through readPropertyList()
 * to convert(); the parse functions then reduce that result to a plain value or nullopt.
 */
#include "settings/PropertyList.h"

#include <QStringDecoder>

namespace settings {

namespace {

// Copies nothing: the view is good only while the byte array lives unchanged.
std::string_view viewOf(const QByteArray& bytes)
{
    return std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace

QString textFromUtf8(const std::string& text)
{
    // QString::fromUtf8 would drop a leading U+FEFF; it is part of the text.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
}

namespace {

std::string toUtf8(const QString& text)
{
    return text.toStdString();  // UTF-8
}

StringListRead convert(format::PropertyList&& read)
{
    StringListRead out;
    out.status = read.status;
    for (const std::string& text : read.array) {
        out.array.append(textFromUtf8(text));
    }
    for (const auto& [key, value] : read.dictionary) {
        // Entries end up sorted by key, not in file order, and a repeated key would keep its last
        // value.
        out.dictionary.insert(textFromUtf8(key), textFromUtf8(value));
    }
    for (const std::string& what : read.dropped) {
        out.dropped.append(textFromUtf8(what));
    }
    out.droppedCount = static_cast<qsizetype>(read.droppedCount);
    return out;
}

}  // namespace

QByteArray stringArrayToXml(const QStringList& list)
{
    std::vector<std::string> strings;
    strings.reserve(static_cast<std::size_t>(list.size()));
    for (const QString& entry : list) {
        strings.push_back(toUtf8(entry));
    }
    return QByteArray::fromStdString(format::writeArray(strings));
}

QByteArray stringDictionaryToXml(const QMap<QString, QString>& dict)
{
    std::vector<std::pair<std::string, std::string>> entries;
    entries.reserve(static_cast<std::size_t>(dict.size()));
    // The order is that of text, not of numbers: "10" is written before "2".
    for (auto it = dict.cbegin(); it != dict.cend(); ++it) {  // QMap: keys in sorted order
        entries.emplace_back(toUtf8(it.key()), toUtf8(it.value()));
    }
    return QByteArray::fromStdString(format::writeDictionary(entries));
}

StringListRead readStringArray(const QByteArray& bytes)
{
    return convert(format::readPropertyList(viewOf(bytes), format::Root::Array));
}

StringListRead readStringDictionary(const QByteArray& bytes)
{
    return convert(format::readPropertyList(viewOf(bytes), format::Root::Dictionary));
}

std::optional<QStringList> parseStringArray(const QByteArray& bytes)
{
    StringListRead read = readStringArray(bytes);
    if (!read.readable()) {
        return std::nullopt;
    }
    // Dropped members go unreported here, and later ones move up: from "a", an integer and "b",
    // the result is "a", "b", with "b" at index 1. Callers that need to know use
    // readStringArray().
    return read.array;
}

std::optional<QMap<QString, QString>> parseStringDictionary(const QByteArray& bytes)
{
    StringListRead read = readStringDictionary(bytes);
    if (!read.readable()) {
        // An empty but readable dictionary gives an empty map, not nullopt.
        return std::nullopt;
    }
    return read.dictionary;
}

}  // namespace settings
