/*
 * Runs the real program as a child process on a given X server and works it from outside, through
 * simulated input and screenshots. The constructor writes settings, documents and scan pictures
 * into a temporary folder; launch() then starts the process on that folder, finds its window and
 * stores the window's corner in origin_. Clicks and shots add origin_ to window coordinates, so
 * they need a launch() that succeeded. The free functions at the end judge a shot by pixel colours
 * at fixed places in the 320 by 480 window, and the waiting and alert methods build on them.
 */
#include "RealApp.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

#include <algorithm>
#include <cstdlib>
#include <unistd.h>

#include "support/EventLoop.h"

#ifndef SCANPAD_BINARY_DIR
#error "SCANPAD_BINARY_DIR must name the build folder"
#endif

namespace e2e {

namespace {

constexpr int kWindowW = 320;
constexpr int kWindowH = 480;

// The app's environment: the test's, without anything that would send it to
// another display, the user's own settings or a shared runtime folder.
QProcessEnvironment appEnvironment(const QString& display, const QString& root)
{
    // The sweep has to come before the inserts below, because QT_QPA_PLATFORM and SCANPAD_CONFIG
    // carry prefixes that it removes. keys() returns a list of its own, so removing from env
    // inside the loop does not disturb the iteration.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& name : env.keys()) {
        if (name.startsWith(QLatin1String("SCANPAD_")) || name.startsWith(QLatin1String("XDG_")) ||
            name.startsWith(QLatin1String("QT_"))) {
            env.remove(name);
        }
    }
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS"}) {
        env.remove(QString::fromLatin1(name));
    }
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
    env.insert(QStringLiteral("TMPDIR"), root + QStringLiteral("/tmp"));
    env.insert(QStringLiteral("SCANPAD_CONFIG"), root + QStringLiteral("/scanpad.conf"));
    if (::geteuid() == 0) {
        env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));  // the engine's rule for root
    }
    return env;
}

}  // namespace

QString appProgram()
{
    // An empty SCANPAD_E2E_APP counts as unset and gives the program from the build folder.
    const QString other = qEnvironmentVariable("SCANPAD_E2E_APP");
    return other.isEmpty() ? QStringLiteral(SCANPAD_BINARY_DIR "/app/scanpad") : other;
}

RealApp::RealApp(const XServer& x, AppOptions options) : x_(x), options_(std::move(options))
{
    // Folders come before the files in them, since QFile does not create missing parent folders.
    // The frames folder exists only when there are scan pictures, the same condition under which
    // launch() passes --scan-source.
    const QString root = dir_.path();
    QDir().mkpath(root + QStringLiteral("/home"));
    QDir().mkpath(root + QStringLiteral("/tmp"));
    QDir().mkpath(documentsFolder());
    QFile config(root + QStringLiteral("/scanpad.conf"));
    if (config.open(QIODevice::WriteOnly)) {
        config.write(options_.config);
    }
    for (const auto& [name, bytes] : options_.documents) {
        QFile file(QDir(documentsFolder()).filePath(name));
        if (file.open(QIODevice::WriteOnly)) {
            file.write(bytes);
        }
    }
    if (!options_.scanPictures.empty()) {
        QDir().mkpath(root + QStringLiteral("/frames"));
        for (const auto& [name, picture] : options_.scanPictures) {
            picture.save(root + QStringLiteral("/frames/") + name);
        }
    }
}

RealApp::~RealApp()
{
    // This body runs before any member is destroyed, so the app is asked to end while its folder
    // and process_ still exist. It can block for as long as quit() waits.
    if (isRunning()) {
        quit();
    }
}

