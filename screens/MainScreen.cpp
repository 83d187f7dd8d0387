// The main screen's construction, layout and reappearance.
#include <QStringList>

#include "platform/foundation/Log.h"
#include "platform/foundation/Resources.h"
#include "platform/foundation/Scheduler.h"
#include "platform/ui/NavigationController.h"
#include "screens/BarcodeViewController.h"

namespace {

ui::Button* makeImageButton(ui::Rect frame, const char* picture)
{
    auto* button = new ui::Button(frame);
    button->setBackgroundImage(foundation::imageNamed(QString::fromUtf8(picture)));
    return button;
}

}  // namespace

BarcodeViewController::BarcodeViewController() = default;

BarcodeViewController::~BarcodeViewController()
{
    // The socket first: it must not call back into a half-destroyed screen.
    tcpSocket.reset();
    // The views this screen keeps in fields of its own, out of whatever view
    // they stand in, before the view tree goes.
    if (switchView) {
        switchView->removeFromSuperview();
    }
    if (textView) {
        textView->removeFromSuperview();
    }
    if (httpTViewOwner) {
        httpTViewOwner->removeFromSuperview();
    }
    switchView.reset();
    textView.reset();
    httpTView = nullptr;
    httpTViewOwner.reset();
}

void BarcodeViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    ui::View* root = view();

    maximumLabelSize = {290, 460};

    root->addSubview(new ui::ImageView({0, 0, 320, 460}, foundation::imageNamed("条纹背景.png")));

    tcpSection = QStringList{"局域网IP地址", "端   口   号"};
    tcpArray = QStringList{"拍摄条码", "固定数据", "手动数据", "TAB", "ENTER", "SPACE", "BACKSPASE", "ESC",
                           "INSERT", "DELETE", "HOME", "END", "PAGEUP", "PAGEDOWN", "UP", "DOWN", "LEFT",
                           "RIGHT", "CTRL+C", "CTRL+V", "ALT+F4", "CTRL+A", "CTRL+Z"};
    explainArray = QStringList{"(条形码或二维码)", "(任意文字或者数字)", "", "(跳格键)", "(回车键)",
                               "(空格键)", "(向前删除键)", "(取消键)", "(插入键)", "(向后删除键)",
                               "(显示当前窗口的顶端)", "(显示当前窗口的底端)", "(上翻键)", "(下翻键)",
                               "(向上键)", "(向下键)", "(向左键)", "(向右键)", "(复制键)", "(粘贴键)",
                               "(关闭键)", "(全选键)", "(撤销键)"};
    httpexplainArray = QStringList{"(条形码或二维码)", "(任意文字或者数字)", ""};

    textView = std::make_unique<ui::TextView>(ui::Rect{21, 45, 240, 100});
    textView->setKeptByOwner(true);
    textView->setFontSize(17);
    textView->setCornerRadius(6);
    textView->setClipsToBounds(true);
    textView->setHidden(true);

    topImageView = new ui::ImageView({0, 0, 320, 44}, foundation::imageNamed("上边栏.png"));
    topImageView->setUserInteractionEnabled(true);

    tcpButton = makeImageButton({0, 0, 160, 44}, "传送到电脑正常.png");
    tcpButton->setTag(1);
    tcpButton->addTarget(ui::ControlEvent::TouchUpInside, [this](ui::Control* sender) { tcpMethod(sender); });

    httpButton = makeImageButton({160, 0, 160, 44}, "传送到网页按下.png");
    httpButton->setTag(2);
    httpButton->addTarget(ui::ControlEvent::TouchUpInside, [this](ui::Control* sender) { tcpMethod(sender); });

    topImageView->addSubview(tcpButton);
    topImageView->addSubview(httpButton);
    root->addSubview(topImageView);

    initPicker();

    addCell = makeImageButton({225, 50, 86, 23}, "添加参数.png");
    addCell->addTarget(ui::ControlEvent::TouchUpInside, [this](ui::Control* sender) { addCellMethod(sender); });
    root->addSubview(addCell);

    helpBtn = makeImageButton({115, 46, 88, 32}, "帮助.png");
    helpBtn->addTarget(ui::ControlEvent::TouchUpInside, [this] { help(); });
    root->addSubview(helpBtn);

    editButton = makeImageButton({8, 48, 87, 27}, "清空参数.png");
    editButton->addTarget(ui::ControlEvent::TouchUpInside, [this] { setAgain(); });
    root->addSubview(editButton);

    // The busy overlay lies over the whole navigation view (the navigation bar
    // included); without a navigation controller, over this screen's view.
    ui::View* overlayHost = navigationController() ? navigationController()->view() : root;
    hudView = ui::BusyOverlay::showAddedTo(overlayHost, true);
    hudView->setHidden(true);

    tcpSocket = std::make_unique<net::TcpSocket>(this);

    switchView = std::make_unique<ui::Switch>(ui::Rect{213, 6, 100, 28});
    switchView->setKeptByOwner(true);
    switchView->setOn(repeat == 1);
    switchView->addTarget(ui::ControlEvent::ValueChanged, [this](ui::Control* sender) { switchAction(sender); });

    isTcpOrHttp = 1;

    initMainLayout();

    linkTView->setDelegate(this);
    linkTView->setDataSource(this);

    getData();
    linkTView->reloadData();
}

void BarcodeViewController::initMainLayout()
{
    ui::View* root = view();

    auto* start = new ui::Button({0, 80, 320, 50});
    start->setImage(foundation::imageNamed("点击这里开始录入大.png"));
    start->addTarget(ui::ControlEvent::TouchUpInside, [this] { setMethod(); });
    root->addSubview(start);

    linkTView = new ui::TableView({0, 140, 320, 330}, ui::TableViewStyle::Grouped);
    linkTView->setTag(1);
    root->addSubview(linkTView);

    httpTViewOwner = std::make_unique<MyHttpTableView>(ui::Rect{0, 140, 320, 330});
    httpTViewOwner->setKeptByOwner(true);
    httpTView = httpTViewOwner.get();
    httpTView->setClickDelegate(this);
}

void BarcodeViewController::viewWillAppear(bool /*animated*/)
{
    if (navigationController()) {
        navigationController()->setNavigationBarHidden(true, false);
    }
    // In web mode with the web loop on, the next walk starts shortly after
    // the screen shows again (after the in-app page a delivery opened). Not
    // while a walk of our own is still under way (a pending prompt, reader or
    // delivery): that walk goes on by itself. And not when the camera reader
    // has just left: either the walk goes on from its result, or the user
    // cancelled it, and a restart would bring the reader straight back with
    // no way to reach the loop switch.
    if (isTcpOrHttp == 0 && httpTView && httpTView->repeat == 1 && !walkWaiting() && !deliveryRunning &&
        !isAppearingAfterModalDismissal()) {
        std::weak_ptr<ui::ViewController> self = weak_from_this();
        foundation::Scheduler::main().after(0.15, [self] {
            if (auto screen = self.lock()) {
                static_cast<BarcodeViewController*>(screen.get())->xunhuan();
            }
        });
    }
}

void BarcodeViewController::xunhuan()
{
    setMethod();
}

void BarcodeViewController::viewDidUnload()
{
    ui::ViewController::viewDidUnload();
}

bool BarcodeViewController::shouldAutorotateToInterfaceOrientation(int orientation)
{
    return orientation == ui::Portrait;
}
