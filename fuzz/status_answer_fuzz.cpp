// A printer's answer to the status question of its language, as the
// transport hands it over: the first byte picks the language (ZPL, TSPL,
// EZPL), the rest is the answer. Properties:
// - an answer read ends exactly where the question's end rule stops the
//   transport (after `count` of `byte`, or after `length` bytes), never
//   longer than its cap, and is kept as it came;
// - a printer that cannot print has a fault sentence; every text is UTF-8;
// - a refused answer gets the refusal text, in UTF-8 and short whatever the
//   answer's size.

#include <algorithm>
#include <array>
#include <string>

#include "core/failure.h"
#include "fuzz/support/fuzz_check.h"
#include "printer/printer_status_query.h"

namespace {

using namespace kamuro;

constexpr std::array kLanguages{PrinterLanguage::Zpl, PrinterLanguage::Tspl, PrinterLanguage::Ezpl};
constexpr std::string_view kRefusal = "Непонятный ответ принтера о состоянии: ";
constexpr std::size_t kMaxRefusalBytes = 400;

bool endsWhereTheTransportStops(std::string_view answer, const AnswerEnd& end)
{
    if (answer.size() > end.maxBytes) return false;
    if (end.byte < 0) return answer.size() == end.length;
    const char byte = static_cast<char>(end.byte);
    return !answer.empty() && answer.back() == byte && std::count(answer.begin(), answer.end(), byte) == end.count;
}

bool matchesAQuestion(PrinterLanguage lang, std::string_view answer)
{
    if (endsWhereTheTransportStops(answer, statusQuery(lang).end)) return true;
    const std::optional<StatusQuery> detailed = detailedStatusQuery(lang);
    return detailed && endsWhereTheTransportStops(answer, detailed->end);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const PrinterLanguage lang = kLanguages[data[0] % kLanguages.size()];
    const std::string_view answer = fuzz::asText(data + 1, size - 1);
    try {
        const PrinterStatus status = readStatusAnswer(lang, answer);
        FUZZ_CHECK(matchesAQuestion(lang, answer), std::string(enumText(lang)) + ": read past its end rule");
        FUZZ_CHECK(status.raw == answer, "raw answer changed");
        const std::string words = statusWords(status);
        const std::string sentence = faultSentence(status);
        FUZZ_CHECK(fuzz::isUtf8(words) && fuzz::isUtf8(sentence), words);
        FUZZ_CHECK(canPrint(status) || !sentence.empty(), words);
    } catch (const Failure& failure) {
        const std::string text = failure.what();
        FUZZ_CHECK(text.starts_with(kRefusal), text);
        FUZZ_CHECK(fuzz::isUtf8(text), text);
        FUZZ_CHECK(text.size() <= kMaxRefusalBytes, std::to_string(text.size()) + " bytes");
    }
    return 0;
}
