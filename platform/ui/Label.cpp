#include "platform/ui/Label.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "platform/ui/LayerPrivate.h"

namespace ui {

namespace detail {

QFont font(double points, bool bold)
{
    static const QStringList families = [] {
        QStringList out;
        const QStringList known = QFontDatabase::families();
        // Latin text in a face with the phone's compact line height, Chinese
        // from the CJK face (the text measurements depend on it: one line of
        // 16-point text is under 19 points high, as on the phone).
        for (const char* name : {"DejaVu Sans", "Noto Sans CJK SC", "Noto Sans SC", "WenQuanYi Micro Hei"}) {
            if (known.contains(QString::fromLatin1(name))) {
                out << QString::fromLatin1(name);
            }
        }
        out << QStringLiteral("sans-serif");
        return out;
    }();
    QFont f;
    f.setFamilies(families);
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(std::max(1, int(std::lround(points))));
    f.setBold(bold);
    return f;
}

}  // namespace detail

QFont systemFont(double points)
{
    return detail::font(points, false);
}

double measureTextHeight(const QString& text, double fontSize, double width, double maxHeight)
{
    if (text.isEmpty() || width <= 0 || maxHeight <= 0) {
        return 0;
    }
    const QFontMetricsF metrics(systemFont(fontSize));
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, width, maxHeight), Qt::TextWordWrap, text);
    return std::min(maxHeight, bounds.height());
}

Label::Label(Rect frame) : View(frame)
{
    setBackgroundColor(Color::white());
}

void Label::setText(const QString& text)
{
    if (text_ == text && text_.isNull() == text.isNull()) {
        return;
    }
    text_ = text;
    update();
}

QString Label::text() const
{
    return text_;
}

void Label::setFontSize(double points)
{
    if (fontSize_ == points) {
        return;
    }
    fontSize_ = points;
    update();
}

double Label::fontSize() const
{
    return fontSize_;
}

void Label::setNumberOfLines(int lines)
{
    lines = std::max(0, lines);
    if (lines_ == lines) {
        return;
    }
    lines_ = lines;
    update();
}

int Label::numberOfLines() const
{
    return lines_;
}

void Label::setTextColor(Color color)
{
    if (textColor_ == color) {
        return;
    }
    textColor_ = color;
    update();
}

Color Label::textColor() const
{
    return textColor_;
}

void Label::setFontBold(bool bold)
{
    if (bold_ == bold) {
        return;
    }
    bold_ = bold;
    update();
}

bool Label::isFontBold() const
{
    return bold_;
}

void Label::paintEvent(QPaintEvent* event)
{
    View::paintEvent(event);
    if (text_.isEmpty()) {
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFont f = detail::font(fontSize_, bold_);
    p.setFont(f);
    p.setPen(textColor_.toQColor());
    const QFontMetricsF m(f);
    const QRectF area(rect());
    if (lines_ == 1) {
        QString line = text_;
        line.replace(QLatin1Char('\n'), QLatin1Char(' '));
        const QString shown = m.elidedText(line, Qt::ElideRight, area.width());
        p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
        return;
    }
    // Several lines: word-wrapped, the block centred vertically, cut at the
    // line limit (0: as many as fit).
    double maxHeight = area.height();
    if (lines_ > 1) {
        maxHeight = std::min(maxHeight, m.lineSpacing() * lines_);
    }
    const QRectF needed = m.boundingRect(QRectF(0, 0, area.width(), 1e6), Qt::TextWordWrap, text_);
    const double h = std::min(maxHeight, needed.height());
    const QRectF box(0, std::max(0.0, (area.height() - h) / 2), area.width(), h);
    p.setClipRect(box);
    p.drawText(QRectF(box.x(), box.y(), box.width(), 1e6), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text_);
}

}  // namespace ui
