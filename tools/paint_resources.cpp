// Paints the pictures that the screens name (resources/images/*.png) at
// scale 2, with the interface's CJK font.
//
//   paint_resources <output folder>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

// Pixels per point. It sets both the image size and the painter's scale, which must agree: a
// background of 320 x 460 points becomes 640 x 920 pixels, and drawing code keeps using points.
constexpr double kScale = 2;

// The label font at a size in points. The painter draws in points scaled by
// 2, so the text lands in the image at a pixel size of 2 x points.
QFont labelFont(double points, bool bold = true)
{
    QFont f;
    // The second family is a fallback that Qt would take silently, which is why main refuses to
    // run when the first one is missing.
    f.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("sans-serif")});
    f.setPixelSize(int(std::lround(points)));
    f.setBold(bold);
    // Text is measured at its size in points but painted at twice that size. Hinting would fit the
    // glyphs to the pixel grid of one size, so the measured widths could stop matching the painted
    // ones.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// A picture of size points, drawn in point coordinates.
QImage paint(QSizeF points, const std::function<void(QPainter&, QRectF)>& draw)
{
    QImage image(QSize(int(points.width() * kScale), int(points.height() * kScale)), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it has to be cleared before drawing. Transparent
    // also leaves the area around rounded corners open.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    p.scale(kScale, kScale);
    draw(p, QRectF(QPointF(0, 0), points));
    // The painter has to let go of the image before the image is handed to the caller.
    p.end();
    return image;
}

// Text centred in rect, shrunk to fit, with a soft shadow above it (light
// text) or below it (dark text).
void drawLabel(QPainter& p, const QRectF& rect, const QString& text, double points, const QColor& color)
{
    QFont f = labelFont(points);
    QFontMetricsF m(f);
    // Shrinks one unit at a time and stops at 6, even if the text is still too wide there. The
    // metrics describe the font as it was when they were made, so they are rebuilt after each
    // step.
    while (m.horizontalAdvance(text) > rect.width() && f.pixelSize() > 6) {
        f.setPixelSize(f.pixelSize() - 1);
        m = QFontMetricsF(f);
    }
    p.setFont(f);
    // Lightness runs from 0 to 255. White gives 255 and the sunk button's grey-blue 223, so both
    // get the dark shadow, moved up by 0.75 points or 1.5 pixels. The shadow is drawn first so
    // that the text covers it.
    const bool light = color.lightness() > 128;
    p.setPen(light ? QColor(0, 0, 0, 90) : QColor(255, 255, 255, 150));
    p.drawText(rect.translated(0, light ? -0.75 : 0.75), Qt::AlignCenter, text);
    p.setPen(color);
    p.drawText(rect, Qt::AlignCenter, text);
}

// The gradient is tied to the coordinates of r and not to the shape it fills. A smaller shape
// shows just the part of the blend that lies under it, and drawButtonFace relies on this for the
// gloss.
QLinearGradient vertical(const QRectF& r, const QColor& top, const QColor& bottom)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

// A rounded button face: gradient, a gloss on the upper half, a darker rim.
void drawButtonFace(QPainter& p, const QRectF& r, double radius, const QColor& top, const QColor& bottom)
{
    // The rim's pen is 1 point wide and centred on the path, so half of it falls outside. The
    // inset of 0.5 keeps the rim within r.
    const QRectF face = r.adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(face, radius, radius);
    p.fillPath(path, vertical(face, top, bottom));
    QPainterPath gloss;
    // The gloss lies 1 point inside the face, and its radius is 1 smaller so that both corner
    // curves stay parallel.
    gloss.addRoundedRect(face.adjusted(1, 1, -1, -face.height() / 2), radius - 1, radius - 1);
    // The blend spans the whole face but the gloss ends at its middle, so its alpha falls from
    // about 70 to about 43 and does not get down to 15.
    p.fillPath(gloss, vertical(face, QColor(255, 255, 255, 70), QColor(255, 255, 255, 15)));
    p.setPen(QPen(bottom.darker(150), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void drawMonitor(QPainter& p, const QRectF& box, const QColor& color)
{
    p.save();
    p.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // In the 20 x 16 box that modeButton passes, the screen is 10.56 high and ends 11.56 below the
    // top. The stand runs on to 14.5 and the foot lies at 15, 11.2 wide.
    const QRectF screen(box.left(), box.top() + 1, box.width(), box.height() * 0.66);
    p.drawRoundedRect(screen, 1.5, 1.5);
    const double cx = box.center().x();
    p.drawLine(QPointF(cx, screen.bottom()), QPointF(cx, box.bottom() - 1.5));
    p.drawLine(QPointF(cx - box.width() * 0.28, box.bottom() - 1), QPointF(cx + box.width() * 0.28, box.bottom() - 1));
    p.restore();
}

void drawGlobe(QPainter& p, const QRectF& box, const QColor& color)
{
    p.save();
    p.setPen(QPen(color, 1.4));
    p.setBrush(Qt::NoBrush);
    // The smaller side decides, so the ball stays round in a box that is not square. The 18 x 18
    // box from modeButton gives a diameter of 17.
    const double d = std::min(box.width(), box.height()) - 1;
    const QRectF ball(box.center().x() - d / 2, box.center().y() - d / 2, d, d);
    p.drawEllipse(ball);
    p.drawEllipse(ball.adjusted(d * 0.28, 0, -d * 0.28, 0));  // a meridian pair
    p.drawLine(QPointF(ball.center().x(), ball.top()), QPointF(ball.center().x(), ball.bottom()));
    p.drawLine(QPointF(ball.left(), ball.center().y()), QPointF(ball.right(), ball.center().y()));
    QPainterPath lat;
    const double off = d * 0.27;
    // Half the length of a chord at distance off from the centre, so that both latitude lines end
    // on the circle. For d = 17, off is 4.59 and the result about 7.15.
    const double halfChord = std::sqrt(std::max(0.0, d * d / 4 - off * off));
    lat.moveTo(ball.center().x() - halfChord, ball.center().y() - off);
    lat.lineTo(ball.center().x() + halfChord, ball.center().y() - off);
    lat.moveTo(ball.center().x() - halfChord, ball.center().y() + off);
    lat.lineTo(ball.center().x() + halfChord, ball.center().y() + off);
    p.drawPath(lat);
    p.restore();
}

// One half of the top bar: the active mode looks lit, the other one sunk.
QImage modeButton(const QString& label, bool active, bool monitor)
{
    // The lambda captures by reference, which holds because paint runs it before returning. Two of
    // these buttons, 160 wide, span the 320 of the top bar.
    return paint({160, 44}, [&](QPainter& p, QRectF r) {
        const QRectF face = r.adjusted(4, 5, -4, -5);
        QColor text;
        if (active) {
            drawButtonFace(p, face, 7, QColor(0x5a, 0x9c, 0xf0), QColor(0x1f, 0x5f, 0xbf));
            text = Qt::white;
        } else {
            QPainterPath path;
            path.addRoundedRect(face.adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
            p.fillPath(path, vertical(face, QColor(0x58, 0x6b, 0x86), QColor(0x6b, 0x7e, 0x99)));
            p.setPen(QPen(QColor(0x47, 0x57, 0x6e), 1));
            p.drawPath(path);
            text = QColor(0xd6, 0xdd, 0xe8);
        }
        // The size must match the 15 given to drawLabel below, or icon and label would no longer
        // be centred as one group. A label 75 wide makes a group of 101, which starts at 80 - 50.5
        // = 29.5.
        const QFontMetricsF m(labelFont(15));
        const double textW = m.horizontalAdvance(label);
        const double iconW = 20;
        const double gap = 6;
        const double x0 = r.center().x() - (iconW + gap + textW) / 2;
        const QRectF icon(x0, r.center().y() - 8, iconW, 16);
        if (monitor) {
            drawMonitor(p, icon, text);
        } else {
            drawGlobe(p, icon.adjusted(1, -1, -1, 1), text);
        }
        // The 2 extra points keep drawLabel from shrinking a label that has exactly the measured
        // width.
        drawLabel(p, QRectF(x0 + iconW + gap, face.top(), textW + 2, face.height()), label, 15, text);
    });
}

// A small rounded button with a label.
QImage labelButton(QSizeF size, const QString& label, double points, QColor top, QColor bottom, double radius)
{
    return paint(size, [&](QPainter& p, QRectF r) {
        drawButtonFace(p, r.adjusted(0.5, 0.5, -0.5, -0.5), radius, top, bottom);
        // The label keeps 4 points free on both sides, so a button 86 wide leaves 78 for its text
        // before drawLabel starts to shrink it.
        drawLabel(p, r.adjusted(4, 0, -4, 0), label, points, Qt::white);
    });
}

struct Picture {
    // UTF-8 text of the file name; main decodes it with fromUtf8.
    const char* name;
    // Called when main reaches the entry, so building the table paints nothing.
    std::function<QImage()> make;
};

// The main screen's background.
QImage stripedBackground()
{
    return paint({320, 460}, [](QPainter& p, QRectF r) {
        // The grouped table's pinstripes: 4 points of base, 3 of stripe.
        p.fillRect(r, QColor(0xc5, 0xcc, 0xd4));
        // Stripes start at 4, 11, 18 and so on. The last one starts at 319, and the image edge
        // cuts it to 1 point.
        for (double x = 4; x < r.width(); x += 7) {
            p.fillRect(QRectF(x, 0, 3, r.height()), QColor(0xcb, 0xd2, 0xd8));
        }
    });
}

// The bar behind the two mode buttons.
QImage topBar()
{
    return paint({320, 44}, [](QPainter& p, QRectF r) {
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, QColor(0xb0, 0xbc, 0xcd));
        // The stops at 0.5 and 0.51 lie less than half a point apart on a bar 44 high, so the
        // colour changes there almost as a hard edge.
        g.setColorAt(0.5, QColor(0x88, 0x9b, 0xb3));
        g.setColorAt(0.51, QColor(0x7b, 0x8f, 0xaa));
        g.setColorAt(1, QColor(0x6d, 0x83, 0xa2));
        p.fillRect(r, g);
        p.fillRect(QRectF(0, 0, r.width(), 0.5), QColor(0xcd, 0xd5, 0xdf));
        p.fillRect(QRectF(0, r.height() - 1, r.width(), 1), QColor(0x2d, 0x3a, 0x4e));
    });
}

// The help button: a question mark in a ring, then the label.
QImage helpButton()
{
    return paint({88, 32}, [](QPainter& p, QRectF r) {
        drawButtonFace(p, r.adjusted(0.5, 0.5, -0.5, -0.5), 7, QColor(0x8a, 0x9c, 0xb6), QColor(0x55, 0x68, 0x86));
        // A question mark in a ring before the label.
        const QRectF ring(18, r.center().y() - 7.5, 15, 15);
        p.setPen(QPen(Qt::white, 1.4));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(ring);
        drawLabel(p, ring.adjusted(0, 0.5, 0, 0.5), QStringLiteral("?"), 11, Qt::white);
        drawLabel(p, QRectF(38, 0, 36, r.height()), QStringLiteral("帮助"), 15, Qt::white);
    });
}

// The start button: a start triangle, then the label.
QImage startButton()
{
    return paint({320, 50}, [](QPainter& p, QRectF r) {
        const QRectF face = r.adjusted(8, 4, -8, -4);
        drawButtonFace(p, face, 9, QColor(0x6c, 0xc2, 0x62), QColor(0x2f, 0x86, 0x2c));
        // A start triangle before the label.
        const QString label = QStringLiteral("点击这里开始录入");
        const double textW = QFontMetricsF(labelFont(20)).horizontalAdvance(label);
        // The group is the triangle's 16, a gap of 10 and the text. With a text 160 wide it
        // measures 186 and starts at 160 - 93 = 67, which puts the label at 93. The width has to
        // be measured at the size 20 that drawLabel gets.
        const double x0 = face.center().x() - (16 + 10 + textW) / 2;
        QPainterPath tri;
        tri.moveTo(x0, face.center().y() - 8);
        tri.lineTo(x0 + 14, face.center().y());
        tri.lineTo(x0, face.center().y() + 8);
        tri.closeSubpath();
        // The same upward shift that drawLabel gives the shadow of light text, so triangle and
        // label look alike.
        p.fillPath(tri.translated(0, -0.75), QColor(0, 0, 0, 80));
        p.fillPath(tri, Qt::white);
        drawLabel(p, QRectF(x0 + 26, face.top(), textW + 2, face.height()), label, 20, Qt::white);
    });
}

}  // namespace

// Exits with 2 for a wrong argument count, with 1 if the font is missing, the folder cannot be
// made or a picture cannot be written, and with 0 otherwise.
int main(int argc, char** argv)
{
    // QGuiApplication picks its platform while it is constructed, so the variable must be set
    // before that. Offscreen needs no display, and a value already in the environment is kept.
    if (!std::getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QGuiApplication app(argc, argv);
    // Checked after the application exists because Qt removes the options it knows from argc and
    // argv. It has to exist for the font lookup below as well.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    if (!QFontDatabase::families().contains(QStringLiteral("Noto Sans CJK SC"))) {
        std::fprintf(stderr, "paint_resources: the font Noto Sans CJK SC is missing (fonts-noto-cjk)\n");
        return 1;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    // mkpath also creates missing parent folders and succeeds if the folder is already there.
    if (!QDir().mkpath(out)) {
        std::fprintf(stderr, "paint_resources: cannot create %s\n", argv[1]);
        return 1;
    }

    // The flags of modeButton are active, then monitor. The names ending in 正常 get the lit face
    // and those ending in 按下 the sunk one.
    const Picture pictures[] = {
        {"条纹背景.png", stripedBackground},
        {"上边栏.png", topBar},
        {"传送到电脑正常.png", [] { return modeButton(QStringLiteral("传送到电脑"), true, true); }},
        {"传送到电脑按下.png", [] { return modeButton(QStringLiteral("传送到电脑"), false, true); }},
        {"传送到网页正常.png", [] { return modeButton(QStringLiteral("传送到网页"), true, false); }},
        {"传送到网页按下.png", [] { return modeButton(QStringLiteral("传送到网页"), false, false); }},
        {"添加参数.png",
         [] {
             return labelButton({86, 23}, QStringLiteral("添加参数"), 12, QColor(0x6c, 0xa8, 0xec),
                                QColor(0x2f, 0x6c, 0xc4), 6);
         }},
        {"帮助.png", helpButton},
        {"清空参数.png",
         [] {
             return labelButton({87, 27}, QStringLiteral("清空参数"), 13, QColor(0xe2, 0x7d, 0x6f),
                                QColor(0xb2, 0x41, 0x36), 6);
         }},
        {"点击这里开始录入大.png", startButton},
        {"重新传送上一次数据.png",
         [] {
             return labelButton({150, 32}, QStringLiteral("重新传送上一次数据"), 13, QColor(0x7f, 0x9a, 0xc2),
                                QColor(0x45, 0x60, 0x8c), 7);
         }},
    };

    int failures = 0;
    for (const Picture& picture : pictures) {
        const QString path = out + QLatin1Char('/') + QString::fromUtf8(picture.name);
        const QImage image = picture.make();
        // A picture that cannot be written is reported and counted, and the loop goes on, so one
        // run names the other failures too.
        if (!image.save(path, "PNG")) {
            std::fprintf(stderr, "paint_resources: cannot write %s\n", qPrintable(path));
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
