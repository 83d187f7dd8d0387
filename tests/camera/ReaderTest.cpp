// The camera reader on the real main screen: a "拍摄条码" parameter presents
// it, frames come from a folder of generated pictures, and its first symbol
// becomes the parameter's value.
#include <QFile>
#include <QTemporaryDir>
#include <QCameraDevice>
#include <QMediaDevices>

#include <gtest/gtest.h>

#include <zbar.h>

#include "AviFile.h"
#include "CameraSupport.h"
#include "platform/foundation/Documents.h"
#include "platform/ui/AlertView.h"
#include "support/AppHarness.h"
#include "support/FakeReceiver.h"
#include "support/ManualScheduler.h"

namespace {

const QString kScan = QStringLiteral("拍摄条码");
const QString kManual = QStringLiteral("手动数据");

ui::Toolbar* toolbarOf(ui::ViewController& reader)
{
    ui::Toolbar* found = nullptr;
    for (ui::View* v : reader.view()->subviews()) {
        if (auto* bar = dynamic_cast<ui::Toolbar*>(v)) {
            EXPECT_EQ(found, nullptr) << "more than one toolbar";
            found = bar;
        }
    }
    return found;
}

ui::AlertView* alertTitled(const QString& title)
{
    for (ui::AlertView* alert : ui::AlertView::visibleAlerts()) {
        if (alert->title() == title) {
            return alert;
        }
    }
    return nullptr;
}

class Reader : public ::testing::Test {
protected:
    camtest::FrameFolder frames;
    camtest::ScanSourceEnv source{frames.path()};
    testsupport::AppHarness app;
    BarcodeViewController& s = app.screen();

    std::shared_ptr<camera::ReaderController> reader() const
    {
        return std::dynamic_pointer_cast<camera::ReaderController>(s.capture->zbarReader.lock());
    }

    void advance(double seconds) { foundation::Scheduler::main().advance(seconds); }

    // Computer mode with a receiver address on which nothing listens; the
    // parameters added through the picker.
    void computerList(const QStringList& list)
    {
        app.chooseComputerMode();
        s.modes.computer.ipStr = QStringLiteral("127.0.0.1");
        s.modes.computer.currPort = QString::number(testsupport::FakeReceiver::closedPort());
        for (const QString& p : list) {
            app.addParameter(p);
        }
        ASSERT_EQ(s.modes.computer.contentArray, list);
    }

    QString webList(const QStringList& list)
    {
        app.chooseWebMode();
        const QString base = QStringLiteral("http://127.0.0.1:%1/find?q=").arg(testsupport::FakeReceiver::closedPort());
        app.web().setIpStr(base);
        for (const QString& p : list) {
            app.addParameter(p);
        }
        EXPECT_EQ(app.web().contentArray(), list);
        return base;
    }

    // Starts, and hands back the reader the walk waits at.
    std::shared_ptr<camera::ReaderController> startAtReader()
    {
        app.tapStart();
        std::shared_ptr<camera::ReaderController> r = reader();
        EXPECT_NE(r, nullptr);
        EXPECT_TRUE(s.walkWaiting());
        return r;
    }

    void pressCancel(ui::ViewController& r)
    {
        ui::Toolbar* bar = toolbarOf(r);
        ASSERT_NE(bar, nullptr);
        ASSERT_EQ(bar->items().size(), 1u);
        bar->items()[0]->trigger();
    }

