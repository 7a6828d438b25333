// A printer file's outline: what the reader reads, without the images.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "printer/printer_reader.h"
#include "tests/printer/failure_text.h"

namespace kamuro {
namespace {

using Size = PrinterFileOutline::Size;
using namespace std::string_literals;

TEST(PrinterOutline, GivesTheSizesCopiesAndWarningsTheReaderGives)
{
    struct Case {
        const char* name;
        std::string file;
        int dpi;
        std::vector<Size> labels;
        std::vector<int> copies;
    };
    const Case kCases[] = {
        {"zpl, a block without sizes warned",
         "^XA^PW16^LL2^FO0,0^GFA,4,4,2,FFFF:^FS^PQ3^XZ^XA^FDx^XZ^XA^PW8^LL8^XZ",
         203,
         {{16, 2}, {8, 8}},
         {3, 1}},
        {"zpl symbols",
         "^XA^PW200^LL120^FO0,0^BQN,2,2^FDMM,B0003abc^FS^BY2^FO10,60^BCN,20^FDA1^FS^XZ",
         203,
         {{200, 120}},
         {1}},
        {"tspl at 300 dpi",
         "SIZE 2 mm,1 mm\r\nCLS\r\nBITMAP 0,0,2,2,0,\xff\x00\xf0\x0f\r\nPRINT 2,3\r\n"s,
         300,
         {{24, 12}},
         {6}},
        {"ezpl", "^Q2,1\n^W2\n^L\nQ0,0,2,2\n\xff\x00\xf0\x0f\nE\n^P4\n^L\nE\n"s, 203, {{16, 16}, {16, 16}}, {4, 1}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const PrinterFileContents read = readPrinterFile(c.file, c.dpi);
        const PrinterFileOutline outline = outlinePrinterFile(c.file, c.dpi);
        EXPECT_EQ(outline.lang, read.lang);
        EXPECT_EQ(outline.labels, c.labels);
        ASSERT_EQ(outline.labels.size(), read.labels.size());
        for (std::size_t i = 0; i < read.labels.size(); ++i)
            EXPECT_EQ(outline.labels[i], (Size{read.labels[i].w, read.labels[i].h}));
        EXPECT_EQ(outline.copies, c.copies);
        EXPECT_EQ(outline.copies, read.copies);
        EXPECT_EQ(outline.warnings, read.warnings);
    }
}

TEST(PrinterOutline, EncodesNoSymbol)
{
    // More data than any QR symbol holds: drawing refuses it, the outline
    // never encodes it.
    const std::string file = "^XA^PW400^LL400^FO0,0^BQN,2,1^FDMM,B3000" + std::string(3000, 'a') + "^FS^XZ";
    EXPECT_NE(failureOf([&] { readPrinterFile(file); }), "");
    EXPECT_EQ(outlinePrinterFile(file).labels, (std::vector<Size>{{400, 400}}));
}

TEST(PrinterOutline, RefusesWhatTheReaderRefuses)
{
    struct Case {
        const char* name;
        std::string file;
    };
    const Case kCases[] = {
        {"no language", "hello"},
        {"no label", "^XA^FDx^XZ"},
        {"a label too large", "^XA^PW32001^LL10^XZ"},
        {"too many dots", std::string(9, 'x') +
                              [] {
                                  std::string file;
                                  for (int i = 0; i < 9; ++i) file += "^XA^PW32000^LL2000^XZ";
                                  return file;
                              }()},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string refusal = failureOf([&] { readPrinterFile(c.file); });
        ASSERT_FALSE(refusal.empty());
        EXPECT_EQ(failureOf([&] { outlinePrinterFile(c.file); }), refusal);
    }
}

} // namespace
} // namespace kamuro
