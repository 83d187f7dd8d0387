// The address editor.
#include "screens/URLViewController.h"

#include "platform/foundation/Log.h"
#include "platform/ui/NavigationController.h"
#include "settings/SystemSettings.h"

// Edits a single text and hands it to a delegate. whichOne and keyboard choose the example line
// and the keyboard, and are read once in viewDidLoad, so they must be set before the view loads.
// loadView creates the field and the label that viewDidLoad then configures. Saving passes
// whichOne along with the text so the delegate can tell which setting it belongs to; both bar
// buttons then leave the screen.
URLViewController::URLViewController() = default;

URLViewController::~URLViewController() = default;

void URLViewController::loadView()
{
    // The base call comes first because it supplies the view that the field and label are added
    // to.
    ui::ViewController::loadView();  // a plain white view
    ui::View* root = view();
    root->setBackgroundColor(ui::Color::white());

    textView = new ui::TextField({20, 20, 280, 36});
    textView->setBorderStyle(3);
    textView->setFontSize(17);
    root->addSubview(textView);

    example = new ui::Label({20, 64, 280, 21});
    example->setFontSize(14);
    example->setTextColor(ui::Color::gray());
    example->setBackgroundColor(ui::Color::clear());
    root->addSubview(example);
}

void URLViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    foundation::log("---------------viewDidLoad");
    if (navigationController()) {
        navigationController()->navigationBar()->setTintColor({0.235, 0.196, 0.118, 0.7});
    }
    textView->setCornerRadius(6);
    textView->setClipsToBounds(true);

    // The order of the tests matters: whichOne 1 wins over keyboard, and keyboard 1 wins over
    // whichOne 3. With whichOne 3 and keyboard 1 the numeric address example appears, not the web
    // one. If no case matches, the example stays blank and the keyboard type is left alone.
    if (whichOne == 1) {
        example->setText(QStringLiteral("PC电脑端默认接收数据端口为:9000"));
        textView->setKeyboardType(ui::KeyboardNumbersAndPunctuation);
    } else if (keyboard == 1) {
        example->setText(QStringLiteral("范例:192.168.1.140"));
        textView->setKeyboardType(ui::KeyboardNumbersAndPunctuation);
    } else if (whichOne == 3) {
        example->setText(QStringLiteral("范例:") + settings::systemSettings().defaultWebAddress);
        textView->setKeyboardType(ui::KeyboardEmailAddress);
    }
    // Focus comes after the keyboard type is chosen, so the keyboard comes up in the right form.
    textView->becomeFirstResponder();

    navigationItem().setLeftBarButtonItem(
        std::make_shared<ui::BarButtonItem>(QStringLiteral("返回"), ui::BarItemBordered, [this] { leftBarMethod(); }));
    navigationItem().setRightBarButtonItem(
        std::make_shared<ui::BarButtonItem>(QStringLiteral("保存"), ui::BarItemStyle3, [this] { rightBarMethod(); }));
}

void URLViewController::viewWillAppear(bool /*animated*/)
{
    if (navigationController()) {
        // Done at each appearance, since the bar carries the only buttons for leaving and saving.
        navigationController()->setNavigationBarHidden(false, false);
    }
}

bool URLViewController::shouldAutorotateToInterfaceOrientation(int orientation)
{
    return orientation == ui::Portrait;
}

// Leaves without calling the delegate, so the typed text is dropped.
void URLViewController::leftBarMethod()
{
    if (navigationController()) {
        navigationController()->popViewControllerAnimated(true);
    }
}

void URLViewController::rightBarMethod()
{
    if (delegate) {
        // The delegate gets the text before the pop begins. It is passed as typed, even when
        // empty, and a missing field also counts as empty.
        delegate->saveMethod(whichOne, textView ? textView->text() : QString());
    }
    if (navigationController()) {
        navigationController()->popViewControllerAnimated(true);
    }
}
