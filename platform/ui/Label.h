#pragma once

#include <QFont>
#include <QString>

#include <memory>

#include "platform/ui/View.h"

class QPainter;
class QTextLayout;

namespace ui {

// A text word-wrapped within a width (a word longer than a line is broken
// where it reaches the edge), laid out only as far as a height reaches and a
// little beyond: a text of any length costs about as much as the lines that
// fit. LF starts a new line; CR reads as a blank.
class WrappedText {
public:
    // maxLines 0: as many lines as fit within maxHeight.
    WrappedText(const QString& text, const QFont& font, double width, double maxHeight, int maxLines = 0);
    ~WrappedText();
    WrappedText(const WrappedText&) = delete;
    WrappedText& operator=(const WrappedText&) = delete;

    // The text's height, at most maxHeight (the full height of a text that fits).
    double height() const { return height_; }
    // The lines that fit wholly, and the height from the first one's top to the
    // last one's bottom: a cut falls between two lines.
    int wholeLines() const { return wholeLines_; }
    double wholeLinesHeight() const { return wholeHeight_; }
    bool isCut() const { return cut_; }
    // Draws the whole lines, the first one's top at top.
    void draw(QPainter& painter, QPointF top) const;

private:
    std::unique_ptr<QTextLayout> layout_;
    double height_ = 0;
    double wholeHeight_ = 0;
    int wholeLines_ = 0;
    bool cut_ = false;
};

// A text label. Default: system font of 17 points, black text, white
// background, one line, truncated at the tail.
class Label : public View {
    Q_OBJECT
public:
    explicit Label(Rect frame = {});
    void setText(const QString& text);  // a null QString shows nothing
    QString text() const;
    void setFontSize(double points);
    double fontSize() const;
    void setNumberOfLines(int lines);  // 0: any number, word-wrapped
    int numberOfLines() const;
    void setTextColor(Color color);
    Color textColor() const;
    void setFontBold(bool bold);  // the table cells' text label is bold
    bool isFontBold() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void sizeDidChange() override;

private:
    void forgetLayout();
    QString text_;
    double fontSize_ = 17;
    int lines_ = 1;
    Color textColor_ = Color::black();
    bool bold_ = false;
    // What the last paint laid out, kept until the text, font or size changes.
    std::unique_ptr<WrappedText> wrapped_;
    QString singleLine_;
    bool singleLineReady_ = false;
};

// The height a text takes in the system font of fontSize, word-wrapped within
// width, at most maxHeight; 0 for an empty text. (WrappedText's height.)
double measureTextHeight(const QString& text, double fontSize, double width, double maxHeight);

// The system font at a size in points.
QFont systemFont(double points);

}  // namespace ui
