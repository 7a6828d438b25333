// ZPL read back: every "^XA" ... "^XZ" block with a "^PW" and an "^LL" is one
// label, drawn command by command (zpl_label.cpp); text between blocks may
// store graphics (~DG) for the blocks that follow.
//
// The text is the file's bytes: every command name is ASCII, so commands are
// cut and matched on the bytes themselves. A field's text is decoded under
// its ^CI; symbol data is encoded from its bytes as they stand in the file
// (after ^FH escapes), as the printer encodes them.
//
// Field data escapes. A field whose data the writer had to protect (it held
// "^", "~", "_" or a control character) carries "^FH" before its "^FD". When
// "^FH" came since the last ^FS or ^FO, the data of the field's ^FD is read
// with hex escapes: the indicator (the first character of ^FH's parameters,
// "_" when there is none) followed by two hex digits of either case stands
// for that byte; an indicator not followed by two hex digits is taken
// literally. Without ^FH the data is taken byte for byte.
//
// Stored objects. A block with ^DF stores the rest of itself as a format
// under its name and prints nothing; ^XF in a later block carries the
// format's commands out there, its numbered fields (^FN) taking the data
// that the recalling block gives the same numbers. Graphics stored by ~DG,
// in a block or between blocks, are recalled by ^XG and ^IM. Objects the
// file did not store (put in the printer beforehand) cannot be drawn and
// are counted among the commands left out.

#include <optional>
#include <string>

#include "core/failure.h"
#include "printer/printer_reader.h"
#include "printer/reader_support.h"
#include "printer/zpl_label.h"
#include "printer/zpl_support.h"

namespace kamuro {

namespace {

using reading::clampToInt;

// What a block says before it is carried out.
struct BlockOutline {
    std::optional<std::int64_t> width, length, copies; // the first ^PW, ^LL and ^PQ
    std::optional<std::string_view> format;            // the format a ^DF stores: the text after it
    std::string formatName;
    std::vector<std::string> recalls; // formats named by ^XF
    zpl::FieldNumbers numbers;        // ^FN n ... ^FD data of the block
};

// Carries the store's part of `text` out: graphics are stored, and ~DY
// (fonts and graphics of other formats) is counted as left out.
void storeObject(zpl::Store& store, std::vector<LeftOutCommand>& leftOut, char prefix, std::string_view name,
                 std::string_view params)
{
    if (name == "DG") zpl::storeGraphic(store, params);
    if (prefix == '~' && name == "DY") reading::noteLeftOut(leftOut, "~DY");
}

BlockOutline outlineBlock(std::string_view block, zpl::Store& store, std::vector<LeftOutCommand>& leftOut)
{
    BlockOutline outline;
    std::optional<std::int64_t> number;
    std::optional<char> hex;
    zpl::forEachCommand(block, [&](char prefix, std::string_view name, std::string_view params) {
        if (outline.format) return;
        storeObject(store, leftOut, prefix, name, params);
        if (name == "PW" && !outline.width) outline.width = reading::fieldInteger(params);
        if (name == "LL" && !outline.length) outline.length = reading::fieldInteger(params);
        if (name == "PQ" && !outline.copies) outline.copies = reading::fieldInteger(params);
        if (name == "XF") outline.recalls.push_back(zpl::objectName(zpl::param(params, 0), ".ZPL"));
        if (name == "FN") number = zpl::number(params, 0);
        if (name == "FH") hex = params.empty() ? '_' : params.front();
        if ((name == "FD" || name == "FV") && number)
            outline.numbers[*number] = hex ? zpl::unescapeHex(params, *hex) : std::string(params);
        if (name == "FS" || name == "FO" || name == "FT") {
            number.reset();
            hex.reset();
        }
        if (name == "DF") {
            outline.formatName = zpl::objectName(zpl::param(params, 0), ".ZPL");
            const auto end = static_cast<std::size_t>(params.data() + params.size() - block.data());
            outline.format = block.substr(end, block.size() - 3 - end); // up to the "^XZ"
        }
    });
    return outline;
}

// ^PW, ^LL and ^PQ missing from a block that recalls formats come from them.
void fillFromFormats(BlockOutline& outline, const zpl::Store& store)
{
    for (const std::string& name : outline.recalls) {
        auto found = store.formats.find(name);
        if (found == store.formats.end()) continue;
        zpl::forEachCommand(found->second, [&](char, std::string_view command, std::string_view params) {
            if (command == "PW" && !outline.width) outline.width = reading::fieldInteger(params);
            if (command == "LL" && !outline.length) outline.length = reading::fieldInteger(params);
            if (command == "PQ" && !outline.copies) outline.copies = reading::fieldInteger(params);
        });
    }
}

struct FileState {
    PrinterFileContents out;
    reading::ReadBudget budget;
    zpl::Store store;
};

void readBlock(std::string_view block, FileState& file, ReadDepth depth)
{
    BlockOutline outline = outlineBlock(block, file.store, file.out.leftOut);
    if (outline.format) {
        if (++file.store.objects > reader_limits::kMaxStoredObjects)
            throw Failure("printer file: more than " + std::to_string(reader_limits::kMaxStoredObjects) +
                          " stored graphics and formats");
        file.store.formats[outline.formatName] = *outline.format;
        return;
    }
    fillFromFormats(outline, file.store);
    std::int64_t width = outline.width.value_or(0);
    std::int64_t length = outline.length.value_or(0);
    // Negative sizes say as little as absent ones.
    if (width <= 0 || length <= 0) {
        file.out.warnings.push_back("no ^PW/^LL");
        return;
    }
    file.budget.makeImage(width, length);
    file.budget.addLabel();
    MonoBitmap image = reading::labelImage(width, length, depth);
    zpl::Canvas canvas{image, file.budget, depth == ReadDepth::Images, file.out.leftOut, file.store.fields};
    zpl::Label label(canvas, file.store, outline.recalls.empty() ? nullptr : &outline.numbers);
    zpl::forEachCommand(block, [&](char prefix, std::string_view name, std::string_view params) {
        label.command(prefix, name, params);
    });
    label.finish();
    file.out.labels.push_back(std::move(image));
    file.out.copies.push_back(clampToInt(outline.copies.value_or(1)));
}

} // namespace

PrinterFileContents readZplFile(std::string_view text, ReadDepth depth, std::size_t keptImages)
{
    FileState file;
    file.out.lang = PrinterLanguage::Zpl;
    // Blocks run from "^XA" to the first "^XZ" after it; text before and
    // between blocks only stores objects.
    std::size_t pos = 0;
    for (;;) {
        std::size_t start = text.find("^XA", pos);
        std::size_t end = start == std::string_view::npos ? start : text.find("^XZ", start + 3);
        std::string_view between = text.substr(pos, start == std::string_view::npos ? text.size() - pos : start - pos);
        zpl::forEachCommand(between, [&](char prefix, std::string_view name, std::string_view params) {
            storeObject(file.store, file.out.leftOut, prefix, name, params);
        });
        if (end == std::string_view::npos) break;
        readBlock(text.substr(start, end + 3 - start), file, depth);
        reading::dropImagePast(file.out.labels, keptImages);
        pos = end + 3;
    }
    if (file.out.labels.empty()) throw Failure("no_labels");
    file.out.printerFonts = file.budget.hadText();
    return std::move(file.out);
}

} // namespace kamuro
