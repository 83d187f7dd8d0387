#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/View.h"

namespace ui {

// Bar button item styles (numbered as the screens name them): 0 plain, 1 bordered,
// 2 done, 3 drawn like done but lighter.
enum BarButtonItemStyle { BarItemPlain = 0, BarItemBordered = 1, BarItemDone = 2, BarItemStyle3 = 3 };

class BarButtonItem {
public:
    BarButtonItem(const QString& title, int style, std::function<void()> action);
    static std::shared_ptr<BarButtonItem> flexibleSpace();

    QString title() const { return title_; }
    int style() const { return style_; }
    bool isFlexibleSpace() const { return flexible_; }
    void trigger();  // what a tap does: runs the action (none for a flexible space)

private:
    BarButtonItem() = default;
    QString title_;
    int style_ = BarItemPlain;
    bool flexible_ = false;
    std::function<void()> action_;
};

// Bar styles: 0 default (blue-grey), 1 black, 2 black translucent.
class Toolbar : public View {
    Q_OBJECT
public:
    explicit Toolbar(Rect frame = {});
    void setBarStyle(int style);
    int barStyle() const;
    void setItems(std::vector<std::shared_ptr<BarButtonItem>> items);
    const std::vector<std::shared_ptr<BarButtonItem>>& items() const;
    void sizeToFit();  // the platform's toolbar height, 44 points
    // Autoresizing mask (16: flexible height); kept, fixed frames are not resized.
    void setAutoresizingMask(int mask);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;  // accepts, so the release comes here
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int style_ = 0;
    int autoresizing_ = 0;
    std::vector<std::shared_ptr<BarButtonItem>> items_;
};

}  // namespace ui
