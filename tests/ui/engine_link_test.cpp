// The one link between the engine and the window: every widget hears the
// engine's publications through it, a follower that is gone is never called,
// and the views' operations end as a value or a failure's message.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTimer>

#include "engine/engine.h"
#include "engine/engine_errors.h"
#include "engine/engine_link.h"
#include "tests/engine/engine_fixture.h"
#include "tests/ui/ui_test_support.h"
#include "ui/support_button.h"
#include "ui/task_outcome.h"
#include "ui/window_content.h"

namespace kamuro::test {
namespace {

// A failed job, whose row offers "Спросить нас" once a support number is known.
Json failedJob()
{
    return Json{{"id", "j1"},
                {"kind", "labels"},
                {"target", "p1"},
                {"targetName", "Склад"},
                {"title", "Шкаф"},
                {"by", "Ольга"},
                {"sentAt", "2026-12-13T09:00:00.000Z"},
                {"status", "failed"},
                {"detail", "текст"},
                {"at", "2026-12-13T09:00:00.000Z"},
                {"test", false}};
}

std::vector<bool> supportButtonsShown(const QWidget& window)
{
    std::vector<bool> shown;
    for (const ui::SupportButton* button : window.findChildren<ui::SupportButton*>())
        shown.push_back(!button->isHidden());
    return shown;
}

// The window, its views and its journal rows' support buttons hear the
// engine through the link alone: with the link gone (which the window's
// contract forbids, and which the window survives since it never touches
// the link after it is made), no publication reaches any of them.
TEST(EngineLink, TheWindowHearsTheEngineOnlyThroughItsLink)
{
    struct Case {
        const char* why;
        bool linkKept;
    };
    const Case kCases[] = {
        {"the link kept: the window follows the engine", true},
        {"the link gone: nothing registered with the engine on its own", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        EngineRig rig;
        rig.host.state["journal"] = Json::array({failedJob()}).dump();
        rig.loadPaired();
        auto link = std::make_unique<EngineLink>(*rig.engine);
        ui::WindowContent window(*link, ui::Scheme::Light);
        window.resize(1000, 700);
        window.show();
        drainEvents();
        ASSERT_TRUE(window.showsMainScreen());
        // "Помощь", the about view's button and the failed row's "Спросить нас".
        ASSERT_EQ(supportButtonsShown(window), std::vector<bool>(3, false));

        if (!c.linkKept) link.reset();
        rig.portal.answer("api/device/poll", FakePortal::Answer{200, R"({"supportWa":"79005550000"})"});
        rig.run(rig.engine->pollOnce(0));
        EXPECT_EQ(supportButtonsShown(window), std::vector<bool>(3, c.linkKept));
        rig.run(rig.engine->unlink(false));
        EXPECT_EQ(window.showsMainScreen(), !c.linkKept);
    }
}

// Followers are called at once, then at each publication in the order they
// connected; one destroyed before a publication, or by an earlier follower
// during it, is not called (its listener is never run on a dead object).
TEST(EngineLink, AFollowerGoneIsNeverCalled)
{
    EngineRig rig;
    rig.load();
    EngineLink link(*rig.engine);
    std::vector<std::string> calls;
    bool publishing = false;
    auto first = std::make_unique<QObject>();
    auto goneBefore = std::make_unique<QObject>();
    auto goneDuring = std::make_unique<QObject>();
    auto last = std::make_unique<QObject>();
    link.follow(first.get(), [&](const EngineState&) {
        calls.push_back("first");
        if (publishing) goneDuring.reset();
    });
    link.follow(goneBefore.get(), [&](const EngineState&) { calls.push_back("goneBefore"); });
    link.follow(goneDuring.get(), [&](const EngineState&) { calls.push_back("goneDuring"); });
    link.follow(last.get(), [&](const EngineState&) { calls.push_back("last"); });
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "goneBefore", "goneDuring", "last"}));

    calls.clear();
    goneBefore.reset();
    publishing = true;
    rig.engine->emit();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "last"}));
}

enum class Ending { Returns, Fails, FailsBeforeSuspending, Cancelled, ThrowsNoException };

// Suspends once (as every engine and host call does) unless it fails first.
QCoro::Task<int> operation(Ending ending)
{
    if (ending == Ending::FailsBeforeSuspending) throw Failure("Файл не записан");
    const auto tick = std::chrono::milliseconds(0);
    co_await QCoro::sleepFor(tick);
    if (ending == Ending::Fails) throw Failure("Нет связи с KAMURO — проверьте интернет");
    if (ending == Ending::Cancelled) throw Cancelled();
    if (ending == Ending::ThrowsNoException) throw 42;
    co_return 7;
}

QCoro::Task<> action(Ending ending)
{
    const int value = co_await operation(ending);
    (void)value;
}

TEST(TaskOutcome, AValueOrTheFailuresMessage)
{
    struct Case {
        const char* why;
        Ending ending;
        std::optional<int> value;
        const char* failure;
    };
    const Case kCases[] = {
        {"returned", Ending::Returns, 7, ""},
        {"failed after a suspension", Ending::Fails, std::nullopt, "Нет связи с KAMURO — проверьте интернет"},
        {"failed before any", Ending::FailsBeforeSuspending, std::nullopt, "Файл не записан"},
        {"cut off", Ending::Cancelled, std::nullopt, "cancelled"},
        {"no exception type: no message to show", Ending::ThrowsNoException, std::nullopt, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        const ui::Outcome<int> outcome = QCoro::waitFor(ui::outcomeOf(operation(c.ending)));
        EXPECT_EQ(outcome.ok(), c.value.has_value());
        EXPECT_EQ(outcome.value, c.value);
        EXPECT_EQ(outcome.failure, QString::fromUtf8(c.failure));
        // The thrown failure is kept, so a view can tell one kind from another.
        EXPECT_EQ(ui::threw<Cancelled>(outcome), c.ending == Ending::Cancelled);
        EXPECT_EQ(ui::threw<Failure>(outcome), c.ending == Ending::Fails || c.ending == Ending::FailsBeforeSuspending);

        const ui::Outcome<void> done = QCoro::waitFor(ui::outcomeOf(action(c.ending)));
        EXPECT_EQ(done.ok(), c.value.has_value());
        EXPECT_EQ(done.failure, QString::fromUtf8(c.failure));
        EXPECT_EQ(ui::threw<Cancelled>(done), c.ending == Ending::Cancelled);
    }
}

} // namespace
} // namespace kamuro::test
