// The commands of one ZPL label: its settings, its fields from origin to
// ^FS, and the stored objects it recalls.
//
// A field is drawn when it ends: at ^FS, at the next ^FO or ^FT, or at the
// block's end. Graphics (^GB, ^GC, ^GE, ^GD, ^GF, ^XG, ^IM) are drawn where
// their command stands, with the field's origin and reverse so far.
// Commands that never draw (media, speed, darkness, host queries, ...) are
// passed over; every other command this reader does not draw is counted
// among those left out, so the preview says what it does not show.

#include "printer/zpl_label.h"

#include <algorithm>
#include <array>

#include "core/failure.h"
#include "printer/printer_reader.h"
#include "printer/zpl_support.h"

namespace kamuro::zpl {

namespace {

using reading::Frame;
using reading::Ink;
using reading::Turn;

// Commands that set up the printer, the media or the job, answer the host,
// or only end and separate: nothing of them is missing from a picture of
// the label. Sorted, for binary search.
constexpr std::array<std::string_view, 96> kSettings = {
    "CC", "CD", "CM", "CO", "CT", "CV", "CW", "DB", "DE", "DN", "DS", "DT", "DU", "EF", "EG", "FC",
    "FL", "FS", "FX", "HB", "HD", "HF", "HG", "HH", "HI", "HM", "HQ", "HS", "HT", "HU", "HV", "HW",
    "HY", "HZ", "ID", "JA", "JB", "JC", "JD", "JE", "JF", "JG", "JH", "JI", "JJ", "JL", "JM", "JN",
    "JO", "JP", "JQ", "JR", "JS", "JT", "JU", "JW", "JX", "JZ", "KC", "KD", "KL", "KN", "KP", "KV",
    "LL", "MA", "MC", "MD", "MF", "MI", "ML", "MM", "MN", "MP", "MT", "MU", "MW", "NC", "NI", "NN",
    "NP", "NS", "NT", "PF", "PH", "PM", "PO", "PP", "PQ", "PR", "PS", "PW", "RO", "SD", "SF", "SL",
};
constexpr std::array<std::string_view, 12> kMoreSettings = {
    "SO", "SP", "SQ", "SR", "SS", "ST", "SX", "SZ", "TA", "WA", "XA", "XZ",
};

bool isSetting(std::string_view name)
{
    return std::binary_search(kSettings.begin(), kSettings.end(), name) ||
           std::binary_search(kMoreSettings.begin(), kMoreSettings.end(), name);
}

// How deep formats may recall formats (a format may recall itself).
constexpr int kMaxFormatDepth = 8;

} // namespace

Ink inkOf(const Field& field, const Settings& settings, Ink ink)
{
    return field.reverse || settings.reverse ? Ink::Reverse : ink;
}

Frame frameOf(const Field& field, Turn turn, std::int64_t w, std::int64_t h, std::int64_t baseline)
{
    using reading::satAdd;
    if (!field.typeset) return reading::boxFrame(field.x, field.y, turn, w, h);
    // The local point (0, baseline) lands on the origin.
    switch (turn) {
    case Turn::Right: return {satAdd(field.x, baseline), field.y, turn};
    case Turn::Inverted: return {field.x, satAdd(field.y, baseline), turn};
    case Turn::Left: return {satAdd(field.x, -baseline), field.y, turn};
    case Turn::None: break;
    }
    return {field.x, satAdd(field.y, -baseline), turn};
}

void countField(Canvas& canvas)
{
    if (++canvas.fields > reader_limits::kMaxFields)
        throw Failure("printer file: more than " + std::to_string(reader_limits::kMaxFields) + " fields");
}

void place(Canvas& canvas, const MonoBitmap& image, Frame frame, Ink ink)
{
    reading::layDown(canvas.image, image, frame, ink, canvas.budget);
}

MonoBitmap blankField(Canvas& canvas, std::int64_t w, std::int64_t h)
{
    if (canvas.draws) return reading::fieldImage(w, h, canvas.budget);
    // The checks and the charge of fieldImage, without the dots.
    MonoBitmap probe = reading::fieldImage(0, 0, canvas.budget);
    w = std::max<std::int64_t>(w, 0);
    h = std::max<std::int64_t>(h, 0);
    if (w > reader_limits::kMaxSide || h > reader_limits::kMaxSide || w * h > reader_limits::kMaxImageDots)
        throw Failure("printer file: a field of " + std::to_string(w) + "x" + std::to_string(h) + " dots is too large");
    canvas.budget.chargeDrawing(w * h);
    probe.w = static_cast<int>(w);
    probe.h = static_cast<int>(h);
    probe.row = (probe.w + 7) / 8;
    return probe;
}

void Label::command(char prefix, std::string_view name, std::string_view params)
{
    if (fieldCommand(name, params) || labelCommand(name, params) || objectCommand(name, params)) return;
    if (isSetting(name)) return;
    std::string spelled{prefix};
    spelled += name;
    reading::noteLeftOut(m_canvas.leftOut, spelled);
}

bool Label::fieldCommand(std::string_view name, std::string_view params)
{
    if (name == "FO" || name == "FT") {
        origin(params, name == "FT");
    } else if (name[0] == 'A') {
        m_field.font = Font{name[1], number(params, 1).value_or(0), number(params, 2).value_or(0)};
        m_field.turn = turnOf(letter(params, 0), m_settings.orientation);
    } else if (name == "FB") {
        m_field.block = FieldBlock{number(params, 0).value_or(0),
                                   std::max<std::int64_t>(number(params, 1).value_or(1), 1),
                                   number(params, 2).value_or(0), letter(params, 3), number(params, 4).value_or(0)};
    } else if (name == "TB") {
        m_field.turn = turnOf(letter(params, 0), m_settings.orientation);
        m_field.block = FieldBlock{
            number(params, 1).value_or(0), 1, 0, 'L', 0, std::max<std::int64_t>(number(params, 2).value_or(0), 1)};
    } else if (name == "FR") {
        m_field.reverse = true;
    } else if (name == "FH") {
        if (m_field.data) endField();
        m_field.hexIndicator = params.empty() ? '_' : params.front();
    } else if (name == "FN") {
        m_field.number = number(params, 0);
    } else if (name == "FD" || name == "FV") {
        fieldData(params);
    } else if (name == "SN") {
        // A serial number field prints its starting value.
        fieldData(param(params, 0));
    } else if (name == "FS") {
        endField();
    } else if (name[0] == 'B' && name != "BY") {
        // A field that has its data already ends: its ^FS is missing.
        if (m_field.data) endField();
        // A barcode this reader does not draw still takes the field's data.
        if (!isBarcode(name)) reading::noteLeftOut(m_canvas.leftOut, "^" + std::string(name));
        m_field.barcode = std::string(name);
        m_field.barcodeParams = params;
    } else {
        return false;
    }
    return true;
}

bool Label::labelCommand(std::string_view name, std::string_view params)
{
    Settings& s = m_settings;
    if (name == "FW") {
        s.orientation = turnOf(letter(params, 0), s.orientation);
    } else if (name == "CF") {
        s.font = Font{params.empty() ? s.font.name : params.front(), number(params, 1).value_or(s.font.height),
                      number(params, 2).value_or(s.font.width)};
    } else if (name == "BY") {
        std::int64_t module = number(params, 0).value_or(0);
        s.bar.module = module <= 0 ? 2 : std::min<std::int64_t>(module, 100);
        std::size_t used = 0;
        std::optional<double> ratio = reading::leadingReal(param(params, 1), &used);
        if (ratio && *ratio >= 2.0 && *ratio <= 3.0) s.bar.ratio = *ratio;
        std::int64_t height = number(params, 2).value_or(0);
        if (height > 0) s.bar.height = height;
    } else if (name == "LH") {
        s.homeX = number(params, 0).value_or(s.homeX);
        s.homeY = number(params, 1).value_or(s.homeY);
    } else if (name == "LS") {
        s.shift = number(params, 0).value_or(0);
    } else if (name == "LT") {
        s.top = number(params, 0).value_or(0);
    } else if (name == "LR") {
        s.reverse = letter(params, 0) == 'Y';
    } else if (name == "CI") {
        s.characterSet = static_cast<int>(std::clamp<std::int64_t>(number(params, 0).value_or(0), 0, 99));
    } else {
        return false;
    }
    return true;
}

bool Label::objectCommand(std::string_view name, std::string_view params)
{
    if (name == "GB" || name == "GC" || name == "GE" || name == "GD") {
        drawShape(m_canvas, m_field, m_settings, name, params);
    } else if (name == "GF") {
        drawGraphicField(m_canvas, m_field, m_settings, params);
    } else if (name == "XG" || name == "IM") {
        // ^IM moves the image as it is; ^XG may magnify it.
        const bool magnifies = name == "XG";
        if (!recallGraphic(m_canvas, m_field, m_settings, m_store, param(params, 0),
                           magnifies ? number(params, 1).value_or(1) : 1,
                           magnifies ? number(params, 2).value_or(1) : 1))
            reading::noteLeftOut(m_canvas.leftOut, magnifies ? "^XG" : "^IM"); // stored before this file
    } else if (name == "DF") {
        // The file reader stores formats; one met while a format runs is passed over.
    } else if (name == "DG") {
        // Stored by the file reader before the block runs.
    } else if (name == "XF") {
        recallFormat(params);
    } else {
        return false;
    }
    return true;
}

void Label::origin(std::string_view params, bool typeset)
{
    endField();
    using reading::satAdd;
    m_field.x = satAdd(satAdd(m_settings.homeX, number(params, 0).value_or(0)), -m_settings.shift);
    m_field.y = satAdd(satAdd(m_settings.homeY, number(params, 1).value_or(0)), m_settings.top);
    m_field.typeset = typeset;
}

void Label::fieldData(std::string_view params)
{
    if (m_field.data) endField();
    m_field.data = m_field.hexIndicator ? unescapeHex(params, *m_field.hexIndicator) : std::string(params);
}

void Label::endField()
{
    Field field = std::move(m_field);
    // The origin stays for the next field; everything else is the field's own.
    m_field = Field{};
    m_field.x = field.x;
    m_field.y = field.y;
    m_field.typeset = field.typeset;
    if (field.number) {
        // A numbered field of the block that recalls a format only gives
        // that format its data; inside a format it takes that data.
        if (m_numbers && m_formatDepth == 0) return;
        if (m_numbers) {
            auto found = m_numbers->find(*field.number);
            if (found != m_numbers->end()) field.data = found->second;
        }
    }
    if (!field.data) return;
    if (!field.barcode.empty()) {
        if (isBarcode(field.barcode)) drawBarcode(m_canvas, field, m_settings);
    } else {
        drawText(m_canvas, field, m_settings);
    }
}

void Label::recallFormat(std::string_view params)
{
    auto found = m_store.formats.find(objectName(param(params, 0), ".ZPL"));
    if (found == m_store.formats.end()) {
        reading::noteLeftOut(m_canvas.leftOut, "^XF");
        return;
    }
    if (m_formatDepth >= kMaxFormatDepth)
        throw Failure("printer file: formats recalled more than " + std::to_string(kMaxFormatDepth) + " deep");
    ++m_formatDepth;
    forEachCommand(found->second, [&](char prefix, std::string_view name, std::string_view commandParams) {
        if (++m_store.recalled > reader_limits::kMaxRecalledCommands)
            throw Failure("printer file: more than " + std::to_string(reader_limits::kMaxRecalledCommands) +
                          " commands recalled from formats");
        command(prefix, name, commandParams);
    });
    --m_formatDepth;
}

} // namespace kamuro::zpl
