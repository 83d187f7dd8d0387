#include "platform/ui/Label.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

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
        // Latin text in a face of compact line height, Chinese from the CJK
        // face (the screens' layouts depend on it: one line of 16-point text
        // is under 19 points high, so a current-settings row of one line is
        // 35 points).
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

namespace {

// A long text is laid out in growing prefixes: first this many characters,
// four times as many each time more are needed, never more than the most.
constexpr qsizetype kFirstPrefix = 2048;
constexpr qsizetype kMostLaidOut = qsizetype(1) << 18;
// Rounding room when a line's bottom is compared with the height.
constexpr double kSlack = 0.01;

// The first n characters (a surrogate pair kept whole) as the layout reads
// them: LF breaks the line, CR is a blank.
QString layoutPrefix(const QString& text, qsizetype n)
{
    if (n < text.size() && n > 0 && text.at(n - 1).isHighSurrogate()) {
        ++n;
    }
    QString out = QStringView(text).first(std::min(n, text.size())).toString();
    for (QChar& c : out) {
        if (c == QLatin1Char('\n')) {
            c = QChar::LineSeparator;
        } else if (c == QLatin1Char('\r')) {
            c = QLatin1Char(' ');
        }
    }
    return out;
}

// One line of text elided at the tail to width. Only a prefix wider than the
// width is looked at: what lies beyond it is cut off anyway.
QString elidedLine(const QString& text, const QFontMetricsF& metrics, double width)
{
    qsizetype n = std::min(text.size(), qsizetype(256));
    for (;;) {
        QString line = layoutPrefix(text, n);
        line.replace(QChar::LineSeparator, QLatin1Char(' '));
        const bool whole = line.size() >= text.size();
        if (whole || n >= kMostLaidOut || metrics.horizontalAdvance(line) > width) {
            return metrics.elidedText(line, Qt::ElideRight, width);
        }
        n = std::min(text.size(), n * 4);
    }
}

}  // namespace

WrappedText::WrappedText(const QString& text, const QFont& font, double width, double maxHeight, int maxLines)
{
    if (text.isEmpty() || width <= 0 || maxHeight <= 0) {
        return;
    }
    const double leading = QFontMetricsF(font).leading();
    const qsizetype total = text.size();
    qsizetype n = std::min(total, kFirstPrefix);
    for (;;) {
        const QString laidOut = layoutPrefix(text, n);
        auto layout = std::make_unique<QTextLayout>(laidOut, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout->setTextOption(option);
        layout->beginLayout();
        double y = 0;
        int whole = 0;
        double wholeBottom = 0;
        int beyond = 0;  // lines laid out after the last whole one
        bool stoppedByLines = false;
        for (int index = 0;; ++index) {
            QTextLine line = layout->createLine();
            if (!line.isValid()) {
                break;
            }
            line.setLineWidth(width);
            if (index > 0) {
                y += leading;
            }
            line.setPosition(QPointF(0, y));
            y += line.ascent() + line.descent();
            const bool roomForLine = maxLines == 0 || whole < maxLines;
            if (beyond == 0 && roomForLine && y <= maxHeight + kSlack) {
                ++whole;
                wholeBottom = y;
            } else {
                stoppedByLines = stoppedByLines || (beyond == 0 && !roomForLine);
                // Two lines past the last whole one: that one ended where it
                // ends in the whole text, so the rest need not be laid out.
                if (++beyond >= 2) {
                    break;
                }
            }
        }
        layout->endLayout();
        const bool complete = laidOut.size() >= total;
        if (complete || beyond >= 2 || n >= kMostLaidOut) {
            layout_ = std::move(layout);
            wholeLines_ = whole;
            wholeHeight_ = wholeBottom;
            cut_ = beyond > 0 || !complete;
            if (beyond == 0) {
                height_ = std::min(maxHeight, y);  // all laid out lines fit
            } else {
                height_ = stoppedByLines ? wholeBottom : maxHeight;
            }
            return;
        }
        n = std::min(total, n * 4);
    }
}

WrappedText::~WrappedText() = default;

void WrappedText::draw(QPainter& painter, QPointF top) const
{
    if (!layout_) {
        return;
    }
    for (int i = 0; i < wholeLines_; ++i) {
        layout_->lineAt(i).draw(&painter, top);
    }
}

double measureTextHeight(const QString& text, double fontSize, double width, double maxHeight)
{
    return WrappedText(text, systemFont(fontSize), width, maxHeight).height();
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
    forgetLayout();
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
    forgetLayout();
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
    forgetLayout();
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
    forgetLayout();
    update();
}

bool Label::isFontBold() const
{
    return bold_;
}

void Label::forgetLayout()
{
    wrapped_.reset();
    singleLine_.clear();
    singleLineReady_ = false;
}

void Label::sizeDidChange()
{
    forgetLayout();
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
    const QRectF area(rect());
    if (lines_ == 1) {
        if (!singleLineReady_) {
            singleLine_ = elidedLine(text_, QFontMetricsF(f), area.width());
            singleLineReady_ = true;
        }
        p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, singleLine_);
        return;
    }
    // Several lines: word-wrapped, the block centred vertically; only lines
    // that fit wholly show (at most the line limit; 0: as many as fit), so a
    // cut falls between two lines.
    if (!wrapped_) {
        wrapped_ = std::make_unique<WrappedText>(text_, f, frame().width, frame().height, std::max(0, lines_));
    }
    const double h = wrapped_->wholeLinesHeight();
    wrapped_->draw(p, QPointF(0, std::max(0.0, (area.height() - h) / 2)));
}

}  // namespace ui
