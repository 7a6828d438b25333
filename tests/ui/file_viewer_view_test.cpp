// The file viewer: a printer file opened from disk or dropped on the view,
// previewed at the chosen density, forgotten when the tab is left.

#include <string>

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "printer/printer_file.h"
#include "render/fonts.h"
#include "render/part_label.h"
#include "tests/ui/ui_test_support.h"
#include "ui/file_viewer_view.h"
#include "ui/label_image.h"
#include "ui/printer_file_preview.h"

namespace kamuro::test {
namespace {

std::string tsplFile(int count)
{
    PrinterProfile profile;
    profile.lang = "tspl";
    std::vector<LabelLayout> layouts(count, testLabel("58x40", loadLabelFonts(), "0000x000x1", "01.02"));
    return buildPrinterFile(layouts, profile, loadLabelFonts());
}

QString saved(const QTemporaryDir& dir, const char* name, const std::string& bytes)
{
    const QString path = dir.filePath(QString::fromUtf8(name));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write the fixture");
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return path;
}

QString summaryOf(const ui::FileViewerView& view)
{
    const QLabel* label = view.findChild<QLabel*>(QStringLiteral("previewSummary"));
    return label ? shownText(label) : QString();
}

void settled(const ui::FileViewerView& view)
{
    ASSERT_TRUE(eventually([&] { return !view.loading() && !view.preview()->reading(); }));
    QApplication::processEvents();
}

TEST(FileViewerView, PreviewsAFileAtTheChosenDensity)
{
    QTemporaryDir dir;
    const QString path = saved(dir, "этикетки.tspl", tsplFile(2));
    struct Step {
        int densityIndex;
        const char* summary;
        int reads;
    };
    const Step kSteps[] = {
        {0, "TSPL · 2 этикетки · 464×320 точек (58×40 мм)", 1},
        {1, "TSPL · 2 этикетки · 696×480 точек (58×40 мм)", 2},  // larger, without choosing again
        {0, "TSPL · 2 этикетки · 464×320 точек (58×40 мм)", 3},
    };
    ui::FileViewerView view;
    view.openFile(path);
    auto* density = child<QComboBox>(&view, "density");
    EXPECT_EQ(shownText(child<QLabel>(&view, "fileName")), QStringLiteral("этикетки.tspl"));
    for (const Step& s : kSteps) {
        SCOPED_TRACE(s.summary);
        density->setCurrentIndex(s.densityIndex);
        settled(view);
        EXPECT_EQ(summaryOf(view), QString::fromUtf8(s.summary));
        EXPECT_EQ(view.preview()->readCount(), s.reads);
        EXPECT_EQ(view.findChildren<ui::LabelImage*>().size(), 2);
    }
}

TEST(FileViewerView, ShowsWhyAFileCannotBeShown)
{
    QTemporaryDir dir;
    struct Case {
        QString path;
        const char* failure;  // start of the shown failure
        const char* object;   // the label that shows it
    };
    const Case kCases[] = {
        {saved(dir, "broken.zpl", "^XA^FO10,10^FDтекст"), "Не получилось прочитать файл: в файле нет ни одной целой этикетки", "previewFailure"},
        {saved(dir, "notes.txt", "просто заметки"), "Не получилось прочитать файл: это не ZPL / TSPL / EZPL",
         "previewFailure"},
        {dir.filePath(QStringLiteral("missing.prn")), "Не получилось прочитать файл: ", "fileFailure"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.failure);
        ui::FileViewerView view;
        view.show();
        view.openFile(c.path);
        settled(view);
        const QLabel* failure = child<QLabel>(&view, c.object);
        EXPECT_TRUE(failure->isVisible());
        EXPECT_TRUE(shownText(failure).startsWith(QString::fromUtf8(c.failure))) << shownText(failure).toStdString();
        EXPECT_TRUE(view.findChildren<ui::LabelImage*>().isEmpty());
    }
}

TEST(FileViewerView, ForgetsTheFileWhenItsTabIsLeftAndKeepsTheDensity)
{
    QTemporaryDir dir;
    ui::FileViewerView view;
    view.show();
    view.setDpi(300);
    view.openFile(saved(dir, "a.tspl", tsplFile(1)));
    settled(view);
    ASSERT_EQ(view.findChildren<ui::LabelImage*>().size(), 1);
    view.left();
    QApplication::processEvents();
    EXPECT_TRUE(view.findChildren<ui::LabelImage*>().isEmpty());
    EXPECT_FALSE(child<QLabel>(&view, "fileName")->isVisible());
    EXPECT_EQ(view.dpi(), 300);
}

TEST(FileViewerView, OpensAFileDroppedOnIt)
{
    QTemporaryDir dir;
    const QString path = saved(dir, "dropped.tspl", tsplFile(1));
    ui::FileViewerView view;
    view.show();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &drop);
    settled(view);
    EXPECT_EQ(summaryOf(view), QStringLiteral("TSPL · 1 этикетка · 464×320 точек (58×40 мм)"));
}

TEST(FileViewerView, ReadsABigFileOffTheWindowsThread)
{
    QTemporaryDir dir;
    std::string big = tsplFile(1);
    big.append(2 * ui::PrinterFilePreview::kBackgroundBytes, '\n');  // blank lines are not read
    ui::FileViewerView view;
    view.openFile(saved(dir, "big.tspl", big));
    EXPECT_TRUE(view.loading());
    settled(view);
    EXPECT_EQ(summaryOf(view), QStringLiteral("TSPL · 1 этикетка · 464×320 точек (58×40 мм)"));
}

TEST(FileViewerView, LabelsShrinkToANarrowWindow)
{
    QTemporaryDir dir;
    auto* view = new ui::FileViewerView;
    QScrollArea scroll;  // as the main screen shows a view
    scroll.setWidgetResizable(true);
    scroll.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll.setWidget(view);
    scroll.resize(400, 400);
    scroll.show();
    view->openFile(saved(dir, "a.tspl", tsplFile(1)));
    settled(*view);
    QApplication::processEvents();
    EXPECT_LE(view->width(), scroll.viewport()->width());
    for (ui::LabelImage* image : view->findChildren<ui::LabelImage*>())
        EXPECT_LE(image->geometry().right(), view->preview()->width());
    EXPECT_LE(view->preview()->geometry().right(), view->width());
}

TEST(FileViewerView, EveryControlHasANameAndTakesTheKeyboard)
{
    ui::FileViewerView view;
    for (QWidget* control : {static_cast<QWidget*>(child<QPushButton>(&view, "chooseFile")),
                             static_cast<QWidget*>(child<QComboBox>(&view, "density"))}) {
        SCOPED_TRACE(control->objectName().toStdString());
        EXPECT_FALSE(control->accessibleName().isEmpty());
        EXPECT_TRUE(control->focusPolicy() & Qt::TabFocus);
    }
}

} // namespace
} // namespace kamuro::test
