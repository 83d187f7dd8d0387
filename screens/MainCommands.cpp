// The main screen's commands: the mode buttons, clear, help, add, the
// computer-mode loop switch and its enabling rule, the web target-address
// row, and the address editor's result.
#include "platform/foundation/Log.h"
#include "platform/foundation/Resources.h"
#include "platform/ui/NavigationController.h"
#include "screens/BarcodeViewController.h"
#include "screens/URLViewController.h"
#include "screens/WebViewController.h"
#include "settings/SystemSettings.h"

// Both mode buttons land here and are told apart by tag; a null sender counts as tag 0 and changes
// nothing. The mode byte is set before the reload at the end, which uses it to choose the table to
// redraw.
void BarcodeViewController::tcpMethod(ui::Control* sender)
{
    const int tag = sender ? sender->tag() : 0;
    if (tag == 1) {
        modes.isTcpOrHttp = 1;
        view()->bringSubviewToFront(linkTView);
        tcpButton->setBackgroundImage(foundation::imageNamed("传送到电脑正常.png"));
        httpButton->setBackgroundImage(foundation::imageNamed("传送到网页按下.png"));
    } else if (tag == 2) {
        modes.isTcpOrHttp = 0;
        // The web table is put into the view here, on top of linkTView, which stays in the view
        // underneath.
        view()->addSubview(httpTView);
        tcpButton->setBackgroundImage(foundation::imageNamed("传送到电脑按下.png"));
        httpButton->setBackgroundImage(foundation::imageNamed("传送到网页正常.png"));
    } else {
        return;
    }
    datePicker->reloadComponent(0);
    datePicker->selectRow(0, 0, false);
    // Kept in step with the picker, just set back to row 0, so a row picked in the other mode does
    // not carry over.
    currRow = 0;
    reload(modes.mode());
}

void BarcodeViewController::setAgain()
{
    settings::ParameterSet& set = modes.current();
    set.clearList();
    set.repeat = 0;
    if (modes.computerMode()) {
        set.whichStep = 0;  // (the web-mode step index stays: every start resets it)
        set.info.reset();
    } else {
        // The web info falls back to the target address alone, just as saveMethod leaves it after
        // an edit.
        set.info = set.ipStr;
    }
    reload(modes.mode());
    // In either mode: an open connection closes without the failure alert.
    exchange->setAgain();
}

void BarcodeViewController::help()
{
    auto page = std::make_shared<WebViewController>();
    page->setUrlString(settings::systemSettings().helpAddress);
    if (navigationController()) {
        navigationController()->pushViewController(page, true);
    }
}

void BarcodeViewController::addCellMethod(ui::Control* /*sender*/)
{
    showPickerView();
    // Needed on each call, because tcpMethod brings a table to the front.
    view()->bringSubviewToFront(pickerView);
}

void BarcodeViewController::switchAction(ui::Control* sender)
{
    auto* sw = dynamic_cast<ui::Switch*>(sender);
    // Goes to the computer-mode set whichever mode is showing; a sender that is null or no switch
    // turns the loop off.
    modes.computer.repeat = (sw && sw->isOn()) ? 1 : 0;
}

bool BarcodeViewController::switchEnable()
{
    return modes.computer.holdsCapturedKind();
}

void BarcodeViewController::clickHttpMethod()
{
    auto editor = std::make_shared<URLViewController>();
    editor->delegate = this;
    // Comes back to saveMethod as the web address, distinct from the computer table's 0 and 1.
    editor->whichOne = 3;
    if (navigationController()) {
        navigationController()->pushViewController(editor, true);
    } else {
        editor->view();
    }
    const std::optional<QString>& base = modes.web.ipStr;
    // The default stands in only for an absent address; one saved as empty text is shown empty.
    editor->textView->setText(base ? *base : settings::systemSettings().defaultWebAddress);
}

void BarcodeViewController::saveMethod(uint32_t whichOne, const QString& saveData)
{
    // The text as it comes: no trimming, no check.
    switch (whichOne) {
    case 0:
        modes.computer.ipStr = saveData;
        reload(settings::Mode::Computer);
        break;
    case 1:
        modes.computer.currPort = saveData;
        reload(settings::Mode::Computer);
        break;
    case 3:
        modes.web.ipStr = saveData;
        // Replaces whatever the info text held, so it starts again from the new address.
        modes.web.info = saveData;
        reload(settings::Mode::Web);
        break;
    default:
        break;
    }
}
