#pragma once

// What the web-mode settings view needs of the main screen.
class ClickHttpTableViewDelegate {
public:
    virtual ~ClickHttpTableViewDelegate() = default;
    virtual void clickHttpMethod() = 0;  // the target-address row was tapped
    virtual void loadWebViews() = 0;     // open the in-app web page on the web current settings
    virtual bool switchEnable() = 0;     // the main screen's own rule, for the computer-mode list
    virtual void sendHttpData() = 0;     // the resend button
};
