// The machines view: the cards as configured, and the folder check against
// real folders through the machine's own host services (and the simulated
// host's read-only folder, which a test running as root cannot make).

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/hosts/native_host.h"
#include "app/hosts/simulated_host.h"
#include "engine/engine.h"
#include "host/native_services.h"
#include "tests/engine/engine_fixture.h"
#include "tests/ui/ui_test_support.h"
#include "ui/machines_view.h"

namespace kamuro::test {
namespace {

using ui::MachinesView;

Json machine(const std::string& id, const std::string& name, const std::string& folder, const Json& types)
{
    return Json{{"id", id}, {"name", name}, {"folder", folder}, {"types", types}};
}

// The stored "config" state of a PC with these machines.
Json configOf(const Json& machines)
{
    return Json{{"config", {{"printers", Json::array()}, {"machines", machines}, {"station", nullptr}}}};
}

QStringList shownTexts(const QWidget* root, const char* name)
{
    QStringList texts;
    for (const QLabel* label : root->findChildren<QLabel*>(QString::fromLatin1(name))) texts << shownText(label);
    return texts;
}

TEST(MachinesView, CheckTextsForEveryOutcome)
{
    struct Case {
        DirCheck check;
        const char* text;
    };
    const Case kCases[] = {
        {{true, true, std::nullopt}, "✓ папка есть, запись разрешена"},
        {{true, false, std::nullopt}, "✗ папка есть, но записать нельзя"},
        {{true, false, "Permission denied (os error 13)"},
         "✗ папка есть, но записать нельзя: Permission denied (os error 13)"},
        {{false, false, std::nullopt}, "✗ папки нет (или сетевой диск не подключён)"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MachinesView::checkText(c.check), QString::fromUtf8(c.text));
    }
}

// The status line of a one-machine view after "Проверить папку".
QString checkedStatus(HostApi& host, const std::string& folder)
{
    Engine engine(EngineDeps{host, {}, {}, {}, {}});
    if (!finish(engine.save("config", configOf(Json::array({machine("m1", "Станок", folder, Json::array())})))))
        return QStringLiteral("config not saved");
    if (!finish(engine.load())) return QStringLiteral("not loaded");
    EngineLink link(engine);
    MachinesView view(link);
    view.show();
    auto* status = child<QLabel>(&view, "machineStatus");
    if (status->isVisible()) return QStringLiteral("status before the check");
    QTest::keyClick(child<QPushButton>(&view, "checkFolder"), Qt::Key_Return);
    if (!eventually([&] { return status->isVisible(); })) return QStringLiteral("no status");
    return shownText(status);
}

TEST(MachinesView, ChecksTheFolder)
{
    QTemporaryDir work;
    ASSERT_TRUE(QDir(work.path()).mkpath(QStringLiteral("cnc/Раскрой")));
    QFile file(work.filePath(QStringLiteral("cnc/plan.nc")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    host::NativeServices services(work.filePath(QStringLiteral("data")).toStdString());
    NativeHost native(services);
    SimulatedHost simulated(work.filePath(QStringLiteral("storage.json")));

    struct Case {
        const char* name;
        HostApi& host;
        std::string folder;
        const char* status;
    };
    const std::string root = work.path().toStdString();
    const Case kCases[] = {
        {"writable folder", native, "  " + root + "/cnc/Раскрой ", "✓ папка есть, запись разрешена"},
        {"missing folder", native, root + "/cnc/нет", "✗ папки нет (или сетевой диск не подключён)"},
        {"a file, not a folder", native, root + "/cnc/plan.nc", "✗ папки нет (или сетевой диск не подключён)"},
        {"read-only folder", simulated, "D:\\readonly", "✗ папка есть, но записать нельзя"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(checkedStatus(c.host, c.folder), QString::fromUtf8(c.status));
    }
    EXPECT_FALSE(QFile::exists(work.filePath(QStringLiteral("cnc/Раскрой/.kamuro-check"))));
}

TEST(MachinesView, ShowsEachMachineAsConfigured)
{
    EngineRig rig;
    rig.host.state["config"] = configOf(Json::array({machine("m1", "Раскрой", "D:\\cnc\\raskroy", {"nc", "prn"}),
                                                     machine("m2", "Присадка", "", Json::array())}))
                                   .dump();
    rig.loadPaired();
    EngineLink link(*rig.engine);
    MachinesView view(link);
    view.show();
    EXPECT_EQ(shownTexts(&view, "cardTitle"), (QStringList{QStringLiteral("Раскрой"), QStringLiteral("Присадка")}));
    EXPECT_EQ(shownTexts(&view, "machineFolder"),
              (QStringList{QStringLiteral("D:\\cnc\\raskroy"), QStringLiteral("папка не указана")}));
    EXPECT_EQ(shownTexts(&view, "machineTypes"),
              (QStringList{QStringLiteral("Файлы: nc, prn"), QStringLiteral("Любые файлы")}));
    EXPECT_FALSE(child<QLabel>(&view, "noMachines")->isVisible());
    EXPECT_EQ(shownText(child<QLabel>(&view, "machinesHint")),
              QStringLiteral("Файлы для станков кладутся в их папки с именем по шаблону кода детали "
                             "({order:4}x{part:3}x{qty}, как 0087x084x1) — станок открывает файл по скану бирки. "
                             "Папки задаются в KAMURO."));
    QStringList buttonNames;
    for (const QPushButton* button : view.findChildren<QPushButton*>(QStringLiteral("checkFolder")))
        buttonNames << button->accessibleName();
    // A screen reader tells the cards' buttons apart by their machine.
    EXPECT_EQ(buttonNames,
              (QStringList{QStringLiteral("Проверить папку — Раскрой"), QStringLiteral("Проверить папку — Присадка")}));
}

TEST(MachinesView, WithoutMachinesSaysSo)
{
    EngineRig rig;
    rig.loadPaired();
    EngineLink link(*rig.engine);
    MachinesView view(link);
    view.show();
    EXPECT_EQ(shownText(child<QLabel>(&view, "noMachines")), QStringLiteral("Станков ещё нет — добавьте в KAMURO."));
    EXPECT_TRUE(view.findChildren<QPushButton*>().isEmpty());
}

TEST(MachinesView, KeepsTheCheckThroughPublicationsAndForgetsItWhenLeft)
{
    EngineRig rig;
    rig.host.state["config"] = configOf(Json::array({machine("m1", "Раскрой", "D:\\cnc", Json::array())})).dump();
    rig.loadPaired();
    EngineLink link(*rig.engine);
    MachinesView view(link);
    view.show();
    auto* button = child<QPushButton>(&view, "checkFolder");
    button->click();
    ASSERT_TRUE(eventually([&] { return child<QLabel>(&view, "machineStatus")->isVisible(); }));
    rig.engine->emit();
    EXPECT_EQ(shownText(child<QLabel>(&view, "machineStatus")), QStringLiteral("✓ папка есть, запись разрешена"));
    EXPECT_EQ(child<QPushButton>(&view, "checkFolder"), button); // the card was kept, not rebuilt

    // A check the host cannot run leaves the line as it was.
    rig.host.failures["checkDir"] = "host gone";
    button->click();
    drainEvents();
    EXPECT_EQ(shownText(child<QLabel>(&view, "machineStatus")), QStringLiteral("✓ папка есть, запись разрешена"));

    view.left();
    EXPECT_FALSE(child<QLabel>(&view, "machineStatus")->isVisible());
}

} // namespace
} // namespace kamuro::test
