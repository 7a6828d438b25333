#pragma once
// The Windows spooler's status bits in the words of IPP, so that a printer
// says the same on both systems. Pure: the bit values are the documented
// ones (PRINTER_STATUS_* of PRINTER_INFO_2, JOB_STATUS_* of JOB_INFO_1), so
// the tables are tested on every system; spooler_win.cpp checks them
// against the Windows headers.

#include <cstdint>
#include <string>
#include <vector>

namespace kamuro::host {

namespace printer_bits {
inline constexpr std::uint32_t kPaused = 0x00000001;
inline constexpr std::uint32_t kError = 0x00000002;
inline constexpr std::uint32_t kPendingDeletion = 0x00000004;
inline constexpr std::uint32_t kPaperJam = 0x00000008;
inline constexpr std::uint32_t kPaperOut = 0x00000010;
inline constexpr std::uint32_t kManualFeed = 0x00000020;
inline constexpr std::uint32_t kPaperProblem = 0x00000040;
inline constexpr std::uint32_t kOffline = 0x00000080;
inline constexpr std::uint32_t kIoActive = 0x00000100;
inline constexpr std::uint32_t kBusy = 0x00000200;
inline constexpr std::uint32_t kPrinting = 0x00000400;
inline constexpr std::uint32_t kOutputBinFull = 0x00000800;
inline constexpr std::uint32_t kNotAvailable = 0x00001000;
inline constexpr std::uint32_t kWaiting = 0x00002000;
inline constexpr std::uint32_t kProcessing = 0x00004000;
inline constexpr std::uint32_t kInitializing = 0x00008000;
inline constexpr std::uint32_t kWarmingUp = 0x00010000;
inline constexpr std::uint32_t kTonerLow = 0x00020000;
inline constexpr std::uint32_t kNoToner = 0x00040000;
inline constexpr std::uint32_t kPagePunt = 0x00080000;
inline constexpr std::uint32_t kUserIntervention = 0x00100000;
inline constexpr std::uint32_t kOutOfMemory = 0x00200000;
inline constexpr std::uint32_t kDoorOpen = 0x00400000;
inline constexpr std::uint32_t kServerUnknown = 0x00800000;
inline constexpr std::uint32_t kPowerSave = 0x01000000;
inline constexpr std::uint32_t kServerOffline = 0x02000000;
// PRINTER_INFO_2's Attributes: the user set the printer to "use offline".
inline constexpr std::uint32_t kAttributeWorkOffline = 0x00000400;
} // namespace printer_bits

namespace job_bits {
inline constexpr std::uint32_t kPaused = 0x00000001;
inline constexpr std::uint32_t kError = 0x00000002;
inline constexpr std::uint32_t kDeleting = 0x00000004;
inline constexpr std::uint32_t kSpooling = 0x00000008;
inline constexpr std::uint32_t kPrinting = 0x00000010;
inline constexpr std::uint32_t kOffline = 0x00000020;
inline constexpr std::uint32_t kPaperOut = 0x00000040;
inline constexpr std::uint32_t kPrinted = 0x00000080;
inline constexpr std::uint32_t kDeleted = 0x00000100;
inline constexpr std::uint32_t kBlockedDevq = 0x00000200;
inline constexpr std::uint32_t kUserIntervention = 0x00000400;
inline constexpr std::uint32_t kRestart = 0x00000800;
inline constexpr std::uint32_t kComplete = 0x00001000;
inline constexpr std::uint32_t kRetained = 0x00002000;
inline constexpr std::uint32_t kRenderingLocally = 0x00004000;
} // namespace job_bits

// printer-state: "stopped" for a paused printer or one being deleted (its
// queue goes nowhere), "processing" while any bit says it works or it holds
// jobs, else "idle". Faults do not change it: as with CUPS, a printer out of
// paper stays idle or processing and says why in its reasons.
std::string printerStateOfBits(std::uint32_t status, std::uint32_t jobs);

// printer-state-reasons for the status bits and attributes, each keyword
// once, in the order of the bits. Bits that are no fault (busy, warming up,
// power save, …) give none.
std::vector<std::string> printerReasonsOfBits(std::uint32_t status, std::uint32_t attributes);

// A queue being deleted takes no more jobs; any other does.
bool acceptingOfBits(std::uint32_t status);

// job-state for JOB_INFO_1's Status: the first that holds of canceled
// (deleted, deleting), aborted (blocked: the driver cannot print it),
// completed (printed, sent, retained), held (paused), stopped (error,
// offline, out of paper, needs the user), processing (spooling, printing,
// rendering), else pending (restarted or not started).
std::string jobStateOfBits(std::uint32_t status);

} // namespace kamuro::host
