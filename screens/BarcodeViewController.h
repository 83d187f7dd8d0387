// The main screen: the root of the navigation stack for the whole run. It
// holds both modes' parameter sets (modes), draws them (the computer-mode
// table linkTView, the web-mode view httpTView), routes the taps of its
// buttons, picker and alerts, and shows what the walk and the deliveries ask
// for (delivery::Presenter). The walk and both deliveries are objects of
// delivery/; the methods here with their names are short calls into them.
//
//   screens/MainScreen.cpp         construction, layout, reappearance, the presenter, saveData / getData
//   screens/MainCommands.cpp       tcpMethod, setAgain, help, addCellMethod, switchAction, switchEnable,
//                                  clickHttpMethod, saveMethod
//   screens/Prompts.cpp            showAlertView, alertViewClickedButtonAtIndex (one function per tag)
//   screens/ParameterPicker.cpp    initPicker, showPickerView, hidePickerView, pickerDone, pickerCancel
//   screens/ComputerModeTable.cpp  linkTView's data source and delegate
//   screens/CameraCapture.cpp      the camera reader
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "delivery/ModeSets.h"
#include "delivery/Presenter.h"
#include "delivery/ReceiverExchange.h"
#include "delivery/Walk.h"
#include "delivery/WebDelivery.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BusyOverlay.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/ViewController.h"
#include "screens/CameraCapture.h"
#include "screens/ClickHttpTableViewDelegate.h"
#include "screens/ClickSaveDelegate.h"
#include "screens/ComputerModeTable.h"
#include "screens/MyHttpTableView.h"
#include "screens/ParameterPicker.h"

class BarcodeViewController : public ui::ViewController,
                              public ui::AlertViewDelegate,
                              public ClickSaveDelegate,
                              public ClickHttpTableViewDelegate,
                              public delivery::Presenter {
public:
    BarcodeViewController();
    ~BarcodeViewController() override;

    // --- screen life (MainScreen.cpp)
    void viewDidLoad() override;
    void initMainLayout();
    void viewWillAppear(bool animated) override;
    void xunhuan();
    bool shouldAutorotateToInterfaceOrientation(int orientation) override;

    // --- the walk and the deliveries
    void setMethod() { walk->setMethod(); }
    void fuckyou() { walk->fuckyou(); }
    void sendTcpSocketData() { exchange->sendTcpSocketData(); }    // the computer-mode resend button
    void sendHttpData() override { webDelivery->sendHttpData(); }  // the web-mode resend button
    void loadWebViews() override { webDelivery->loadWebViews(); }
    bool walkWaiting() const { return walk->waiting(); }
    bool deliveryRunning() const { return walk->deliveryRunning(); }

    // --- the camera reader (CameraCapture.cpp)
    void showZBarReader() { capture->showZBarReader(); }
    void readerDidFinishPickingResults(ui::ViewController* reader,
                                       const std::vector<std::optional<QString>>& symbolTexts)
    {
        capture->readerDidFinishPickingResults(reader, symbolTexts);
    }
    void zbarCancelMethod() { capture->zbarCancelMethod(); }

    // --- prompts and alert dispatch (Prompts.cpp)
    void showAlertView(unsigned tag);
    void alertViewClickedButtonAtIndex(ui::AlertView* alertView, int buttonIndex) override;

    // --- commands (MainCommands.cpp)
    void tcpMethod(ui::Control* sender);
    void setAgain();
    void help();
    void addCellMethod(ui::Control* sender);
    void switchAction(ui::Control* sender);
    bool switchEnable() override;
    void clickHttpMethod() override;
    void saveMethod(uint32_t whichOne, const QString& saveData) override;

    // --- parameter picker (ParameterPicker.cpp)
    void initPicker();
    void showPickerView();
    void hidePickerView();
    void pickerDone();
    void pickerCancel();

    // --- settings files (MainScreen.cpp)
    void saveData();
    void getData();
    // Why the last save failed ("FILE: reason"); told by tellSaveFailure, in
    // an alert, when the window shows again.
    std::optional<QString> saveFailure;
    void tellSaveFailure();

    // --- what the walk and the deliveries ask for (MainScreen.cpp)
    void showMessage(const QString& message) override;
    void showSuccess(settings::Mode mode) override;
    void setBusy(bool busy) override;
    void reload(settings::Mode mode) override;
    void openPage(const QString& address) override;
    void askScan() override { showZBarReader(); }
    void askManual() override { showAlertView(0); }

    // --- both modes' parameter sets and the mode byte isTcpOrHttp.
    delivery::ModeSets modes;

    // --- views and controls. Views are held by the view tree (plain pointers
    // here) unless a unique_ptr says the screen owns them.
    ui::ImageView* topImageView = nullptr;
    ui::BusyOverlay* hudView = nullptr;
    ui::Button* tcpButton = nullptr;
    ui::Button* httpButton = nullptr;
    ui::TableView* linkTView = nullptr;
    std::unique_ptr<MyHttpTableView> httpTViewOwner;  // kept by owner; put into the view in web mode
    MyHttpTableView* httpTView = nullptr;             // == httpTViewOwner.get()
    ui::Button* addCell = nullptr;
    ui::Button* helpBtn = nullptr;
    ui::Button* editButton = nullptr;
    ui::View* pickerView = nullptr;
    ui::PickerView* datePicker = nullptr;
    uint32_t currRow = 0;                    // the picker row last picked
    std::unique_ptr<ui::TextView> textView;  // the shared text box of both prompts; kept by owner
    std::unique_ptr<ui::Switch> switchView;  // the computer-mode loop switch; kept by owner

    // --- the objects the screen works with, made by viewDidLoad.
    std::unique_ptr<delivery::ReceiverExchange> exchange;  // owns the one TCP socket
    std::unique_ptr<delivery::WebDelivery> webDelivery;
    std::unique_ptr<delivery::Walk> walk;
    std::unique_ptr<CameraCapture> capture;
    std::unique_ptr<ComputerModeTable> computerTable;  // linkTView's data source and delegate
    std::unique_ptr<ParameterPickerRows> pickerRows;   // datePicker's data source and delegate

private:
    // The answers to the alerts, one per tag.
    void successAlertDismissed();
    void fixedTextConfirmed();
    void manualPromptAnswered(ui::AlertView& prompt, int buttonIndex);
};
