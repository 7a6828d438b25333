// Machine file jobs: never over a foreign file; keep and replace.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <QTemporaryDir>

#include "core/base64.h"
#include "core/sha256.h"
#include "host/files.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/bytes_read.h"

namespace kamuro::test {
namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

struct Rig : EngineRig {
    explicit Rig(const std::string& folder = "D:\\cnc")
    {
        host.state["config"] = Json{{"config", sampleConfig(folder)}}.dump();
        loadPaired();
    }
    std::string write(const Files& files, const std::string& machineId = "cnc")
    {
        const MachineEntry* machine = findMachine(engine->state().config, machineId);
        return run(engine->filesJob(filesJobJson("F", machineId, files)["payload"],
                                    machine ? std::optional(*machine) : std::nullopt));
    }
    // Runs a whole file job through the journal, as a poll would.
    void handle(const std::string& id, const Files& files)
    {
        run(engine->handle(portalJobFromJson(filesJobJson(id, "cnc", files))));
    }
};

TEST(FileJob, WritesNewFilesAndRemembersTheirDigests)
{
    Rig rig;
    EXPECT_EQ(rig.write({{"a.nc", "G0 X0"}}), "D:\\cnc\\a.nc");
    EXPECT_EQ(rig.host.files.at("D:\\cnc\\a.nc"), "G0 X0");
    EXPECT_EQ(rig.engine->written().find("d:\\cnc\\a.nc")->size(), 64u);
    EXPECT_EQ(rig.host.stored("written").size(), 1u);
    EXPECT_EQ(rig.write({{"b.nc", "1"}, {"c.nc", "2"}}), "2 файла в D:\\cnc");
    EXPECT_EQ(rig.write({}), "0 файлов в D:\\cnc");
    EXPECT_EQ(rig.write({{"d1.nc", "1"}, {"d2.nc", "2"}, {"d3.nc", "3"}, {"d4.nc", "4"}, {"d5.nc", "5"}}),
              "5 файлов в D:\\cnc");
}

TEST(FileJob, IdenticalFileIsNotWrittenAgain)
{
    Rig rig;
    rig.write({{"a.nc", "G0 X0"}});
    const int writes = rig.host.fileWrites;
    EXPECT_EQ(rig.write({{"a.nc", "G0 X0"}}), "D:\\cnc\\a.nc");
    EXPECT_EQ(rig.host.fileWrites, writes);
    // A colleague's identical file counts as ours from now on.
    rig.host.files["D:\\cnc\\theirs.nc"] = "same";
    EXPECT_EQ(rig.write({{"theirs.nc", "same"}}), "D:\\cnc\\theirs.nc");
    EXPECT_TRUE(rig.engine->written().find("d:\\cnc\\theirs.nc"));
}

TEST(FileJob, OwnFileIsReplacedForeignFileStops)
{
    Rig rig;
    rig.write({{"a.nc", "v1"}});
    EXPECT_EQ(rig.write({{"a.nc", "v2"}}), "D:\\cnc\\a.nc") << "our own unchanged file is replaced";
    EXPECT_EQ(rig.host.files.at("D:\\cnc\\a.nc"), "v2");

    rig.host.files["D:\\cnc\\a.nc"] = "edited by hand";
    rig.host.files["D:\\cnc\\x.nc"] = "colleague";
    try {
        rig.write({{"a.nc", "v3"}, {"b.nc", "new"}, {"x.nc", "ours"}, {"c.nc", "new"}});
        ADD_FAILURE() << "foreign files must stop the job";
    } catch (const ConflictError& conflict) {
        EXPECT_STREQ(conflict.what(),
                     "Не заменено — в папке D:\\cnc уже есть файл с таким именем, и он не от KAMURO: a.nc, x.nc."
                     " Остальные 2 записаны. Проверьте его и выберите «Заменить» или «Оставить их файл».");
        ASSERT_EQ(conflict.conflicts().size(), 2u);
        EXPECT_EQ(toJson(conflict.conflicts()[1]).dump(),
                  R"({"path":"D:\\cnc\\x.nc","dir":"D:\\cnc","name":"x.nc",)"
                  R"("sha":"7fdbbefdb4a4607cd42ae8e5fe81b951aa3cd19273a35ef207e36d7cc8339e8d"})");
    }
    EXPECT_EQ(rig.host.files.at("D:\\cnc\\a.nc"), "edited by hand");
    EXPECT_EQ(rig.host.files.at("D:\\cnc\\x.nc"), "colleague");
    EXPECT_EQ(rig.host.files.at("D:\\cnc\\b.nc"), "new");
}

TEST(FileJob, OneForeignFileMessageWithoutOthers)
{
    Rig rig;
    rig.host.files["D:\\cnc\\a.nc"] = "theirs";
    try {
        rig.write({{"a.nc", "ours"}});
        ADD_FAILURE();
    } catch (const ConflictError& conflict) {
        EXPECT_STREQ(conflict.what(), "Не заменено — в папке D:\\cnc уже есть файл с таким именем, и он не от KAMURO: "
                                      "a.nc. Проверьте его и выберите «Заменить» или «Оставить их файл».");
    }
}

// A folder set up with a trailing separator: paths in the texts have one
// separator, not two.
TEST(FileJob, FolderWithATrailingSeparatorGivesSinglePaths)
{
    Rig rig("D:\\cnc\\");
    rig.host.files[FakeHost::pathOf("D:\\cnc\\", "same.nc")] = "same";
    EXPECT_EQ(rig.write({{"same.nc", "same"}}), "D:\\cnc\\same.nc");
    rig.host.files[FakeHost::pathOf("D:\\cnc\\", "a.nc")] = "theirs";
    try {
        rig.write({{"a.nc", "ours"}});
        ADD_FAILURE();
    } catch (const ConflictError& conflict) {
        ASSERT_EQ(conflict.conflicts().size(), 1u);
        EXPECT_EQ(conflict.conflicts()[0].path, "D:\\cnc\\a.nc");
    }
}

TEST(FileJob, FolderSpellingsShareDigests)
{
    Rig rig("  D:\\CNC\\Пила\\ ");
    rig.write({{"Деталь.NC", "v1"}});
    EXPECT_TRUE(rig.engine->written().find("d:\\cnc\\пила\\деталь.nc"));
    EXPECT_EQ(pathKey("D:\\CNC\\Пила", "Деталь.NC"), pathKey("d:\\cnc\\пила//", "деталь.nc"));
}

TEST(FileJob, MachineProblemsAndDamagedData)
{
    Rig rig;
    struct Case {
        const char* name;
        std::string machine;
        Files files;
        std::string message;
    };
    const Case kCases[] = {
        {"no machine", "lathe", {}, "Станок не найден в настройках этого компьютера"},
        {"no folder", "nofolder", {}, "У станка «Пресс» не указана папка"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        try {
            rig.write(c.files, c.machine);
            ADD_FAILURE();
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.what(), c.message);
        }
    }
    Json payload = {{"files", {{{"name", "ok.nc"}, {"data", "T0s="}}, {{"name", "bad.nc"}, {"data", "T0s-"}}}}};
    const MachineEntry* machine = findMachine(rig.engine->state().config, "cnc");
    try {
        rig.run(rig.engine->filesJob(payload, *machine));
        ADD_FAILURE();
    } catch (const Failure& failure) {
        EXPECT_STREQ(failure.what(), "Файл «bad.nc» пришёл повреждённым: Invalid symbol 45, offset 3.");
    }
    EXPECT_FALSE(rig.host.files.count("D:\\cnc\\ok.nc")) << "nothing is written when any file is damaged";
    rig.host.failures["writeFile"] = "Access is denied. (os error 5)";
    EXPECT_THROW(rig.write({{"a.nc", "1"}}), Failure);
}

TEST(FileJob, ReceivedNamesAreMadeSafe)
{
    Rig rig;
    EXPECT_EQ(rig.write({{"..\\..\\win.ini", "x"}}), "D:\\cnc\\_.._win.ini");
    EXPECT_EQ(rig.write({{"...prog.nc", "y"}}), "D:\\cnc\\prog.nc");
}

TEST(FileJob, NamesThatMeetInTheFolderStopTheJobBeforeWriting)
{
    struct Case {
        Files files;
        std::string message;
    };
    const std::string nul("a\0b.nc", 6);
    const Case kCases[] = {
        {{{"a/b.nc", "1"}, {"a\\b.nc", "2"}},
         "Не записано — файлы «a/b.nc» и «a\\b.nc» получают в папке одно имя «a_b.nc»"},
        {{{"ok.nc", "0"}, {"a\\b.nc", "1"}, {nul, "2"}},
         "Не записано — файлы «a\\b.nc» и «a\uFFFDb.nc» получают в папке одно имя «a_b.nc»"},
        {{{"", "1"}, {".", "2"}, {"..", "3"}}, "Не записано — файлы «» и «.» получают в папке одно имя «file»"},
        {{{"..", "1"}, {"file", "2"}}, "Не записано — файлы «..» и «file» получают в папке одно имя «file»"},
        // One file on Windows, whose names ignore letter case.
        {{{"Prog.NC", "1"}, {"prog.nc", "2"}},
         "Не записано — файлы «Prog.NC» и «prog.nc» получают в папке одно имя «prog.nc»"},
        {{{"CON.nc", "1"}, {"_CON.nc", "2"}},
         "Не записано — файлы «CON.nc» и «_CON.nc» получают в папке одно имя «_CON.nc»"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.message);
        Rig rig;
        try {
            rig.write(c.files);
            ADD_FAILURE() << "must fail";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.what(), c.message);
        }
        EXPECT_TRUE(rig.host.files.empty()) << "nothing written";
        EXPECT_EQ(rig.host.fileWrites, 0);
    }
}

