// The printer test label: a sample part label at the workspace's label size,
// printed on one configured printer as a label job of one label, or drawn as
// that printer's file for the preview.

#include "engine/test_label.h"

#include <exception>

#include "core/text.h"
#include "engine/engine.h"
#include "printer/printer_file.h"
#include "render/part_label.h"

namespace kamuro {

namespace {

constexpr const char* kDefaultLabelSize = "58x40";

LabelLayout makeTestLabel(const EngineState& state, const FontProvider& fonts)
{
    try {
        return testLabel(testLabelSize(state), fonts());
    } catch (const std::exception& failure) {
        throw NoTestLabel(failure.what());
    }
}

// A test is no portal job: it is never journalled nor reported. The label
// path reads only its id, which names its file and its kept copy (distinct
// by the moment the test began), and its title.
PortalJob testLabelJob(const std::string& printerId, std::int64_t nowMs)
{
    PortalJob job;
    job.id = "test-" + base36(nowMs);
    job.target = printerId;
    job.title = kTestLabelTitle;
    return job;
}

} // namespace

std::string testLabelSize(const EngineState& state)
{
    const auto& workspace = state.workspace;
    if (workspace && workspace->labelSize && workspace->labelSize->is_string() &&
        !workspace->labelSize->get<std::string>().empty())
        return workspace->labelSize->get<std::string>();
    return kDefaultLabelSize;
}

QCoro::Task<std::string> Engine::printTestLabel(std::string printerId)
{
    const std::vector<LabelLayout> layouts(1, makeTestLabel(m_state, m_fonts));
    const PrinterEntry printer = configuredPrinter(printerId);
    const PortalJob job = testLabelJob(printerId, m_now());
    std::string result = co_await printLabels(job, printer, layouts, 1);
    co_return result;
}

std::string Engine::testLabelPreview(const std::string& printerId) const
{
    const LabelLayout label = makeTestLabel(m_state, m_fonts);
    return buildPrinterFile({label}, configuredPrinter(printerId).profile, m_fonts(), 1);
}

} // namespace kamuro
