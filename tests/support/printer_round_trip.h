#pragma once
// What the printer-file reader must show for a label the generator wrote:
// the oracle of every printer round trip (the printer tests, the part-label
// fuzz target).

#include "printer/printer_profile.h"
#include "render/fonts.h"
#include "render/label_layout.h"
#include "render/mono_bitmap.h"

namespace kamuro::test {

// The generator's image of `layout`, moved by the offsets, turned as the
// language turns it, negative when TSPL or EZPL get the bytes as they are;
// then each code the printer draws itself, black, where the generator
// placed it. Throws Failure where the generator does.
MonoBitmap expectedReadBack(const LabelLayout& layout, const PrinterProfile& profile, const LabelFonts& fonts);

} // namespace kamuro::test
