// Helpers shared by the layer's own classes; not for the screens.
#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;
class QWidget;

namespace ui {

class View;
class Window;

namespace detail {

// Depth of user input (mouse, key, wheel) being dispatched to a view right
// now. While it is above zero, views the layer throws away are deleted later,
// not at once, so a control may remove its own container from its action.
int inputDepth();
void enterInput();
void leaveInput();

// Takes a view the layer built out of its superview and deletes it (at once,
// or once control returns to the event loop while input is being handled).
// Kept-by-owner views are only taken out.
void disposeView(View* view);

// The window that alerts and modal screens go into: the window of hint, else
// the key window, else a hidden window of the layer's own (so screens built
// without a window still work).
Window* hostWindow(QWidget* hint = nullptr);

// The system font, bold or not, at a pixel size.
QFont font(double points, bool bold = false);

// A rounded bar button (navigation bar, toolbar, alert buttons).
void paintBarButton(QPainter& p, const QRectF& rect, const QColor& tint, const QString& title, bool pressed,
                    bool bordered, double fontSize = 13);

// A colour a little lighter (factor > 1) or darker (factor < 1).
QColor shade(const QColor& c, double factor);

}  // namespace detail
}  // namespace ui
