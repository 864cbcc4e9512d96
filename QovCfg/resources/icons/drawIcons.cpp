// Draws the program's icons (window, tool buttons, project menu) as PNG files
// into the folder given as the only argument. Run by the build; the pictures
// are the project's own drawings, made of plain shapes (no text, so no
// font or display is needed) on a 96 x 96 canvas. The icons shown from the
// start also get their pixels as the program holds them (premultiplied
// ARGB words, little-endian) in raw/<name>-<size>.argb, made into pixmaps
// without decoding (UI/PixelIcon).

#include <QDir>
#include <QtEndian>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <cstdio>
#include <functional>

namespace {

// The drawings place their shapes with literal coordinates between 0 and 96, so raising this
// number adds empty canvas at the right and bottom instead of enlarging them, and lowering it cuts
// them off. Only the image size and the halved size of the tool icons follow it.
const int kSize = 96;

// Round caps and joins reach half the pen's width past the given points, so a shape near the
// canvas edge needs that much room to spare. The shape helpers leave their last pen and brush set
// on the painter; code that follows one must set what its next shape needs.
QPen pen(const QColor& color, qreal width)
{
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A thick arrow from `from` to `to` with a filled head.
void arrow(QPainter& p, QPointF from, QPointF to, const QColor& color)
{
    const QLineF line(from, to);
    // QLineF measures its angle counter-clockwise with y pointing up, while the painter's y grows
    // downwards, hence the negated sine below. For a line from (48, 2) to (48, 56) the angle is
    // 270 degrees and the direction comes out as (0, 1), straight down.
    const qreal angle = qDegreesToRadians(line.angle());
    const QPointF dir(qCos(angle), -qSin(angle));
    const QPointF normal(-dir.y(), dir.x());
    const qreal head = 18;
    // The shaft stops where the head begins, 18 short of the tip; its round cap runs 4.5 further
    // but disappears under the head. From (6, 48) to (46, 48) the base is (28, 48) and the head's
    // back corners are (28, 62) and (28, 34).
    const QPointF base = to - dir * head;
    p.setPen(pen(color, 9));
    p.drawLine(from, base);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // Filled without an outline, so the tip lies exactly on `to` and is not pushed out by a pen's
    // width.
    p.drawPolygon(QPolygonF({to, base + normal * 14, base - normal * 14}));
}

// A page with its top right corner folded over. The fold takes 30 percent of the width, so the
// page keeps its look at different sizes.
void document(QPainter& p, const QRectF& r, const QColor& fill)
{
    QPainterPath path;
    const qreal fold = r.width() * 0.3;
    path.moveTo(r.topLeft());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.bottomRight());
    path.lineTo(r.bottomLeft());
    path.closeSubpath();
    p.setPen(pen(QColor("#4a5a6a"), 3));
    p.setBrush(fill);
    p.drawPath(path);
    // The two edges of the fold use the outline's pen, so they are drawn before the pen changes
    // for the text lines.
    p.drawLine(QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold));
    p.drawLine(QPointF(r.right() - fold, r.top() + fold), QPointF(r.right(), r.top() + fold));
    p.setPen(pen(QColor("#9aa8b6"), 3));
    // The lines start 10 below the fold and stop 8 above the bottom edge, so their number follows
    // the height: a page 36 x 46 gets two, one 56 x 76 gets five.
    for (qreal y = r.top() + fold + 10; y < r.bottom() - 8; y += 10)
        p.drawLine(QPointF(r.left() + 8, y), QPointF(r.right() - 8, y));
}

void folder(QPainter& p, const QRectF& r, bool open)
{
    p.setPen(pen(QColor("#8a6a10"), 3));
    p.setBrush(QColor("#e8b830"));
    QPainterPath back;
    back.moveTo(r.left(), r.bottom());
    back.lineTo(r.left(), r.top());
    back.lineTo(r.left() + r.width() * 0.35, r.top());
    back.lineTo(r.left() + r.width() * 0.45, r.top() + 10);
    back.lineTo(r.right(), r.top() + 10);
    back.lineTo(r.right(), r.bottom());
    back.closeSubpath();
    p.drawPath(back);
    p.setBrush(QColor("#f6d060"));
    // The front covers the lower part of the back, so it comes second. When open, its upper right
    // corner leans 6 beyond `r`, and the caller must leave that room: drawOpen's rectangle ends at
    // 84, the front at 90.
    if (open)
        p.drawPolygon(QPolygonF({QPointF(r.left() + 12, r.top() + 26), QPointF(r.right() + 6, r.top() + 26),
                                 QPointF(r.right() - 6, r.bottom()), QPointF(r.left(), r.bottom())}));
    else
        p.drawRect(QRectF(r.left(), r.top() + 20, r.width(), r.height() - 20));
}

