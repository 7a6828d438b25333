// The printer-file preview over files made by the real printer-file writer.

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QThreadPool>
#include <QTimer>

#include "printer/printer_file.h"
#include "render/fonts.h"
#include "render/part_label.h"
#include "tests/engine/engine_fixture.h"
#include "tests/ui/ui_test_support.h"
#include "ui/label_image.h"
#include "ui/printer_file_preview.h"

namespace kamuro::test {
namespace {

// `count` test labels of 58 x 40 mm in `lang` at `dpi`.
std::string printerFile(const std::string& lang, int dpi, int count, int copies = 1)
{
    PrinterProfile profile;
    profile.lang = enumFromText<PrinterLanguage>(lang).value();
    profile.dpi = dpi;
    std::vector<LabelLayout> layouts(count, testLabel("58x40", loadLabelFonts(), "0000x000x1", "01.02"));
    return buildPrinterFile(layouts, profile, loadLabelFonts(), copies);
}

// Text outside "^XA" ... "^XZ" is not read: a file made big without more labels.
std::string padded(std::string zpl, std::size_t size)
{
    zpl.resize(std::max(size, zpl.size()), ' ');
    return zpl;
}

QList<ui::LabelImage*> images(const ui::PrinterFilePreview& preview) { return preview.findChildren<ui::LabelImage*>(); }

QString textOf(const ui::PrinterFilePreview& preview, const char* name)
{
    const QLabel* label = preview.findChild<QLabel*>(QString::fromLatin1(name));
    return label ? shownText(label) : QString();
}

void shownAfterReading(ui::PrinterFilePreview& preview)
{
    ASSERT_TRUE(eventually([&] { return !preview.reading(); }));
    QApplication::processEvents();
}

TEST(PrinterFilePreview, ShowsTheSummaryAndTheFirstThirtyLabels)
{
    struct Case {
        const char* lang;
        int dpi;
        int labels;
        int copies;
        const char* summary;
        int images;
        const char* more;
    };
    const Case kCases[] = {
        {"zpl", 203, 3, 1, "ZPL · 3 этикетки · 464×320 точек (58×40 мм)", 3, ""},
        {"zpl", 203, 1, 2, "ZPL · 1 этикетка · копий: 2 · 464×320 точек (58×40 мм)", 1, ""},
        {"tspl", 300, 2, 1, "TSPL · 2 этикетки · 696×480 точек (58×40 мм)", 2, ""},
        {"ezpl", 203, 1, 1, "EZPL · 1 этикетка · 464×320 точек (58×40 мм)", 1, ""},
        // Only the first 30 are drawn; the rest are counted.
        {"zpl", 203, 31, 1, "ZPL · 31 этикетка · 464×320 точек (58×40 мм)", 30, "…и ещё 1"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.summary);
        ui::PrinterFilePreview preview;
        preview.setBytes(printerFile(c.lang, c.dpi, c.labels, c.copies), c.dpi);
        shownAfterReading(preview);
        EXPECT_EQ(textOf(preview, "previewSummary"), QString::fromUtf8(c.summary));
        EXPECT_EQ(textOf(preview, "previewMore"), QString::fromUtf8(c.more));
        EXPECT_EQ(textOf(preview, "previewFailure"), QString());
        QList<ui::LabelImage*> shown = images(preview);
        ASSERT_EQ(static_cast<int>(shown.size()), c.images);
        for (qsizetype i = 0; i < shown.size(); ++i)
            EXPECT_EQ(shown[i]->accessibleName(), QStringLiteral("Этикетка %1").arg(i + 1));
    }
}

TEST(PrinterFilePreview, NamesWhyAFileCannotBeRead)
{
    const std::string zpl = printerFile("zpl", 203, 1);
    struct Case {
        std::string bytes;
        const char* failure;
    };
    const Case kCases[] = {
        {"hello, printer", "Не получилось прочитать файл: это не ZPL / TSPL / EZPL"},
        {"^XA^FO0,0^XZ", "Не получилось прочитать файл: в файле нет ни одной целой этикетки"},
        // Cut before its "^XZ": the only block never ends.
        {zpl.substr(0, zpl.size() / 2), "Не получилось прочитать файл: в файле нет ни одной целой этикетки"},
        {"", "Не получилось прочитать файл: это не ZPL / TSPL / EZPL"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.failure);
        ui::PrinterFilePreview preview;
        preview.setBytes(c.bytes, 203);
        shownAfterReading(preview);
        EXPECT_EQ(textOf(preview, "previewFailure"), QString::fromUtf8(c.failure));
        EXPECT_EQ(textOf(preview, "previewSummary"), QString());
        EXPECT_TRUE(images(preview).empty());
    }
}

TEST(PrinterFilePreview, ReadsAgainOnlyWhenBytesOrDensityChange)
{
    const std::string tspl = printerFile("tspl", 203, 1);
    struct Step {
        const std::string* bytes;
        int dpi;
        int reads;      // reads so far
        int imageWidth; // dots of the first label
    };
    const std::string other = printerFile("tspl", 203, 2);
    const Step kSteps[] = {
        {&tspl, 203, 1, 464}, {&tspl, 203, 1, 464},  // the same file again: nothing to do
        {&tspl, 300, 2, 696},                        // millimetres at 12 dots per mm
        {&tspl, 300, 2, 696}, {&other, 300, 3, 696}, // other bytes
        {&tspl, 203, 4, 464},
    };
    ui::PrinterFilePreview preview;
    for (const Step& s : kSteps) {
        SCOPED_TRACE(s.reads);
        preview.setBytes(*s.bytes, s.dpi);
        shownAfterReading(preview);
        EXPECT_EQ(preview.readCount(), s.reads);
        ASSERT_FALSE(images(preview).empty());
        EXPECT_EQ(images(preview).front()->image().width(), s.imageWidth);
    }
}

TEST(PrinterFilePreview, ShowsLabelsDotForDotWithinTheColumn)
{
    struct Case {
        int dpi;
        int column; // px the preview is given
        int shown;  // px of the image inside its border
    };
    const Case kCases[] = {
        {203, 900, 557}, // 1.2 x 464 dots
        {300, 900, 560}, // 1.2 x 696 would be wider than 560
        {203, 300, 298}, // the column minus the 1 px border each side
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.column);
        ui::PrinterFilePreview preview;
        preview.setStyleSheet(QStringLiteral("QFrame[kind=\"label\"] { border: 1px solid #e6e0da; }"));
        preview.setBytes(printerFile("tspl", c.dpi, 1), c.dpi);
        shownAfterReading(preview);
        preview.resize(c.column, 2000);
        preview.show();
        QApplication::processEvents();
        ui::LabelImage* image = images(preview).front();
        EXPECT_EQ(image->contentsRect().width(), c.column < 560 ? c.column - 2 : image->width() - 2);
        EXPECT_EQ(image->imageWidth(image->contentsRect().width()), c.shown);
        EXPECT_LE(image->width(), c.column);
        // Height follows the label's proportions.
        const QImage& dots = image->image();
        EXPECT_NEAR(image->contentsRect().height(), c.shown * dots.height() / double(dots.width()), 1.0);
    }
}

// The darkest grey among the first 100 pixels of row `at` of `image` (of
// column `at` when `column`): away from the line that crosses it.
int darkest(const QImage& image, int at, bool column)
{
    int least = 255;
    for (int i = 0; i < 100; ++i) least = std::min(least, qGray(column ? image.pixel(at, i) : image.pixel(i, at)));
    return least;
}

// The grey level of shown pixel (x, y) of `dots` at `shown` pixels: the
// average of the dots it covers, each weighted by how much of it it covers.
double areaAverage(const QImage& dots, const QSize& shown, int x, int y)
{
    const double sx = double(dots.width()) / shown.width(), sy = double(dots.height()) / shown.height();
    const double x0 = x * sx, x1 = (x + 1) * sx, y0 = y * sy, y1 = (y + 1) * sy;
    double sum = 0, area = 0;
    for (int v = int(y0); v < std::min(dots.height(), int(std::ceil(y1))); ++v)
        for (int u = int(x0); u < std::min(dots.width(), int(std::ceil(x1))); ++u) {
            const double a = (std::min(x1, u + 1.0) - std::max(x0, double(u))) *
                             (std::min(y1, v + 1.0) - std::max(y0, double(v)));
            sum += a * qGray(dots.pixel(u, v));
            area += a;
        }
    return sum / area;
}

// Shrinking gives each shown pixel the average of the dots it covers, for
// labels of any width shown at any size, whichever colour comes first.
TEST(LabelImage, ShrinkingAveragesTheDotsEachPixelCovers)
{
    struct Case {
        QSize dots, shown;
        bool blackFirst;
    };
    const Case kCases[] = {
        {{464, 320}, {300, 207}, false}, {{13, 9}, {5, 4}, false}, {{696, 480}, {560, 386}, true},
        {{101, 33}, {100, 3}, false},    {{1, 1}, {1, 1}, false},  {{257, 64}, {31, 60}, true},
    };
    std::mt19937 random(1252);
    for (const Case& c : kCases) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(c.dots.width()).arg(c.dots.height()).toStdString());
        QImage label(c.dots, QImage::Format_Mono);
        label.setColorTable(c.blackFirst ? QList<QRgb>{qRgb(0, 0, 0), qRgb(255, 255, 255)}
                                         : QList<QRgb>{qRgb(255, 255, 255), qRgb(0, 0, 0)});
        for (int y = 0; y < label.height(); ++y)
            for (int x = 0; x < label.width(); ++x) label.setPixel(x, y, random() % 3 == 0 ? 1 : 0);
        const QImage shown = ui::LabelImage::shownImage(label, c.shown);
        ASSERT_EQ(shown.size(), c.shown);
        double worst = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                worst = std::max(worst, std::abs(qGray(shown.pixel(x, y)) - areaAverage(label, c.shown, x, y)));
        EXPECT_LE(worst, 4.0); // Qt works in fixed point
    }
}

