// The jobs view over a real engine: statuses and buttons per entry, the
// replace question, repeat through the portal with its hint, the support
// text, the empty journal, the view's own state across publications, and
// what the keyboard and a screen reader get of it.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QHelpEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include "app/hosts/simulated_host.h"
#include "core/base64.h"
#include "engine/engine.h"
#include "tests/engine/engine_fixture.h"
#include "tests/ui/ui_test_support.h"
#include "ui/dialog_box.h"
#include "ui/jobs_view.h"
#include "ui/journal_row.h"
#include "ui/journal_status.h"
#include "ui/journal_table.h"
#include "ui/main_screen.h"
#include "ui/printer_file_preview.h"
#include "ui/text_block.h"
#include "ui/theme.h"
#include "ui/window_content.h"

namespace kamuro::test {
namespace {

const char* const kZpl = "^XA^PW80^LL40^FO10,10^GB40,20,4^FS^XZ";

Json entryJson(const std::string& id, const std::string& kind, const std::string& status)
{
    return Json{{"id", id},
                {"kind", kind},
                {"target", "p1"},
                {"targetName", "Склад"},
                {"title", "Шкаф " + id},
                {"by", "Ольга"},
                {"sentAt", "2026-12-13T09:00:00.000Z"},
                {"status", status},
                {"detail", "текст"},
                {"at", "2026-12-13T09:00:00.000Z"},
                {"test", false}};
}

// The engine records a conflict's path with a backslash whatever the system.
Json conflictsJson()
{
    return Json::array(
        {{{"path", "/srv/cnc\\a.mpr"}, {"dir", "/srv/cnc"}, {"name", "a.mpr"}, {"sha", std::string(64, 'a')}},
         {{"path", "/srv/cnc\\b.mpr"}, {"dir", "/srv/cnc"}, {"name", "b.mpr"}, {"sha", std::string(64, 'b')}}});
}

// A text as this system shows it: the Linux form, or the Windows one.
QString onThisSystem(const char* posix, const char* windows)
{
#ifdef Q_OS_WIN
    (void)posix;
    return QString::fromUtf8(windows);
#else
    (void)windows;
    return QString::fromUtf8(posix);
#endif
}

// The texts of the row's buttons a person sees.
std::vector<std::string> shownButtons(ui::JobsView& view, const std::string& id)
{
    std::vector<std::string> texts;
    for (QPushButton* button : view.table()->row(id)->buttons()) {
        if (button->isVisibleTo(view.table()->row(id))) texts.push_back(button->text().toStdString());
    }
    return texts;
}

QPushButton* button(ui::JobsView& view, const std::string& id, const char* text)
{
    for (QPushButton* found : view.table()->row(id)->buttons()) {
        if (found->text() == QString::fromUtf8(text)) return found;
    }
    throw std::runtime_error(std::string("no button ") + text);
}

std::string statusOf(ui::JobsView& view, const std::string& id)
{
    return view.table()->row(id)->statusText().toStdString();
}

struct JobsRig : EngineRig {
    explicit JobsRig(const Json& journal, const Json& prints = Json::object(),
                     const std::string& support = "79001234567")
    {
        host.state["journal"] = journal.dump();
        host.state["prints"] = prints.dump();
        host.state["supportWa"] = Json(support).dump();
        loadPaired();
        view.reset(linkedView<ui::JobsView>(*engine));
        view->resize(1000, 700);
        view->show();
    }
    ~JobsRig() { view.reset(); }
    std::unique_ptr<ui::JobsView> view;
};

TEST(JobsView, EachEntryShowsItsStatusAndItsButtons)
{
    Json unsent = entryJson("unsent", "labels", "failed");
    unsent["dpi"] = 300;
    Json pdf = entryJson("pdf", "labels", "done");
    pdf["lang"] = "pdf";
    Json interrupted = entryJson("stop", "labels", "failed");
    interrupted["uncertain"] = true;
    Json conflict = entryJson("clash", "files", "failed");
    conflict["conflicts"] = conflictsJson();
    Json replaced = conflict;
    replaced["id"] = "replaced";
    replaced["title"] = "Шкаф replaced";
    replaced["kept"] = true;
    Json kept = replaced;
    kept["id"] = "kept";
    kept["title"] = "Шкаф kept";
    kept["detail"] = "текст — оставлен файл цеха, наш не записан.";
    struct Case {
        Json entry;
        const char* status;
        std::vector<std::string> buttons;
        bool tinted;
    };
    const Case kCases[] = {
        // The printer file was kept before sending: still previewable.
        {unsent, "ошибка", {"Посмотреть", "Спросить нас", "Напечатать ещё раз"}, true},
        // A PDF printer keeps no printer file.
        {pdf, "напечатано", {}, false},
        {entryJson("printed", "labels", "done"), "напечатано", {"Посмотреть"}, false},
        {interrupted, "не знаю, напечатано ли", {"Спросить нас", "Напечатать ещё раз"}, true},
        {conflict, "файл уже есть — решите", {"Спросить нас", "Заменить", "Оставить их файл"}, true},
        // Settled: what was chosen, read from the detail keeping leaves.
        {replaced, "решено заменить нашим", {"Спросить нас"}, true},
        {kept, "оставлен файл цеха", {"Спросить нас"}, true},
        {entryJson("written", "files", "done"), "в папке", {}, false},
        {entryJson("refused", "files", "failed"), "ошибка", {"Спросить нас", "Ещё раз"}, true},
    };
    Json journal = Json::array();
    for (const Case& c : kCases) journal.push_back(c.entry);
    JobsRig rig(journal, Json{{"unsent", base64Encode(kZpl)}, {"printed", base64Encode(kZpl)}});
    for (const Case& c : kCases) {
        const std::string id = c.entry["id"];
        SCOPED_TRACE(id);
        EXPECT_EQ(statusOf(*rig.view, id), c.status);
        EXPECT_EQ(shownButtons(*rig.view, id), c.buttons);
        EXPECT_EQ(rig.view->table()->row(id)->failed(), c.tinted);
        for (QPushButton* shown : rig.view->table()->row(id)->buttons()) {
            // Says which job it acts on.
            EXPECT_EQ(shown->accessibleName(), shown->text() + QStringLiteral(" — Шкаф ") + QString::fromStdString(id));
            EXPECT_EQ(shown->focusPolicy(), Qt::StrongFocus);
        }
    }
}

TEST(JobsView, StatusRulesInTheirOrder)
{
    JournalEntry entry;
    entry.kind = JobKind::Labels;
    entry.status = JobStatus::Working;
    entry.uncertain = true;
    EXPECT_STREQ(ui::journalStatus(entry).text, "выполняется…"); // working wins over unsure
    entry.status = JobStatus::Failed;
    entry.conflicts = std::vector<FileConflict>{{"D:\\a", "D:", "a", ""}};
    EXPECT_STREQ(ui::journalStatus(entry).text, "не знаю, напечатано ли");
    EXPECT_STREQ(ui::journalStatus(entry).tone, "warn");
    entry.uncertain = false;
    EXPECT_STREQ(ui::journalStatus(entry).text, "файл уже есть — решите");
    entry.kept = true;
    EXPECT_STREQ(ui::journalStatus(entry).text, "решено заменить нашим");
    EXPECT_STREQ(ui::journalStatus(entry).tone, "ok");
    entry.conflicts.reset();
    EXPECT_STREQ(ui::journalStatus(entry).text, "ошибка");
    EXPECT_STREQ(ui::journalStatus(entry).tone, "danger");
}

TEST(JobsView, NoSupportNumberNoAskButton)
{
    JobsRig rig(Json::array({entryJson("refused", "files", "failed")}), Json::object(), "");
    EXPECT_EQ(shownButtons(*rig.view, "refused"), (std::vector<std::string>{"Ещё раз"}));
}

TEST(JobsView, EmptyJournalShowsOnlyTheEmptyText)
{
    JobsRig rig(Json::array());
    auto* empty = child<QLabel>(rig.view.get(), "jobsEmpty");
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->text(), QStringLiteral("Заданий ещё не было. Этикетки и файлы отправляются из KAMURO: заказ в "
                                            "«Цехе» → «На принтер цеха» или «На станок»."));
    EXPECT_FALSE(rig.view->table()->isVisible());
}

// Answers the next window-modal question with `answer`; the text it asked.
std::shared_ptr<QString> answerQuestion(QMessageBox::StandardButton answer)
{
    auto asked = std::make_shared<QString>();
    QTimer::singleShot(0, [asked, answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        *asked = box->text();
        box->button(answer)->click();
    });
    return asked;
}

TEST(JobsView, ReplaceAsksFirstAndOnlyYesReplaces)
{
    Json conflict = entryJson("clash", "files", "failed");
    conflict["conflicts"] = conflictsJson();
    JobsRig rig(Json::array({conflict}));
    const std::string repeatPath = "api/device/jobs/clash/repeat";

    auto asked = answerQuestion(QMessageBox::No);
    button(*rig.view, "clash", "Заменить")->click();
    ASSERT_TRUE(eventually([&] { return !asked->isEmpty(); }));
    EXPECT_EQ(*asked,
              onThisSystem(
                  "Заменить файл(ы) цеха нашими?\n/srv/cnc/a.mpr\n/srv/cnc/b.mpr\n\nИх файл будет перезаписан.",
                  "Заменить файл(ы) цеха нашими?\n\\srv\\cnc\\a.mpr\n\\srv\\cnc\\b.mpr\n\nИх файл будет перезаписан."));
    drainEvents();
    EXPECT_TRUE(rig.portal.requestsTo(repeatPath).empty());
    EXPECT_EQ(rig.engine->allowed().size(), 0u);

    asked = answerQuestion(QMessageBox::Yes);
    button(*rig.view, "clash", "Заменить")->click();
    ASSERT_TRUE(
        eventually([&] { return rig.view->hint() == QStringLiteral("Заменяем — задание придёт через секунду"); }));
    EXPECT_EQ(rig.portal.requestsTo(repeatPath).size(), 1u);
    EXPECT_EQ(rig.engine->allowed().size(), 2u);
    // Settled: the row says so, and its conflict buttons are gone.
    EXPECT_EQ(statusOf(*rig.view, "clash"), "решено заменить нашим");
    EXPECT_TRUE(
        eventually([&] { return shownButtons(*rig.view, "clash") == std::vector<std::string>{"Спросить нас"}; }));
}

TEST(JobsView, RepeatAsksThePortalAndTellsTheOutcome)
{
    struct Case {
        int status;
        const char* hint;
    };
    const Case kCases[] = {
        {200, "Задание повторено — придёт через секунду"},
        {404, "KAMURO ответил 404"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.status);
        JobsRig rig(Json::array({entryJson("j1", "labels", "failed")}));
        rig.portal.answer("api/device/jobs/j1/repeat", FakePortal::Answer{c.status, "{}"});
        QPushButton* again = button(*rig.view, "j1", "Напечатать ещё раз");
        again->setFocus();
        QTest::keyClick(again, Qt::Key_Return); // the keyboard alone will do
        ASSERT_TRUE(eventually([&] { return rig.view->hint() == QString::fromUtf8(c.hint); }));
        EXPECT_EQ(rig.portal.requestsTo("api/device/jobs/j1/repeat").size(), 1u);
        EXPECT_TRUE(child<QLabel>(rig.view.get(), "jobsHint")->isVisible());
        rig.engine->emit(); // the hint outlives a publication ...
        EXPECT_EQ(rig.view->hint(), QString::fromUtf8(c.hint));
        rig.view->left(); // ... but not leaving the tab
        EXPECT_TRUE(rig.view->hint().isEmpty());
    }
}

TEST(JobsView, KeepSettlesTheConflictAtOnce)
{
    Json conflict = entryJson("clash", "files", "failed");
    conflict["conflicts"] = conflictsJson();
    JobsRig rig(Json::array({conflict}));
    button(*rig.view, "clash", "Оставить их файл")->click();
    ASSERT_TRUE(eventually([&] { return statusOf(*rig.view, "clash") == "оставлен файл цеха"; }));
    EXPECT_EQ(rig.engine->state().journal.front().detail, "текст — оставлен файл цеха, наш не записан.");
    EXPECT_TRUE(rig.portal.requestsTo("api/device/jobs/clash/repeat").empty());
}

TEST(JobsView, SupportTextIsCutTo200)
{
    QTemporaryDir folder;
    const QString storage = folder.filePath(QStringLiteral("storage.json"));
    Json entry = entryJson("j1", "labels", "failed");
    entry["detail"] = std::string(150, 'x') + std::string(100, 'y');
    QFile file(storage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(
        Json{{"kamuro-cex:supportWa", Json("79001234567").dump()}, {"kamuro-cex:journal", Json::array({entry}).dump()}}
            .dump()));
    file.close();
    SimulatedHost host(storage);
    Engine engine(EngineDeps{host, {}, {}, {}, {}});
    ASSERT_TRUE(finish(engine.load()));
    EngineLink link(engine);
    ui::JobsView view(link);
    view.show();
    button(view, "j1", "Спросить нас")->click();
    drainEvents();
    // "«Шкаф j1» → Склад: " is 19 units; the detail fills the rest of the 200.
    const std::string extra = "«Шкаф j1» → Склад: " + std::string(150, 'x') + std::string(31, 'y');
    EXPECT_EQ(host.record()["support"]["text"], "Вопрос по программе KAMURO: KAMURO Цех. " + extra + ". ");
}

TEST(JobsView, LabelsDialogSurvivesPublicationsUntilTheTabIsLeft)
{
    Json printed = entryJson("j1", "labels", "done");
    printed["dpi"] = 300;
    JobsRig rig(Json::array({printed, entryJson("j2", "files", "failed")}), Json{{"j1", base64Encode(kZpl)}});
    button(*rig.view, "j1", "Посмотреть")->click();
    ui::DialogBox* dialog = rig.view->dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_NE(qobject_cast<ui::PrinterFilePreview*>(dialog->content()), nullptr);
    EXPECT_EQ(child<QLabel>(dialog, "dialogTitle")->text(), QStringLiteral("Шкаф j1"));

    rig.run(rig.engine->keep("j2")); // a publication that changes the journal
    EXPECT_EQ(rig.view->dialog(), dialog);
    EXPECT_TRUE(dialog->isVisible());

    rig.view->left();
    drainEvents();
    EXPECT_EQ(rig.view->dialog(), nullptr);
}

} // namespace
} // namespace kamuro::test

