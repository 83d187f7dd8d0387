#include "platform/ui/Window.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QWindow>
#include <QTimer>

#include "platform/ui/Application.h"
#include "platform/ui/LayerPrivate.h"

namespace ui {

namespace {
QPointer<Window> gKeyWindow;
QPointer<Window> gHiddenWindow;
// How long the window must stay off screen before that counts as the
// background: the platform takes a window off screen for a moment when it
// makes it anew (for the browser engine's drawing surface, say).
constexpr int kOffScreenSettleMs = 300;
}  // namespace

namespace detail {

Window* hostWindow(QWidget* hint)
{
    if (hint) {
        if (auto* w = qobject_cast<Window*>(hint->window())) {
            return w;
        }
    }
    if (gKeyWindow) {
        return gKeyWindow;
    }
    // Screens built without a window (tests) still show alerts and modal
    // screens: into a window of the layer's own that is never put on screen.
    if (!gHiddenWindow) {
        gHiddenWindow = new Window();
    }
    return gHiddenWindow;
}

}  // namespace detail

Window::Window(Rect frame) : View(frame)
{
    setWindowTitle(QStringLiteral("scanpad"));
    setFixedSize(frame.toQRect().size());
    alertLayer_ = new View({0, 0, frame.width, frame.height});
    alertLayer_->setHidden(true);
    addSubview(alertLayer_);
    // The clock in the status bar: repainted when the minute it shows turns.
    auto* clock = new QTimer(this);
    clock->setSingleShot(true);
    auto untilNextMinute = [] { return 60000 - QTime::currentTime().msecsSinceStartOfDay() % 60000 + 50; };
    connect(clock, &QTimer::timeout, this, [this, clock, untilNextMinute] {
        update(0, 0, width(), int(kStatusBarHeight));
        clock->start(untilNextMinute());
    });
    clock->start(untilNextMinute());
    offScreenCheck_ = new QTimer(this);
    offScreenCheck_->setSingleShot(true);
    offScreenCheck_->setInterval(kOffScreenSettleMs);
    connect(offScreenCheck_, &QTimer::timeout, this, [this] { stateMayHaveChanged(); });
}

Window::~Window()
{
    // Going away is not going to the background.
    if (watched_) {
        watched_->removeEventFilter(this);
    }
    watched_ = nullptr;
    offScreenCheck_->stop();
    // The alerts go with the window; the layer is no longer looked after.
    View* layer = alertLayer_;
    alertLayer_ = nullptr;
    delete layer;
}

void Window::makeKeyAndVisible()
{
    gKeyWindow = this;
    show();
    watchExposure();
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        raise();
        activateWindow();
    }
}

Window* Window::keyWindow()
{
    return gKeyWindow;
}

View* Window::alertLayer()
{
    return alertLayer_;
}

void Window::raiseOverlays()
{
    if (alertLayer_) {
        alertLayer_->raise();
    }
}

void Window::updateAlertLayer()
{
    if (!alertLayer_) {
        return;
    }
    bool any = false;
    for (View* v : alertLayer_->subviews()) {
        any = any || !v->isHidden();
    }
    alertLayer_->setHidden(!any);
    if (any) {
        raiseOverlays();
    }
}

QImage Window::grabImage(double scale)
{
    QImage image(QSize(int(width() * scale), int(height() * scale)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::white);
    render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return image;
}

bool Window::grabToPng(const QString& path, double scale)
{
    const QImage image = grabImage(scale);
    return !image.isNull() && image.save(path, "PNG");
}

void Window::paintEvent(QPaintEvent* event)
{
    View::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bar(0, 0, width(), kStatusBarHeight);
    p.fillRect(bar, QColor(0x10, 0x10, 0x10));
    p.setPen(Qt::white);
    p.setFont(detail::font(13, true));
    p.drawText(bar, Qt::AlignCenter, QTime::currentTime().toString(QStringLiteral("HH:mm")));
    // Signal bars at the left, the battery at the right.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf0, 0xf0, 0xf0));
    for (int i = 0; i < 5; ++i) {
        const double h = 3 + i * 2;
        p.drawRect(QRectF(6 + i * 4, 14 - h, 3, h));
    }
    p.setFont(detail::font(12, false));
    p.setPen(QColor(0xf0, 0xf0, 0xf0));
    p.drawText(QRectF(30, 0, 80, kStatusBarHeight), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("scanpad"));
    const QRectF battery(width() - 32, 6, 22, 9);
    p.setPen(QPen(QColor(0xf0, 0xf0, 0xf0), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(battery, 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf0, 0xf0, 0xf0));
    p.drawRect(QRectF(battery.right() + 1, 8.5, 2, 4));
    p.drawRect(battery.adjusted(2, 2, -6, -2));
}

void Window::closeEvent(QCloseEvent* event)
{
    // Closing the window is the user leaving the app.
    event->accept();
    if (Application* app = Application::shared()) {
        app->terminate();
    }
}

void Window::watchExposure()
{
    // Qt makes the platform window anew when the kind of its drawing surface
    // changes (the browser engine's page needs another): watch the current one.
    QWindow* handle = windowHandle();
    if (handle == watched_ || gKeyWindow != this) {
        return;
    }
    if (watched_) {
        watched_->removeEventFilter(this);
    }
    watched_ = handle;
    if (handle) {
        handle->installEventFilter(this);
    }
}

bool Window::event(QEvent* event)
{
    const bool handled = View::event(event);
    switch (event->type()) {
    case QEvent::WinIdChange:
        watchExposure();
        break;
    case QEvent::WindowStateChange:
    case QEvent::Show:
    case QEvent::Hide:
        watchExposure();
        stateMayHaveChanged();
        break;
    default:
        break;
    }
    return handled;
}

bool Window::eventFilter(QObject* watched, QEvent* event)
{
    if (watched_ && watched == watched_ && event->type() == QEvent::Expose) {
        if (watched_->isExposed()) {
            offScreenCheck_->stop();
            stateMayHaveChanged();
        } else {
            offScreenCheck_->start();
        }
    }
    return View::eventFilter(watched, event);
}

void Window::stateMayHaveChanged()
{
    Application* app = Application::shared();
    if (!app || app->isTerminated() || gKeyWindow != this) {
        return;
    }
    // Off screen: hidden, minimized, or not exposed since a while (a window
    // shown but not yet exposed is on its way to the screen).
    const bool exposed = watched_ && watched_->isExposed();
    const bool offScreen =
        !isVisible() || isMinimized() || (watched_ && !exposed && !offScreenCheck_->isActive() && wasExposed_);
    wasExposed_ = wasExposed_ || exposed;
    if (offScreen) {
        app->enterBackground();
    } else if (!offScreenCheck_->isActive()) {
        app->enterForeground();
    }
}

void Window::sizeDidChange()
{
    if (alertLayer_) {
        const Rect all{0, 0, frame().width, frame().height};
        alertLayer_->setFrame(all);
        for (View* overlay : alertLayer_->subviews()) {
            overlay->setFrame(all);
        }
    }
}

}  // namespace ui
