// A view: a Qt widget with a fixed frame in points relative to its parent.
// Parent/child is ownership: a view added to another is held (and deleted) by
// it (except views marked kept-by-owner, see below). Every container the layer
// builds (cells, alert boxes, bars) is a View, so that rule holds throughout. Subviews stack in the order they were added; the last is on top.
#pragma once

#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <vector>

#include "platform/ui/Geometry.h"

namespace ui {

class View : public QWidget {
    Q_OBJECT
public:
    explicit View(Rect frame = {});
    ~View() override;

    Rect frame() const;  // the frame as last set (the model value, also during an animation)
    void setFrame(Rect frame);

    // Puts view on top of this view's subviews, taking it out of the view it
    // was in before. Shown unless it was hidden with setHidden(true).
    void addSubview(View* view);
    void removeFromSuperview();  // the caller owns the view afterwards
    void bringSubviewToFront(View* view);
    View* superview() const;
    std::vector<View*> subviews() const;  // bottom to top
    View* viewWithTag(int tag);           // this view or a descendant

    void setHidden(bool hidden);
    bool isHidden() const;
    void setBackgroundColor(Color color);
    Color backgroundColor() const;
    void setUserInteractionEnabled(bool enabled);  // off: touches pass to what lies beneath
    bool isUserInteractionEnabled() const;
    void setTag(int tag);
    int tag() const;

    // A translation transform: the view is drawn moved by (dx, dy) from its frame.
    void setTransformTranslation(double dx, double dy);
    double translationX() const;
    double translationY() const;

    // Layer: corner radius and clipping to the rounded bounds.
    void setCornerRadius(double radius);
    double cornerRadius() const;
    void setClipsToBounds(bool clips);

    // Moves the frame to target over seconds (a view animation). frame() gives
    // target at once; the picture follows on screen.
    void animateFrame(Rect target, double seconds);

    // A view that a screen keeps in a field of its own and puts into other
    // views (table cells, alerts) from time to time: when the view it stands
    // in is destroyed, it is taken out (parentless, hidden) instead of being
    // destroyed with it. Its owner deletes it.
    void setKeptByOwner(bool kept);
    bool isKeptByOwner() const;

protected:
    // A view that stays above its siblings: whenever a sibling is added or
    // brought to the front, this one goes back on top (a busy overlay).
    void setFloatsAboveSiblings(bool floats);
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;  // counts user input (see LayerPrivate.h)
    void applyGeometry();
    // Called when the frame's size changes (also while the view is not on
    // screen, unlike Qt's resize events): subclasses lay out their parts.
    virtual void sizeDidChange() {}
    // Called when the superview's frame changes size.
    virtual void superviewSizeDidChange() {}

private:
    Rect frame_;
    Color background_ = Color::clear();
    bool hidden_ = false;
    bool interaction_ = true;
    int tag_ = 0;
    double dx_ = 0;
    double dy_ = 0;
    double cornerRadius_ = 0;
    bool clips_ = false;
    bool keptByOwner_ = false;
    bool floats_ = false;
    QPointer<QObject> animation_;
    void raiseFloatingSubviews();
    void notifySizeChange();
    // A plain view whose subviews reach out of its frame is a larger widget
    // (by these margins) so they show in full: views do not clip their
    // subviews unless told to.
    QMargins overflow_;
    QRect widgetGeometry(Rect shown) const;
    void updateOverflow();
    void superviewOverflowChanged();
};

}  // namespace ui
