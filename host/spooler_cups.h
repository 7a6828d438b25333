#pragma once
// The printer services through the CUPS client library, with the texts and
// deadlines of host/spooler.h. Only the print step program links them, so
// that the resident agent does not map libcups and what it loads.

#include "host/spooler_status.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kamuro::host {

// listPrintersService and printRawService as they run inside the step.
std::vector<std::string> listPrintersCups(std::chrono::milliseconds limit);
SpooledDocument printRawCups(const std::string& printer, std::string_view bytes, const std::string& title,
                             std::chrono::milliseconds base);

// printerStatusService as it runs inside the step.
SpoolerStatus printerStatusCups(const std::string& printer, const std::optional<std::string>& jobId,
                                std::chrono::milliseconds limit);

} // namespace kamuro::host
