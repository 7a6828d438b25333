// Base64 as bytes cross the host boundary, and binary PBM as the tools read
// bitmaps back. Properties:
// - a text the decoder accepts is the canonical encoding of what it decodes
//   to (encode(decode(t)) == t), and any bytes survive decode(encode(b));
// - the decoder refuses with one of its four texts;
// - a PBM that reads gives a well-formed bitmap of the header's size that
//   survives toPbm and reads back equal; a refused one fails with a "pbm:" or
//   "bitmap:" text.

#include <string>

#include "core/base64.h"
#include "core/failure.h"
#include "fuzz/support/fuzz_check.h"
#include "render/pbm.h"

namespace {

using kamuro::fuzz::asText;

bool isDecoderText(const std::string& text)
{
    return text == "Invalid padding." || text == "Invalid input length." || text.starts_with("Invalid symbol ") ||
           text.starts_with("Invalid last symbol ");
}

void checkBase64(std::string_view input)
{
    const std::string encoded = kamuro::base64Encode(input);
    FUZZ_CHECK(encoded.size() == (input.size() + 2) / 3 * 4, encoded);
    FUZZ_CHECK(kamuro::base64Decode(encoded) == input, encoded);
    try {
        const std::string bytes = kamuro::base64Decode(input);
        FUZZ_CHECK(kamuro::base64Encode(bytes) == input, std::string(input));
    } catch (const kamuro::Base64Error& fault) {
        FUZZ_CHECK(isDecoderText(fault.what()), fault.what());
    }
}

// Bits beyond the width in each row's last byte are white.
bool paddingIsWhite(const kamuro::MonoBitmap& bitmap)
{
    if (bitmap.w % 8 == 0) return true;
    const auto mask = static_cast<std::uint8_t>(0xFF >> (bitmap.w % 8));
    for (int y = 0; y < bitmap.h; ++y)
        if (bitmap.data[static_cast<std::size_t>(y) * bitmap.row + bitmap.row - 1] & mask) return false;
    return true;
}

void checkPbm(std::string_view input)
{
    kamuro::MonoBitmap bitmap;
    try {
        bitmap = kamuro::fromPbm(input);
    } catch (const kamuro::Failure& failure) {
        const std::string text = failure.what();
        FUZZ_CHECK(text.starts_with("pbm: ") || text.starts_with("bitmap: "), text);
        return;
    }
    FUZZ_CHECK(bitmap.row == (bitmap.w + 7) / 8, std::to_string(bitmap.w));
    FUZZ_CHECK(bitmap.data.size() == static_cast<std::size_t>(bitmap.row) * bitmap.h, std::to_string(bitmap.h));
    // A bitmap never holds more than its file's bytes.
    FUZZ_CHECK(bitmap.data.size() <= input.size(), std::to_string(bitmap.data.size()));
    FUZZ_CHECK(paddingIsWhite(bitmap), "padding bits set");
    FUZZ_CHECK(kamuro::fromPbm(kamuro::toPbm(bitmap)) == bitmap, "toPbm does not read back");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input = asText(data, size);
    checkBase64(input);
    checkPbm(input);
    return 0;
}