    // Lets the reader's dismissal (0.3 s) run out.
    void letReaderGo() { app.settle(0.35); }
};

TEST_F(Reader, PresentedFullScreenWithTheMainScreensCancelBar)
{
    frames.add(camtest::qrFrame("unused"));
    computerList({kScan});
    const auto r = startAtReader();
    ASSERT_NE(r, nullptr);

    EXPECT_EQ(s.modalViewController(), r.get());
    EXPECT_EQ(r->presentingViewController(), &s);
    EXPECT_EQ(r->view()->frame(), (ui::Rect{0, 0, 320, 480}));
    EXPECT_EQ(r->readerDelegate(), static_cast<camera::ReaderDelegate*>(s.capture.get()));
    EXPECT_FALSE(r->showsZBarControls());
    EXPECT_EQ(r->preview()->frame(), (ui::Rect{0, 0, 320, 480}));

    // Interleaved 2 of 5 off; every other setting as a new scanner has it.
    camera::ImageScanner fresh;
    const int symbologies[] = {zbar::ZBAR_EAN8,        zbar::ZBAR_UPCE,    zbar::ZBAR_ISBN10, zbar::ZBAR_UPCA,
                               zbar::ZBAR_EAN13,       zbar::ZBAR_ISBN13,  zbar::ZBAR_I25,    zbar::ZBAR_DATABAR,
                               zbar::ZBAR_DATABAR_EXP, zbar::ZBAR_CODABAR, zbar::ZBAR_CODE39, zbar::ZBAR_QRCODE,
                               zbar::ZBAR_CODE93,      zbar::ZBAR_CODE128};
    for (int symbology : symbologies) {
        for (int config : {zbar::ZBAR_CFG_ENABLE, zbar::ZBAR_CFG_ADD_CHECK, zbar::ZBAR_CFG_EMIT_CHECK,
                           zbar::ZBAR_CFG_ASCII, zbar::ZBAR_CFG_MIN_LEN, zbar::ZBAR_CFG_MAX_LEN}) {
            const std::optional<int> expected = symbology == zbar::ZBAR_I25 && config == zbar::ZBAR_CFG_ENABLE
                                                    ? std::optional<int>(0)
                                                    : fresh.config(symbology, config);
            EXPECT_EQ(r->scanner().config(symbology, config), expected) << symbology << "/" << config;
        }
    }

    ui::Toolbar* bar = toolbarOf(*r);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->frame(), (ui::Rect{0, 440, 320, 40}));
    EXPECT_EQ(bar->barStyle(), 1);
    ASSERT_EQ(bar->items().size(), 1u);
    const QString title = bar->items()[0]->title();
    EXPECT_EQ(title.size(), 76);
    EXPECT_EQ(title, QString(38, ' ') + QStringLiteral("取 消 录 入") + QString(31, ' '));
    EXPECT_EQ(bar->items()[0]->style(), ui::BarItemBordered);
}

TEST_F(Reader, EachKindOfCodeGivesItsText)
{
    struct Case {
        const char* name;
        testsupport::GreyFrame frame;
        QString text;
    };
    // Of a two-code series alone in view: the first code gives its own text;
    // the second gives a text that begins with a 0 byte, so the value taken
    // is the empty text.
    const std::vector<qr::BitMatrix> series =
        testsupport::encodeStructured({{{QR_MODE_8, "first half|"}}, {{QR_MODE_8, "second half"}}}, 2, 'M');
    EXPECT_EQ(series.size(), 2u);
    testsupport::GreyFrame firstOfSeries(640, 480);
    testsupport::GreyFrame secondOfSeries(640, 480);
    if (series.size() == 2) {
        camtest::drawQr(firstOfSeries, series[0], 320, 240);
        camtest::drawQr(secondOfSeries, series[1], 320, 240);
    }
    const Case cases[] = {
        {"EAN-13", camtest::barcodeFrame(camtest::ean13("400638133393")), "4006381333931"},
        {"Code 128", camtest::barcodeFrame(camtest::code128B("PAD-0042/b")), "PAD-0042/b"},
        {"QR", camtest::qrFrame("http://127.0.0.1/item?id=7"), "http://127.0.0.1/item?id=7"},
        {"QR, first of a series", firstOfSeries, "first half|"},
        {"QR, second of a series", secondOfSeries, ""},
    };
    computerList({kScan});
    for (const Case& c : cases) {
        camtest::FrameFolder folder;
        folder.add(c.frame);
        camtest::ScanSourceEnv env(folder.path());
        const auto r = startAtReader();
        ASSERT_NE(r, nullptr) << c.name;
        ASSERT_TRUE(camtest::feedUntil(r, [&] { return !s.modes.computer.messArray.isEmpty(); })) << c.name;
        EXPECT_EQ(s.modes.computer.messArray, QStringList{c.text}) << c.name;
        EXPECT_EQ(s.exchange->socketData(), "{" + c.text + "}\r\n") << c.name;
        EXPECT_TRUE(r->isBeingDismissed()) << c.name;
        letReaderGo();
        EXPECT_EQ(s.modalViewController(), nullptr) << c.name;
        app.dismissAllAlerts();
    }
}

