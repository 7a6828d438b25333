// The update flow with the real self-updater against a loopback update
// server (portal-sim's update routes), installers signed by the minisign
// program: what gets reported, what gets installed, and that nothing is
// installed or restarted when anything is wrong.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

#include "app/update/minisign.h"
#include "app/update/self_updater.h"
#include "app/update/update_flow.h"
#include "core/base64.h"
#include "core/time_text.h"
#include "tests/app/update/minisign_signer.h"
#include "tests/app/update/update_test_support.h"
#include "tools/portal_sim/portal.h"
#include "tools/portal_sim/portal_server.h"

namespace kamuro::update {
namespace {

using namespace test;
using Json = nlohmann::ordered_json;

constexpr std::int64_t kNow = 1'700'000'000'000; // 2023-11-14T22:13:20.000Z

// What one run of the flow did, in order: reports, sleeps and restarts.
struct FlowRun {
    std::vector<std::string> events;
    int checks = 0;
};

class UpdateFlow : public UpdateServerTest {
protected:
    void SetUp() override
    {
        UpdateServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        std::string why;
        if (!m_other.make(&why)) GTEST_SKIP() << why;
    }

    // Publishes `installer` and a manifest offering it for Linux.
    void publish(const std::string& version, const std::string& installer, const std::string& signature)
    {
        writeFile(updates() + "/kamuro-cex-0.11.0", installer);
        Json manifest = {
            {"version", version},
            {"pub_date", "2026-12-01T10:00:00Z"},
            {"platforms", {{"linux-x86_64", {{"url", url("kamuro-cex-0.11.0")}, {"signature", signature}}}}}};
        writeFile(updates() + "/latest.json", manifest.dump());
    }

    // Runs the flow with the real updater; sleeps and restarts are recorded,
    // `busyTests` is how many times isIdle answers false first.
    FlowRun run(const UpdaterSettings& settings, int busyTests = 0, bool native = true)
    {
        FlowRun run;
        runWith(run, settings, busyTests, native);
        // The updater's connections close now, so the server's threads are
        // not left waiting on idle keep-alive connections.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return run;
    }

    void runWith(FlowRun& run, const UpdaterSettings& settings, int busyTests, bool native)
    {
        SelfUpdater updater(settings, [&run] { run.events.push_back("quit"); });
        UpdateDeps deps = updateDepsOf(updater, native);
        const auto check = deps.check;
        deps.check = [&run, check] {
            ++run.checks;
            return check();
        };
        deps.relaunch = [&run] { run.events.push_back("relaunch"); };
        deps.sleep = [&run](std::int64_t ms) -> QCoro::Task<> {
            run.events.push_back("sleep " + std::to_string(ms));
            co_return;
        };
        deps.nowMs = [] { return kNow; };
        const auto isIdle = [&run, busyTests]() mutable {
            run.events.push_back("isIdle");
            return busyTests-- <= 0;
        };
        const auto report = [&run](const ui::UpdateReport& part) { run.events.push_back(describe(part)); };
        QCoro::waitFor(runUpdateCheck(isIdle, report, deps));
    }

