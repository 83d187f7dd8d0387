/*
 * Starts a private Xvfb, learns its display number and runs X tools against it. The constructor
 * fills display_ as its last step, after a number has been read, so an empty display_ means a
 * failed start and problem_ says why; callers check ok() before they use run(). screenshot()
 * passes the output of xwd to readXwd(), which checks the header and sizes before it turns the
 * dump into a QImage. A failure on that path comes back as a null picture.
 */
#include "XServer.h"

#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QtEndian>

#include "support/EventLoop.h"

namespace e2e {

namespace {

// Spent twice, on the process start and again on the display number, so a failing constructor can
// take up to 20 seconds.
constexpr int kStartMs = 10000;

QProcessEnvironment toolEnvironment(const QString& display)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    // An inherited XAUTHORITY would name the cookies of the session the tests were started from,
    // not of this server.
    env.remove(QStringLiteral("XAUTHORITY"));
    return env;
}

}  // namespace

XServer::XServer()
{
    // 400 x 600: room around the app's 320 x 480 window, which the server
    // puts at the top left (there is no window manager to place it).
    server_.setProgram(QStringLiteral("Xvfb"));
    // -displayfd 1 makes Xvfb write its display number to standard output; -noreset keeps it from
    // resetting when its last client leaves, as can happen between two tools.
    server_.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                          QStringLiteral("0"), QStringLiteral("400x600x24"), QStringLiteral("-nolisten"),
                          QStringLiteral("tcp"), QStringLiteral("-noreset")});
    server_.setProcessChannelMode(QProcess::SeparateChannels);
    server_.start();
    if (!server_.waitForStarted(kStartMs)) {
        problem_ = QStringLiteral("Xvfb does not start: ") + server_.errorString();
        return;
    }
    // The number can come in pieces, so it is gathered until the line ends. A server that ends
    // early also stops the wait; with nothing written, the number check below catches it.
    QByteArray said;
    const bool told = testsupport::pumpUntil(
        [&] {
            said += server_.readAllStandardOutput();
            return said.contains('\n') || server_.state() == QProcess::NotRunning;
        },
        kStartMs);
    const QByteArray number = said.trimmed();
    bool isNumber = false;
    number.toInt(&isNumber);
    if (!told || !isNumber) {
        problem_ = QStringLiteral("Xvfb gave no display number: ") +
                   QString::fromLocal8Bit(server_.readAllStandardError()).right(400);
        return;
    }
    display_ = QStringLiteral(":") + QString::fromLatin1(number);
}

XServer::~XServer()
{
    if (server_.state() != QProcess::NotRunning) {
        server_.terminate();
        if (!server_.waitForFinished(5000)) {
            server_.kill();
            server_.waitForFinished(2000);
        }
    }
}