// Returns false with the reason in problem_. A failure after the process has started leaves it
// running, for quit() or the destructor to end.
bool RealApp::launch(const QStringList& extraArguments)
{
    if (!x_.ok()) {
        problem_ = QStringLiteral("no X server: ") + x_.problem();
        return false;
    }
    const QString root = dir_.path();
    QStringList arguments{QStringLiteral("--documents"), documentsFolder()};
    if (!options_.scanPictures.empty()) {
        arguments << QStringLiteral("--scan-source") << root + QStringLiteral("/frames");
    }
    arguments << extraArguments;
    process_.setProcessEnvironment(appEnvironment(x_.display(), root));
    process_.setWorkingDirectory(root);
    // Output goes to files rather than pipes, so standardError() can read it at any time, both
    // while the app runs and after it has ended.
    process_.setStandardOutputFile(root + QStringLiteral("/stdout.txt"));
    process_.setStandardErrorFile(root + QStringLiteral("/stderr.txt"));
    process_.start(appProgram(), arguments);
    if (!process_.waitForStarted(10000)) {
        problem_ = QStringLiteral("scanpad does not start: ") + process_.errorString();
        return false;
    }
    // The window, then its main screen drawn (the top bar is no black).
    QString id;
    // The wait also ends when the process dies, which saves the full 20 seconds after an early
    // exit; the second test of id then tells the two outcomes apart.
    if (!testsupport::pumpUntil([&] { return !(id = windowId()).isEmpty() || !isRunning(); }, 20000) || id.isEmpty()) {
        problem_ = QStringLiteral("no window; stderr: ") + QString::fromLocal8Bit(standardError()).right(600);
        return false;
    }
    QByteArray geometry;
    // With --shell the answer is one NAME=value pair a line, so "X=352" sets the horizontal origin
    // to 352.
    x_.run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id}, &geometry);
    for (const QByteArray& line : geometry.split('\n')) {
        if (line.startsWith("X=")) {
            origin_.setX(line.mid(2).toInt());
        } else if (line.startsWith("Y=")) {
            origin_.setY(line.mid(2).toInt());
        }
    }
    // Two points must both be brighter than 40, one in the top bar and one at the left edge, so a
    // partly drawn window does not pass. The last picture is kept for the failure report.
    QImage last;
    const bool drawn = waitForShot(
        [](const QImage& s) { return qGray(s.pixel(160, 30)) > 40 && qGray(s.pixel(3, 300)) > 40; }, 20000, &last);
    if (!drawn) {
        keepShot(last, QStringLiteral("launch-failed"));
        problem_ = QStringLiteral("the main screen does not show (window at %1,%2; picture %3x%4)")
                       .arg(origin_.x())
                       .arg(origin_.y())
                       .arg(last.width())
                       .arg(last.height());
        return false;
    }
    testsupport::pumpFor(300);
    return true;
}

bool RealApp::isRunning() const
{
    return process_.state() != QProcess::NotRunning;
}

qint64 RealApp::pid() const
{
    return process_.processId();
}

int RealApp::quit()
{
    // An app that has already ended reports the code it ended with; a crash gives -1.
    if (!isRunning()) {
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }
    // terminate() sends SIGTERM. A process that the signal simply kills counts as a crash and
    // gives -1, so 0 here means that the app caught it and left by itself. One that outlasts 15
    // seconds is killed and gives -1 too.
    process_.terminate();
    if (!testsupport::pumpUntil([&] { return !isRunning(); }, 15000)) {
        process_.kill();
        process_.waitForFinished(5000);
        return -1;
    }
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

// The time is a running total since the process started, so a caller measures a span by
// subtracting two readings. -1 means that it could not be read.
double RealApp::cpuSeconds() const
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid()));
    if (!stat.open(QIODevice::ReadOnly)) {
        return -1;
    }
    // The split starts after the last closing parenthesis because the command name may itself hold
    // spaces or parentheses. Index 0 is then field 3, which puts utime at index 11 and stime at
    // 12. At 100 ticks a second, 250 ticks are 2.5 seconds.
    const QByteArray line = stat.readAll();
    // After the command name in parentheses: state is field 3, utime 14, stime 15.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) {
        return -1;
    }
    const double ticks = double(fields[11].toLongLong() + fields[12].toLongLong());
    return ticks / double(::sysconf(_SC_CLK_TCK));
}

