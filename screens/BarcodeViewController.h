// The main screen, and the capture and delivery engine that runs on it.
//
// One class, its methods defined one file per concern:
//   delivery/StepRunner.cpp        setMethod, run (the walk)
//   delivery/Prompts.cpp           showAlertView, alertViewClickedButtonAtIndex, fuckyou
//   delivery/DataLine.cpp          linkSocket, changeChar, judge
//   delivery/ReceiverExchange.cpp  sendTcpSocketData, sendSocketData, socket callbacks
//   delivery/WebDelivery.cpp       linkHttp, sendHttpData, loadWebViews, request callbacks
//   delivery/CameraCapture.cpp     showZBarReader, the reader result callback, zbarCancelMethod
//   screens/MainScreen.cpp         construction, layout, reappearance
//   screens/MainCommands.cpp       tcpMethod, setAgain, help, addCellMethod, switchAction, switchEnable, clickHttpMethod
//   screens/ComputerModeTable.cpp  linkTView's data source and delegate, saveMethod
//   screens/ParameterPicker.cpp    initPicker, showPickerView, hidePickerView, pickerDone, pickerCancel
//   settings/SettingsFiles.cpp     saveData, getData
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "delivery/ModeSets.h"
#include "delivery/ReceiverProtocol.h"
#include "platform/camera/ReaderController.h"
#include "platform/net/FormRequest.h"
#include "platform/net/TcpSocket.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BusyOverlay.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/ViewController.h"
#include "screens/ClickHttpTableViewDelegate.h"
#include "screens/ClickSaveDelegate.h"
#include "screens/MyHttpTableView.h"
#include "screens/SettingsTableRows.h"