namespace kamuro::test {
namespace {

TEST(JournalColumns, ShareTheWidthByStretchAndNeverGoBelowTheLeast)
{
    const ui::ColumnWidths widths{100, {60, 60, 90, 110}, {}, 200};
    struct Case {
        int width;
        ui::ActionsPlace place;
        bool actionsColumn;
    };
    const Case kCases[] = {
        {1300, ui::ActionsPlace::Row, true},
        {900, ui::ActionsPlace::Column, true},
        {600, ui::ActionsPlace::Below, false},
        {300, ui::ActionsPlace::Below, false}, // narrower than the least: every column at its least
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.width);
        const ui::Columns columns = ui::columnsAt(c.width, widths, c.place);
        EXPECT_EQ(columns.when.x, ui::kCellMargins.left());
        EXPECT_EQ(columns.when.width, widths.when);
        int x = columns.when.x + columns.when.width + ui::kCellSpacing;
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(columns.texts[i].x, x);
            EXPECT_GE(columns.texts[i].width, widths.least[i]);
            x += columns.texts[i].width + ui::kCellSpacing;
        }
        EXPECT_EQ(columns.actions.width > 0, c.actionsColumn);
        if (c.actionsColumn) {
            EXPECT_EQ(columns.actions.x, x);
            x += columns.actions.width + ui::kCellSpacing;
        }
        const int end = x - ui::kCellSpacing + ui::kCellMargins.right();
        // The row is filled exactly, unless even the least widths do not fit.
        EXPECT_EQ(end, std::max(c.width, ui::leastRowWidth(widths, c.place)));
    }
    // With room to spare, the width is shared 3 : 2 : 2 : 4.
    const ui::Columns wide = ui::columnsAt(1300, widths, ui::ActionsPlace::Row);
    EXPECT_NEAR(wide.texts[0].width * 2.0 / 3.0, wide.texts[1].width, 1.0);
    EXPECT_NEAR(wide.texts[3].width / 2.0, wide.texts[1].width, 2.0); // the last takes the rounding
}