TEST_F(Reader, TwoCodesInOneFrameAppendOneValueTheFirstOfTheSet)
{
    // zbar's symbols lead the set, so the EAN-13 at the bottom is taken, not
    // the QR code above it.
    testsupport::GreyFrame frame(640, 480);
    camtest::drawQr(frame, *testsupport::encodeText("qr above", 'M'), 320, 110);
    camtest::drawBars(frame, camtest::ean13("590123412345"), 170, 280, 3, 150);
    frames.add(frame);
    computerList({kScan});
    const auto r = startAtReader();
    ASSERT_TRUE(camtest::feedUntil(r, [&] { return !s.modes.computer.messArray.isEmpty(); }));
    camtest::feedOneFrame(r);
    camtest::feedOneFrame(r);
    EXPECT_EQ(s.modes.computer.messArray, QStringList{"5901234123457"});
    EXPECT_EQ(s.exchange->socketData(), QStringLiteral("{5901234123457}\r\n"));
    EXPECT_EQ(r->counters().reports, 1u);
}

TEST_F(Reader, InterleavedTwoOfFiveIsNeverReadTheFollowingCode128Is)
{
    frames.add(camtest::barcodeFrame(camtest::interleaved2of5("1234567890")));
    frames.add(camtest::barcodeFrame(camtest::code128B("after-i25")));
    computerList({kScan});
    const auto r = startAtReader();

    // The first frame, the Interleaved 2 of 5 one, is scanned and gives nothing.
    camtest::feedOneFrame(r);
    EXPECT_EQ(r->counters().decoded, 1u);
    EXPECT_EQ(r->counters().reports, 0u);
    EXPECT_TRUE(s.modes.computer.messArray.isEmpty());
    EXPECT_FALSE(r->isBeingDismissed());

    ASSERT_TRUE(camtest::feedUntil(r, [&] { return !s.modes.computer.messArray.isEmpty(); }));
    EXPECT_EQ(s.modes.computer.messArray, QStringList{"after-i25"});
    EXPECT_EQ(r->counters().reports, 1u);
}

TEST_F(Reader, CancelEndsTheWalkWithTheValuesOneShort)
{
    frames.add(camtest::qrFrame("never taken"));
    computerList({"TAB", kScan, "ENTER"});
    const auto r = startAtReader();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(s.modes.computer.messArray, QStringList{"TAB"});

    pressCancel(*r);
    EXPECT_TRUE(r->isBeingDismissed());
    EXPECT_FALSE(s.walkWaiting());
    pressCancel(*r);  // a second tap on the leaving reader does nothing
    for (int i = 0; i < 5; ++i) {
        camtest::feedOneFrame(r);
    }
    EXPECT_EQ(r->counters().received, 0u);  // the source stopped with the dismissal
    EXPECT_EQ(s.modes.computer.messArray, QStringList{"TAB"});
    EXPECT_FALSE(s.exchange->socketData().has_value());
    EXPECT_EQ(s.modalViewController(), nullptr);  // the 0.3 s went by while feeding
    const std::weak_ptr<camera::ReaderController> gone = r;
    const_cast<std::shared_ptr<camera::ReaderController>&>(r).reset();
    EXPECT_TRUE(gone.expired());

    // The next start begins again and reads the code this time.
    const auto again = startAtReader();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(s.modes.computer.messArray, QStringList{"TAB"});
    ASSERT_TRUE(camtest::feedUntil(again, [&] { return s.modes.computer.messArray.size() == 3; }));
    EXPECT_EQ(s.exchange->socketData(), QStringLiteral("[9]{never taken}[13]\r\n"));
}

TEST_F(Reader, WebModeWritesTheWebSetOnly)
{
    frames.add(camtest::qrFrame("web-42"));
    const QString base = webList({kScan});
    s.modes.computer.messArray = {"computer value"};
    const auto r = startAtReader();
    ASSERT_TRUE(camtest::feedUntil(r, [&] { return !app.web().messArray().isEmpty(); }));
    EXPECT_EQ(app.web().messArray(), QStringList{"web-42"});
    EXPECT_TRUE(s.modes.computer.messArray.isEmpty());  // emptied by the start, untouched since
    ASSERT_TRUE(s.webDelivery->realUrl().has_value());
    EXPECT_EQ(*s.webDelivery->realUrl(), base + "web-42");
    EXPECT_FALSE(s.exchange->socketData().has_value());
}

