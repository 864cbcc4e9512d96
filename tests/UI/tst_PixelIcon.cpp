#include "UI/PixelIcon.h"

#include <QImage>
#include <QPixmap>
#include <QtTest>

// The icons made from kept pixels look as the same icons read from their
// PNG files, at every size they are shown at.
class tst_PixelIcon : public QObject
{
    Q_OBJECT
private:
    static QImage shown(const QIcon& icon, int size, QIcon::Mode mode = QIcon::Normal)
    {
        return icon.pixmap(size, size, mode).toImage();
    }

private slots:
    void looksAsItsPng()
    {
        struct Case
        {
            const char* name;
            std::initializer_list<int> sizes;
            const char* png;   // the icon as the PNG file gives it
            QList<int> shownAt; // sizes asked for
        };
        const Case cases[] = {
            // A tool button: the 48 px file, the full drawing on dense screens.
            {"project", {48, 96}, ":/image/project.png", {48, 24}},
            {"project", {48, 96}, ":/image/project@2x.png", {96, 72}},
            {"NetMode", {48, 96}, ":/image/NetMode.png", {48}},
            {"NetMode", {48, 96}, ":/image/NetMode@2x.png", {96}},
            // The window's icon at its one size and scaled down.
            {"Config", {96}, ":/image/Config.png", {96, 48, 32, 16}},
            // No pixels kept for the size: the PNG file itself.
            {"Config", {48}, ":/image/Config.png", {96, 32}},
            {"pNew", {96}, ":/image/pNew.png", {96, 16}},
        };
        for (const Case& c : cases) {
            const QIcon made = PixelIcon::make(QLatin1String(c.name), c.sizes);
            const QIcon png(QLatin1String(c.png));
            QVERIFY2(!png.isNull(), c.png);
            for (int size : c.shownAt) {
                const QByteArray what = QByteArray(c.png) + " at " + QByteArray::number(size);
                QVERIFY2(!shown(made, size).isNull(), what.constData());
                QVERIFY2(shown(made, size) == shown(png, size), what.constData());
                QVERIFY2(shown(made, size, QIcon::Disabled) == shown(png, size, QIcon::Disabled), what.constData());
            }
        }
    }

    void unknownNameShowsNothing()
    {
        QVERIFY(shown(PixelIcon::make(QStringLiteral("nothing"), {48}), 48).isNull());
    }
};

QTEST_MAIN(tst_PixelIcon)
#include "tst_PixelIcon.moc"
