// The installed icon is the window's icon: the 16 x 16 PNG rendered from the
// SVG matches the picture the window draws for itself, pixel by pixel within
// what antialiasing of two renderers can differ by.
#include <QImage>
#include <QTest>

#include <algorithm>
#include <cstdlib>

#include "res/pictures.h"
#include "support.h"

class IconTest : public QObject {
    Q_OBJECT
private slots:
    void installedIconMatchesWindowIcon();
};

void IconTest::installedIconMatchesWindowIcon() {
    const QString path = QStringLiteral(QX_ICON_DIR "/16x16/qx530config.png");
    const QImage rendered(path);
    QVERIFY2(!rendered.isNull(), qPrintable(path + QStringLiteral(" missing (build the qx_icons target)")));
    QCOMPARE(rendered.size(), QSize(16, 16));

    const QImage drawn = windowIconPicture().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage svg = rendered.convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(drawn.size(), svg.size());

    // Today the two differ by 4 on average and 42 at most (edges). A changed
    // colour or a missing part (lamp, a key, the box) is far beyond both limits.
    long total = 0;
    int largest = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const QRgb a = drawn.pixel(x, y);
            const QRgb b = svg.pixel(x, y);
            for (const int d : {qRed(a) - qRed(b), qGreen(a) - qGreen(b), qBlue(a) - qBlue(b), qAlpha(a) - qAlpha(b)}) {
                total += std::abs(d);
                largest = std::max(largest, std::abs(d));
            }
        }
    const double mean = double(total) / (16 * 16 * 4);
    QVERIFY2(mean < 10.0, qPrintable(QStringLiteral("mean difference %1").arg(mean)));
    QVERIFY2(largest < 100, qPrintable(QStringLiteral("largest difference %1").arg(largest)));
}

QX_GUI_TEST_MAIN(IconTest)
#include "test_icon.moc"
