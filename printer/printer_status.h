#pragma once
// What a printer says of itself: the conditions it reports, kept with its raw
// answer. Built by the readers of the printers' own status answers
// (printer_status_query.h) and of a print service's words (spooler_reasons.h);
// read by the job before and after sending, and by the printer's card. No I/O.

#include <cstdint>
#include <initializer_list>
#include <string>

namespace kamuro {

// One thing a printer reports. Several hold at once; none held is "ready".
enum class PrinterCondition : std::uint8_t {
    Printing,
    Paused,
    OutOfLabels,
    OutOfRibbon,
    HeadOpen, // the print head or the cover is open
    PaperJam,
    Overheated,
    BufferFull,
    JobCanceled,  // the print service canceled or aborted the job we sent
    NotAnswering, // offline, or silent after a good connection
    Unknown,      // the printer reports a fault it does not name
};
inline constexpr int kPrinterConditionCount = 11;

// A set of conditions, one bit each.
class PrinterConditions {
public:
    constexpr PrinterConditions() = default;
    constexpr PrinterConditions(std::initializer_list<PrinterCondition> conditions)
    {
        for (const PrinterCondition condition : conditions) add(condition);
    }

    constexpr void add(PrinterCondition condition) { m_bits |= bit(condition); }
    constexpr bool has(PrinterCondition condition) const { return (m_bits & bit(condition)) != 0; }
    constexpr bool none() const { return m_bits == 0; }
    constexpr bool operator==(const PrinterConditions&) const = default;

private:
    static constexpr std::uint16_t bit(PrinterCondition condition)
    {
        return static_cast<std::uint16_t>(1U << static_cast<unsigned>(condition));
    }
    std::uint16_t m_bits = 0;
};

struct PrinterStatus {
    PrinterConditions conditions;
    // The answer as it came, for the log (print it through escapedLine).
    std::string raw;

    bool operator==(const PrinterStatus&) const = default;
};

// Whether a job sent now would come out: false while the printer is out of
// labels or ribbon, has its head or cover open, has a jam or is paused; and
// of the job asked about, once the print service has canceled it.
bool canPrint(const PrinterStatus& status);

// A printer that kept silent or could not be reached; `why` is kept as its
// raw text for the log.
PrinterStatus notAnswering(std::string why);

// The state in words for a printer's card: "Готов" when nothing is held,
// else each held condition's word, in the order of PrinterCondition,
// joined with ", ".
std::string statusWords(const PrinterStatus& status);

// The sentence a job's error shows: every held condition but Printing named
// as a cause, then what to do, ending with "нажмите «Напечатать ещё раз»";
// empty when nothing is wrong (ready or printing).
std::string faultSentence(const PrinterStatus& status);

} // namespace kamuro
