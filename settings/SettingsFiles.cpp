// The nine settings files in the documents folder: saveData writes them all,
// getData reads them all into both modes' parameter sets.
//
// Text files hold the text's UTF-8 bytes and nothing else; lists and
// dictionaries are XML property lists. Every write is atomic. A list or
// dictionary file that cannot be read as what it should hold is moved aside
// as NAME.unreadable (the field starts empty), so nothing is silently lost.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include "platform/foundation/Documents.h"
#include "platform/foundation/Log.h"
#include "screens/BarcodeViewController.h"
#include "settings/PropertyList.h"
#include "settings/SettingsFiles.h"

namespace settings {

const char* const kTcpIpStr = "tcpIpStr.txt";
const char* const kTcpPortStr = "tcpPortStr.txt";
const char* const kTcpContentArray = "tcpContentArray.plist";
const char* const kTcpMessArray = "tcpMessArray.plist";
const char* const kTcpFixTextArray = "tcpFixTextArray.plist";
const char* const kHttpIpStr = "httpIpStr.txt";
const char* const kHttpContentArray = "httpContentArray.plist";
const char* const kHttpMessArray = "httpMessArray.plist";
const char* const kHttpFixTextArray = "httpFixTextArray.plist";

QString settingsPath(const char* fileName)
{
    return QDir(foundation::documentsFolder()).filePath(QString::fromUtf8(fileName));
}

std::optional<QString> decodeTextFile(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder(bytes);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

std::optional<QString> readTextFile(const QString& path)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return decodeTextFile(file.readAll());
}

bool writeTextFile(const QString& path, const std::optional<QString>& text)
{
    if (!text) {
        return false;
    }
    return foundation::writeFileAtomically(path, text->toUtf8());
}

namespace {

std::optional<QByteArray> readWhole(const QString& path)
{
    QFile file(path);
    if (!file.exists()) {
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        return QByteArray();  // there but unreadable: treated as a broken file
    }
    return file.readAll();
}

// Moves a broken settings file aside (replacing an older copy) so the next
// save cannot overwrite what the user had.
void moveAside(const QString& path)
{
    const QString aside = path + QStringLiteral(".unreadable");
    QFile::remove(aside);
    if (QFile::rename(path, aside)) {
        foundation::log("---settings file %s is unreadable, moved to %s", QFileInfo(path).fileName().toUtf8().constData(),
                        QFileInfo(aside).fileName().toUtf8().constData());
    } else {
        foundation::log("---settings file %s is unreadable and could not be moved aside",
                        QFileInfo(path).fileName().toUtf8().constData());
    }
}

}  // namespace

QStringList readListFile(const QString& path)
{
    std::optional<QByteArray> bytes = readWhole(path);
    if (!bytes) {
        return {};
    }
    if (std::optional<QStringList> list = parseStringArray(*bytes)) {
        return *list;
    }
    moveAside(path);
    return {};
}

QMap<QString, QString> readDictionaryFile(const QString& path)
{
    std::optional<QByteArray> bytes = readWhole(path);
    if (!bytes) {
        return {};
    }
    if (std::optional<QMap<QString, QString>> dict = parseStringDictionary(*bytes)) {
        return *dict;
    }
    moveAside(path);
    return {};
}

bool writeListFile(const QString& path, const QStringList& list)
{
    return foundation::writeFileAtomically(path, stringArrayToXml(list));
}

bool writeDictionaryFile(const QString& path, const QMap<QString, QString>& dict)
{
    return foundation::writeFileAtomically(path, stringDictionaryToXml(dict));
}

}  // namespace settings

void BarcodeViewController::saveData()
{
    using namespace settings;
    // Each write on its own; a failed one leaves the previous file whole.
    writeTextFile(settingsPath(kTcpIpStr), ipStr);
    writeTextFile(settingsPath(kTcpPortStr), currPort);
    writeListFile(settingsPath(kTcpContentArray), contentArray);
    writeListFile(settingsPath(kTcpMessArray), messArray);
    writeDictionaryFile(settingsPath(kTcpFixTextArray), fixTextArray);
    writeTextFile(settingsPath(kHttpIpStr), httpTView->ipStr());
    writeListFile(settingsPath(kHttpContentArray), httpTView->contentArray());
    writeListFile(settingsPath(kHttpMessArray), httpTView->messArray());
    writeDictionaryFile(settingsPath(kHttpFixTextArray), httpTView->fixTextArray());
}

void BarcodeViewController::getData()
{
    using namespace settings;

    const QString tcpIpPath = settingsPath(kTcpIpStr);
    if (QFileInfo::exists(tcpIpPath)) {
        ipStr = readTextFile(tcpIpPath);
    }
    const QString tcpPortPath = settingsPath(kTcpPortStr);
    if (QFileInfo::exists(tcpPortPath)) {
        currPort = readTextFile(tcpPortPath);
    } else {
        currPort = QStringLiteral("9000");
    }
    contentArray = readListFile(settingsPath(kTcpContentArray));
    messArray = readListFile(settingsPath(kTcpMessArray));
    fixTextArray = readDictionaryFile(settingsPath(kTcpFixTextArray));
    ++computerListGeneration;

    const QString httpIpPath = settingsPath(kHttpIpStr);
    if (QFileInfo::exists(httpIpPath)) {
        httpTView->setIpStr(readTextFile(httpIpPath));
        httpTView->setInfo(httpTView->ipStr());
    }
    httpTView->setContentArray(readListFile(settingsPath(kHttpContentArray)));
    httpTView->setMessArray(readListFile(settingsPath(kHttpMessArray)));
    httpTView->setFixTextArray(readDictionaryFile(settingsPath(kHttpFixTextArray)));
    ++webListGeneration;
}