// Rows one under another with the line between them, every shown button
// inside its row and clear of the texts, and buttons of a kind lined up, at
// the widths of all three places.
TEST(JobsView, RowsAndButtonsKeepTheirPlaceAtEveryWidth)
{
    Json longDetail = entryJson("long", "files", "failed");
    longDetail["detail"] = "Не заменено — в папке D:\\CNC\\Homag\\Заказы\\2026\\Декабрь уже есть файл с таким именем, "
                           "и он не от KAMURO: 1042-фасад-левый-верхний.mpr";
    longDetail["conflicts"] = conflictsJson();
    Json journal = Json::array({entryJson("working", "labels", "working"), longDetail,
                                entryJson("printed", "labels", "done"), entryJson("failed", "labels", "failed"),
                                entryJson("refused", "files", "failed")});
    JobsRig rig(journal, Json{{"printed", base64Encode(kZpl)}, {"failed", base64Encode(kZpl)}});
    struct Case {
        int width;
        ui::ActionsPlace place;
    };
    for (const Case c : {Case{1500, ui::ActionsPlace::Row}, Case{1000, ui::ActionsPlace::Column},
                         Case{640, ui::ActionsPlace::Below}}) {
        SCOPED_TRACE(c.width);
        rig.view->resize(c.width, 700);
        drainEvents();
        ui::JournalTable* table = rig.view->table();
        ASSERT_EQ(table->actionsPlace(), c.place);
        const ui::Columns columns = ui::columnsAt(table->width(), table->columnWidths(), c.place);
        const int outcomeEnd = columns.texts[3].x + columns.texts[3].width;
        int top = table->rows().front()->geometry().top();
        for (ui::JournalRow* row : table->rows()) {
            SCOPED_TRACE(row->entry().id);
            EXPECT_EQ(row->geometry().top(), top);
            EXPECT_EQ(row->width(), table->width());
            EXPECT_EQ(row->height(), row->heightForWidth(table->width()));
            top = row->geometry().bottom() + 2; // the line below the row
            for (QPushButton* shown : row->buttons()) {
                const QRect area(shown->mapTo(row, QPoint(0, 0)), shown->size());
                EXPECT_TRUE(row->rect().contains(area)) << area.x() << "," << area.y();
                if (c.place == ui::ActionsPlace::Below) {
                    EXPECT_GT(area.top(), ui::kCellMargins.top() + shown->height()); // under the first line of text
                } else {
                    EXPECT_GT(area.left(), outcomeEnd);
                }
            }
        }
        EXPECT_EQ(table->height(), top); // the last line is the border

        // Each kind of button has one width (and side by side one place)
        // in every row, so the buttons' column lines up.
        std::map<QString, QRect> seen; // a button's text -> its place in its row
        std::set<int> widths;
        for (ui::JournalRow* row : table->rows()) {
            for (QPushButton* shown : row->buttons()) {
                const QRect place(shown->mapTo(row, QPoint(0, 0)), shown->size());
                const auto [first, added] = seen.emplace(shown->text(), place);
                EXPECT_EQ(place.width(), first->second.width()) << shown->text().toStdString();
                if (c.place == ui::ActionsPlace::Row) {
                    EXPECT_EQ(place.x(), first->second.x());
                }
                widths.insert(place.width());
            }
        }
        // One under another, every button is as wide as the column.
        if (c.place == ui::ActionsPlace::Column) {
            EXPECT_EQ(widths.size(), 1u);
        }
        // Side by side, "Спросить нас" keeps the room of "Посмотреть" also in rows without it.
        if (c.place == ui::ActionsPlace::Row) {
            EXPECT_GT(seen.at(QStringLiteral("Спросить нас")).x(), seen.at(QStringLiteral("Посмотреть")).right());
        }
    }
}