bool XServer::run(const QString& program, const QStringList& arguments, QByteArray* out, int timeoutMs) const
{
    QProcess tool;
    tool.setProcessEnvironment(toolEnvironment(display_));
    tool.start(program, arguments);
    if (!tool.waitForStarted(timeoutMs)) {
        return false;
    }
    QByteArray output;
    const bool finished = testsupport::pumpUntil(
        [&] {
            output += tool.readAllStandardOutput();
            return tool.state() == QProcess::NotRunning;
        },
        timeoutMs);
    if (!finished) {
        // tool is a local object, so its process is ended and waited for before the destructor
        // runs.
        tool.kill();
        tool.waitForFinished(2000);
        return false;
    }
    output += tool.readAllStandardOutput();
    // Filled before the exit code is looked at, so out can hold text even when run() returns
    // false.
    if (out) {
        *out = output;
    }
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

QImage XServer::screenshot() const
{
    QByteArray dump;
    if (!run(QStringLiteral("xwd"), {QStringLiteral("-root"), QStringLiteral("-silent")}, &dump)) {
        return {};
    }
    return readXwd(dump);
}

QImage readXwd(const QByteArray& bytes)
{
    // The header: 25 unsigned 32-bit fields, most significant byte first,
    // then the colour table (12 bytes an entry), then the rows of pixels.
    constexpr int kFields = 25;
    if (bytes.size() < kFields * 4) {
        return {};
    }
    auto field = [&](qint64 at) { return qFromBigEndian<quint32>(bytes.constData() + at); };
    auto half = [&](qint64 at) { return qFromBigEndian<quint16>(bytes.constData() + at); };
    const quint32 headerSize = field(0);
    const quint32 version = field(4);
    const quint32 format = field(8);
    const quint32 width = field(16);
    const quint32 height = field(20);
    const quint32 byteOrder = field(28);  // 0: least significant byte first
    const quint32 bytesPerLine = field(48);
    const quint32 visualClass = field(52);
    const quint32 masks[3] = {field(56), field(60), field(64)};
    const quint32 colours = field(76);
    constexpr quint32 kZPixmap = 2;
    constexpr quint32 kTrueColor = 4;
    constexpr quint32 kDirectColor = 5;  // what xwd writes when windows of several visuals are on screen
    if (version != 7 || format != kZPixmap || (visualClass != kTrueColor && visualClass != kDirectColor) ||
        width == 0 || height == 0 || width > 10000 || height > 10000 || headerSize < kFields * 4) {
        return {};
    }
    const int step = int(field(44) / 8);  // bytes a pixel
    // Computed in 64 bits, so a huge colour count in a damaged dump cannot overflow and pass the
    // size check below.
    const qint64 pixelsAt = qint64(headerSize) + qint64(colours) * 12;
    // Rows may be padded, so bytesPerLine can exceed width * step. The size check covers the
    // colour table too, since the pixels come after it.
    if (step < 3 || step > 4 || bytesPerLine < width * quint32(step) ||
        bytes.size() < pixelsAt + qint64(bytesPerLine) * height) {
        return {};
    }
    int shifts[3] = {0, 0, 0};
    for (int c = 0; c < 3; ++c) {
        // Counts the zero bits below the mask: 0xff0000 gives 16. Testing m ends the loop for an
        // empty mask.
        for (quint32 m = masks[c]; m && !(m & 1); m >>= 1) {
            ++shifts[c];
        }
    }
    // A channel's value as the colour table gives it (direct colour), else as is.
    int table[3][256];
    for (int c = 0; c < 3; ++c) {
        for (int v = 0; v < 256; ++v) {
            table[c][v] = v;
        }
    }
    if (visualClass == kDirectColor) {
        for (quint32 i = 0; i < colours; ++i) {
            const qint64 at = qint64(headerSize) + qint64(i) * 12;
            const quint32 pixel = field(at);
            // After the 4-byte pixel come red, green and blue in 16 bits each. The high byte is
            // kept, so 0xffff becomes 255.
            const quint16 values[3] = {half(at + 4), half(at + 6), half(at + 8)};
            for (int c = 0; c < 3; ++c) {
                const quint32 index = (pixel & masks[c]) >> shifts[c];
                if (index < 256) {
                    table[c][index] = values[c] >> 8;
                }
            }
        }
    }
    QImage image(int(width), int(height), QImage::Format_RGB32);
    for (quint32 y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uchar*>(bytes.constData() + pixelsAt + qint64(y) * bytesPerLine);
        auto* target = reinterpret_cast<QRgb*>(image.scanLine(int(y)));
        for (quint32 x = 0; x < width; ++x) {
            const uchar* p = row + x * step;
            quint32 v = 0;
            for (int b = 0; b < step; ++b) {
                // b counts from the least significant byte: with byteOrder 0 the bytes 33 22 11 00
                // (hex) give 0x00112233.
                v |= quint32(p[byteOrder == 0 ? b : step - 1 - b]) << (8 * b);
            }
            int rgb[3];
            for (int c = 0; c < 3; ++c) {
                // 0xff keeps the index inside the table when a mask is wider than 8 bits.
                rgb[c] = table[c][((v & masks[c]) >> shifts[c]) & 0xff];
            }
            target[x] = qRgb(rgb[0], rgb[1], rgb[2]);
        }
    }
    return image;
}

}  // namespace e2e