// A screen on a stand; returns the inner screen rectangle.
QRectF monitor(QPainter& p, const QColor& screen)
{
    p.setPen(pen(QColor("#34404c"), 4));
    p.setBrush(QColor("#5a6876"));
    p.drawRoundedRect(QRectF(8, 12, 80, 56), 6, 6);
    p.setBrush(screen);
    const QRectF inner(15, 19, 66, 42);
    p.drawRect(inner);
    p.setBrush(QColor("#5a6876"));
    p.drawRect(QRectF(40, 68, 16, 10));
    p.drawRoundedRect(QRectF(26, 78, 44, 8), 3, 3);
    return inner;
}

void drawConfig(QPainter& p)
{
    // A gear: the program configures.
    QPainterPath gear;
    // The outline runs through 16 steps of 22.5 degrees, alternately at radius 42 (tooth) and 32
    // (gap). Both ends of a step share one radius, so the line from one step to the next is the
    // tooth's flank: step 0 ends at radius 42 and step 1 starts at the same angle at radius 32.
    const QPointF c(48, 48);
    const int teeth = 8;
    for (int i = 0; i < teeth * 2; ++i) {
        const qreal a0 = 2 * M_PI * i / (teeth * 2);
        const qreal a1 = 2 * M_PI * (i + 1) / (teeth * 2);
        const qreal r = (i % 2 == 0) ? 42 : 32;
        const QPointF p0 = c + QPointF(qCos(a0), qSin(a0)) * r;
        const QPointF p1 = c + QPointF(qCos(a1), qSin(a1)) * r;
        if (i == 0)
            gear.moveTo(p0);
        else
            gear.lineTo(p0);
        gear.lineTo(p1);
    }
    // The last step ends at (80, 48) and the first began at (90, 48); closing the path draws the
    // missing flank. The circle added next is a subpath of its own, and the odd-even rule turns it
    // into a hole, which stays transparent around the red dot.
    gear.closeSubpath();
    gear.addEllipse(c, 13, 13);
    gear.setFillRule(Qt::OddEvenFill);
    p.setPen(pen(QColor("#123c6e"), 3));
    p.setBrush(QColor("#2f7fd0"));
    p.drawPath(gear);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#e03020"));
    p.drawEllipse(c, 6, 6);
}

void drawProject(QPainter& p)
{
    folder(p, QRectF(8, 16, 80, 64), false);
    document(p, QRectF(30, 30, 36, 46), Qt::white);
}

void drawPanel(QPainter& p, const QRectF& r)
{
    p.setPen(pen(QColor("#5c1010"), 4));
    p.setBrush(QColor("#c8302a"));
    p.drawRoundedRect(r, 5, 5);
    p.setBrush(QColor("#202020"));
    p.drawRect(QRectF(r.left() + 8, r.top() + 8, r.width() - 16, r.height() * 0.35));
    const QColor leds[] = {QColor("#40e040"), QColor("#f0d020"), QColor("#f0f0f0")};
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i) {
        p.setBrush(leds[i]);
        p.drawEllipse(QPointF(r.left() + 14 + i * 14, r.bottom() - 14), 5, 5);
    }
}

void drawToPanel(QPainter& p)
{
    drawPanel(p, QRectF(44, 14, 44, 68));
    // Drawn after the panel so that the arrow's tip, at 46, lies over the panel's left edge at 44.
    arrow(p, QPointF(6, 48), QPointF(46, 48), QColor("#1f8a3a"));
}

void drawToPC(QPainter& p)
{
    monitor(p, QColor("#bfe0ff"));
    arrow(p, QPointF(48, 2), QPointF(48, 56), QColor("#1f8a3a"));
}

