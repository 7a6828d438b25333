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
    return child<QLabel>(view.table()->row(id), "journalStatus")->text().toStdString();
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