// A 300 dpi label is shrunk to 560 px: a line one dot thin, at whichever
// dot row or column, stays visible (as "L1" must not read "I1"). The
// widget itself is painted and grabbed.
TEST(LabelImage, ShrinkingKeepsLinesOneDotThin)
{
    const QSize dots(696, 480);
    for (int offset = 0; offset < 10; ++offset) {
        SCOPED_TRACE(offset);
        QImage label(dots, QImage::Format_Mono);
        label.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        label.fill(0);
        const int row = 200 + offset;
        const int column = 300 + offset;
        for (int x = 0; x < dots.width(); ++x) label.setPixel(x, row, 1);
        for (int y = 0; y < dots.height(); ++y) label.setPixel(column, y, 1);

        ui::LabelImage image(label);
        image.resize(image.sizeHint());
        const QImage shown = image.grab(image.contentsRect()).toImage();
        ASSERT_EQ(shown.width(), ui::LabelImage::kMaxWidth);
        const double scale = double(shown.width()) / dots.width();
        // The line lands within a pixel of where it was, at least a third dark.
        int rowDark = 255;
        int columnDark = 255;
        for (int d = -1; d <= 1; ++d) {
            rowDark = std::min(rowDark, darkest(shown, int(row * scale) + d, false));
            columnDark = std::min(columnDark, darkest(shown, int(column * scale) + d, true));
        }
        EXPECT_LE(rowDark, 170);
        EXPECT_LE(columnDark, 170);
        // And nothing else turned grey: the label's white stays white.
        EXPECT_EQ(qGray(shown.pixel(20, 20)), 255);
    }
}

