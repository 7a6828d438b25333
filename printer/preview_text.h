#pragma once
// The texts the printer-file preview shows around its label images.

#include <cstddef>
#include <string>
#include <vector>

#include "printer/printer_reader.h"

namespace kamuro {

// Labels shown as images; the rest are counted in previewMoreText.
inline constexpr std::size_t kPreviewMaxLabels = 30;

// "ZPL · 2 этикетки · копий: 1, 3 · 464×320 точек (58×40 мм)", the count of
// labels with its noun by Russian plural rules; then, when some text is in a
// printer's own font, " · шрифты принтера показаны приблизительно".
std::string previewSummary(const PrinterFileContents& contents, int dpi);
// "не показано: ^BZ ×3, ~DY ×1": what the reader could not draw, in the
// order first met; "" when it drew everything.
std::string previewLeftOutText(const std::vector<LeftOutCommand>& leftOut);
// "…и ещё N" when there are more labels than are shown, else "".
std::string previewMoreText(std::size_t labelCount);
// "Не получилось прочитать файл: " and the failure in the user's words: never
// a reader's key ("no_labels"); a reader's or a drawing's own text follows
// the Russian sentence in brackets. "out_of_memory" names a read that ran
// out of memory.
std::string previewFailureText(const std::string& failure);

} // namespace kamuro