    MinisignSigner m_other;
};

const std::string kChecked = R"(checking=false available="0.11.0" checkedAt="2023-11-14T22:13:20.000Z")";
const std::string kCheckedNone = R"(checking=false available=null checkedAt="2023-11-14T22:13:20.000Z")";

TEST_F(UpdateFlow, SignedInstallerReplacesTheProgramWhichRestarts)
{
    struct Case {
        const char* why;
        bool legacy;
        bool base64;
    };
    const Case kCases[] = {{"prehashed", false, false}, {"legacy", true, false}, {"Base64 signature", false, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        writeFile(executable(), kOld);
        const std::string signature = m_signer.sign(kNew, c.legacy);
        publish("0.11.0", kNew, c.base64 ? base64Encode(signature) : signature);

        const FlowRun result = run(settings());

        const std::vector<std::string> expected = {kChecking, kChecked, "isIdle", "installing=true", "relaunch"};
        EXPECT_EQ(result.events, expected);
        EXPECT_EQ(readFile(executable()), kNew);
        struct stat info {};
        ASSERT_EQ(::stat(executable().toLocal8Bit().constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0755u);
    }
}

TEST_F(UpdateFlow, FoundUpdateWaitsWhileTheEngineIsBusy)
{
    publish("0.11.0", kNew, m_signer.sign(kNew));

    const FlowRun result = run(settings(), 3);

    const std::vector<std::string> expected = {kChecking, kChecked,          "isIdle",  "sleep 2000",
                                               "isIdle",  "sleep 2000",      "isIdle",  "sleep 2000",
                                               "isIdle",  "installing=true", "relaunch"};
    EXPECT_EQ(result.events, expected);
    EXPECT_EQ(readFile(executable()), kNew);
}

TEST_F(UpdateFlow, EveryFaultIsReportedAndNothingIsInstalled)
{
    const std::string good = m_signer.sign(kNew);
    const std::string wrongKey = m_other.sign(kNew);
    const std::string keyId = "key id " + keyIdText(parseMinisignSignature(wrongKey).keyId) + ", expected " +
                              keyIdText(parseMinisignPublicKey(m_signer.publicKeyBase64()).keyId);
    const auto entry = [this](const std::string& signature) {
        return Json{{"url", url("kamuro-cex-0.11.0")}, {"signature", signature}};
    };
    struct Case {
        const char* why;
        Json manifest;
        std::string served; // the installer's bytes on the server
        std::vector<std::string> events;
    };
    const Case kCases[] = {
        {"signed with another key",
         {{"version", "0.11.0"}, {"platforms", {{"linux-x86_64", entry(wrongKey)}}}},
         kNew,
         {kChecking, kChecked, "isIdle", "installing=true",
          failed("Файл обновления подписан не KAMURO — он не установлен (the installer is signed with another key (" +
                 keyId + "))")}},
        {"changed installer",
         {{"version", "0.11.0"}, {"platforms", {{"linux-x86_64", entry(good)}}}},
         kNew + "#",
         {kChecking, kChecked, "isIdle", "installing=true",
          failed(
              "Подпись файла обновления не сошлась — он не установлен (the installer's signature does not verify)")}},
        {"empty signature",
         {{"version", "0.11.0"}, {"platforms", {{"linux-x86_64", entry("")}}}},
         kNew,
         {kChecking, kChecked, "isIdle", "installing=true",
          failed("Подпись файла обновления не сошлась — он не установлен (the installer signature is not valid: it is "
                 "neither a minisign signature nor the Base64 of one)")}},
        {"no signature member",
         {{"version", "0.11.0"}, {"platforms", {{"linux-x86_64", {{"url", url("kamuro-cex-0.11.0")}}}}}},
         kNew,
         {kChecking,
          failed(
              R"(Сервер обновлений прислал непонятное описание обновления (the update manifest is not valid: the entry "linux-x86_64": "signature" is missing))")}},
        {"no entry for this platform",
         {{"version", "0.11.0"}, {"platforms", {{"windows-x86_64", entry(good)}}}},
         kNew,
         {kChecking,
          failed(
              R"(Сервер обновлений прислал непонятное описание обновления (the update manifest has no entry for this platform ("linux-x86_64")))")}},
        {"the running version",
         {{"version", "0.10.0"}, {"platforms", {{"linux-x86_64", entry(good)}}}},
         kNew,
         {kChecking, kCheckedNone}},
        {"an older version", {{"version", "0.9.9"}, {"platforms", Json::object()}}, kNew, {kChecking, kCheckedNone}},
        {"a bad publication time",
         {{"version", "0.11.0"}, {"pub_date", "2026-12-01 10:00"}, {"platforms", {{"linux-x86_64", entry(good)}}}},
         kNew,
         {kChecking,
          failed(
              R"(Сервер обновлений прислал непонятное описание обновления (the update manifest is not valid: "pub_date" "2026-12-01 10:00" is not an RFC 3339 time))")}},
        {"installer missing on the server",
         {{"version", "0.11.0"}, {"platforms", {{"linux-x86_64", Json{{"url", url("gone")}, {"signature", good}}}}}},
         kNew,
         {kChecking, kChecked, "isIdle", "installing=true",
          failed("Сервер обновлений ответил ошибкой (the update server answered 404 for " + url("gone") + ")")}},
        {"installer over plain http elsewhere",
         {{"version", "0.11.0"},
          {"platforms", {{"linux-x86_64", Json{{"url", "http://example.com/kamuro-cex"}, {"signature", good}}}}}},
         kNew,
         {kChecking, kChecked, "isIdle", "installing=true",
          failed("Адрес обновления небезопасен — обновление не загружено (refused the address "
                 "http://example.com/kamuro-cex: only https is allowed)")}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        writeFile(updates() + "/kamuro-cex-0.11.0", c.served);
        writeFile(updates() + "/latest.json", c.manifest.dump());

        const FlowRun result = run(settings());

        EXPECT_EQ(result.events, c.events);
        EXPECT_EQ(readFile(executable()), kOld);
        EXPECT_EQ(QDir(m_dir.filePath("install")).entryList(QDir::Files | QDir::Hidden), QStringList{"kamuro-cex"});
    }
}

TEST_F(UpdateFlow, SilentServerEndsTheCheckWithAnError)
{
    // Accepts connections and never answers.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    UpdaterSettings quiet = settings(300);
    quiet.manifest = QUrl(QString("http://127.0.0.1:%1/kamuro/app/download/cex/latest.json").arg(silent.serverPort()));

    const FlowRun result = run(quiet);

    const std::vector<std::string> expected = {
        kChecking, failed("Сервер обновлений не отвечает (the update server did not answer within 300 ms)")};
    EXPECT_EQ(result.events, expected);
    EXPECT_EQ(readFile(executable()), kOld);
}

TEST_F(UpdateFlow, WithoutTheNativeHostNothingIsAsked)
{
    publish("0.11.0", kNew, m_signer.sign(kNew));

    const FlowRun result = run(settings(), 0, false);

    EXPECT_EQ(result.events, std::vector<std::string>{R"(available=null checkedAt="2023-11-14T22:13:20.000Z")"});
    EXPECT_EQ(result.checks, 0);
    EXPECT_EQ(readFile(executable()), kOld);
}

TEST_F(UpdateFlow, PackagedCopyIsLeftToThePackageManager)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the program file to another user";
    ASSERT_EQ(::chown(executable().toLocal8Bit().constData(), 65534, 65534), 0);
    publish("0.11.0", kNew, m_signer.sign(kNew));

    const FlowRun result = run(settings());

    const std::vector<std::string> expected = {kChecking, kChecked, "isIdle", "installing=true",
                                               failed(kPackagedCopyText)};
    EXPECT_EQ(result.events, expected);
    EXPECT_EQ(readFile(executable()), kOld);
}

// The whole way in a program of its own: the flow replaces its "installed"
// file by a script and really execs it, which leaves a marker.
TEST_F(UpdateFlow, RestartRunsTheNewProgramWithTheSameArguments)
{
    const QString marker = m_dir.filePath("marker");
    const std::string script = "#!/bin/sh\nprintf '%s|' \"$0\" \"$@\" > '" + marker.toStdString() + "'\n";
    publish("0.11.0", script, m_signer.sign(script));

    QProcess helper;
    helper.start(KAMURO_UPDATE_HELPER,
                 {QString::fromStdString(url("latest.json")), QString::fromStdString(m_signer.publicKeyBase64()),
                  executable(), "--hidden", "two words"});
    ASSERT_TRUE(helper.waitForFinished(120000));

    EXPECT_EQ(helper.exitCode(), 0) << helper.readAllStandardError().toStdString();
    EXPECT_EQ(readFile(marker), executable().toStdString() + "|--hidden|two words|");
    EXPECT_EQ(readFile(executable()), script);
}

} // namespace
} // namespace kamuro::update
