/*
 * Provides icons by freedesktop name: the desktop theme's icon when the theme has one, otherwise a
 * glyph painted here. drawGlyph paints one named glyph on a 32 x 32 grid, drawnIcon renders that
 * glyph at five pixel sizes into one QIcon, and themeIcon asks the theme first and otherwise uses
 * a cache shared by every call, so each name is painted at most once per run.
 */
#include "gui/Icons.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace wavelo::gui {

namespace {

// One glyph in a 32 x 32 box, in the text colour of a dark-on-light theme.
void drawGlyph(QPainter& p, const QString& name) {
    // One ink and one 2.6-unit round-capped pen serve every glyph; drawnIcon's scaling shrinks the
    // pen with the size, e.g. to 1.3 px at 16 px.
    const QColor ink(0x30, 0x3a, 0x46);
    p.setPen(QPen(ink, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // A chevron with its tip at x and its arms 7 units toward the open side: chevron(12, true)
    // runs through (19, 8), (12, 16) and (19, 24), pointing left.
    const auto chevron = [&](qreal x, bool left) {
        QPainterPath path;
        path.moveTo(x + (left ? 7 : -7), 8);
        path.lineTo(x, 16);
        path.lineTo(x + (left ? 7 : -7), 24);
        p.drawPath(path);
    };
    // A lens from 5 to 22 on both axes with a handle to the lower right; the zoom glyphs draw
    // their signs around the lens centre, 13.5.
    const auto magnifier = [&] {
        p.drawEllipse(QRectF(5, 5, 17, 17));
        p.drawLine(QPointF(19, 19), QPointF(27, 27));
    };
    // A page outline w wide, centred on x = 16 and 24 tall from y = 4; page(18) spans x 7 to 25.
    const auto page = [&](qreal w) { p.drawRect(QRectF(16 - w / 2, 4, w, 24)); };
    // A name that matches no branch draws nothing, so its pixmaps stay transparent.
    if (name == QLatin1String("go-first")) {
        p.drawLine(QPointF(9, 8), QPointF(9, 24));
        chevron(13, true);
    } else if (name == QLatin1String("go-previous")) {
        chevron(12, true);
    } else if (name == QLatin1String("go-next")) {
        chevron(20, false);
    } else if (name == QLatin1String("go-last")) {
        chevron(19, false);
        p.drawLine(QPointF(23, 8), QPointF(23, 24));
    } else if (name == QLatin1String("zoom-in")) {
        magnifier();
        p.drawLine(QPointF(9, 13.5), QPointF(18, 13.5));
        p.drawLine(QPointF(13.5, 9), QPointF(13.5, 18));
    } else if (name == QLatin1String("zoom-out")) {
        magnifier();
        p.drawLine(QPointF(9, 13.5), QPointF(18, 13.5));
    } else if (name == QLatin1String("zoom-original")) {
        magnifier();
        QFont f = p.font();
        f.setPixelSize(8);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRectF(5, 5, 17, 17), Qt::AlignCenter, QStringLiteral("1:1"));
    } else if (name == QLatin1String("zoom-fit-width")) {
        page(16);
        p.drawLine(QPointF(3, 16), QPointF(29, 16));
        chevron(3, true);
        chevron(29, false);
    } else if (name == QLatin1String("zoom-fit-best")) {
        page(18);
        p.drawRect(QRectF(11, 9, 10, 14));
    } else if (name == QLatin1String("document-print")) {
        p.drawRect(QRectF(4, 12, 24, 11));
        p.drawRect(QRectF(9, 4, 14, 8));
        p.drawRect(QRectF(9, 19, 14, 9));
    } else if (name == QLatin1String("document-new")) {
        page(18);
        p.drawLine(QPointF(12, 16), QPointF(20, 16));
        p.drawLine(QPointF(16, 12), QPointF(16, 20));
    } else if (name == QLatin1String("document-close")) {
        page(18);
        p.drawLine(QPointF(12, 12), QPointF(20, 20));
        p.drawLine(QPointF(20, 12), QPointF(12, 20));
    } else if (name == QLatin1String("preferences-system")) {
        p.drawEllipse(QRectF(11, 11, 10, 10));
        // Eight teeth, one every 45 degrees, each from 8 to 12 units out from the centre (16, 16);
        // save and restore undo the turn before the next tooth is drawn.
        for (int i = 0; i < 8; ++i) {
            p.save();
            p.translate(16, 16);
            p.rotate(i * 45);
            p.drawLine(QPointF(0, -8), QPointF(0, -12));
            p.restore();
        }
    } else if (name == QLatin1String("system-users") || name == QLatin1String("contact-new")) {
        p.drawEllipse(QRectF(10, 4, 12, 12));
        // Qt arc angles are in sixteenths of a degree, so 180 * 16 is the upper half of the
        // ellipse, the shoulders under the head.
        p.drawArc(QRectF(5, 18, 22, 18), 0, 180 * 16);
        if (name == QLatin1String("contact-new")) {
            p.drawLine(QPointF(25, 4), QPointF(25, 12));
            p.drawLine(QPointF(21, 8), QPointF(29, 8));
        }
    }
}

QIcon drawnIcon(const QString& name) {
    QIcon icon;
    // Every size is painted from the same 32-unit glyph: the scale is 0.5 for 16 px and 1.5 for 48
    // px; QIcon then picks the pixmap nearest the size asked for.
    for (int size : {16, 22, 24, 32, 48}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 32.0, size / 32.0);
        drawGlyph(p, name);
        // Painting has to end before the pixmap is handed to the icon.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

} // namespace

QIcon themeIcon(const QString& name) {
    // Filled on the first use of each name and never emptied; every call shares it.
    static QHash<QString, QIcon> drawn;
    // The theme is asked on every call, so a theme icon takes precedence over a drawn one cached
    // earlier.
    if (QIcon::hasThemeIcon(name))
        return QIcon::fromTheme(name);
    auto it = drawn.find(name);
    if (it == drawn.end())
        it = drawn.insert(name, drawnIcon(name));
    return *it;
}

} // namespace wavelo::gui