void drawUndo(QPainter& p)
{
    p.setPen(pen(QColor("#2f6fb0"), 10));
    // Without this a brush left set would fill the open curve, since drawPath closes a path
    // implicitly when it fills it.
    p.setBrush(Qt::NoBrush);
    QPainterPath curve;
    curve.moveTo(30, 36);
    curve.cubicTo(62, 20, 92, 40, 78, 66);
    curve.cubicTo(72, 78, 56, 82, 40, 80);
    p.drawPath(curve);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#2f6fb0"));
    // The head comes last because it hides the start of the curve at (30, 36).
    p.drawPolygon(QPolygonF({QPointF(8, 40), QPointF(38, 18), QPointF(40, 56)}));
}

void drawCheck(QPainter& p)
{
    // A magnifier over a tick: looking for repeated codes.
    p.setPen(pen(QColor("#34404c"), 12));
    // The handle starts just inside the lens's rim, and the lens, painted afterwards, covers that
    // end.
    p.drawLine(QPointF(60, 60), QPointF(86, 86));
    p.setPen(pen(QColor("#34404c"), 6));
    p.setBrush(QColor("#e4f2ff"));
    p.drawEllipse(QPointF(40, 40), 30, 30);
    p.setPen(pen(QColor("#1f8a3a"), 8));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(26, 40), QPointF(37, 52), QPointF(56, 28)}));
}

void drawModule(QPainter& p)
{
    // A chip with its pins: a device model.
    p.setPen(pen(QColor("#606a74"), 5));
    // The pins sit at 28, 41, 54 and 67 on each side. They reach 2 units under the body, which
    // spans 18 to 78 and is painted over their inner ends, so no gap shows.
    for (int i = 0; i < 4; ++i) {
        const qreal o = 28 + i * 13;
        p.drawLine(QPointF(o, 6), QPointF(o, 20));
        p.drawLine(QPointF(o, 76), QPointF(o, 90));
        p.drawLine(QPointF(6, o), QPointF(20, o));
        p.drawLine(QPointF(76, o), QPointF(90, o));
    }
    p.setPen(pen(QColor("#1c232a"), 3));
    p.setBrush(QColor("#36414c"));
    p.drawRoundedRect(QRectF(18, 18, 60, 60), 6, 6);
    p.setBrush(QColor("#e8b830"));
    p.drawEllipse(QPointF(32, 32), 5, 5);
}

void drawDeviceType(QPainter& p)
{
    // A ceiling detector seen from below.
    p.setPen(pen(QColor("#7a8490"), 4));
    p.setBrush(QColor("#f4f4f0"));
    p.drawEllipse(QPointF(48, 48), 40, 40);
    p.setBrush(QColor("#dcdcd4"));
    p.drawEllipse(QPointF(48, 48), 24, 24);
    p.setPen(pen(QColor("#a0a8b0"), 3));
    // Six spokes, 60 degrees apart, run from radius 8 to 20 and so stay inside the inner ring of
    // radius 24.
    for (int i = 0; i < 6; ++i) {
        const qreal a = M_PI * i / 3;
        p.drawLine(QPointF(48, 48) + QPointF(qCos(a), qSin(a)) * 8, QPointF(48, 48) + QPointF(qCos(a), qSin(a)) * 20);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#e03020"));
    p.drawEllipse(QPointF(74, 30), 6, 6);
}

void drawExcel(QPainter& p)
{
    p.setPen(pen(QColor("#10572c"), 3));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(30, 10, 58, 76));
    p.setPen(pen(QColor("#8cc0a0"), 2));
    for (qreal y = 25; y < 86; y += 15)
        p.drawLine(QPointF(30, y), QPointF(88, y));
    p.drawLine(QPointF(59, 10), QPointF(59, 86));
    p.setPen(pen(QColor("#10572c"), 3));
    p.setBrush(QColor("#1d7a45"));
    // The badge is painted over the sheet and hides the left part of its grid, so it has to follow
    // the grid lines.
    p.drawRoundedRect(QRectF(6, 24, 46, 48), 4, 4);
    p.setPen(pen(Qt::white, 8));
    p.drawLine(QPointF(18, 36), QPointF(40, 60));
    p.drawLine(QPointF(40, 36), QPointF(18, 60));
}

void drawSimulator(QPainter& p)
{
    const QRectF screen = monitor(p, QColor("#1e2a36"));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#40d060"));
    // The triangle is placed from the rectangle monitor() returns, so it stays centred if the
    // screen moves. With the centre at (48, 40) its point is at (64, 40).
    const QPointF c = screen.center();
    p.drawPolygon(QPolygonF({c + QPointF(-10, -14), c + QPointF(-10, 14), c + QPointF(16, 0)}));
}