TEST_F(Reader, QrTextWithLineBreaksAndBracesArrivesUnchanged)
{
    const QString text = QStringLiteral("{order:1}\r\n[x]\ny");
    frames.add(camtest::qrFrame(text.toStdString()));
    computerList({kScan, "TAB"});
    const auto r = startAtReader();
    ASSERT_TRUE(camtest::feedUntil(r, [&] { return !s.modes.computer.messArray.isEmpty(); }));
    EXPECT_EQ(s.modes.computer.messArray, QStringList({text, "TAB"}));
    // Escaped in the data line only.
    EXPECT_EQ(s.exchange->socketData(), QStringLiteral("{/*LB*/order:1/*RB*//*RT*//*NL*//*LM*/x/*RB*//*NL*/y}[9]\r\n"));
}

TEST_F(Reader, SecondReaderInARowIsPresentedAfterTheFirstHasGone)
{
    // Web mode with the loop on: the main screen shows again between the two
    // readers, and that must not restart the walk that waits at the second.
    frames.add(camtest::qrFrame("one"));
    webList({kScan, kScan});
    app.web().setRepeat(1);
    const auto first = startAtReader();
    ASSERT_NE(first, nullptr);
    const uint64_t walk = s.walk->walkId();

    ASSERT_TRUE(camtest::feedUntil(first, [&] { return !app.web().messArray().isEmpty(); }));
    EXPECT_EQ(app.web().messArray(), QStringList{"one"});
    // The walk already waits at the second reader, which waits for the first to leave.
    EXPECT_TRUE(s.walkWaiting());
    EXPECT_TRUE(s.capture->zbarReaderPending);
    EXPECT_EQ(reader(), first);
    EXPECT_TRUE(first->isBeingDismissed());
    EXPECT_EQ(s.modalViewController(), first.get());

    advance(0.25);
    EXPECT_EQ(s.modalViewController(), first.get());
    advance(0.1);
    const auto second = reader();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(s.modalViewController(), second.get());
    EXPECT_FALSE(s.capture->zbarReaderPending);
    EXPECT_FALSE(first->presentingViewController());
    EXPECT_NE(toolbarOf(*second), nullptr);

    advance(0.5);  // a web-loop restart would have fallen due by now
    EXPECT_EQ(s.walk->walkId(), walk);
    EXPECT_EQ(app.web().messArray(), QStringList{"one"});
    ASSERT_TRUE(camtest::feedUntil(second, [&] { return app.web().messArray().size() == 2; }));
    EXPECT_EQ(app.web().messArray(), QStringList({"one", "one"}));
    EXPECT_EQ(s.walk->walkId(), walk);
    EXPECT_TRUE(s.webDelivery->realUrl().has_value());
}

TEST_F(Reader, ReadersOfAFolderTakeItsPicturesInTurn)
{
    // One camera over a stack of pictures: the second reader of the walk
    // goes on with the picture after the one the first reader read; after
    // the last picture comes the first again.
    frames.add(camtest::qrFrame("first"));
    frames.add(camtest::qrFrame("second"));
    computerList({kScan, kScan, kScan});
    app.tapStart();
    for (int value = 1; value <= 3; ++value) {
        ASSERT_TRUE(testsupport::pumpUntil(
            [&] {
                advance(0.05);
                return reader() && !reader()->isBeingDismissed();
            },
            5000))
            << value;
        ASSERT_TRUE(camtest::feedUntil(reader(), [&] { return s.modes.computer.messArray.size() == value; })) << value;
    }
    EXPECT_EQ(s.modes.computer.messArray, QStringList({"first", "second", "first"}));
    EXPECT_EQ(s.exchange->socketData(), QStringLiteral("{first}{second}{first}\r\n"));
}

