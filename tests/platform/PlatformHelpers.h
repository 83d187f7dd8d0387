// Small helpers of the platform tests: clicks at window points, recorders.
#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <memory>

#include "platform/ui/Window.h"

namespace platformtest {

// A real mouse click (press + release) at a point of a shown window; the
// widget on top at that point gets it, as with a user's finger.
// (Through the platform window, so that Qt finds the widget under the point.)
inline void clickAt(QWidget* window, QPoint at)
{
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
}
inline void pressAt(QWidget* window, QPoint at)
{
    QTest::mousePress(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
}
inline void releaseAt(QWidget* window, QPoint at)
{
    QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
}

// A shown window for tests that click; closes no application.
inline std::unique_ptr<ui::Window> shownWindow()
{
    auto window = std::make_unique<ui::Window>();
    window->setBackgroundColor(ui::Color::white());
    window->makeKeyAndVisible();
    [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(window.get());
    return window;
}

}  // namespace platformtest