void drawLangSet(QPainter& p)
{
    // A globe.
    p.setPen(pen(QColor("#1a4f80"), 4));
    p.setBrush(QColor("#5fb0f0"));
    p.drawEllipse(QPointF(48, 48), 40, 40);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(48, 48), 16, 40);
    p.drawLine(QPointF(48, 8), QPointF(48, 88));
    p.drawLine(QPointF(8, 48), QPointF(88, 48));
    // At 20 above or below the centre a circle of radius 40 is about 34.6 wide to each side, so
    // lines from 14 to 82 end just inside the rim.
    p.drawLine(QPointF(14, 28), QPointF(82, 28));
    p.drawLine(QPointF(14, 68), QPointF(82, 68));
}

void drawNetMode(QPainter& p)
{
    const QPointF nodes[] = {QPointF(48, 16), QPointF(16, 78), QPointF(80, 78)};
    // The links run from centre to centre and are drawn first; the discs then cover their ends.
    p.setPen(pen(QColor("#34404c"), 6));
    p.drawLine(nodes[0], nodes[1]);
    p.drawLine(nodes[1], nodes[2]);
    p.drawLine(nodes[2], nodes[0]);
    p.setPen(pen(QColor("#123c6e"), 3));
    p.setBrush(QColor("#2f9fd0"));
    for (const QPointF& n : nodes)
        p.drawEllipse(n, 13, 13);
}

void drawAbout(QPainter& p)
{
    p.setPen(pen(QColor("#123c6e"), 4));
    p.setBrush(QColor("#2f7fd0"));
    p.drawEllipse(QPointF(48, 48), 40, 40);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // The letter i is built from a disc and a bar, since drawing text would need a font.
    p.drawEllipse(QPointF(48, 28), 7, 7);
    p.drawRoundedRect(QRectF(42, 41, 12, 34), 3, 3);
}

void drawNew(QPainter& p)
{
    document(p, QRectF(14, 8, 56, 76), Qt::white);
    p.setPen(pen(QColor("#1f8a3a"), 10));
    p.drawLine(QPointF(72, 56), QPointF(72, 88));
    p.drawLine(QPointF(56, 72), QPointF(88, 72));
}

void drawOpen(QPainter& p)
{
    folder(p, QRectF(8, 18, 76, 62), true);
}

void drawSave(QPainter& p)
{
    // A floppy disk.
    p.setPen(pen(QColor("#1c2f4a"), 3));
    p.setBrush(QColor("#2f5f9a"));
    QPainterPath body;
    body.moveTo(10, 10);
    body.lineTo(74, 10);
    body.lineTo(86, 22);
    body.lineTo(86, 86);
    body.lineTo(10, 86);
    body.closeSubpath();
    p.drawPath(body);
    p.setBrush(QColor("#d8dee6"));
    p.drawRect(QRectF(24, 10, 44, 26));
    // The slot in the metal cover is painted in the body's colour to look like an opening, so the
    // two colours must change together.
    p.setBrush(QColor("#2f5f9a"));
    p.drawRect(QRectF(52, 14, 10, 18));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(20, 50, 56, 36));
}

void drawClose(QPainter& p)
{
    folder(p, QRectF(6, 14, 72, 60), false);
    p.setPen(pen(QColor("#8c1010"), 3));
    p.setBrush(QColor("#d83020"));
    p.drawEllipse(QPointF(70, 70), 22, 22);
    p.setPen(pen(Qt::white, 7));
    p.drawLine(QPointF(61, 61), QPointF(79, 79));
    p.drawLine(QPointF(79, 61), QPointF(61, 79));
}

// One row of the table in main(): `name` is the stem of the file names, and `kind` decides which
// files are written. A Menu icon gets its full-size PNG only.
struct Icon
{
    const char* name;
    std::function<void(QPainter&)> draw;
    enum Kind {
        Menu,
        // The window's icon: its pixels at full size as well.
        Window,
        // A tool button's icon, shown at half the canvas: its "name.png" is
        // the drawing already scaled as a 48 px icon would scale it when
        // painted, and the full drawing is its "name@2x.png" for
        // high-density screens; its pixels at both sizes as well.
        Tool
    } kind;
};

bool save(const QImage& image, const QString& file)
{
    if (image.save(file, "PNG"))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    return false;
}