TEST_F(Reader, SourcesWithoutFramesSayWhyOnTheReaderScreen)
{
    // Damaged videos play no frame and may report no error; folders and
    // pictures that hold nothing readable. Each says so within a few seconds.
    std::vector<testsupport::GreyFrame> pictures(10, camtest::qrFrame("clip", 160, 120));
    const QByteArray avi = camtest::mjpegAvi(pictures, 10);
    QByteArray garbled = avi;
    for (qsizetype i = 400; i < garbled.size() - 200; ++i) {
        garbled[i] = char(i * 7);
    }
    QTemporaryDir dir;
    const QDir d(dir.path());
    auto file = [&](const QString& name, const QByteArray& bytes) {
        QFile f(d.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return d.filePath(name);
    };
    d.mkdir("empty");
    d.mkdir("texts");
    file("texts/notes.txt", "no picture");
    d.mkdir("cut");
    QFile png(frames.add(camtest::qrFrame("whole")));
    ASSERT_TRUE(png.open(QIODevice::ReadOnly));
    const QByteArray wholePng = png.readAll();
    file("cut/a.png", wholePng.left(wholePng.size() / 3));
    struct Case {
        QString source;
        QString title;
    };
    const Case cases[] = {
        {file("header-only.avi", avi.left(300)), QStringLiteral("无法播放扫描源")},
        {file("garbled.avi", garbled), QStringLiteral("无法播放扫描源")},
        {file("noise.mp4", QByteArray(4096, 'x')), QStringLiteral("无法播放扫描源")},
        {d.filePath("empty"), QStringLiteral("扫描源中没有图片")},
        {d.filePath("texts"), QStringLiteral("扫描源中没有图片")},
        {file("cut.png", wholePng.left(wholePng.size() / 3)), QStringLiteral("扫描源中没有可读的图片")},
        {d.filePath("cut"), QStringLiteral("扫描源中没有可读的图片")},
    };
    computerList({kScan});
    for (const Case& c : cases) {
        camtest::ScanSourceEnv env(c.source);
        const auto r = startAtReader();
        ASSERT_NE(r, nullptr) << c.source.toStdString();
        // A few seconds (the video player works on real time meanwhile).
        for (int i = 0; i < 40 && r->preview()->shownProblem().isEmpty(); ++i) {
            advance(0.1);
            testsupport::pumpFor(20);
        }
        EXPECT_EQ(r->preview()->shownProblem().title, c.title) << c.source.toStdString();
        EXPECT_FALSE(r->preview()->shownProblem().detail.isEmpty()) << c.source.toStdString();
        EXPECT_EQ(r->counters().received, 0u) << c.source.toStdString();
        pressCancel(*r);
        EXPECT_FALSE(s.walkWaiting());
        letReaderGo();
        EXPECT_EQ(s.modalViewController(), nullptr);
    }
}

TEST_F(Reader, WaitingReaderAlsoComesWhenThePreviousOneLeftByOtherMeans)
{
    // The first reader is sent away without our dismissal (so no completion
    // of ours runs when it has gone); the second still comes once it has.
    frames.add(camtest::qrFrame("unused"));
    computerList({kScan, kScan});
    const auto first = startAtReader();
    ASSERT_NE(first, nullptr);
    first->dismissModalViewControllerAnimated(true);
    s.readerDidFinishPickingResults(nullptr, {QString("typed in")});
    EXPECT_EQ(s.modes.computer.messArray, QStringList{"typed in"});
    EXPECT_TRUE(s.capture->zbarReaderPending);
    EXPECT_TRUE(s.walkWaiting());

    advance(0.25);
    EXPECT_EQ(s.modalViewController(), first.get());  // still leaving
    advance(0.2);
    const auto second = reader();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(s.modalViewController(), second.get());
    EXPECT_FALSE(s.capture->zbarReaderPending);
}

TEST_F(Reader, SymbolThatIsNoUtf8IsSkippedAndTheReaderGoesOn)
{
    frames.add(camtest::nonUtf8QrFrame());
    frames.add(camtest::barcodeFrame(camtest::code128B("good one")));
    computerList({kScan});
    const auto r = startAtReader();

    camtest::feedOneFrame(r);
    EXPECT_EQ(r->counters().reports, 1u);  // reported, and ignored
    EXPECT_TRUE(s.modes.computer.messArray.isEmpty());
    EXPECT_FALSE(r->isBeingDismissed());
    EXPECT_TRUE(s.walkWaiting());

    ASSERT_TRUE(camtest::feedUntil(r, [&] { return !s.modes.computer.messArray.isEmpty(); }));
    EXPECT_EQ(s.modes.computer.messArray, QStringList{"good one"});
}

TEST_F(Reader, NoSecondValueOnceTheDismissalHasBegun)
{
    frames.add(camtest::qrFrame("a"));
    frames.add(camtest::qrFrame("b"));
    frames.add(camtest::barcodeFrame(camtest::code128B("c")));
    computerList({kScan, kManual});
    const auto r = startAtReader();

    // Frames come far faster than they are decoded: while the worker holds
    // the first, each newer frame takes the waiting place of the one before.
    for (int i = 0; i < 30; ++i) {
        advance(camtest::kFrameInterval);
    }
    EXPECT_EQ(r->counters().received, 30u);
    EXPECT_EQ(r->counters().dropped, 28u);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !s.modes.computer.messArray.isEmpty(); }));
    for (int i = 0; i < 10; ++i) {
        camtest::feedOneFrame(r);
    }
    EXPECT_EQ(s.modes.computer.messArray, QStringList{"a"});
    EXPECT_EQ(r->counters().reports, 1u);
    EXPECT_NE(alertTitled(QStringLiteral("请输入手动数据")), nullptr);

    // Dismissal begun while a frame is being decoded: its result is not reported.
    app.dismissAllAlerts();
    letReaderGo();
    const auto next = startAtReader();
    ASSERT_NE(next, nullptr);
    advance(camtest::kFrameInterval);
    ASSERT_TRUE(next->isDecoding());
    pressCancel(*next);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !next->isDecoding(); }));
    testsupport::pumpFor(20);
    EXPECT_EQ(next->counters().decoded, 1u);
    EXPECT_EQ(next->counters().reports, 0u);
    EXPECT_TRUE(s.modes.computer.messArray.isEmpty());
}