TEST(JobsView, ASupportNumberLearnedLaterMakesRoomForTheAskButton)
{
    JobsRig rig(Json::array({entryJson("refused", "files", "failed")}), Json::object(), "");
    rig.view->resize(1000, 700); // buttons one under another
    drainEvents();
    ui::JournalRow* row = rig.view->table()->row("refused");
    const int before = row->height();
    rig.portal.answer("api/device/poll", FakePortal::Answer{200, R"({"supportWa":"79005550000"})"});
    rig.run(rig.engine->pollOnce(0));
    drainEvents();
    EXPECT_EQ(shownButtons(*rig.view, "refused"), (std::vector<std::string>{"Спросить нас", "Ещё раз"}));
    EXPECT_GT(row->height(), before);
    const std::vector<QPushButton*> buttons = row->buttons();
    EXPECT_FALSE(buttons[0]->geometry().intersects(buttons[1]->geometry()));
    EXPECT_TRUE(row->rect().contains(QRect(buttons[1]->mapTo(row, QPoint(0, 0)), buttons[1]->size())));
}

TEST(JobsView, TabGoesThroughTheButtonsInTheOrderTheRowsAreShown)
{
    Json conflict = entryJson("clash", "files", "failed");
    conflict["conflicts"] = conflictsJson();
    JobsRig rig(Json::array({entryJson("older", "files", "failed"), conflict}));
    PortalJob job; // a job for a machine this PC does not have: a new failed entry on top
    job.id = "newest";
    job.kind = JobKind::Files;
    job.target = "absent";
    job.title = "Тумба";
    rig.run(rig.engine->handle(job));
    rig.run(rig.engine->keep("clash")); // the bottom row's buttons are made anew
    drainEvents();
    std::vector<std::string> shown;
    for (ui::JournalRow* row : rig.view->table()->rows()) {
        for (QPushButton* found : row->buttons()) shown.push_back(row->entry().id + ":" + found->text().toStdString());
    }
    ASSERT_EQ(shown, (std::vector<std::string>{"newest:Спросить нас", "newest:Ещё раз", "older:Спросить нас",
                                               "older:Ещё раз", "clash:Спросить нас"}));
    std::vector<std::string> tabbed;
    QWidget* at = rig.view->table()->rows().front()->buttons().front();
    for (std::size_t i = 0; i < shown.size(); ++i) {
        auto* button = qobject_cast<QPushButton*>(at);
        auto* row = qobject_cast<ui::JournalRow*>(button->parentWidget()->parentWidget());
        tabbed.push_back(row->entry().id + ":" + button->text().toStdString());
        do at = at->nextInFocusChain();
        while (!qobject_cast<QPushButton*>(at) || !rig.view->table()->isAncestorOf(at));
    }
    EXPECT_EQ(tabbed, shown);
}