TEST(PrinterFilePreview, ReadsABigFileWhileTheLoopTurns)
{
    const std::string big = padded(printerFile("zpl", 203, 3), 4 * ui::PrinterFilePreview::kBackgroundBytes);
    ui::PrinterFilePreview preview;
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(0);
    preview.setBytes(big, 203);
    EXPECT_TRUE(preview.reading());
    EXPECT_TRUE(images(preview).empty());
    shownAfterReading(preview);
    EXPECT_GT(ticks, 0);
    EXPECT_EQ(images(preview).size(), 3);
    EXPECT_EQ(textOf(preview, "previewSummary"), QStringLiteral("ZPL · 3 этикетки · 464×320 точек (58×40 мм)"));
}

TEST(PrinterFilePreview, NeverShowsAnOlderFileThatEndsLater)
{
    const std::string big = padded(printerFile("zpl", 203, 3), 4 * ui::PrinterFilePreview::kBackgroundBytes);
    const std::string small = printerFile("zpl", 203, 1);
    ui::PrinterFilePreview preview;
    preview.setBytes(big, 203);
    preview.setBytes(small, 203);
    QThreadPool::globalInstance()->waitForDone();
    drainEvents();
    QApplication::processEvents();
    EXPECT_FALSE(preview.reading());
    EXPECT_EQ(images(preview).size(), 1);
    EXPECT_EQ(textOf(preview, "previewSummary"), QStringLiteral("ZPL · 1 этикетка · 464×320 точек (58×40 мм)"));
}

} // namespace
} // namespace kamuro::test