TEST(FileJob, DeviceNamesNeverReachTheFolder)
{
    Rig rig;
    EXPECT_EQ(rig.write({{"CON.nc", "x"}}), "D:\\cnc\\_CON.nc");
    EXPECT_EQ(rig.write({{"nul", "y"}, {"Com3.mpr", "z"}}), "2 файла в D:\\cnc");
    EXPECT_TRUE(rig.host.files.count("D:\\cnc\\_nul"));
    EXPECT_TRUE(rig.host.files.count("D:\\cnc\\_Com3.mpr"));
}

TEST(FileJob, KeepLeavesTheirFile)
{
    Rig rig;
    rig.host.files["D:\\cnc\\a.nc"] = "theirs";
    rig.handle("F1", {{"a.nc", "ours"}});
    const JournalEntry& entry = rig.engine->state().journal.at(0);
    EXPECT_EQ(entry.status, JobStatus::Failed);
    ASSERT_TRUE(entry.conflicts);
    EXPECT_EQ(entry.conflicts->size(), 1u);
    EXPECT_EQ(rig.host.stored("journal")[0]["conflicts"][0]["name"], "a.nc");

    rig.run(rig.engine->keep("F1"));
    EXPECT_EQ(rig.engine->state().journal.at(0).kept, true);
    const std::string detail = rig.engine->state().journal.at(0).detail;
    EXPECT_EQ(detail.substr(detail.size() - std::string(" — оставлен файл цеха, наш не записан.").size()),
              " — оставлен файл цеха, наш не записан.");
    EXPECT_EQ(rig.host.files.at("D:\\cnc\\a.nc"), "theirs");
    EXPECT_TRUE(rig.portal.requests.empty()) << "keep tells the portal nothing";
}

