// An app that nobody touches does no work: no widget repaints and no timer
// fires while nothing changes on screen.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QTime>
#include <QWidget>

#include <map>
#include <string>

#include "support/AppHarness.h"
#include "support/EventLoop.h"

using testsupport::AppHarness;
using testsupport::AppHarnessOptions;

namespace {

// Counts paint events and timer events of every object of the application
// while it lives; names the classes that got them.
class EventCounter : public QObject {
public:
    EventCounter() { QCoreApplication::instance()->installEventFilter(this); }
    ~EventCounter() override { QCoreApplication::instance()->removeEventFilter(this); }

    int paints = 0;
    int timers = 0;
    std::map<std::string, int> byClass;

    void reset()
    {
        paints = timers = 0;
        byClass.clear();
    }
    std::string summary() const
    {
        std::string out;
        for (const auto& [name, count] : byClass) {
            out += name + " x" + std::to_string(count) + "; ";
        }
        return out;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const bool paint = event->type() == QEvent::Paint;
        const bool timer = event->type() == QEvent::Timer;
        if (paint || timer) {
            (paint ? paints : timers) += 1;
            byClass[std::string(paint ? "paint " : "timer ") + watched->metaObject()->className()] += 1;
        }
        return false;
    }
};

// Lets the app show and finish what it started, then counts for a while.
void expectIdle(AppHarness& app, const char* what)
{
    EventCounter counter;
    app.settle(0.5);
    testsupport::pumpFor(300);  // the first showing paints everything once
    // The status bar's clock repaints when its minute turns: count again
    // when that happened while counting.
    for (int attempt = 0; attempt < 2; ++attempt) {
        counter.reset();
        const int minute = QTime::currentTime().minute();
        testsupport::pumpFor(1000);
        if (QTime::currentTime().minute() == minute) {
            break;
        }
    }
    EXPECT_EQ(counter.paints, 0) << what << ": " << counter.summary();
    EXPECT_EQ(counter.timers, 0) << what << ": " << counter.summary();
}

}  // namespace

TEST(Idle, NothingRepaintsOrTicksWhileNothingChanges)
{
    AppHarnessOptions options;
    options.manualScheduler = false;
    AppHarness app(options);
    BarcodeViewController& s = app.screen();
    s.modes.computer.contentArray = {"拍摄条码", "TAB", "固定数据"};
    s.modes.computer.info = QStringLiteral("{abc}[9]");
    s.linkTView->reloadData();
    expectIdle(app, "computer mode");

    app.chooseWebMode();
    app.web().setIpStr(QStringLiteral("https://example.org/?q="));
    app.web().setContentArray({"手动数据"});
    app.web().httpTableView()->reloadData();
    expectIdle(app, "web mode");

    app.openPicker();
    expectIdle(app, "picker shown");
}