qint64 RealApp::residentKb() const
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid()));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            // "VmRSS:   51200 kB" loses its label and padding, and the first word left gives
            // 51200.
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return -1;
}

// Asks anew on each call and takes the first match, or an empty string if there is none. Only
// visible windows are found, so an unmapped one cannot be looked up here.
QString RealApp::windowId() const
{
    QByteArray out;
    x_.run(QStringLiteral("xdotool"),
           {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(pid()),
            QStringLiteral("--name"), QStringLiteral("^scanpad$")},
           &out);
    return QString::fromLatin1(out.split('\n').value(0).trimmed());
}

void RealApp::click(QPoint at)
{
    // From window to screen coordinates: with the window at (352,144), a click at (160,328) lands
    // on (512,472).
    const QPoint p = origin_ + at;
    // (No --sync: it waits for a motion that never comes when the pointer is
    // already there. The server takes the move before the click anyway.)
    x_.run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()),
                                       QStringLiteral("click"), QStringLiteral("1")});
    testsupport::pumpFor(100);
}

void RealApp::type(const QString& text)
{
    // No window is named, so the keys go to whatever has the input focus; a prompt must be open
    // before its text is typed.
    x_.run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text});
    testsupport::pumpFor(100);
}

void RealApp::key(const QString& keyName)
{
    x_.run(QStringLiteral("xdotool"), {QStringLiteral("key"), keyName});
    testsupport::pumpFor(100);
}

// x chooses both the column in which the box's edge is sought and the button that is hit. True
// means that an alert was found and clicked, not that it has closed.
bool RealApp::pressAlertButton(int x)
{
    const int bottom = alertBottom(shot(), x);
    if (bottom < 0) {
        return false;
    }
    // The buttons stand 12 points above the box's lower edge and are 43 high.
    click(QPoint(x, bottom - 12 - 21));
    return true;
}

void RealApp::hideWindow()
{
    // The id is stored before unmapping because windowId() would not find the window afterwards;
    // showWindow() needs it to map the same window again.
    hiddenWindow_ = windowId();
    x_.run(QStringLiteral("xdotool"), {QStringLiteral("windowunmap"), QStringLiteral("--sync"), hiddenWindow_});
}

void RealApp::showWindow()
{
    if (!hiddenWindow_.isEmpty()) {
        x_.run(QStringLiteral("xdotool"), {QStringLiteral("windowmap"), QStringLiteral("--sync"), hiddenWindow_});
        hiddenWindow_.clear();
    }
}

// Gives a null image when the screen cannot be captured, otherwise one of exactly the window's
// size, which keeps the fixed pixel positions used elsewhere in range.
QImage RealApp::shot() const
{
    const QImage screen = x_.screenshot();
    if (screen.isNull()) {
        return {};
    }
    return screen.copy(QRect(origin_, QSize(kWindowW, kWindowH)));
}

// Takes a new shot for each try and never hands a null one to holds. The newest picture goes to
// last on a timeout as well, and may then be null.
bool RealApp::waitForShot(const std::function<bool(const QImage&)>& holds, int timeoutMs, QImage* last) const
{
    QImage picture;
    const bool ok = testsupport::pumpUntil(
        [&] {
            picture = shot();
            return !picture.isNull() && holds(picture);
        },
        timeoutMs);
    if (last) {
        *last = picture;
    }
    return ok;
}