TEST(JobsView, TheReplaceQuestionJoinsFolderAndNameWithThisSystemsSeparator)
{
    struct Case {
        const char* dir;
        const char* name;
        const char* posix;
        const char* windows;
    };
    const Case kCases[] = {
        {"/home/ольга/demo-out/cnc", "0012x009.nc", "/home/ольга/demo-out/cnc/0012x009.nc",
         "\\home\\ольга\\demo-out\\cnc\\0012x009.nc"},
        // A folder that ends in a separator gets no second one.
        {"/srv/cnc/", "a.mpr", "/srv/cnc/a.mpr", "\\srv\\cnc\\a.mpr"},
        {"D:\\CNC\\", "b.mpr", "D:\\CNC\\/b.mpr", "D:\\CNC\\b.mpr"},
        // White space around the folder is not part of it (nor of the path written).
        {" D:/CNC ", "c.mpr", "D:/CNC/c.mpr", "D:\\CNC\\c.mpr"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.dir);
        JournalEntry entry;
        entry.conflicts = std::vector<FileConflict>{{std::string(c.dir) + "\\" + c.name, c.dir, c.name, ""}};
        EXPECT_EQ(ui::replaceQuestion(entry), QStringLiteral("Заменить файл(ы) цеха нашими?\n") +
                                                  onThisSystem(c.posix, c.windows) +
                                                  QStringLiteral("\n\nИх файл будет перезаписан."));
    }
}

