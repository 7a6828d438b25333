// TSPL status, read after the TSPL/TSPL2 programming manual.
//
// `<ESC>!?` answers one byte, one bit per condition (0 = ready):
//   bit 0 head opened, 1 paper jam, 2 out of paper, 3 out of ribbon,
//   4 pause, 5 printing, 6 cover opened, 7 environment temperature over range.
//
// `<ESC>!S` answers <STX> four status bytes <ETX><CR><LF>. Each status byte
// is 0x40 ('@', normal) with flags in its low bits:
//   byte 1 (message) one value: '@' normal, '`' pause, 'B' backing label,
//          'C' cutting, 'E' printer error, 'F' form feed, 'K' waiting for the
//          print key, 'L' waiting for the label to be taken, 'P' printing
//          batch, 'W' imaging;
//   byte 2 (warning) 0x08 receive buffer full (the other bits are reserved);
//   byte 3 (error)   0x01 print head overheat, 0x02 stepping motor overheat,
//          0x08 cutter jam, 0x10 insufficient memory;
//   byte 4 (error)   0x01 paper empty, 0x02 paper jam, 0x04 ribbon empty,
//          0x08 ribbon jam, 0x20 print head open.

#include <array>
#include <optional>
#include <string>

#include "printer/printer_status_readers.h"

namespace kamuro {
namespace {

constexpr AnswerEnd kByteEnd{.byte = -1, .count = 0, .length = 1, .maxBytes = 1};
constexpr AnswerEnd kDetailedEnd{.byte = -1, .count = 0, .length = 8, .maxBytes = 8};

struct Bit {
    unsigned mask;
    PrinterCondition condition;
};

constexpr std::array<Bit, 8> kStatusByte{{
    {0x01, PrinterCondition::HeadOpen},
    {0x02, PrinterCondition::PaperJam},
    {0x04, PrinterCondition::OutOfLabels},
    {0x08, PrinterCondition::OutOfRibbon},
    {0x10, PrinterCondition::Paused},
    {0x20, PrinterCondition::Printing},
    {0x40, PrinterCondition::HeadOpen}, // the cover
    {0x80, PrinterCondition::Overheated},
}};

// Byte 1 of `<ESC>!S`: the printer's one current activity. Waiting for the
// print key holds the job as a pause does; a printer error names its cause
// in bytes 3 and 4.
struct Message {
    char value;
    std::optional<PrinterCondition> condition;
};
constexpr std::array<Message, 10> kMessages{{
    {'@', std::nullopt},
    {'`', PrinterCondition::Paused},
    {'B', PrinterCondition::Printing},
    {'C', PrinterCondition::Printing},
    {'E', std::nullopt},
    {'F', PrinterCondition::Printing},
    {'K', PrinterCondition::Paused},
    {'L', PrinterCondition::Printing},
    {'P', PrinterCondition::Printing},
    {'W', PrinterCondition::Printing},
}};

constexpr std::array<Bit, 1> kWarnings{{{0x08, PrinterCondition::BufferFull}}};
constexpr std::array<Bit, 5> kErrors3{{
    {0x01, PrinterCondition::Overheated},
    {0x02, PrinterCondition::Overheated},
    {0x04, PrinterCondition::Unknown}, // a print head error: the printer's screen tells more
    {0x08, PrinterCondition::PaperJam},
    {0x10, PrinterCondition::BufferFull},
}};
constexpr std::array<Bit, 5> kErrors4{{
    {0x01, PrinterCondition::OutOfLabels},
    {0x02, PrinterCondition::PaperJam},
    {0x04, PrinterCondition::OutOfRibbon},
    {0x08, PrinterCondition::OutOfRibbon}, // a jammed ribbon is changed as an empty one is
    {0x20, PrinterCondition::HeadOpen},
}};

template <std::size_t N>
void addBits(PrinterConditions& held, unsigned value, const std::array<Bit, N>& bits)
{
    for (const Bit& bit : bits)
        if (value & bit.mask) held.add(bit.condition);
}

// A status byte of `<ESC>!S`: 0x40 plus flags, never above 0x7F.
unsigned flagsOf(std::string_view answer, std::size_t index)
{
    const auto value = static_cast<unsigned char>(answer[index]);
    if ((value & 0xC0) != 0x40)
        status_answer::refuse(answer, "байт состояния " + std::to_string(index) + " не вида 0x40 + флаги");
    return value & 0x3F;
}

PrinterConditions readStatusByte(unsigned char value)
{
    PrinterConditions held;
    addBits(held, value, kStatusByte);
    return held;
}

PrinterConditions readDetailed(std::string_view answer)
{
    if (answer[0] != '\x02') status_answer::refuse(answer, "ответ не начинается с <STX>");
    if (answer.size() < kDetailedEnd.length) status_answer::refuse(answer, "ответ оборван");
    if (answer.substr(5) != "\x03\r\n") status_answer::refuse(answer, "после четырёх байтов не <ETX><CR><LF>");
    PrinterConditions held;
    const auto message = static_cast<char>(answer[1]);
    bool known = false;
    for (const Message& entry : kMessages) {
        if (entry.value != message) continue;
        known = true;
        if (entry.condition) held.add(*entry.condition);
    }
    if (!known) status_answer::refuse(answer, "неизвестное сообщение принтера");
    addBits(held, flagsOf(answer, 2), kWarnings);
    addBits(held, flagsOf(answer, 3), kErrors3);
    addBits(held, flagsOf(answer, 4), kErrors4);
    // An error the printer reports without a cause it names.
    if (message == 'E' && held.none()) held.add(PrinterCondition::Unknown);
    return held;
}

} // namespace

StatusQuery tsplStatusQuery() { return {"\x1b!?", kByteEnd}; }

StatusQuery tsplDetailedStatusQuery() { return {"\x1b!S", kDetailedEnd}; }

PrinterStatus readTsplStatus(std::string_view answer)
{
    status_answer::checkSize(answer, kDetailedEnd);
    PrinterStatus status;
    status.conditions = answer.size() == kByteEnd.length ? readStatusByte(static_cast<unsigned char>(answer[0]))
                                                         : readDetailed(answer);
    status.raw = std::string(answer);
    return status;
}

} // namespace kamuro