// The pixels as 32-bit premultiplied ARGB words, little-endian whatever the
// build machine's byte order.
bool saveRaw(const QImage& image, const QDir& out, const QString& name)
{
    // The width in the name comes from the image itself, so one tool icon gives two files, such as
    // raw/undo-96.argb and raw/undo-48.argb. The raw folder must exist already; main() creates it.
    const QString file =
        out.filePath(QStringLiteral("raw/%1-%2.argb").arg(name).arg(image.width()));
    // Left uninitialized because the loops fill every byte: 4 per pixel, row after row without
    // padding, 36864 bytes for a 96 x 96 image.
    QByteArray bytes(image.width() * image.height() * 4, Qt::Uninitialized);
    uchar* to = reinterpret_cast<uchar*>(bytes.data());
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
        // A pixel 0xFF1F8A3A is stored as the bytes 3A 8A 1F FF.
        for (int x = 0; x < image.width(); ++x, to += 4)
            qToLittleEndian(line[x], to);
    }
    QFile raw(file);
    // An image that could not be read back is null: the loops above do nothing, the format does
    // not match, and the function fails without creating a file. A short write counts as a failure
    // too.
    if (image.format() == QImage::Format_ARGB32_Premultiplied && raw.open(QIODevice::WriteOnly)
        && raw.write(bytes) == bytes.size())
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    return false;
}

// The file read as the program reads it, premultiplied as a pixmap holds it.
QImage asHeld(const QString& file)
{
    // PNG stores colours that are not premultiplied, so partly transparent pixels can be rounded
    // on the way out and back. Reading the file again gives the values its reader gets, which may
    // differ slightly from the painted image. A file that cannot be read gives a null image.
    return QImage(file).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The full drawing scaled as QIcon scales it for a smaller size: read back
// as the program reads the file, premultiplied as a pixmap holds it, then
// smoothly scaled.
QImage halfSize(const QString& fullFile)
{
    return asHeld(fullFile).scaled(kSize / 2, kSize / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

// Returns 2 for a wrong call and 1 when a folder or file cannot be written, so the caller can stop
// on a failure. No application object is made: painting shapes on a QImage works without one, but
// text or a QPixmap would need it.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // Creates the output folder and its raw subfolder in one call; folders that already exist are
    // no error.
    if (!QDir().mkpath(out.filePath(QStringLiteral("raw")))) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }

    const Icon icons[] = {
        {"Config", drawConfig, Icon::Window},      {"project", drawProject, Icon::Tool},
        {"toPanel", drawToPanel, Icon::Tool},      {"toPC", drawToPC, Icon::Tool},
        {"undo", drawUndo, Icon::Tool},            {"check", drawCheck, Icon::Tool},
        {"module", drawModule, Icon::Tool},        {"deviceType", drawDeviceType, Icon::Tool},
        {"Excel", drawExcel, Icon::Tool},          {"Simulator", drawSimulator, Icon::Tool},
        {"LangSet", drawLangSet, Icon::Tool},      {"NetMode", drawNetMode, Icon::Tool},
        {"About", drawAbout, Icon::Tool},          {"pNew", drawNew, Icon::Menu},
        {"pOpen", drawOpen, Icon::Menu},           {"pSave", drawSave, Icon::Menu},
        {"pClose", drawClose, Icon::Menu},
    };
    for (const Icon& icon : icons) {
        QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so it must be cleared before anything is painted on
        // it.
        image.fill(Qt::transparent);
        {
            // The inner block ends the painter before the image is saved; painting has to be
            // finished by then.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            icon.draw(painter);
        }
        const QString name = QString::fromLatin1(icon.name);
        const QString file = out.filePath(name + QStringLiteral(".png"));
        if (icon.kind != Icon::Tool) {
            // The PNG is written first because the raw pixels are read back from it. For a Menu
            // icon the second half is skipped.
            if (!save(image, file) || (icon.kind == Icon::Window && !saveRaw(asHeld(file), out, name)))
                return 1;
            continue;
        }
        const QString fullFile = out.filePath(name + QStringLiteral("@2x.png"));
        // The order matters: halfSize() reads the full PNG just written, and each raw file is made
        // from a PNG already on disk. The first failure ends the run and leaves the files written
        // so far in place.
        if (!save(image, fullFile) || !save(halfSize(fullFile), file) || !saveRaw(asHeld(fullFile), out, name)
            || !saveRaw(asHeld(file), out, name))
            return 1;
    }
    return 0;
}
