#pragma once

#include <QString>

#include "platform/ui/View.h"

namespace ui {

// A text label. Default: system font of 17 points, black text, white background
// (as the phone platform's labels), one line, truncated at the tail.
class Label : public View {
    Q_OBJECT
public:
    explicit Label(Rect frame = {});
    void setText(const QString& text);  // a null QString shows nothing
    QString text() const;
    void setFontSize(double points);
    double fontSize() const;
    void setNumberOfLines(int lines);   // 0: any number, word-wrapped
    int numberOfLines() const;
    void setTextColor(Color color);
    Color textColor() const;
    void setFontBold(bool bold);        // the table cells' text label is bold
    bool isFontBold() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    double fontSize_ = 17;
    int lines_ = 1;
    Color textColor_ = Color::black();
    bool bold_ = false;
};

// The height a text takes in the system font of fontSize, word-wrapped within
// width, at most maxHeight; 0 for an empty text.
double measureTextHeight(const QString& text, double fontSize, double width, double maxHeight);

// The system font at a size in points.
QFont systemFont(double points);

}  // namespace ui