class BarcodeViewController : public ui::ViewController,
                              public ui::TableViewDataSource,
                              public ui::TableViewDelegate,
                              public ui::PickerViewDataSource,
                              public ui::PickerViewDelegate,
                              public ui::AlertViewDelegate,
                              public ClickSaveDelegate,
                              public ClickHttpTableViewDelegate,
                              public net::TcpSocketDelegate,
                              public net::FormRequestDelegate,
                              public camera::ReaderDelegate {
public:
    BarcodeViewController();
    ~BarcodeViewController() override;

    // --- screen life (screens/MainScreen.cpp)
    void viewDidLoad() override;
    void initMainLayout();
    void viewWillAppear(bool animated) override;
    void xunhuan();
    void viewDidUnload() override;
    bool shouldAutorotateToInterfaceOrientation(int orientation) override;

    // --- the walk (delivery/StepRunner.cpp)
    void setMethod();
    void run();

    // --- prompts and alert dispatch (delivery/Prompts.cpp)
    void showAlertView(unsigned tag);
    void alertViewClickedButtonAtIndex(ui::AlertView* alertView, int buttonIndex) override;
    void fuckyou();

    // --- data line (delivery/DataLine.cpp)
    void linkSocket();
    QString changeChar(const QString& text);
    unsigned judge(const QString& keyName);

    // --- receiver exchange (delivery/ReceiverExchange.cpp)
    void sendTcpSocketData();
    void sendSocketData();
    void socketDidConnectToHost(net::TcpSocket* socket, const QString& host, uint16_t port) override;
    void socketDidReadData(net::TcpSocket* socket, const QByteArray& data, long tag) override;
    void socketDidDisconnect(net::TcpSocket* socket, const QString& error) override;

    // --- web delivery (delivery/WebDelivery.cpp)
    void linkHttp();
    void sendHttpData() override;
    void loadWebViews() override;
    void requestFinished(net::FormRequest* request) override;
    void requestFailed(net::FormRequest* request, const QString& error) override;

    // --- camera capture (delivery/CameraCapture.cpp)
    void showZBarReader();
    // The reader result callback: the texts of the decoded symbols of one
    // report, in the result set's order (each the symbol's bytes up to the
    // first 0 byte, read as UTF-8; nullopt for a symbol that is no UTF-8).
    void readerDidFinishPickingResults(ui::ViewController* reader, const std::vector<std::optional<QString>>& symbolTexts);
    void zbarCancelMethod();
    // The reader's report: the texts of its result set, then the callback above.
    void readerControllerDidReadSymbols(camera::ReaderController* reader, const camera::ScanResultSet& results) override;
    // A reader asked for while another is on screen or leaving is presented
    // once that one has gone (the walk waits at it meanwhile): pending flag,
    // the presentation itself, and our dismissal, whose end presents it.
    bool zbarReaderPending = false;
    void presentZBarReader();
    void dismissZBarReader(ui::ViewController* reader);

    // --- commands (screens/MainCommands.cpp)
    void tcpMethod(ui::Control* sender);
    void setAgain();
    void help();
    void addCellMethod(ui::Control* sender);
    void switchAction(ui::Control* sender);
    bool switchEnable() override;
    void clickHttpMethod() override;

    // --- computer-mode table (screens/ComputerModeTable.cpp)
    int numberOfSectionsInTableView(ui::TableView* tableView) override;
    int numberOfRowsInSection(ui::TableView* tableView, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView* tableView, ui::IndexPath indexPath) override;
    QString titleForHeaderInSection(ui::TableView* tableView, int section) override;
    ui::View* viewForHeaderInSection(ui::TableView* tableView, int section) override;
    double heightForRowAtIndexPath(ui::TableView* tableView, ui::IndexPath indexPath) override;
    double heightForEveryRowInSection(ui::TableView* tableView, int section) override;
    void didSelectRowAtIndexPath(ui::TableView* tableView, ui::IndexPath indexPath) override;
    void saveMethod(uint32_t whichOne, const QString& saveData) override;

    // --- parameter picker (screens/ParameterPicker.cpp)
    void initPicker();
    void showPickerView();
    void hidePickerView();
    void pickerDone();
    void pickerCancel();
    int numberOfComponentsInPickerView(ui::PickerView* picker) override;
    int numberOfRowsInComponent(ui::PickerView* picker, int component) override;
    QString titleForRow(ui::PickerView* picker, int row, int component) override;
    void didSelectRow(ui::PickerView* picker, int row, int component) override;

    // --- settings files (settings/SettingsFiles.cpp)
    void saveData();
    void getData();
    // Why the last save failed ("FILE: reason"); told by tellSaveFailure, in
    // an alert, when the window shows again.
    std::optional<QString> saveFailure;
    void tellSaveFailure();

    // --- both modes' parameter sets and the mode byte isTcpOrHttp: the
    // computer-mode set is drawn by linkTView, the web-mode set by httpTView.
    delivery::ModeSets modes;

    // --- fields, in their declared order. Views are held by the view tree
    // (plain pointers here) unless a unique_ptr says the screen owns them.
    ui::ImageView* topImageView = nullptr;
    ui::BusyOverlay* hudView = nullptr;
    ui::Button* tcpButton = nullptr;
    ui::Button* httpButton = nullptr;
    ui::TableView* linkTView = nullptr;
    std::unique_ptr<MyHttpTableView> httpTViewOwner;  // kept by owner; put into the view in web mode
    MyHttpTableView* httpTView = nullptr;             // == httpTViewOwner.get()
    QStringList tcpSection;
    QStringList tcpArray;
    QStringList explainArray;
    QStringList httpexplainArray;
    ui::Button* addCell = nullptr;
    ui::Button* helpBtn = nullptr;
    ui::Button* editButton = nullptr;
    ui::Button* sendAgainBtn = nullptr;  // the newest resend header's button; not owned
    ui::View* pickerView = nullptr;
    ui::PickerView* datePicker = nullptr;
    uint32_t currRow = 0;
    std::unique_ptr<ui::TextView> textView;  // the shared text box of both prompts; kept by owner
    std::weak_ptr<ui::ViewController> zbarReader;
    std::unique_ptr<net::TcpSocket> tcpSocket;
    int8_t socketLink = 0;
    std::optional<QString> socketData;
    std::unique_ptr<ui::Switch> switchView;  // the computer-mode loop switch; kept by owner
    std::optional<QString> realUrl;
    settingsrows::CurrentSettingsRow currentSettingsRow;  // the computer info measured once per change
    ui::Size maximumLabelSize{0, 0};
    int8_t verSuc = 0;

    // --- walk bookkeeping of our own (see StepRunner.cpp): every start bumps
    // walkId; a reader result, prompt button or manual continuation that
    // belongs to an earlier walk is dropped. A wait also remembers the mode and
    // that mode's list generation when it began: a continuation after either
    // changed ends the walk without appending.
    uint64_t walkId = 0;
    struct PendingManual {  // one wait of a walk (reader, or the pause after a manual entry)
        uint64_t walkId = 0;
        int8_t mode = 0;
        uint64_t listGeneration = 0;
    };
    std::optional<PendingManual> pendingManual;  // between a confirmed manual entry and its continuation
    std::optional<PendingManual> readerWait;     // the walk waits at the camera reader
    uint64_t promptWalkId = 0;                   // the walk the open manual-data prompt belongs to (0: none)
    // A delivery is under way: set by run when it hands a walk to linkSocket /
    // linkHttp; cleared by the delivery when it ends (TCP: a reply, a refusal,
    // a disconnect or a connect that cannot start; web: either request callback).
    bool deliveryRunning = false;
    // The receiver exchange (see ReceiverExchange.cpp): one reply awaited at a
    // time, cut from the byte stream by replyReader, within replyDeadline; a
    // line asked for meanwhile waits for that reply (deferredSends).
    receiver::ReplyReader replyReader;
    bool awaitingReply = false;
    int deferredSends = 0;
    std::chrono::steady_clock::time_point replyDeadline{};
    bool walkWaiting() const;                    // a reader, prompt or pause of the current walk is pending
    PendingManual waitMark() const;              // the current walk, mode and list generation
    bool waitStillCurrent(const PendingManual& mark) const;  // same walk, mode and list as when it began
    void endWalk(const char* reason);            // drops every wait of the current walk, logs why
};
