#include "printer/printer_status.h"

#include <array>
#include <string_view>

namespace kamuro {
namespace {

// Per condition, in the order of PrinterCondition: its word on a card, and
// for a job's error the cause (lower case, it may stand after another) and
// what the worker does about it. Printing is no fault: it has no cause.
struct ConditionTexts {
    PrinterCondition condition;
    std::string_view word;
    std::string_view cause;
    std::string_view remedy;
};
constexpr std::array<ConditionTexts, kPrinterConditionCount> kTexts{{
    {PrinterCondition::Printing, "Печатает", "", ""},
    {PrinterCondition::Paused, "Пауза", "принтер на паузе", "снимите с паузы"},
    {PrinterCondition::OutOfLabels, "Кончились наклейки", "в принтере кончились наклейки", "вставьте рулон"},
    {PrinterCondition::OutOfRibbon, "Кончилась красящая лента", "в принтере кончилась красящая лента",
     "вставьте новую ленту"},
    {PrinterCondition::HeadOpen, "Открыта крышка или печатающая головка", "открыта крышка или печатающая головка",
     "закройте их"},
    {PrinterCondition::PaperJam, "Замялась наклейка", "в принтере замялась наклейка", "уберите замятую наклейку"},
    {PrinterCondition::Overheated, "Перегрев головки", "перегрелась печатающая головка", "дайте головке остыть"},
    {PrinterCondition::BufferFull, "Буфер заполнен", "буфер принтера заполнен", "подождите немного"},
    {PrinterCondition::JobCanceled, "Задание отменено", "служба печати отменила задание", "посмотрите очередь печати"},
    {PrinterCondition::NotAnswering, "Не отвечает", "принтер не отвечает", "включите принтер или проверьте кабель"},
    {PrinterCondition::Unknown, "Состояние неизвестно", "принтер сообщил о неисправности, которую не назвал",
     "посмотрите на экран принтера"},
}};

constexpr std::string_view kRetry = "нажмите «Напечатать ещё раз»";

// The sentence starts with a capital: every cause starts with a Cyrillic
// lower-case letter (U+0430..U+044F), whose capital is U+0410..U+042F.
std::string capitalized(std::string text)
{
    const auto lead = static_cast<unsigned char>(text[0]);
    const auto next = static_cast<unsigned char>(text[1]);
    if (lead == 0xD0 && next >= 0xB0 && next <= 0xBF) {
        text[1] = static_cast<char>(next - 0x20);
    } else if (lead == 0xD1 && next >= 0x80 && next <= 0x8F) {
        text[0] = static_cast<char>(0xD0);
        text[1] = static_cast<char>(next + 0x20);
    }
    return text;
}

void append(std::string& list, std::string_view item)
{
    if (!list.empty()) list += ", ";
    list += item;
}

} // namespace

PrinterStatus notAnswering(std::string why) { return PrinterStatus{{PrinterCondition::NotAnswering}, std::move(why)}; }

bool canPrint(const PrinterStatus& status)
{
    for (const PrinterCondition blocking :
         {PrinterCondition::OutOfLabels, PrinterCondition::OutOfRibbon, PrinterCondition::HeadOpen,
          PrinterCondition::PaperJam, PrinterCondition::Paused, PrinterCondition::JobCanceled})
        if (status.conditions.has(blocking)) return false;
    return true;
}

std::string statusWords(const PrinterStatus& status)
{
    if (status.conditions.none()) return "Готов";
    std::string words;
    for (const ConditionTexts& texts : kTexts)
        if (status.conditions.has(texts.condition)) append(words, texts.word);
    return words;
}

std::string faultSentence(const PrinterStatus& status)
{
    std::string causes;
    std::string remedies;
    for (const ConditionTexts& texts : kTexts) {
        if (texts.cause.empty() || !status.conditions.has(texts.condition)) continue;
        append(causes, texts.cause);
        append(remedies, texts.remedy);
    }
    if (causes.empty()) return {};
    return capitalized(causes) + " — " + remedies + " и " + std::string(kRetry);
}

} // namespace kamuro
