// TSPL symbols:
//
//   QRCODE x,y,level,cell,mode,rotation[,model,mask],"data"
//   BARCODE x,y,"type",height,readable,rotation,narrow,wide[,alignment],"data"
//
// QR: level L, M, Q or H, cell the module side in dots, mode A (automatic)
// or M (manual: the data starts with "B" and a four-digit byte count, which
// is no part of the text). The symbol is drawn by our own QR encoder at
// level M from the data's bytes as they stand, turned clockwise about
// (x, y), its top-left module there.
//
// Code 128 ("128", "128M") is drawn by our own encoder, which picks the
// code sets itself: the subset codes of 128M (!096 ... !105: FNC1 ... FNC4,
// shifts, code and start characters) are dropped from the data, which
// still decodes to the same text. Alignment 2 centres the symbol on x, 3
// ends it there. The readable line of Code 128 is not drawn.

#include <algorithm>
#include <limits>
#include <numeric>
#include <string>

#include "printer/reader_support.h"
#include "printer/tspl_reader.h"
#include "render/code128.h"
#include "render/code_placement.h"
#include "render/qr.h"

namespace kamuro::reading {

namespace {

constexpr std::int64_t kMaxQrModules = 177;

bool oneOf(const TsplParam& param, std::string_view letters)
{
    return !param.quoted && param.text.size() == 1 && letters.find(param.text[0]) != std::string_view::npos;
}

// 128M data less its subset codes "!096" ... "!105".
std::string withoutSubsetCodes(std::string_view data)
{
    std::string out;
    for (std::size_t i = 0; i < data.size(); ++i) {
        const std::string_view code = data.substr(i + 1, std::min<std::size_t>(3, data.size() - i - 1));
        if (data[i] == '!' && code.size() == 3 &&
            std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            const int value = (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
            if (value >= 96 && value <= 105) {
                i += 3;
                continue;
            }
        }
        out += data[i];
    }
    return out;
}

} // namespace

bool TsplReader::qrCode(const Params& p)
{
    if (p.size() < 6 || !p.back().quoted || !oneOf(p[2], "LMQHlmqh") || !oneOf(p[4], "AMam")) return false;
    const std::int64_t x = labelX(tsplInteger(p[0]).value_or(0)), y = labelY(tsplInteger(p[1]).value_or(0));
    const std::int64_t cell = tsplInteger(p[3]).value_or(0);
    const Turn turn = p.size() > 6 ? tsplTurn(p[5]).value_or(Turn::None) : Turn::None;
    const std::string data = unescapeTspl(p.back().text);
    std::string_view text = data;
    const bool manual = p[4].text[0] == 'M' || p[4].text[0] == 'm';
    if (manual && text.size() >= 5 && text[0] == 'B' &&
        std::all_of(text.begin() + 1, text.begin() + 5, [](char c) { return c >= '0' && c <= '9'; }))
        text.remove_prefix(5);
    MonoBitmap& image = m_lines.currentImage();
    ReadBudget& budget = m_lines.budget();
    budget.countCode(text.size());
    const std::int64_t side = satMul(kMaxQrModules, cell);
    if (turn == Turn::None || !m_lines.draws()) {
        budget.chargeDrawing(clippedArea(image, x, y, side, side));
        if (m_lines.draws()) drawQr(image, clampToInt(x), clampToInt(y), clampToInt(cell), text);
        return true;
    }
    const std::int64_t n = qrMatrix(text).n;
    MonoBitmap field = fieldImage(satMul(n, cell), satMul(n, cell), budget);
    drawQr(field, 0, 0, clampToInt(cell), text);
    layDown(image, field, {x, y, turn}, Ink::Black, budget);
    return true;
}

bool TsplReader::barcode(const Params& p)
{
    if ((p.size() != 9 && p.size() != 10) || !p[2].quoted || !p.back().quoted) return false;
    const TsplParam& readable = p[4];
    if (!oneOf(readable, "0123456789")) return false;
    const std::string_view type = p[2].text;
    const bool manual = type == "128M" || type == "128m";
    if (type != "128" && !manual) return false;
    const std::int64_t x = tsplInteger(p[0]).value_or(0), y = tsplInteger(p[1]).value_or(0);
    const std::int64_t height = tsplInteger(p[3]).value_or(0), narrow = tsplInteger(p[6]).value_or(0);
    const Turn turn = tsplTurn(p[5]).value_or(Turn::None);
    const std::int64_t alignment = p.size() == 10 ? tsplInteger(p[8]).value_or(0) : 0;
    const std::string raw = unescapeTspl(p.back().text);
    const std::string data = manual ? withoutSubsetCodes(raw) : raw;
    MonoBitmap& image = m_lines.currentImage();
    ReadBudget& budget = m_lines.budget();
    budget.countCode();
    if ((turn == Turn::None && alignment < 2) || !m_lines.draws()) {
        const std::int64_t left = labelX(x), top = labelY(y);
        budget.chargeDrawing(clippedArea(image, left, top, std::numeric_limits<std::int64_t>::max(), height));
        if (m_lines.draws())
            drawCode128(image, clampToInt(left), clampToInt(top), clampToInt(height), clampToInt(narrow), data);
        return true;
    }
    const std::vector<int> widths = code128Modules(data);
    const std::int64_t modules = std::accumulate(widths.begin(), widths.end(), std::int64_t{0});
    const std::int64_t width = satMul(modules, std::max<std::int64_t>(narrow, 1));
    MonoBitmap field = fieldImage(width, height, budget);
    drawCode128(field, 0, 0, field.h, clampToInt(std::max<std::int64_t>(narrow, 1)), data);
    const std::int64_t shift = alignment == 2 ? width / 2 : alignment == 3 ? width : 0;
    place(field, frameAt({x, y, turn}, -shift, 0), Ink::Black);
    return true;
}

// Drawn once the symbol library is in: until then listed as left out.
bool TsplReader::dataMatrix(const Params&) { return false; }
bool TsplReader::pdf417(const Params&) { return false; }

} // namespace kamuro::reading