TEST(FileJob, ReplaceAllowsThatFileAndAsksForARepeat)
{
    Rig rig;
    rig.host.files["D:\\cnc\\a.nc"] = "theirs";
    rig.handle("F/1?x", {{"a.nc", "ours"}});
    rig.run(rig.engine->replace("F/1?x"));
    ASSERT_EQ(rig.portal.requests.size(), 1u);
    EXPECT_EQ(rig.portal.requests[0].path, "api/device/jobs/F%2F1%3Fx/repeat");
    EXPECT_EQ(rig.engine->state().journal.at(0).kept, true);
    EXPECT_EQ(rig.host.stored("allowed").size(), 1u);

    // The repeated job overwrites exactly the file the user saw.
    rig.handle("F2", {{"a.nc", "ours"}});
    EXPECT_EQ(rig.host.files.at("D:\\cnc\\a.nc"), "ours");
    EXPECT_EQ(rig.engine->state().journal.at(0).status, JobStatus::Done);
    EXPECT_EQ(rig.engine->allowed().size(), 0u);
}

TEST(FileJob, ReplaceOfAChangedFileIsAConflictAgainAndFailedRepeatKeepsItOpen)
{
    Rig rig;
    rig.host.files["D:\\cnc\\a.nc"] = "theirs";
    rig.handle("F1", {{"a.nc", "ours"}});
    rig.portal.queue("api/device/jobs/F1/repeat", FakePortal::Answer{404, ""});
    try {
        rig.run(rig.engine->replace("F1"));
        ADD_FAILURE();
    } catch (const Failure& failure) {
        EXPECT_STREQ(failure.what(), "KAMURO ответил 404");
    }
    EXPECT_FALSE(rig.engine->state().journal.at(0).kept);
    EXPECT_EQ(rig.engine->allowed().size(), 1u) << "allowed stays as saved";

    rig.host.files["D:\\cnc\\a.nc"] = "theirs, edited again";
    rig.handle("F2", {{"a.nc", "ours"}});
    EXPECT_EQ(rig.engine->state().journal.at(0).status, JobStatus::Failed);
    EXPECT_EQ(rig.host.files.at("D:\\cnc\\a.nc"), "theirs, edited again");
}