TEST(JobsView, ANewActionClearsTheHintOfTheLastOne)
{
    Json conflict = entryJson("clash", "files", "failed");
    conflict["conflicts"] = conflictsJson();
    JobsRig rig(Json::array({entryJson("j1", "labels", "failed"), conflict}));
    rig.portal.answer("api/device/jobs/j1/repeat", FakePortal::Answer{404, "{}"});
    button(*rig.view, "j1", "Напечатать ещё раз")->click();
    ASSERT_TRUE(eventually([&] { return rig.view->hint() == QStringLiteral("KAMURO ответил 404"); }));
    button(*rig.view, "clash", "Оставить их файл")->click();
    EXPECT_TRUE(rig.view->hint().isEmpty());
    drainEvents();
    EXPECT_TRUE(rig.view->hint().isEmpty()); // keeping has no hint of its own
    EXPECT_FALSE(child<QLabel>(rig.view.get(), "jobsHint")->isVisible());
}

// A screen reader reads the painted table as a table: heads, then every
// row's cells with their texts whole, and the buttons in the last cell.
TEST(JobsView, AScreenReaderReadsTheTableCellByCell)
{
    useZoneUtcPlus5();
    const std::string longTitle = "Шкаф-купе трёхдверный с зеркалами и антресолью для прихожей на Садовой улице, "
                                  "корпус, фасады и полки";
    Json printed = entryJson("j1", "labels", "done");
    printed["title"] = longTitle;
    JobsRig rig(Json::array({printed, entryJson("j2", "files", "failed")}), Json{{"j1", base64Encode(kZpl)}});
    drainEvents();
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(rig.view->table());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->role(), QAccessible::Table);
    EXPECT_EQ(table->text(QAccessible::Name), QStringLiteral("Задания"));
    QAccessibleTableInterface* cells = table->tableInterface();
    ASSERT_NE(cells, nullptr);
    ASSERT_EQ(cells->rowCount(), 2);
    ASSERT_EQ(cells->columnCount(), 6);
    EXPECT_EQ(table->childCount(), 18);

    const char* const kHeads[] = {"Когда", "Что", "Куда", "Кто отправил", "Итог", "Действия"};
    for (int column = 0; column < 6; ++column) {
        EXPECT_EQ(table->child(column)->role(), QAccessible::ColumnHeader);
        EXPECT_EQ(table->child(column)->text(QAccessible::Name), QString::fromUtf8(kHeads[column]));
    }
    struct Case {
        int row;
        std::vector<std::string> texts; // the five text cells
        std::vector<std::string> buttons;
    };
    const Case kCases[] = {
        // The title is cut with "…" on screen; the reader gets it whole.
        {0, {"13.12, 14:00", longTitle, "Склад", "Ольга", "напечатано. текст"}, {"Посмотреть — " + longTitle}},
        {1,
         {"13.12, 14:00", "Шкаф j2", "Склад", "Ольга", "ошибка. текст"},
         {"Спросить нас — Шкаф j2", "Ещё раз — Шкаф j2"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.row);
        for (int column = 0; column < 5; ++column) {
            QAccessibleInterface* cell = cells->cellAt(c.row, column);
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->role(), QAccessible::Cell);
            EXPECT_EQ(cell->text(QAccessible::Name).toStdString(), c.texts[static_cast<std::size_t>(column)]);
            EXPECT_EQ(cell->tableCellInterface()->rowIndex(), c.row);
            EXPECT_EQ(cell->tableCellInterface()->columnIndex(), column);
            EXPECT_EQ(cell->parent(), table);
            EXPECT_EQ(table->indexOfChild(cell), 6 * (c.row + 1) + column);
            EXPECT_TRUE(table->rect().contains(cell->rect().center()));
        }
        QAccessibleInterface* actions = cells->cellAt(c.row, 5);
        std::vector<std::string> named;
        for (int i = 0; i < actions->childCount(); ++i) {
            QAccessibleInterface* pressable = actions->child(i);
            if (pressable->state().invisible) continue;
            EXPECT_EQ(pressable->role(), QAccessible::Button);
            // A focused button's parents lead back to its cell and the table.
            EXPECT_EQ(pressable->parent(), actions);
            named.push_back(pressable->text(QAccessible::Name).toStdString());
        }
        EXPECT_EQ(named, c.buttons);
        EXPECT_EQ(actions->parent(), table);
        EXPECT_EQ(table->indexOfChild(actions), 6 * (c.row + 1) + 5);
    }

    // A new job at the top: the rows move down and the reader follows.
    rig.run(rig.engine->keep("j2"));
    PortalJob job;
    job.id = "newest";
    job.kind = JobKind::Files;
    job.target = "absent";
    job.title = "Тумба";
    rig.run(rig.engine->handle(job));
    drainEvents();
    ASSERT_EQ(cells->rowCount(), 3);
    EXPECT_EQ(cells->cellAt(0, 1)->text(QAccessible::Name), QStringLiteral("Тумба"));
    EXPECT_EQ(cells->cellAt(1, 1)->text(QAccessible::Name).toStdString(), longTitle);
}