void RealApp::keepShot(const QImage& picture, const QString& name) const
{
    const QString folder = qEnvironmentVariable("SCANPAD_E2E_SCREENS");
    if (folder.isEmpty() || picture.isNull()) {
        return;
    }
    QDir().mkpath(folder);
    picture.save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

QByteArray RealApp::standardError() const
{
    QFile file(dir_.path() + QStringLiteral("/stderr.txt"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString RealApp::documentsFolder() const
{
    return dir_.path() + QStringLiteral("/Documents");
}

QByteArray RealApp::readDocument(const QString& name) const
{
    QFile file(QDir(documentsFolder()).filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool RealApp::hasDocument(const QString& name) const
{
    return QFile::exists(QDir(documentsFolder()).filePath(name));
}

// Compares channel by channel and returns the largest single gap, not a sum: (100,100,100) against
// (108,97,100) gives 8. Both pictures must cover the area. QRect's bottom() and right() are
// inclusive, hence the <= in the loops.
int largestDifference(const QImage& a, const QImage& b, const QRect& area)
{
    int worst = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            worst = std::max(
                {worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return worst;
}

// Each channel must lie within the tolerance by itself: red 122 with tolerance 16 accepts 106 to
// 138. An empty area gives 0 instead of a division by zero.
double shareNear(const QImage& picture, const QRect& area, QRgb colour, int tolerance)
{
    int near = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = picture.pixel(x, y);
            if (std::abs(qRed(p) - qRed(colour)) <= tolerance && std::abs(qGreen(p) - qGreen(colour)) <= tolerance &&
                std::abs(qBlue(p) - qBlue(colour)) <= tolerance) {
                ++near;
            }
        }
    }
    return area.isEmpty() ? 0 : double(near) / double(area.width() * area.height());
}

// Looks only at the top bar and the 9 pixel margins, so the content between them may differ. The
// status bar in rows 0 to 19 is left out.
bool mainScreenInPlace(const QImage& now, const QImage& reference)
{
    const QRect topBar(0, 20, 320, 44);
    const QRect leftMargin(0, 64, 9, 416);
    const QRect rightMargin(311, 64, 9, 416);
    for (const QRect& area : {topBar, leftMargin, rightMargin}) {
        if (largestDifference(now, reference, area) > 12) {
            return false;
        }
    }
    return true;
}

int alertBottom(const QImage& picture, int x)
{
    if (picture.isNull()) {
        return -1;
    }
    // The box's border is near white; what lies around the box is dimmed.
    for (int y = picture.height() - 1; y > 60; --y) {
        const QRgb p = picture.pixel(x, y);
        if (qRed(p) > 200 && qGreen(p) > 205 && qBlue(p) > 215 && qGray(picture.pixel(x, y - 4)) < 110) {
            return y;
        }
    }
    return -1;
}

int alertTextLines(const QImage& picture)
{
    const int bottom = alertBottom(picture);
    if (bottom < 0) {
        return -1;
    }
    auto isWhite = [](QRgb p) { return qRed(p) > 200 && qGreen(p) > 205 && qBlue(p) > 215; };
    auto whiteShare = [&](int y) {
        int white = 0;
        for (int x = 40; x < 280; ++x) {
            white += isWhite(picture.pixel(x, y)) ? 1 : 0;
        }
        return white / 240.0;
    };
    // Up from the lower border to the upper one (a row white nearly across).
    int top = bottom - 6;
    while (top > 20 && whiteShare(top) < 0.9) {
        --top;
    }
    // Bands of rows with white ink; one only a row or two high is an
    // underscore under the line above it, no line of its own.
    int lines = 0;
    int band = 0;
    for (int y = top + 3; y < bottom - 3; ++y) {
        if (whiteShare(y) > 0.004) {
            ++band;
            continue;
        }
        lines += band >= 4 ? 1 : 0;
        band = 0;
    }
    // A band that reaches the last scanned row has no blank row after it to close it, so it is
    // counted here.
    lines += band >= 4 ? 1 : 0;
    return lines;
}

bool editorShows(const QImage& picture)
{
    // The bar in the editor's tint, a dark brown, with the white field below.
    return shareNear(picture, QRect(100, 25, 120, 30), qRgb(122, 114, 100), 16) > 0.8 &&
           shareNear(picture, QRect(20, 180, 280, 40), qRgb(255, 255, 255), 8) > 0.95;
}

bool webPageShows(const QImage& picture)
{
    // The page's own bar, blue-grey (the back control at its left).
    return shareNear(picture, QRect(120, 24, 190, 24), qRgb(115, 135, 166), 12) > 0.9;
}

}  // namespace e2e
