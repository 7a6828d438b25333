// The printer test label at the default profile, byte for byte, per
// language. These files are the contract with real printers and were
// reviewed by eye; KAMURO_UPDATE_GOLDEN=1 rewrites them for a reviewed change.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "printer/printer_file.h"
#include "render/part_label.h"

namespace kamuro {
namespace {

std::string goldenPath(const std::string& name) { return std::string(KAMURO_TEST_DATA) + "/golden/" + name; }

TEST(PrinterGolden, TestLabelAtTheDefaultProfile)
{
    // A fixed date keeps the label the same on every day.
    const LabelLayout layout = testLabel("58x40", loadLabelFonts(), "0000x000x1", "01.02");
    const bool update = std::getenv("KAMURO_UPDATE_GOLDEN") != nullptr;
    for (const char* lang : {"zpl", "tspl", "ezpl"}) {
        SCOPED_TRACE(lang);
        PrinterProfile profile = normalizePrinterProfile({{"lang", lang}});
        std::string bytes = buildPrinterFile({layout}, profile, loadLabelFonts());
        std::string path = goldenPath("test_label_58x40." + printerFileExtension(profile.lang));
        if (update) {
            std::ofstream(path, std::ios::binary) << bytes;
            continue;
        }
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in) << "missing golden file " << path << " (KAMURO_UPDATE_GOLDEN=1 writes it)";
        std::stringstream golden;
        golden << in.rdbuf();
        EXPECT_TRUE(golden.str() == bytes) << "printer file differs from " << path;
    }
}

} // namespace
} // namespace kamuro
