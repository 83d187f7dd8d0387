// The main screen's construction, layout and reappearance; what it shows for
// the walk and the deliveries; and the settings files' save and load.
#include "delivery/Messages.h"
#include "platform/foundation/Documents.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Resources.h"
#include "platform/foundation/Scheduler.h"
#include "platform/ui/NavigationController.h"
#include "screens/BarcodeViewController.h"
#include "screens/MainScreenAlerts.h"
#include "screens/WebViewController.h"
#include "settings/SettingsFiles.h"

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
    // What calls back into the screen first: the walk, the reader, the
    // socket and the request.
    capture.reset();
    walk.reset();
    exchange.reset();
    webDelivery.reset();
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

    root->addSubview(new ui::ImageView({0, 0, 320, 460}, foundation::imageNamed("条纹背景.png")));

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

    // The walk and the deliveries on both sets; the exchange holds the one
    // TCP socket of the run.
    walk.reset();
    capture.reset();
    exchange = std::make_unique<delivery::ReceiverExchange>(modes.computer, *this);
    webDelivery = std::make_unique<delivery::WebDelivery>(modes.web, *this);
    walk = std::make_unique<delivery::Walk>(modes, *this, *exchange, *webDelivery);
    capture = std::make_unique<CameraCapture>(*this, *walk);

    switchView = std::make_unique<ui::Switch>(ui::Rect{213, 6, 100, 28});
    switchView->setKeptByOwner(true);
    switchView->setOn(modes.computer.repeat == 1);
    switchView->addTarget(ui::ControlEvent::ValueChanged, [this](ui::Control* sender) { switchAction(sender); });

    modes.isTcpOrHttp = 1;

    initMainLayout();

    computerTable =
        std::make_unique<ComputerModeTable>(modes.computer, *switchView, *this, *this, [this] { sendTcpSocketData(); });
    linkTView->setDelegate(computerTable.get());
    linkTView->setDataSource(computerTable.get());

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

    httpTViewOwner = std::make_unique<MyHttpTableView>(ui::Rect{0, 140, 320, 330}, modes.web);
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
    if (!modes.computerMode() && modes.web.repeat == 1 && !walkWaiting() && !deliveryRunning() &&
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

bool BarcodeViewController::shouldAutorotateToInterfaceOrientation(int orientation)
{
    return orientation == ui::Portrait;
}

void BarcodeViewController::showMessage(const QString& message)
{
    auto* alert = new ui::AlertView(alerts::kTitle, message, nullptr, alerts::kOk, {});
    alert->show();
}

void BarcodeViewController::showSuccess(settings::Mode mode)
{
    const bool web = mode == settings::Mode::Web;
    auto* alert =
        new ui::AlertView(alerts::kTitle, web ? delivery::messages::kSentToWeb : delivery::messages::kSentToReceiver,
                          this, alerts::kOk, {});
    alert->setTag(alerts::kSuccessAlertTag);
    if (web) {
        alert->setTransformTranslation(0, 10);
    }
    alert->show();
}

void BarcodeViewController::setBusy(bool busy)
{
    hudView->setHidden(!busy);
}

void BarcodeViewController::reload(settings::Mode mode)
{
    if (mode == settings::Mode::Computer) {
        linkTView->reloadData();
    } else {
        httpTView->httpTableView()->reloadData();
    }
}

void BarcodeViewController::openPage(const QString& address)
{
    auto page = std::make_shared<WebViewController>();
    page->setUrlString(address);
    if (navigationController()) {
        navigationController()->pushViewController(page, true);
    }
}

void BarcodeViewController::saveData()
{
    if (std::optional<QString> failure =
            settings::saveParameterSets(foundation::documentsFolder(), modes.computer, modes.web)) {
        foundation::log("---%s: the settings could not be saved: %s", __func__, failure->toUtf8().constData());
        saveFailure = std::move(failure);
    } else {
        saveFailure.reset();
    }
}

void BarcodeViewController::tellSaveFailure()
{
    if (!saveFailure) {
        return;
    }
    const QString message = alerts::kSaveFailed + *saveFailure;
    saveFailure.reset();
    showMessage(message);
}

void BarcodeViewController::getData()
{
    settings::loadParameterSets(foundation::documentsFolder(), modes.computer, modes.web);
}