TEST_F(Reader, WithoutCameraOrSourceTheReaderSaysSoAndStaysCancellable)
{
    if (!QMediaDevices::videoInputs().isEmpty()) {
        GTEST_SKIP() << "this machine has a camera";
    }
    computerList({kScan});
    struct Case {
        QString source;
        QString title;
    };
    const Case cases[] = {
        {QString(), QStringLiteral("未找到摄像头")},
        {frames.path() + "/no-such-file.png", QStringLiteral("找不到扫描源")},
    };
    for (const Case& c : cases) {
        camtest::ScanSourceEnv env(c.source);
        const auto r = startAtReader();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->preview()->shownProblem().title, c.title);
        if (c.source.isNull()) {
            EXPECT_TRUE(r->preview()->shownProblem().detail.contains("--scan-source"));
            EXPECT_TRUE(r->preview()->shownProblem().detail.contains("SCANPAD_SCAN_SOURCE"));
        }
        pressCancel(*r);
        EXPECT_TRUE(r->isBeingDismissed());
        EXPECT_FALSE(s.walkWaiting());
        letReaderGo();
        EXPECT_EQ(s.modalViewController(), nullptr);
    }
}

TEST_F(Reader, ScreenShowsTheFramesOverTheWholeScreenAndTheBarAtTheBottom)
{
    // A code the reader never takes, so that it stays on screen.
    frames.add(camtest::barcodeFrame(camtest::interleaved2of5("1234567890")));
    computerList({kManual, kScan});
    app.tapStart();
    app.confirmPrompt("m");
    const auto r = reader();
    ASSERT_NE(r, nullptr);
    camtest::feedOneFrame(r);
    testsupport::pumpFor(450);  // the slide in runs in real time
    EXPECT_FALSE(r->preview()->shownFrame().isNull());

    const QImage shot = app.window().grabImage(1.0);
    ASSERT_EQ(shot.size(), QSize(320, 480));
    shot.save(QStringLiteral(SCANPAD_BINARY_DIR "/camera-reader.png"));
    // The reader covers the status bar's place: no clock, no battery there ...
    int brightest = 0;
    for (int x = 0; x < 320; ++x) {
        brightest = std::max(brightest, qGray(shot.pixel(x, 10)));
    }
    EXPECT_LT(brightest, 10);
    // ... the whole 640 x 480 frame shows at half size, 120 to 360 down, with
    // its bars (x 171 to 468 in the frame) across the middle ...
    EXPECT_LT(qGray(shot.pixel(160, 110)), 10);
    EXPECT_GT(qGray(shot.pixel(160, 130)), 200);
    EXPECT_GT(qGray(shot.pixel(80, 240)), 200);
    EXPECT_GT(qGray(shot.pixel(240, 240)), 200);
    int dark = 0;
    for (int x = 84; x < 236; ++x) {
        dark += qGray(shot.pixel(x, 240)) < 100 ? 1 : 0;
    }
    EXPECT_GT(dark, 40);
    // ... and the black bar covers the bottom 40 points, its last rows included.
    for (int y : {442, 460, 478}) {
        EXPECT_LT(qGray(shot.pixel(3, y)), 90) << y;
    }
}

}  // namespace

