// The window program's update flow, whose network steps run in a copy of
// the real program (kamuro-cex --update-step), against a loopback update
// server (portal-sim's update routes): what is found and installed, and
// that a copy that fails in any way ends the check with an error.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

#include "app/update/update_child.h"
#include "app/update/update_flow.h"
#include "tests/app/update/minisign_signer.h"
#include "tests/app/update/update_test_support.h"
#include "tools/portal_sim/portal.h"
#include "tools/portal_sim/portal_server.h"

namespace kamuro::update {
namespace {

using namespace test;
using Json = nlohmann::ordered_json;

// Keeps what a report says; the time of the check is left out.
std::string withoutTime(const ui::UpdateReport& report)
{
    ui::UpdateReport part = report;
    if (part.checkedAt) part.checkedAt.emplace("T");
    return describe(part);
}

class ChildUpdate : public UpdateServerTest {
protected:
    void publish(const Json& platforms)
    {
        writeFile(updates() + "/kamuro-cex-0.11.0", kNew);
        const Json manifest = {{"version", "0.11.0"}, {"platforms", platforms}};
        writeFile(updates() + "/latest.json", manifest.dump());
    }

    // A shell script standing in for the program, with `body` as its text.
    QString script(const std::string& body)
    {
        const QString path = m_dir.filePath("broken-copy");
        writeFile(path, "#!/bin/sh\n" + body + "\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    // One run of the flow over copies of `program`; reports and restarts.
    std::vector<std::string> run(const UpdaterSettings& settings, const QString& program, int graceMs = kStepGraceMs)
    {
        std::vector<std::string> events;
        ChildUpdater updater(
            settings, [&events] { events.push_back("quit"); }, program, graceMs);
        UpdateDeps deps = updateDepsOf(updater, true);
        deps.relaunch = [&events] { events.push_back("relaunch"); };
        const auto report = [&events](const ui::UpdateReport& part) { events.push_back(withoutTime(part)); };
        QCoro::waitFor(runUpdateCheck([] { return true; }, report, deps));
        return events;
    }
};

// The copy finds the version, downloads and verifies the installer and puts
// it in the program's place; the restart is this program's.
TEST_F(ChildUpdate, TheCopyFindsTheUpdateAndPutsItInPlace)
{
    publish({{"linux-x86_64", {{"url", url("kamuro-cex-0.11.0")}, {"signature", m_signer.sign(kNew)}}}});

    const std::vector<std::string> events = run(settings(), KAMURO_CEX);

    const std::vector<std::string> expected = {kChecking, R"(checking=false available="0.11.0" checkedAt="T")",
                                               "installing=true", "relaunch"};
    EXPECT_EQ(events, expected);
    EXPECT_EQ(readFile(executable()), kNew);
    struct stat info {};
    ASSERT_EQ(::stat(executable().toLocal8Bit().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0755u);
}

// Whatever goes wrong in the copy or with it ends in the update's error,
// and nothing is installed.
TEST_F(ChildUpdate, EveryFailureOfTheCopyIsReported)
{
    publish({{"windows-x86_64", {{"url", url("kamuro-cex-0.11.0")}, {"signature", m_signer.sign(kNew)}}}});
    struct Case {
        const char* why;
        std::string body; // the stand-in's script; empty: the real program
        int timeoutMs;
        std::string error;
    };
    const Case kCases[] = {
        {"the server's fault, told by the real copy", "", 30000,
         R"(Сервер обновлений прислал непонятное описание обновления (the update manifest has no entry for this platform ("linux-x86_64")))"},
        {"garbage", "cat > /dev/null; echo 'Segmentation fault?'", 30000,
         "Обновление не удалось (the update check gave an answer that is not one: Segmentation fault?)"},
        {"a crash", "cat > /dev/null; kill -SEGV $$", 30000,
         "Обновление не удалось (the update check stopped without an answer (it crashed))"},
        {"an end without an answer", "cat > /dev/null; exit 3", 30000,
         "Обновление не удалось (the update check stopped without an answer (exit code 3))"},
        {"a copy that hangs", "cat > /dev/null; exec sleep 60", 200,
         "Сервер обновлений не отвечает (the update server did not answer within 200 ms)"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        const QString program = c.body.empty() ? QString(KAMURO_CEX) : script(c.body);

        const std::vector<std::string> events = run(settings(c.timeoutMs), program, 300);

        EXPECT_EQ(events, (std::vector<std::string>{kChecking, failed(c.error)}));
        EXPECT_EQ(readFile(executable()), kOld);
    }
}

TEST_F(ChildUpdate, AProgramThatCannotStartIsReported)
{
    const std::vector<std::string> events = run(settings(), m_dir.filePath("no-such-program"));

    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].rfind(R"(checking=false error="Обновление не удалось (cannot start the update check: )", 0), 0u)
        << events[1];
}

} // namespace
} // namespace kamuro::update
