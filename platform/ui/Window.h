// The screen as one top-level window of 320 x 480 points: a 20-point
// status bar, then the application area. Holds the alerts and the busy
// overlays above everything.
//
// The window's states are the app's: minimized, hidden, or no longer on
// screen at all (unmapped by the desktop, as a window manager does with a
// minimized window and a phone shell with a suspended app) is the app in the
// background; shown again, it is back in the foreground (Application's
// enterBackground / enterForeground).
#pragma once

#include <QImage>
#include <QPointer>
#include <QWindow>
#include <QTimer>
#include <QWidget>

#include "platform/ui/View.h"

namespace ui {

class Window : public View {
    Q_OBJECT
public:
    explicit Window(Rect frame = screenBounds());
    ~Window() override;

    void makeKeyAndVisible();
    static Window* keyWindow();
    // The layer above the application area that alerts are put into.
    View* alertLayer();
    // Writes what the window shows to a PNG (at scale 2 by default).
    bool grabToPng(const QString& path, double scale = 2.0);
    QImage grabImage(double scale = 2.0);

    // Keeps the alert layer above everything else in the window, and shown
    // only while it holds an alert (the layer's own upkeep).
    void raiseOverlays();
    void updateAlertLayer();

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;  // the platform window's exposure
    void sizeDidChange() override;

private:
    View* alertLayer_ = nullptr;
    QTimer* offScreenCheck_ = nullptr;  // an exposure lost for a moment is no background
    QPointer<QWindow> watched_;         // the platform window watched (made anew at times)
    bool wasExposed_ = false;
    void watchExposure();
    void stateMayHaveChanged();
};

}  // namespace ui
