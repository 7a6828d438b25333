// The demo: what it gives a paired device, and what the console shows. The
// portal is used directly here, without a server.

#include <sstream>

#include <unistd.h>

#include <gtest/gtest.h>

#include "core/base64.h"
#include "render/label_layout.h"
#include "tools/portal_sim/demo.h"
#include "tools/portal_sim/demo_content.h"
#include "tools/portal_sim/event_printer.h"

namespace kamuro::portal_sim {
namespace {

const std::string kUrl = "http://127.0.0.1:8080/kamuro/app/";

// Codes the labels of a job carry, from their placements.
std::vector<std::string> barcodes(const Json& job)
{
    std::vector<std::string> codes;
    for (const Json& json : job.at("payload").at("layouts")) {
        const LabelLayout layout = layoutFromJson(json);
        EXPECT_EQ(layout.w, 58);
        EXPECT_EQ(layout.h, 40);
        EXPECT_TRUE(layout.codes.bar && layout.codes.qr);
        if (!layout.codes.bar || !layout.codes.qr) continue;
        EXPECT_EQ(layout.codes.qr->data, kUrl + "?p=" + layout.codes.bar->data);
        // The module rectangles the PDF path draws are there too.
        EXPECT_LT(stripModuleRects(layout).prims.size(), layout.prims.size());
        codes.push_back(layout.codes.bar->data);
    }
    return codes;
}

TEST(PortalDemo, JobsOfTheSampleOrder)
{
    const std::vector<Json> jobs = demoJobs(kUrl);
    ASSERT_EQ(jobs.size(), 3u);

    struct Case {
        const char* kind;
        const char* target;
        std::vector<std::string> codes;
    };
    const Case kLabelJobs[] = {
        {"labels", "labels", {"0012x001x1", "0012x001x2", "0012x002x1"}},
        {"labels", "pdf", {"0012x003x1"}},
    };
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(jobs[i].at("kind"), kLabelJobs[i].kind);
        EXPECT_EQ(jobs[i].at("target"), kLabelJobs[i].target);
        EXPECT_EQ(barcodes(jobs[i]), kLabelJobs[i].codes);
    }

    const Json& files = jobs[2];
    EXPECT_EQ(files.at("kind"), "files");
    EXPECT_EQ(files.at("target"), "cnc");
    const Json& list = files.at("payload").at("files");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].at("name"), "0012x001.nc");
    EXPECT_EQ(list[1].at("name"), "0012x002.nc");
    const std::string program = base64Decode(list[0].at("data").get<std::string>());
    EXPECT_TRUE(program.starts_with("%\nO0012 (0012x001x1)\n")) << program;
    EXPECT_NE(program.find("G1 X720 Y0 F6000\nG1 X720 Y560\n"), std::string::npos) << program;
}

TEST(PortalDemo, EachPairedDeviceGetsTheWorkshopAndTheJobs)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("portal-sim-demo-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    Portal portal;
    std::ostringstream console;
    EventPrinter printer(console);
    Demo demo(portal, dir, printer);
    portal.setListener([&](const PortalEvent& event) {
        printer.print(event);
        demo.onEvent(event);
    });
    demo.prepare(kUrl);
    for (const char* folder : {"labels", "pdf", "cnc"}) EXPECT_TRUE(std::filesystem::is_directory(dir / folder));

    const std::string code = portal.createCode(Json::object()).at("code");
    Incoming pair;
    pair.remote = "127.0.0.1";
    pair.body = Json{{"code", code}, {"host", "PC-1"}, {"os", "Linux"}, {"version", "1.0"}}.dump();
    const Reply reply = portal.handle(Endpoint::Pair, pair);
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(parseJson(reply.body)->at("workspace"), demoWorkspace());

    const Json device = portal.device("dev-1");
    EXPECT_EQ(device.at("config"), demoConfig(dir));
    EXPECT_EQ(device.at("config").at("printers")[0].at("conn").at("target"), (dir / "labels").string());
    EXPECT_EQ(device.at("queued"), 3);
    const std::string expected = "paired: dev-1 \"PC-1\" (Linux, 1.0)\n"
                                 "demo: dev-1 gets printers \"labels\" (" +
                                 (dir / "labels").string() + "), \"pdf\" (" + (dir / "pdf").string() +
                                 "), machine \"cnc\" (" + (dir / "cnc").string() +
                                 "), station \"saw\"\n"
                                 "demo: queued job-1 \"Заказ 12 — детали 1–3\"\n"
                                 "demo: queued job-2 \"Заказ 12 — деталь 4\"\n"
                                 "demo: queued job-3 \"Заказ 12 — программы ЧПУ\"\n";
    EXPECT_EQ(console.str(), expected);
    std::filesystem::remove_all(dir);
}

TEST(PortalDemo, ConsoleLines)
{
    using Kind = PortalEvent::Kind;
    struct Case {
        PortalEvent event;
        std::vector<std::string> lines;
    };
    const Case kCases[] = {
        {{Kind::Results, "dev-1",
          Json::parse(R"([{"id":"job-1","ok":true,"detail":"3 этикетки ZPL","at":"T"},)"
                      R"({"id":"job-2","ok":false,"detail":"Нет бумаги","at":"T","uncertain":true}])")},
         {"result from dev-1: job-1 done — 3 этикетки ZPL",
          "result from dev-1: job-2 failed (uncertain) — Нет бумаги"}},
        {{Kind::Delivered, "dev-1", Json::parse(R"([{"id":"job-3","kind":"files","target":"cnc","title":"Т"}])")},
         {"job sent to dev-1: job-3 files → cnc \"Т\""}},
        {{Kind::Scanned, "dev-2",
          Json::parse(R"({"scan":{"raw":"0012xB7"},"status":200,"answer":{"box":{"code":"B-7"}}})")},
         {"scan from dev-2: \"0012xB7\" → 200 {\"box\":{\"code\":\"B-7\"}}"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.lines.front());
        EXPECT_EQ(eventLines(c.event), c.lines);
    }
}

} // namespace
} // namespace kamuro::portal_sim