// Home, End, Page Up and Page Down scroll the page the journal sits in,
// from a row's button or from the table itself.
TEST(JobsView, ScrollingKeysMoveThePage)
{
    Json journal = Json::array();
    for (int i = 0; i < 40; ++i) journal.push_back(entryJson("j" + std::to_string(i), "files", "failed"));
    JobsRig rig(journal);
    rig.view.reset();
    ui::WindowContent window(*rig.engine, ui::Scheme::Light);
    auto* view = new ui::JobsView(window.link());
    window.mainScreen()->setView(ui::TabKey::Jobs, view);
    window.mainScreen()->setActiveTab(ui::TabKey::Jobs);
    window.resize(1000, 600);
    static_cast<QWidget&>(window).show();
    drainEvents();
    auto* page = qobject_cast<QScrollArea*>(view->parentWidget()->parentWidget());
    ASSERT_NE(page, nullptr);
    QScrollBar* bar = page->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 2 * bar->pageStep());

    struct Case {
        Qt::Key key;
        int value; // where the bar ends: -1 its maximum
    };
    const Case kCases[] = {
        {Qt::Key_End, -1},
        {Qt::Key_Home, 0},
        {Qt::Key_PageDown, bar->pageStep()},
        {Qt::Key_PageDown, 2 * bar->pageStep()},
        {Qt::Key_PageUp, bar->pageStep()},
    };
    QWidget* const focused[] = {view->table()->rows().front()->buttons().front(), view->table()};
    for (QWidget* at : focused) {
        SCOPED_TRACE(at->metaObject()->className());
        bar->setValue(0);
        for (const Case& c : kCases) {
            SCOPED_TRACE(c.key);
            QTest::keyClick(at, c.key);
            EXPECT_EQ(bar->value(), c.value < 0 ? bar->maximum() : c.value);
        }
    }
    EXPECT_EQ(view->table()->focusPolicy(), Qt::TabFocus); // a journal without buttons is reachable too
}

