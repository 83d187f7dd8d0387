// XML property lists of strings through libplist. libplist writes the same
// layout as the phone platform's writer (declaration, DOCTYPE, version 1.0,
// tab indentation, "<array/>" / "<dict/>" when empty, "</plist>" and a line
// end); dictionaries are written with their keys in sorted order, as the
// platform's writer does.
#include "settings/PropertyList.h"

#include <QStringDecoder>

#include <plist/plist.h>

#include <limits>
#include <memory>

namespace settings {

namespace {

struct PlistDeleter {
    void operator()(plist_t node) const
    {
        if (node) {
            plist_free(node);
        }
    }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

QByteArray toXml(plist_t root)
{
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root, &xml, &length);
    QByteArray out(xml ? xml : "", xml ? static_cast<qsizetype>(length) : 0);
    if (xml) {
        plist_to_xml_free(xml);
    }
    return out;
}

// XML or binary property list.
PlistPtr parse(const QByteArray& bytes)
{
    if (bytes.isEmpty() || bytes.size() > std::numeric_limits<uint32_t>::max()) {
        return PlistPtr(nullptr);
    }
    plist_t root = nullptr;
    plist_from_memory(bytes.constData(), static_cast<uint32_t>(bytes.size()), &root);
    return PlistPtr(root);
}

// The string of a node, or nullopt when it is no string or not UTF-8.
std::optional<QString> stringValue(plist_t node)
{
    if (!node || plist_get_node_type(node) != PLIST_STRING) {
        return std::nullopt;
    }
    char* raw = nullptr;
    plist_get_string_val(node, &raw);
    if (!raw) {
        return QString();
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(QByteArrayView(raw));
    const bool bad = decoder.hasError();
    free(raw);
    if (bad) {
        return std::nullopt;
    }
    return text;
}

}  // namespace

QByteArray stringArrayToXml(const QStringList& list)
{
    PlistPtr root(plist_new_array());
    for (const QString& entry : list) {
        plist_array_append_item(root.get(), plist_new_string(entry.toUtf8().constData()));
    }
    return toXml(root.get());
}

QByteArray stringDictionaryToXml(const QMap<QString, QString>& dict)
{
    PlistPtr root(plist_new_dict());
    for (auto it = dict.cbegin(); it != dict.cend(); ++it) {  // QMap: keys in sorted order
        plist_dict_set_item(root.get(), it.key().toUtf8().constData(), plist_new_string(it.value().toUtf8().constData()));
    }
    return toXml(root.get());
}

std::optional<QStringList> parseStringArray(const QByteArray& bytes)
{
    PlistPtr root = parse(bytes);
    if (!root || plist_get_node_type(root.get()) != PLIST_ARRAY) {
        return std::nullopt;
    }
    QStringList list;
    const uint32_t count = plist_array_get_size(root.get());
    for (uint32_t i = 0; i < count; ++i) {
        std::optional<QString> text = stringValue(plist_array_get_item(root.get(), i));
        if (!text) {
            return std::nullopt;
        }
        list.append(*text);
    }
    return list;
}

std::optional<QMap<QString, QString>> parseStringDictionary(const QByteArray& bytes)
{
    PlistPtr root = parse(bytes);
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT) {
        return std::nullopt;
    }
    QMap<QString, QString> dict;
    plist_dict_iter iter = nullptr;
    plist_dict_new_iter(root.get(), &iter);
    bool ok = true;
    while (iter) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(root.get(), iter, &key, &value);
        if (!key) {
            break;
        }
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString keyText = decoder(QByteArrayView(key));
        const bool badKey = decoder.hasError();
        free(key);
        std::optional<QString> text = stringValue(value);
        if (badKey || !text) {
            ok = false;
            break;
        }
        dict.insert(keyText, *text);
    }
    free(iter);
    if (!ok) {
        return std::nullopt;
    }
    return dict;
}

}  // namespace settings