TEST(FileJob, WrittenKeepsTheNewestFiveThousand)
{
    Rig rig;
    Files files;
    for (int i = 0; i < 5001; ++i) files.emplace_back("p" + std::to_string(i) + ".nc", std::to_string(i));
    rig.write(files);
    EXPECT_EQ(rig.engine->written().size(), 5000u);
    EXPECT_FALSE(rig.engine->written().find("d:\\cnc\\p0.nc"));
    EXPECT_TRUE(rig.engine->written().find("d:\\cnc\\p5000.nc"));
    // The dropped file now counts as foreign.
    EXPECT_THROW(rig.write({{"p0.nc", "changed"}}), ConflictError);
}

// ---- Over the machine's own file services ---------------------------------
//
// POSIX only: the kernel's count of bytes read and a 1 TiB file that takes
// no disk (NTFS would reserve it) are this system's.
#ifndef _WIN32

// The machine's file services on a real folder; the rest in memory.
class FolderHost : public FakeHost {
public:
    QCoro::Task<std::string> writeFile(std::string dir, std::string name, std::string bytes) override
    {
        std::string path = host::writeFileService(dir, name, bytes);
        co_return path;
    }
    QCoro::Task<std::optional<std::string>> fileDigest(std::string dir, std::string name) override
    {
        std::optional<std::string> digest = host::fileDigestService(dir, name);
        co_return digest;
    }
};

struct RealFolder {
    QTemporaryDir dir;
    FolderHost files;
    std::filesystem::path pathOf(const std::string& name) const
    {
        return std::filesystem::path(dir.path().toStdString()) / name;
    }
};

struct FolderRig : RealFolder, Rig {
    FolderRig() : Rig(dir.path().toStdString())
    {
        files.state = host.state;
        engine.reset();
        drainEvents();
        engine = std::make_unique<Engine>(
            EngineDeps{files, portal.fetch(), {}, clock.sleep(), clock.clock(), [](const std::string&) {}});
        load();
    }
};

TEST(FileJobOnAFolder, WhatIsOursAndWhatIsForeign)
{
    // Each case: what stands at a.nc after the engine wrote "G0 X1" there,
    // and whether the next job's "G0 X3" replaces it.
    struct Case {
        const char* why;
        std::function<void(const std::filesystem::path&)> change;
        std::optional<std::string> conflictSha; // none: ours, replaced
    };
    const std::string otherBytes = "G0 X2";
    const Case kCases[] = {
        {"ours unchanged is ours and replaced", [](const std::filesystem::path&) {}, std::nullopt},
        {"our size, other bytes: foreign, named by its digest",
         [&](const std::filesystem::path& path) { std::ofstream(path, std::ios::trunc) << otherBytes; },
         sha256Hex(otherBytes)},
        {"a sparse 1 TiB file: foreign at once, named by its size",
         [](const std::filesystem::path& path) { std::filesystem::resize_file(path, std::uint64_t{1} << 40); },
         "size:1099511627776"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        FolderRig rig;
        rig.write({{"a.nc", "G0 X1"}});
        c.change(rig.pathOf("a.nc"));
        const std::uint64_t sizeBefore = std::filesystem::file_size(rig.pathOf("a.nc"));
        const std::uint64_t before = bytesReadSoFar();
        std::optional<std::string> conflictSha;
        try {
            rig.write({{"a.nc", "G0 X3"}});
        } catch (const ConflictError& conflict) {
            conflictSha = conflict.conflicts().at(0).sha;
        }
        EXPECT_LT(bytesReadSoFar() - before, 1u << 20) << "no file here is larger than a MiB";
        EXPECT_EQ(conflictSha, c.conflictSha);
        EXPECT_EQ(std::filesystem::file_size(rig.pathOf("a.nc")), c.conflictSha ? sizeBefore : 5u);
    }
}

TEST(FileJobOnAFolder, AReplacedHugeFileIsOverwrittenWhileItKeepsItsSize)
{
    FolderRig rig;
    {
        std::ofstream(rig.pathOf("a.nc")) << "";
    }
    std::filesystem::resize_file(rig.pathOf("a.nc"), std::uint64_t{1} << 40);
    rig.handle("F1", {{"a.nc", "ours"}});
    ASSERT_EQ(rig.engine->state().journal.at(0).status, JobStatus::Failed);
    rig.run(rig.engine->replace("F1"));
    const std::string key = pathKey(rig.dir.path().toStdString(), "a.nc");
    EXPECT_EQ(rig.files.stored("allowed").value(key, ""), "size:1099511627776");

    rig.handle("F2", {{"a.nc", "ours"}});
    EXPECT_EQ(rig.engine->state().journal.at(0).status, JobStatus::Done);
    EXPECT_EQ(std::filesystem::file_size(rig.pathOf("a.nc")), 4u);
}
#endif

} // namespace
} // namespace kamuro::test
