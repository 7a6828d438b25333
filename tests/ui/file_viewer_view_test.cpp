// The file viewer: a printer file opened from disk or dropped on the view,
// previewed at the chosen density, forgotten when the tab is left.

#include <string>

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLayout>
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
#include "ui/freed_memory.h"
#include "ui/label_image.h"
#include "ui/printer_file_preview.h"

namespace kamuro::test {
namespace {

std::string tsplFile(int count)
{
    PrinterProfile profile;
    profile.lang = PrinterLanguage::Tspl;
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
        {1, "TSPL · 2 этикетки · 696×480 точек (58×40 мм)", 2}, // larger, without choosing again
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

// A file of another program may hold what the preview cannot draw: the line
// under its labels names it; our own files leave nothing out.
TEST(FileViewerView, SaysUnderTheLabelsWhatItCouldNotDraw)
{
    QTemporaryDir dir;
    const std::string foreign = "SIZE 58 mm,40 mm\r\nCLS\r\nTEXT 20,20,\"3\",0,1,1,\"Шкаф\"\r\n"
                                "PUTBMP 100,20,\"LOGO.BMP\"\r\nPUTBMP 100,200,\"LOGO.BMP\"\r\nPRINT 1\r\n";
    struct Case {
        std::string bytes;
        const char* leftOut; // "" when there is no such line
    };
    const Case kCases[] = {
        {foreign, "не показано: PUTBMP ×2"},
        {tsplFile(1), ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.leftOut);
        ui::FileViewerView view;
        view.openFile(saved(dir, "чужой.tspl", c.bytes));
        settled(view);
        const auto* line = view.findChild<QLabel*>(QStringLiteral("previewLeftOut"));
        EXPECT_EQ(line ? shownText(line) : QString(), QString::fromUtf8(c.leftOut));
        if (!line) continue;
        const auto* column = view.preview()->layout();
        const auto labels = view.preview()->findChildren<ui::LabelImage*>();
        ASSERT_EQ(labels.size(), 1);
        EXPECT_GT(column->indexOf(const_cast<QLabel*>(line)), column->indexOf(labels.back())) << "under the labels";
    }
}

TEST(FileViewerView, ShowsWhyAFileCannotBeShown)
{
    QTemporaryDir dir;
    struct Case {
        QString path;
        const char* failure; // start of the shown failure
        const char* object;  // the label that shows it
    };
    const Case kCases[] = {
        {saved(dir, "broken.zpl", "^XA^FO10,10^FDтекст"),
         "Не получилось прочитать файл: в файле нет ни одной целой этикетки", "previewFailure"},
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
    big.append(2 * ui::PrinterFilePreview::kBackgroundBytes, '\n'); // blank lines are not read
    ui::FileViewerView view;
    view.openFile(saved(dir, "big.tspl", big));
    EXPECT_TRUE(view.loading());
    settled(view);
    EXPECT_EQ(summaryOf(view), QStringLiteral("TSPL · 1 этикетка · 464×320 точек (58×40 мм)"));
}

// Past the limit a file is not read at all, and the view says why in
// Russian; at the limit it is read.
TEST(FileViewerView, RefusesAFileAboveTheLimit)
{
    QTemporaryDir dir;
    struct Case {
        qint64 size;
        const char* failure; // "" when the file is read
    };
    const Case kCases[] = {
        {ui::FileViewerView::kMaxFileBytes + 1, "Файл слишком большой для просмотра: 32,0 МБ, можно до 32 МБ."},
        {ui::FileViewerView::kMaxFileBytes * 3 + 100'000,
         "Файл слишком большой для просмотра: 96,1 МБ, можно до 32 МБ."},
        {ui::FileViewerView::kMaxFileBytes, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.size);
        // A TSPL label, then blank lines up to the size.
        const QString path = saved(dir, "large.tspl", tsplFile(1));
        QFile(path).resize(c.size);
        ui::FileViewerView view;
        view.show();
        view.openFile(path);
        settled(view);
        const QLabel* failure = child<QLabel>(&view, "fileFailure");
        EXPECT_EQ(failure->isVisible(), *c.failure != '\0');
        if (*c.failure) {
            EXPECT_EQ(shownText(failure), QString::fromUtf8(c.failure));
            EXPECT_TRUE(view.openBytes().expired());
            EXPECT_FALSE(view.preview()->isVisible());
        } else {
            ASSERT_FALSE(view.openBytes().expired());
            EXPECT_EQ(view.openBytes().lock()->size(), static_cast<std::size_t>(c.size));
        }
    }
}

// A big file's bytes are gone (no copy kept by the worker, the old preview
// or the view) once another file is opened or the tab is left, and the
// shell is asked to hand the freed memory back.
TEST(FileViewerView, LetsGoOfABigFileAndHandsTheMemoryBack)
{
    QTemporaryDir dir;
    std::string big = tsplFile(1);
    big.append(10 * 1024 * 1024, '\n');
    const QString bigPath = saved(dir, "big.tspl", big);
    const QString smallPath = saved(dir, "small.tspl", tsplFile(1));
    int released = 0;
    ui::setFreedMemoryReleaser([&released] { ++released; });
    struct Step {
        const char* why;
        bool leave; // else the small file is opened
    };
    const Step kSteps[] = {{"a small file opened after it", false}, {"the tab left", true}};
    for (const Step& s : kSteps) {
        SCOPED_TRACE(s.why);
        released = 0;
        ui::FileViewerView view;
        view.show();
        view.openFile(bigPath);
        settled(view);
        const std::weak_ptr<const std::string> held = view.openBytes();
        ASSERT_FALSE(held.expired());
        EXPECT_EQ(held.lock()->capacity(), big.size()) << "held once, at its own size";
        if (s.leave) {
            view.left();
        } else {
            view.openFile(smallPath);
            settled(view);
        }
        EXPECT_TRUE(held.expired());
        EXPECT_TRUE(eventually([&] { return released == 1; }));
    }
    ui::setFreedMemoryReleaser({});
}

TEST(FileViewerView, LabelsShrinkToANarrowWindow)
{
    QTemporaryDir dir;
    auto* view = new ui::FileViewerView;
    QScrollArea scroll; // as the main screen shows a view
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

// The labels and the line of what was left out lie below the controls: Tab
// reaches each of them in reading order, so the keyboard scrolls the page
// to them.
TEST(FileViewerView, TabReachesEveryLabelAndWhatWasLeftOut)
{
    QTemporaryDir dir;
    const std::string file = "SIZE 58 mm,40 mm\r\nCLS\r\nPUTBMP 10,10,\"LOGO.BMP\"\r\nPRINT 1\r\n"
                             "CLS\r\nBAR 10,10,100,4\r\nPRINT 1\r\n";
    ui::FileViewerView view;
    view.openFile(saved(dir, "два.tspl", file));
    settled(view);
    QWidget* density = child<QComboBox>(&view, "density");
    const auto labels = view.preview()->findChildren<ui::LabelImage*>();
    ASSERT_EQ(labels.size(), 2);
    auto* leftOut = view.findChild<QLabel*>(QStringLiteral("previewLeftOut"));
    ASSERT_NE(leftOut, nullptr);
    std::vector<QWidget*> chain;
    for (QWidget* at = density->nextInFocusChain(); at != density && chain.size() < 10; at = at->nextInFocusChain())
        if ((at->focusPolicy() & Qt::TabFocus) && view.isAncestorOf(at)) chain.push_back(at);
    const std::vector<QWidget*> expected{labels[0], labels[1], leftOut};
    ASSERT_GE(chain.size(), expected.size());
    EXPECT_EQ(std::vector<QWidget*>(chain.begin(), chain.begin() + 3), expected);
}

} // namespace
} // namespace kamuro::test