// Focused from the keyboard, the table shows a ring in the accent colour.
TEST(JobsView, TheFocusedTableShowsARing)
{
    JobsRig rig(Json::array({entryJson("j1", "files", "done")}));
    rig.view->setStyleSheet(ui::styleSheet(ui::Scheme::Dark));
    ui::JournalTable* table = rig.view->table();
    rig.view->activateWindow();
    ASSERT_TRUE(eventually([&] { return rig.view->isActiveWindow(); }));
    const QPoint edge(1, table->height() / 2);
    const QColor accent = table->property("accent").value<QColor>();
    ASSERT_TRUE(accent.isValid());
    table->clearFocus();
    EXPECT_NE(table->grab().toImage().pixelColor(edge), accent);
    table->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(table->hasFocus());
    EXPECT_EQ(table->grab().toImage().pixelColor(edge), accent);
}

// A name too long for two lines of its cell is cut with "…"; the whole
// name is in the tooltip.
TEST(JobsView, LongNamesAreCutAndShownWholeInTheTooltip)
{
    Json entry = entryJson("long", "files", "done");
    QString title;
    for (int i = 0; i < 30; ++i) title += QStringLiteral("Шкаф%1 ").arg(i);
    title = title.trimmed();
    entry["title"] = title.toStdString();
    entry["by"] = "Ольгаконстантиновна Константинопольская-Преображенская";
    JobsRig rig(Json::array({entry, entryJson("short", "files", "done")}));
    rig.view->resize(1000, 700);
    drainEvents();
    ui::JournalRow* row = rig.view->table()->row("long");
    const int line = QFontMetrics(rig.view->table()->font()).lineSpacing();
    EXPECT_LE(row->height(), ui::kCellMargins.top() + ui::kCellMargins.bottom() + 2 * line + 2);

    struct Case {
        int cell;
        QString tip; // empty: none
    };
    const Case kCases[] = {
        {2, QString()}, // "Склад" fits: no tooltip
        {1, title},
        {3, QStringLiteral("Ольгаконстантиновна Константинопольская-Преображенская")},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.cell);
        const QPoint at = row->cellRect(c.cell).topLeft() + QPoint(4, 4);
        QHelpEvent help(QEvent::ToolTip, at, row->mapToGlobal(at));
        QApplication::sendEvent(row, &help);
        EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text() : QString(), c.tip);
    }
}

TEST(TextBlock, ElidedNamesTakeAtMostTwoLines)
{
    QFont font;
    font.setPixelSize(14);
    // One line's height as the block lays it out. Lines of other scripts
    // may come from another face a little taller or shorter (Wine's fonts),
    // so the count of lines is told within half a line.
    ui::TextBlock oneLine(ui::TextBlock::Wrap::Elided);
    oneLine.setFont(font);
    oneLine.setText(QStringLiteral("Склад"));
    const int line = oneLine.heightAt(1000);
    struct Case {
        const char* text;
        int width;
        int lines;
        bool cut;
    };
    const Case kCases[] = {
        {"Склад", 200, 1, false},
        {"Станок ЧПУ Homag", 110, 2, false},            // on two lines: whole
        {"Станок ЧПУ Homag у окна цеха", 110, 2, true}, // more than two lines
        {"Константинопольская", 60, 1, true},           // one word wider than the line
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        ui::TextBlock block(ui::TextBlock::Wrap::Elided);
        block.setFont(font);
        block.setText(QString::fromUtf8(c.text));
        EXPECT_NEAR(block.heightAt(c.width), c.lines * line, line / 2);
        EXPECT_EQ(block.elided(), c.cut);
        EXPECT_EQ(block.text(), QString::fromUtf8(c.text)); // the text itself stays whole
    }
}

} // namespace
} // namespace kamuro::test
