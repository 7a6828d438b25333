#include "printer/printer_status_readers.h"

#include "core/failure.h"
#include "core/text.h"

namespace kamuro {
namespace {

// How much of a refused answer its failure shows: enough to recognise it
// in the log, never a whole flood.
constexpr std::size_t kShownAnswerBytes = 48;

} // namespace

namespace status_answer {

void refuse(std::string_view answer, std::string_view reason)
{
    std::string shown = escapedLine(answer.substr(0, kShownAnswerBytes));
    if (answer.size() > kShownAnswerBytes) shown += "…";
    throw Failure("Непонятный ответ принтера о состоянии: " + std::string(reason) + " (" + shown + ")");
}

void checkSize(std::string_view answer, const AnswerEnd& end)
{
    if (answer.empty()) refuse(answer, "пустой ответ");
    if (answer.size() > end.maxBytes) refuse(answer, "ответ длиннее " + std::to_string(end.maxBytes) + " байт");
}

} // namespace status_answer

StatusQuery statusQuery(PrinterLanguage lang)
{
    switch (lang) {
    case PrinterLanguage::Zpl: return zplStatusQuery();
    case PrinterLanguage::Tspl: return tsplStatusQuery();
    case PrinterLanguage::Ezpl: return ezplStatusQuery();
    }
    return zplStatusQuery();
}

std::optional<StatusQuery> detailedStatusQuery(PrinterLanguage lang)
{
    if (lang == PrinterLanguage::Tspl) return tsplDetailedStatusQuery();
    return std::nullopt;
}

PrinterStatus readStatusAnswer(PrinterLanguage lang, std::string_view answer)
{
    switch (lang) {
    case PrinterLanguage::Zpl: return readZplStatus(answer);
    case PrinterLanguage::Tspl: return readTsplStatus(answer);
    case PrinterLanguage::Ezpl: return readEzplStatus(answer);
    }
    status_answer::refuse(answer, "неизвестный язык принтера");
}

PrinterStatus statusOfAnswer(PrinterLanguage lang, std::string_view answer, std::string* refusal)
{
    try {
        return readStatusAnswer(lang, answer);
    } catch (const Failure& failure) {
        if (refusal) *refusal = failure.what();
        return PrinterStatus{{PrinterCondition::Unknown}, std::string(answer)};
    }
}

} // namespace kamuro
