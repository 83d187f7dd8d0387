// The address editor: one single-line field, an example line under it, and
// the navigation bar's "返回" / "保存". Pushed for the receiver's address, the
// receiver's port or the web base address; hands the text back through
// ClickSaveDelegate and pops itself.
#pragma once

#include <cstdint>

#include "platform/ui/Label.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/ViewController.h"
#include "screens/ClickSaveDelegate.h"

class URLViewController : public ui::ViewController {
public:
    URLViewController();
    ~URLViewController() override;

    // The editor's own view: white, the text field at (20, 20, 280, 36) with a
    // border and rounded corners, the example line at (20, 64, 280, 21).
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(int orientation) override;

    void leftBarMethod();   // "返回": back, nothing handed on
    void rightBarMethod();  // "保存": hand the text to the delegate, then back

    // Fields, in their declared order. The field and the example line are
    // held by the editor's view (which the editor owns); null before it loads.
    ui::TextField* textView = nullptr;
    uint32_t whichOne = 0;                  // 0 receiver address, 1 receiver port, 3 web base address
    uint32_t keyboard = 0;                  // 1 when opened from the computer-mode table
    ClickSaveDelegate* delegate = nullptr;  // not owned
    ui::Label* example = nullptr;
};
