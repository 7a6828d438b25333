// Reading a printer file while keeping the dots of its first labels only.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "printer/printer_reader.h"
#include "tests/printer/failure_text.h"

namespace kamuro {
namespace {

using namespace std::string_literals;

TEST(KeptImages, OnlyTheFirstLabelsKeepTheirDots)
{
    struct Case {
        const char* name;
        std::string file;
        std::size_t kept;
    };
    const std::string zpl = "^XA^PW16^LL2^FO0,0^GFA,4,4,2,F0F0:^FS^PQ3^XZ^XA^FDx^XZ"
                            "^XA^PW8^LL2^FO0,0^GFA,2,2,1,81:^FS^XZ^XA^PW8^LL1^FO0,0^GFA,1,1,1,7E^FS^XZ";
    const std::string tspl = "SIZE 2 mm,1 mm\r\nCLS\r\nBITMAP 0,0,2,2,0,\x0f\x00\xf0\x0f\r\nPRINT 2,3\r\n"
                             "CLS\r\nBITMAP 0,0,1,1,0,\x7e\r\nPRINT 1\r\nCLS\r\nBITMAP 2,2,1,1,0,\x00\r\nPRINT 1\r\n"s;
    const std::string ezpl = "^Q2,1\n^W2\n^L\nQ0,0,2,2\n\xff\x00\xf0\x0f\nE\n^P4\n^L\nQ1,1,1,1\n\x0f\nE\n"
                             "^L\nQ3,0,1,1\n\x00\nE\n"s;
    const Case kCases[] = {
        {"zpl, one kept", zpl, 1},   {"zpl, none kept", zpl, 0},  {"zpl, all kept", zpl, 3},
        {"tspl, two kept", tspl, 2}, {"ezpl, one kept", ezpl, 1}, {"ezpl, more kept than read", ezpl, 9},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const PrinterFileContents all = readPrinterFile(c.file, 300);
        const PrinterFileContents kept = readPrinterFile(c.file, 300, c.kept);
        EXPECT_EQ(kept.lang, all.lang);
        EXPECT_EQ(kept.copies, all.copies);
        EXPECT_EQ(kept.warnings, all.warnings);
        ASSERT_EQ(kept.labels.size(), all.labels.size());
        ASSERT_EQ(all.labels.size(), 3u);
        for (std::size_t i = 0; i < all.labels.size(); ++i) {
            SCOPED_TRACE(i);
            const MonoBitmap& label = kept.labels[i];
            EXPECT_FALSE(all.labels[i].data.empty());
            if (i < c.kept) {
                EXPECT_EQ(label, all.labels[i]);
            } else {
                EXPECT_EQ((std::vector<int>{label.w, label.h, label.row}),
                          (std::vector<int>{all.labels[i].w, all.labels[i].h, all.labels[i].row}));
                EXPECT_TRUE(label.data.empty());
            }
        }
    }
}

TEST(KeptImages, LabelsPastTheKeptOnesAreStillDrawn)
{
    // More data than any QR symbol holds, on the second label: drawing it
    // fails the file whichever labels keep their dots.
    const std::string file = "^XA^PW8^LL8^XZ^XA^PW400^LL400^FO0,0^BQN,2,1^FDMM,B3000" + std::string(3000, 'a') +
                             "^FS^XZ";
    const std::string refusal = failureOf([&] { readPrinterFile(file); });
    ASSERT_NE(refusal, "");
    EXPECT_EQ(failureOf([&] { readPrinterFile(file, 203, 1); }), refusal);
}

} // namespace
} // namespace kamuro