namespace {

TEST(ReaderRealTime, TwoReadersInARowOnTheRealEventLoop)
{
    // Frames, decodes, dismissals and the second presentation all on their
    // own time, as in the app.
    camtest::FrameFolder frames;
    frames.add(camtest::qrFrame("live"));
    camtest::ScanSourceEnv source{frames.path()};
    testsupport::AppHarnessOptions options;
    options.manualScheduler = false;
    testsupport::AppHarness app(options);
    BarcodeViewController& s = app.screen();
    app.chooseComputerMode();
    s.modes.computer.ipStr = QStringLiteral("127.0.0.1");
    s.modes.computer.currPort = QString::number(testsupport::FakeReceiver::closedPort());
    app.addParameter(kScan);
    app.addParameter(kScan);

    app.tapStart();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return s.exchange->socketData().has_value(); }, 20000));
    EXPECT_EQ(s.modes.computer.messArray, QStringList({"live", "live"}));
    EXPECT_EQ(s.exchange->socketData(), QStringLiteral("{live}{live}\r\n"));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return s.modalViewController() == nullptr; }, 5000));
    EXPECT_TRUE(s.capture->zbarReader.expired());
}

}  // namespace

namespace {

// A source that hands out frames only when told to.
class HandFedSource : public camera::FrameSource {
public:
    void start() override { ++starts; }
    void stop() override {}
    void give(const QImage& frame) { emit frameReady(frame); }
    int starts = 0;
};

TEST(ReaderNoFrames, TheMessageComesAfterAFewSilentSecondsAndGoesWithTheFirstFrame)
{
    testsupport::ManualScheduler clock;
    auto owned = std::make_unique<HandFedSource>();
    HandFedSource* source = owned.get();
    auto reader = std::make_shared<camera::ReaderController>(std::move(owned));
    reader->viewWillAppear(false);
    ASSERT_EQ(source->starts, 1);

    clock.advance(2.5);
    EXPECT_TRUE(reader->preview()->shownProblem().isEmpty());  // not yet
    clock.advance(1.0);
    EXPECT_EQ(reader->preview()->shownProblem().title, QStringLiteral("无法播放扫描源"));

    QImage frame(64, 48, QImage::Format_Grayscale8);
    frame.fill(128);
    source->give(frame);
    EXPECT_TRUE(reader->preview()->shownProblem().isEmpty());
    EXPECT_FALSE(reader->preview()->shownFrame().isNull());

    // Shown again: frames again within the time, no message however long after.
    reader->viewWillDisappear(false);
    reader->viewWillAppear(false);
    clock.advance(1.0);
    source->give(frame);
    clock.advance(10.0);
    EXPECT_TRUE(reader->preview()->shownProblem().isEmpty());
}

TEST(ReaderRealTime, ReadersOfAFolderOnTheRealEventLoopTakeItsPicturesInTurn)
{
    // Frames come every tenth of a second while a frame is being scanned:
    // the next reader goes on after the picture read, not after the last
    // one handed out.
    camtest::FrameFolder frames;
    frames.add(camtest::qrFrame("one"));
    frames.add(camtest::qrFrame("two"));
    camtest::ScanSourceEnv source{frames.path()};
    testsupport::AppHarnessOptions options;
    options.manualScheduler = false;
    testsupport::AppHarness app(options);
    BarcodeViewController& s = app.screen();
    app.chooseComputerMode();
    s.modes.computer.ipStr = QStringLiteral("127.0.0.1");
    s.modes.computer.currPort = QString::number(testsupport::FakeReceiver::closedPort());
    app.addParameter(kScan);
    app.addParameter(kScan);

    app.tapStart();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return s.exchange->socketData().has_value(); }, 20000));
    EXPECT_EQ(s.exchange->socketData(), QStringLiteral("{one}{two}\r\n"));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return s.modalViewController() == nullptr; }, 5000));
}

}  // namespace
