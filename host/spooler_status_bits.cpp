#include "host/spooler_status_bits.h"

#include "host/spooler_status.h"

#include <algorithm>
#include <array>
#include <utility>

namespace kamuro::host {

namespace {

using Mapping = std::pair<std::uint32_t, const char*>;

// The reasons of RFC 8011 and PWG 5100.9 that the bits name. The spooler's
// ERROR is a fault it cannot tell more of ("other"); MANUAL_FEED and
// PAPER_PROBLEM both want media put in ("media-needed").
constexpr std::array<Mapping, 15> kPrinterReasons = {{
    {printer_bits::kPaused, "paused"},
    {printer_bits::kError, "other"},
    {printer_bits::kPaperJam, "media-jam"},
    {printer_bits::kPaperOut, "media-empty"},
    {printer_bits::kManualFeed, "media-needed"},
    {printer_bits::kPaperProblem, "media-needed"},
    {printer_bits::kOffline, "offline"},
    {printer_bits::kOutputBinFull, "output-area-full"},
    {printer_bits::kNotAvailable, "offline"},
    {printer_bits::kTonerLow, "marker-supply-low"},
    {printer_bits::kNoToner, "marker-supply-empty"},
    {printer_bits::kUserIntervention, "other"},
    {printer_bits::kOutOfMemory, "interpreter-resource-unavailable"},
    {printer_bits::kDoorOpen, "door-open"},
    {printer_bits::kServerOffline, "offline"},
}};

constexpr std::uint32_t kWorkingBits = printer_bits::kIoActive | printer_bits::kBusy | printer_bits::kPrinting |
                                       printer_bits::kProcessing | printer_bits::kInitializing |
                                       printer_bits::kWarmingUp;

void addOnce(std::vector<std::string>& reasons, const char* reason)
{
    if (std::find(reasons.begin(), reasons.end(), reason) == reasons.end()) reasons.emplace_back(reason);
}

bool any(std::uint32_t status, std::uint32_t bits) { return (status & bits) != 0; }

} // namespace

std::string printerStateOfBits(std::uint32_t status, std::uint32_t jobs)
{
    if (any(status, printer_bits::kPaused | printer_bits::kPendingDeletion)) return kPrinterStopped;
    if (any(status, kWorkingBits) || jobs > 0) return kPrinterProcessing;
    return kPrinterIdle;
}

std::vector<std::string> printerReasonsOfBits(std::uint32_t status, std::uint32_t attributes)
{
    std::vector<std::string> reasons;
    for (const auto& [bit, reason] : kPrinterReasons) {
        if (any(status, bit)) addOnce(reasons, reason);
    }
    if (any(attributes, printer_bits::kAttributeWorkOffline)) addOnce(reasons, "offline");
    return reasons;
}

bool acceptingOfBits(std::uint32_t status) { return !any(status, printer_bits::kPendingDeletion); }

std::string jobStateOfBits(std::uint32_t status)
{
    if (any(status, job_bits::kDeleted | job_bits::kDeleting)) return "canceled";
    if (any(status, job_bits::kBlockedDevq)) return "aborted";
    if (any(status, job_bits::kPrinted | job_bits::kComplete | job_bits::kRetained)) return "completed";
    if (any(status, job_bits::kPaused)) return "held";
    if (any(status, job_bits::kError | job_bits::kOffline | job_bits::kPaperOut | job_bits::kUserIntervention))
        return "stopped";
    if (any(status, job_bits::kSpooling | job_bits::kPrinting | job_bits::kRenderingLocally)) return "processing";
    return "pending";
}

} // namespace kamuro::host
