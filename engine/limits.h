#pragma once
// Every cap the engine keeps, in one place: what it stores, what it accepts
// from the portal and how long it waits for it.

#include <cstddef>
#include <cstdint>

namespace kamuro {

// Stored state.
inline constexpr std::size_t kJournalLimit = 300;
// A journal entry's texts that come from outside (title, by, target and its
// name, the time sent), and its detail, in UTF-16 code units; a cut text
// ends in "…". The window shows a title on one line, a detail in a few.
inline constexpr std::size_t kJournalTextLimit = 200;
inline constexpr std::size_t kJournalDetailLimit = 2000;
// The stored journal as text. Every job writes it twice (created, settled),
// so twice this is what one job costs in journal writes at most, however
// long the history: 300 ordinary entries take about 120 KB of it.
inline constexpr std::size_t kJournalBytesLimit = 256u << 10;
inline constexpr std::size_t kPrintsLimit = 20;
// The kept printer files together, as Base64 text: a restart reads them all
// back at once, and every label job writes them all again.
inline constexpr std::size_t kPrintsBytesLimit = 32u << 20;
inline constexpr std::size_t kWrittenLimit = 5000;
inline constexpr std::size_t kAckDetailLimit = 900; // UTF-16 code units
inline constexpr std::size_t kAcksPerPoll = 200;

// What an answer may bring. A poll answer has room for the largest file job
// the file service can compare, one file of 64 MiB (about 85.4 MiB as
// Base64), and ten more MiB for everything around it.
inline constexpr std::size_t kMaxPollAnswerBytes = 96u << 20;
inline constexpr std::size_t kMaxAnswerBytes = 1u << 20; // pairing, scan and repeat answers
// Values of one job of a poll answer, and of the answer beside its jobs
// (its configuration, workspace and the like; acknowledgements are read one
// at a time). A label job of the 10,000 labels it may have, each a part
// label of some 250 values, stays within the first; twelve printers and
// thirty machines are about a thousand values.
inline constexpr std::size_t kMaxValuesPerJob = 4'000'000;
inline constexpr std::size_t kMaxValuesBesideJobs = 1u << 18;
// Members of one object of a poll answer. Its objects are records of a few
// named fields (a label primitive or a printer has about ten); the
// parser looks each new member's name up among those before it, so four
// million values in objects of this many members still read in about a
// second.
inline constexpr std::size_t kMaxMembersPerObject = 256;
// Labels of one label job, its layouts times its copies.
inline constexpr std::size_t kMaxLabelsPerJob = 10000;

// The poll's time limits (engine/poll_watch.h).
inline constexpr std::int64_t kPollDeadlineExtraMs = 15000; // the poll's deadline: wait + 15 s
inline constexpr std::int64_t kBodyMarginMs = 60000;        // the body's end: that deadline + 60 s
inline constexpr std::int64_t kBodyIdleMs = 30000;          // the longest pause in a body
inline constexpr std::int64_t kBodyCheckMs = 5000;          // how often the body's progress is looked at

// A scan request, its status and its body together. The portal answers a
// scan at once; one that has not within this time is kept in the scan
// queue and sent again after a later successful poll.
inline constexpr std::int64_t kScanDeadlineMs = 30000;
// Pairing and repeat requests, status and body together: the portal answers
// both at once, and one that has not within this time fails like a portal
// that cannot be reached.
inline constexpr std::int64_t kRequestDeadlineMs = 30000;
// A flush of queued scans after a poll ends after this many deliveries, or
// once it has run this long, and the next poll asks without waiting: a
// queue of thousands drains in batches with the jobs in between.
inline constexpr std::size_t kScansPerPoll = 20;
inline constexpr std::int64_t kScanBatchMs = 2000;

} // namespace kamuro
