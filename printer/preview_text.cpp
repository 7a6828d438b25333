#include "printer/preview_text.h"

#include "core/plural.h"
#include "core/text.h"
#include "render/rasterize.h"

namespace kamuro {

namespace {

std::string upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// What the reader's failure means to the person who opened the file, then
// the reader's own words where they help support.
std::string failureMeaning(const std::string& failure)
{
    const auto startsWith = [&failure](const char* prefix) { return failure.rfind(prefix, 0) == 0; };
    if (failure == "not_a_printer_file") return "это не ZPL / TSPL / EZPL";
    if (failure == "no_labels") return "в файле нет ни одной целой этикетки";
    if (failure == "out_of_memory") return "не хватило памяти, чтобы показать этот файл";
    if (startsWith("printer file: ")) return "файл слишком велик для просмотра (" + failure + ")";
    if (startsWith("code128: ")) return "в штрихкоде знаки, которых нет в Code 128 (" + failure + ")";
    if (startsWith("Segment too long") || startsWith("Data length = "))
        return "данные QR-кода не помещаются в код (" + failure + ")";
    return "файл повреждён (" + failure + ")";
}

// Whole millimetres of a side in dots, halves up.
std::string millimetres(int dots, int dpm)
{
    return std::to_string(static_cast<long long>(roundHalfUp(static_cast<double>(dots) / dpm)));
}

} // namespace

std::string previewSummary(const PrinterFileContents& contents, int dpi)
{
    const std::size_t count = contents.labels.size();
    std::string text = upper(std::string(enumText(contents.lang))) + " · " + countOf(count, kLabels);
    bool several = false;
    for (int copies : contents.copies) several = several || copies > 1;
    if (several) {
        text += " · копий: ";
        for (std::size_t i = 0; i < contents.copies.size(); ++i)
            text += (i > 0 ? ", " : "") + std::to_string(contents.copies[i]);
    }
    // A reader always gives at least one label; an empty result reads 0x0.
    int w = contents.labels.empty() ? 0 : contents.labels.front().w;
    int h = contents.labels.empty() ? 0 : contents.labels.front().h;
    int dpm = dotsPerMm(dpi);
    text += " · " + std::to_string(w) + "×" + std::to_string(h) + " точек (" + millimetres(w, dpm) + "×" +
            millimetres(h, dpm) + " мм)";
    if (contents.printerFonts) text += " · шрифты принтера показаны приблизительно";
    return text;
}

std::string previewLeftOutText(const std::vector<LeftOutCommand>& leftOut)
{
    std::string text;
    for (const LeftOutCommand& command : leftOut)
        text += (text.empty() ? "не показано: " : ", ") + command.name + " ×" + std::to_string(command.count);
    return text;
}

std::string previewMoreText(std::size_t labelCount)
{
    if (labelCount <= kPreviewMaxLabels) return "";
    return "…и ещё " + std::to_string(labelCount - kPreviewMaxLabels);
}

std::string previewFailureText(const std::string& failure)
{
    return "Не получилось прочитать файл: " + failureMeaning(failure);
}

} // namespace kamuro
