// The jobs view over a real engine: statuses and buttons per entry, the
// replace question, repeat through the portal with its hint, the support
// text, the empty journal, and the view's own state across publications.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/simulated_host.h"
#include "core/base64.h"
#include "engine/engine.h"
#include "tests/engine/engine_fixture.h"
#include "tests/ui/ui_test_support.h"
#include "ui/dialog_box.h"
#include "ui/jobs_view.h"
#include "ui/journal_row.h"
#include "ui/journal_status.h"
#include "ui/journal_table.h"
#include "ui/printer_file_preview.h"

namespace kamuro::test {
namespace {

const char* const kZpl = "^XA^PW80^LL40^FO10,10^GB40,20,4^FS^XZ";

Json entryJson(const std::string& id, const std::string& kind, const std::string& status)
{
    return Json{{"id", id},         {"kind", kind},       {"target", "p1"},  {"targetName", "Склад"},
                {"title", "Шкаф " + id}, {"by", "Ольга"}, {"sentAt", "2026-12-13T09:00:00.000Z"},
                {"status", status}, {"detail", "текст"},  {"at", "2026-12-13T09:00:00.000Z"}, {"test", false}};
}

Json conflictsJson()
{
    return Json::array({{{"path", "D:\\cnc\\a.mpr"}, {"dir", "D:\\cnc"}, {"name", "a.mpr"}, {"sha", std::string(64, 'a')}},
                        {{"path", "D:\\cnc\\b.mpr"}, {"dir", "D:\\cnc"}, {"name", "b.mpr"}, {"sha", std::string(64, 'b')}}});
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
    explicit JobsRig(const Json& journal, const Json& prints = Json::object(), const std::string& support = "79001234567")
    {
        host.state["journal"] = journal.dump();
        host.state["prints"] = prints.dump();
        host.state["supportWa"] = Json(support).dump();
        loadPaired();
        view = std::make_unique<ui::JobsView>(*engine);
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
    Json kept = conflict;
    kept["id"] = "kept";
    kept["kept"] = true;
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
        {kept, "ошибка", {"Спросить нас"}, true},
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
            EXPECT_TRUE(shown->accessibleName().startsWith(shown->text()));
            EXPECT_EQ(shown->focusPolicy(), Qt::StrongFocus);
        }
    }
}

TEST(JobsView, StatusRulesInTheirOrder)
{
    JournalEntry entry;
    entry.kind = "labels";
    entry.status = "working";
    entry.uncertain = true;
    EXPECT_STREQ(ui::journalStatus(entry).text, "выполняется…");  // working wins over unsure
    entry.status = "failed";
    entry.conflicts = std::vector<FileConflict>{{"D:\\a", "D:", "a", ""}};
    EXPECT_STREQ(ui::journalStatus(entry).text, "не знаю, напечатано ли");
    EXPECT_STREQ(ui::journalStatus(entry).tone, "warn");
    entry.uncertain = false;
    EXPECT_STREQ(ui::journalStatus(entry).text, "файл уже есть — решите");
    entry.kept = true;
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
    EXPECT_EQ(*asked, QStringLiteral("Заменить файл(ы) цеха нашими?\nD:\\cnc\\a.mpr\nD:\\cnc\\b.mpr\n\nИх файл будет перезаписан."));
    drainEvents();
    EXPECT_TRUE(rig.portal.requestsTo(repeatPath).empty());
    EXPECT_EQ(rig.engine->allowed().size(), 0u);

    asked = answerQuestion(QMessageBox::Yes);
    button(*rig.view, "clash", "Заменить")->click();
    ASSERT_TRUE(eventually([&] { return rig.view->hint() == QStringLiteral("Заменяем — задание придёт через секунду"); }));
    EXPECT_EQ(rig.portal.requestsTo(repeatPath).size(), 1u);
    EXPECT_EQ(rig.engine->allowed().size(), 2u);
    // Settled: "ошибка" and no conflict buttons any more.
    EXPECT_EQ(statusOf(*rig.view, "clash"), "ошибка");
    EXPECT_TRUE(eventually([&] { return shownButtons(*rig.view, "clash") == std::vector<std::string>{"Спросить нас"}; }));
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
        QTest::keyClick(again, Qt::Key_Return);  // the keyboard alone will do
        ASSERT_TRUE(eventually([&] { return rig.view->hint() == QString::fromUtf8(c.hint); }));
        EXPECT_EQ(rig.portal.requestsTo("api/device/jobs/j1/repeat").size(), 1u);
        EXPECT_TRUE(child<QLabel>(rig.view.get(), "jobsHint")->isVisible());
        rig.engine->emit();  // the hint outlives a publication ...
        EXPECT_EQ(rig.view->hint(), QString::fromUtf8(c.hint));
        rig.view->left();  // ... but not leaving the tab
        EXPECT_TRUE(rig.view->hint().isEmpty());
    }
}

