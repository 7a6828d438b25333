#pragma once
// Every cap of the stand-in portal in one place. The logs drop their oldest
// entries beyond their cap, so a long demo does not grow without end.

#include <chrono>
#include <cstddef>

namespace kamuro::portal_sim {

inline constexpr std::size_t kMaxLoggedRequests = 5000;
inline constexpr std::size_t kMaxLoggedResults = 20000;
inline constexpr std::size_t kMaxLoggedScans = 5000;
inline constexpr std::size_t kMaxDeliveredJobs = 1000;   // per device, kept for repeat
inline constexpr std::size_t kMaxBodyBytes = 128u << 20; // one request body: room for a job of a 64 MiB file
inline constexpr int kMaxForcedTimes = 1000;             // uses queued by one force call
inline constexpr int kServerThreads = 32;                // a held poll or hang holds one

inline constexpr std::chrono::seconds kDefaultMaxWait{60};    // the longest long poll
inline constexpr std::chrono::seconds kDefaultHangLimit{600}; // a forced hang ends by then
inline constexpr std::chrono::minutes kCodeLifetime{15};      // a pairing code
inline constexpr int kMaxPairingFailures = 5;                 // wrong codes in a row ...
inline constexpr std::chrono::minutes kPairingWindow{10};     // ... within this, locks out for this

} // namespace kamuro::portal_sim
