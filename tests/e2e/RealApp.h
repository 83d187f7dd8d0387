// The built scanpad program, started in an X server of the test's own, in a
// fresh folder of its own (documents folder, config file, home, temporary
// folder and a folder scan source of generated pictures), driven with the
// pointer and the keyboard (xdotool) and read from pictures of the screen
// (xwd) and from /proc.
//
//   e2e::XServer x;
//   e2e::RealApp app(x, options);
//   ASSERT_TRUE(app.launch()) << app.problem();
//   app.click(e2e::kAddButton);
//   QImage screen = app.shot();            // the 320 x 480 window
//   app.quit();                            // SIGTERM: saves, ends
//
// The program is the build's own app/scanpad, or the one SCANPAD_E2E_APP
// names. Points are window points (the window's top-left is (0, 0), the status bar
// its top 20 rows). Pictures of the screen are written to the folder
// SCANPAD_E2E_SCREENS names, when set, so a person can look at them.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <ostream>
#include <utility>
#include <vector>

#include "XServer.h"
#include "support/QtPrint.h"

namespace e2e {

struct AppOptions {
    QByteArray config;                                      // the config file's contents
    std::vector<std::pair<QString, QByteArray>> documents;  // settings files put there before launch
    std::vector<std::pair<QString, QImage>> scanPictures;   // a folder scan source (name order), when any
};

class RealApp {
public:
    RealApp(const XServer& x, AppOptions options = {});
    ~RealApp();  // quits the app when it still runs
    RealApp(const RealApp&) = delete;
    RealApp& operator=(const RealApp&) = delete;

    // Starts the program and waits for its main screen; false (see problem())
    // when it does not come.
    bool launch(const QStringList& extraArguments = {});
    QString problem() const { return problem_; }
    bool isRunning() const;
    qint64 pid() const;
    // SIGTERM, then waits for the end; the exit code, or -1 when it had to be killed.
    int quit();

    // The process as /proc tells it.
    double cpuSeconds() const;  // user + system time so far
    qint64 residentKb() const;  // resident set size

    // Input, as a user gives it.
    void click(QPoint at);
    void type(const QString& text);
    void key(const QString& keyName);  // an X key name: Return, BackSpace, ...
    // Clicks the button of the alert on top that lies under column x (160:
    // the one button across the box; 80 and 240: the left and right one of
    // two). False when no alert shows.
    bool pressAlertButton(int x = 160);
    // Off the screen and back, as a desktop does with a minimized window.
    void hideWindow();
    void showWindow();

    // Output.
    QImage shot() const;  // the window now (320 x 480); null on failure
    // Takes pictures until holds(picture) is true or timeoutMs passes; the
    // last picture goes to last.
    bool waitForShot(const std::function<bool(const QImage&)>& holds, int timeoutMs, QImage* last = nullptr) const;
    void keepShot(const QImage& picture, const QString& name) const;  // into SCANPAD_E2E_SCREENS
    QByteArray standardError() const;
    QString documentsFolder() const;
    QByteArray readDocument(const QString& name) const;  // empty when missing
    bool hasDocument(const QString& name) const;

private:
    const XServer& x_;
    AppOptions options_;
    QTemporaryDir dir_;
    QProcess process_;
    QPoint origin_;
    QString problem_;
    QString hiddenWindow_;
    QString windowId() const;  // the visible top-level window of the app (Qt may make it anew)
};

// The program RealApp starts.
QString appProgram();

// The in-app web page's browser engine trips AddressSanitizer in its own
// code: in a sanitizer build the tests leave the web page out.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kBrowserEngineRuns = false;
#else
inline constexpr bool kBrowserEngineRuns = true;
#endif

// Window points of the main screen's controls.
inline constexpr QPoint kComputerButton{80, 42};
inline constexpr QPoint kWebButton{240, 42};
inline constexpr QPoint kClearButton{51, 81};
inline constexpr QPoint kHelpButton{159, 82};
inline constexpr QPoint kAddButton{268, 81};
inline constexpr QPoint kStartButton{160, 125};
inline constexpr QPoint kFirstRow{200, 188};   // address (computer mode) or target address (web mode)
inline constexpr QPoint kSecondRow{200, 222};  // port (computer mode)
// The address editor's bar buttons, the web page's back control.
inline constexpr QPoint kEditorBack{30, 42};
inline constexpr QPoint kEditorSave{290, 42};
inline constexpr QPoint kPageBack{40, 36};
// The picker: its toolbar's two buttons and the row under the selected one.
inline constexpr QPoint kPickerCancel{35, 242};
inline constexpr QPoint kPickerAdd{280, 242};
inline constexpr QPoint kPickerNextRow{160, 416};

// Picture helpers.
// The largest difference of a colour channel between two pictures inside a
// rectangle (both pictures at least that large).
int largestDifference(const QImage& a, const QImage& b, const QRect& area);
// How much of a rectangle (0..1) is close to a colour.
double shareNear(const QImage& picture, const QRect& area, QRgb colour, int tolerance = 24);
// Whether the main screen stands where it stood in reference: its top bar
// and the striped margins left and right of its tables look the same.
bool mainScreenInPlace(const QImage& now, const QImage& reference);
// Whether an alert shows: the light border of its box, found from below in
// column x; its bottom row, or -1.
int alertBottom(const QImage& picture, int x = 160);
// The lines of white text in the alert on top (title, message lines and
// button titles), counted from a picture; -1 when no alert shows.
int alertTextLines(const QImage& picture);
// Whether the navigation bar (address editor) or the web page's own bar shows.
bool editorShows(const QImage& picture);
bool webPageShows(const QImage& picture);

}  // namespace e2e