TEST(JobsView, KeepSettlesTheConflictAtOnce)
{
    Json conflict = entryJson("clash", "files", "failed");
    conflict["conflicts"] = conflictsJson();
    JobsRig rig(Json::array({conflict}));
    button(*rig.view, "clash", "Оставить их файл")->click();
    ASSERT_TRUE(eventually([&] { return statusOf(*rig.view, "clash") == "ошибка"; }));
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
    ui::JobsView view(engine);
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

    rig.run(rig.engine->keep("j2"));  // a publication that changes the journal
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
    const ui::ColumnWidths widths{100, {60, 60, 90, 110}, 200};
    struct Case {
        int width;
        ui::ActionsPlace place;
        bool actionsColumn;
    };
    const Case kCases[] = {
        {1300, ui::ActionsPlace::Row, true},
        {900, ui::ActionsPlace::Column, true},
        {600, ui::ActionsPlace::Below, false},
        {300, ui::ActionsPlace::Below, false},  // narrower than the least: every column at its least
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
    EXPECT_NEAR(wide.texts[3].width / 2.0, wide.texts[1].width, 2.0);  // the last takes the rounding
}

// Rows one under another with the line between them, every shown button
// inside its row and clear of the texts, at the widths of all three places.
TEST(JobsView, RowsAndButtonsKeepTheirPlaceAtEveryWidth)
{
    Json longDetail = entryJson("long", "files", "failed");
    longDetail["detail"] = "Не заменено — в папке D:\\CNC\\Homag\\Заказы\\2026\\Декабрь уже есть файл с таким именем, "
                           "и он не от KAMURO: 1042-фасад-левый-верхний.mpr";
    longDetail["conflicts"] = conflictsJson();
    Json journal = Json::array({entryJson("working", "labels", "working"), longDetail,
                                entryJson("printed", "labels", "done"), entryJson("failed", "labels", "failed")});
    JobsRig rig(journal, Json{{"printed", base64Encode(kZpl)}, {"failed", base64Encode(kZpl)}});
    struct Case {
        int width;
        ui::ActionsPlace place;
    };
    for (const Case c : {Case{1300, ui::ActionsPlace::Row}, Case{1000, ui::ActionsPlace::Column},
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
            top = row->geometry().bottom() + 2;  // the line below the row
            for (QPushButton* shown : row->buttons()) {
                const QRect area(shown->mapTo(row, QPoint(0, 0)), shown->size());
                EXPECT_TRUE(row->rect().contains(area)) << area.x() << "," << area.y();
                if (c.place == ui::ActionsPlace::Below) {
                    EXPECT_GT(area.top(), ui::kCellMargins.top() + shown->height());  // under the first line of text
                } else {
                    EXPECT_GT(area.left(), outcomeEnd);
                }
            }
        }
        EXPECT_EQ(table->height(), top);  // the last line is the border
    }
}

TEST(JobsView, ASupportNumberLearnedLaterMakesRoomForTheAskButton)
{
    JobsRig rig(Json::array({entryJson("refused", "files", "failed")}), Json::object(), "");
    rig.view->resize(1000, 700);  // buttons one under another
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
    PortalJob job;  // a job for a machine this PC does not have: a new failed entry on top
    job.id = "newest";
    job.kind = "files";
    job.target = "absent";
    job.title = "Тумба";
    rig.run(rig.engine->handle(job));
    rig.run(rig.engine->keep("clash"));  // the bottom row's buttons are made anew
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

} // namespace
} // namespace kamuro::test
