// Pictures of the screens as a user sees them: the main screen in each mode,
// with the picker in, with a prompt, and the address editor. Written to
// $SCANPAD_SCREENSHOT_DIR when set (to look at them), else to a temporary
// folder; each must be a real picture of the 320 x 480 window at scale 2.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>

#include "support/AppHarness.h"

using testsupport::AppHarness;

namespace {

// Many colours: not a blank or single-colour window.
int distinctColours(const QImage& image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4) {
            colours.insert(image.pixel(x, y));
        }
    }
    return static_cast<int>(colours.size());
}

}  // namespace

TEST(Screenshots, MainScreenInEachStateAndTheEditor)
{
    QTemporaryDir temp;
    const QString folder = qEnvironmentVariableIsSet("SCANPAD_SCREENSHOT_DIR")
                               ? qEnvironmentVariable("SCANPAD_SCREENSHOT_DIR")
                               : temp.path();
    QDir().mkpath(folder);
    AppHarness app;
    BarcodeViewController& s = app.screen();
    s.saveMethod(0, QStringLiteral("192.168.1.20"));
    app.addParameter("拍摄条码");
    app.addParameter("TAB");
    app.addFixedParameter("仓库A");
    app.addParameter("ENTER");

    QStringList shots;
    auto shoot = [&](const QString& name) {
        app.settle(1.0);
        const QString path = QDir(folder).filePath(name);
        ASSERT_TRUE(app.screenshot(path)) << name.toStdString();
        shots << path;
    };
    shoot("main-computer.png");
    s.linkTView->scrollToRow({3, 1});
    shoot("main-computer-bottom.png");
    s.linkTView->scrollToRow({0, 0});

    app.chooseWebMode();
    s.saveMethod(3, QStringLiteral("https://www.bing.com/search?q="));
    app.addParameter("手动数据");
    shoot("main-web.png");

    app.openPicker();
    app.turnPickerTo("固定数据");
    shoot("picker-web.png");
    app.pressPickerCancel();
    app.chooseComputerMode();
    app.openPicker();
    app.turnPickerTo("TAB");
    shoot("picker-computer.png");
    app.pressPickerCancel();

    app.chooseWebMode();
    app.tapStart();
    ASSERT_NE(app.topAlert(), nullptr);
    s.textView->setText(QStringLiteral("手动输入的文字"));
    shoot("prompt-manual.png");
    app.pressAlertButton("终止录入");

    app.openPicker();
    app.turnPickerTo("固定数据");
    app.pressPickerAdd();
    s.textView->setText(QStringLiteral("每次都发送的文字"));
    shoot("prompt-fixed.png");
    app.pressAlertButton("确定录入");
    shoot("main-web-after-fixed.png");

    s.httpTView->httpTableView()->selectRowByUser({0, 0});
    shoot("editor-web.png");
    app.navigation().popViewControllerAnimated(false);
    app.settle(0.5);

    app.chooseComputerMode();
    s.linkTView->selectRowByUser({0, 0});
    shoot("editor-address.png");
    app.navigation().popViewControllerAnimated(false);
    app.settle(0.5);

    s.editButton->tap();
    shoot("main-computer-cleared.png");

    for (const QString& path : shots) {
        QImage image(path);
        ASSERT_FALSE(image.isNull()) << path.toStdString();
        EXPECT_EQ(image.size(), QSize(640, 960)) << path.toStdString();
        EXPECT_GT(distinctColours(image), 8) << path.toStdString();
    }
}
