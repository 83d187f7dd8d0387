// An X server of the test's own: Xvfb on a display number that no other X
// server on the machine uses (Xvfb picks it with -displayfd), so tests and
// other people's runs never meet. Also runs the X tools against it: xdotool
// for the pointer and the keyboard, xwd for pictures of the screen.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace e2e {

class XServer {
public:
    XServer();  // starts the server; see ok()
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool ok() const { return !display_.isEmpty(); }
    QString display() const { return display_; }  // ":N"
    QString problem() const { return problem_; }

    // Runs an X tool on this display; its standard output goes to out. False
    // when it cannot start, fails or takes longer than timeoutMs (then it is
    // killed). The event loop turns meanwhile, so fake peers keep answering.
    bool run(const QString& program, const QStringList& arguments, QByteArray* out = nullptr,
             int timeoutMs = 10000) const;

    // The whole screen, as xwd reads it; null on failure.
    QImage screenshot() const;

private:
    QProcess server_;
    QString display_;
    QString problem_;
};

// Reads a picture in the X Window Dump format (what xwd writes): 3 or 4
// bytes a pixel, true or direct colour. Null for anything else.
QImage readXwd(const QByteArray& bytes);

}  // namespace e2e
