#pragma once
// A queue of records stored so that queueing one costs the same however
// long the queue is: in pages of at most 100 records, under the queue's name
// (the oldest page), then name-1, name-2, ... The results not yet accepted
// by the portal live under "acks" (`ResultQueue`, AckRecord by `id`), the
// scans not yet delivered under "scans" (`ScanQueue`, ScanRecord by
// `clientId`). Each page is a list of records; a queue of up to 100 records
// is the one list under the name, as a queue stored before paging was. The
// name after the last page holds JSON null (or nothing), which ends the
// chain when it is read; null rather than an empty text, so every state file
// stays JSON.
//
// Every change says which pages to write, in order; the order keeps every
// queued record stored at each step, so a stop between two writes can only
// leave a record twice (the later copy counts when read) or a removed record
// once more (sent again, and the portal knows it by its id), never lose one:
// - a record joins the last page (a new page gets its end mark first);
// - a record queued again is written at the back before it leaves its old page;
// - pages drop removed records in place; once half the pages are empty the
//   queue is written again from the first page on, every record moving only
//   towards the front, and the new end marked last;
// - a page read longer than 100 records (a queue stored whole, before
//   paging) is spread over full pages at the first change: the new end is
//   marked first and the pages are written from the back, every record
//   moving only towards the back.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/records.h"

namespace kamuro {

struct PageWrite {
    std::string name; // a state key
    std::string text; // its whole new value

    bool operator==(const PageWrite&) const = default;
};
using PageWrites = std::vector<PageWrite>;

// The state key of page `index` of the queue `base`: base, base-1, base-2, ...
std::string queuePageName(std::string_view base, std::size_t index);

// What a queue stores and how a record is told apart: `kName`, `key` and
// `fromJson` (the records of one stored page).
template <typename Record>
struct QueueRecord;

template <>
struct QueueRecord<AckRecord> {
    static constexpr const char* kName = "acks";
    static const std::string& key(const AckRecord& record) { return record.id; }
    static std::vector<AckRecord> fromJson(const Json& page) { return acksFromJson(page); }
};

template <>
struct QueueRecord<ScanRecord> {
    static constexpr const char* kName = "scans";
    static const std::string& key(const ScanRecord& record) { return record.clientId; }
    static std::vector<ScanRecord> fromJson(const Json& page) { return scansFromJson(page); }
};

template <typename Record>
class PagedQueue {
public:
    static constexpr std::size_t kPageSize = 100;

    using Write = PageWrite;
    using Writes = PageWrites;

    PagedQueue();

    static std::string pageName(std::size_t index) { return queuePageName(QueueRecord<Record>::kName, index); }
    // The queue from its pages as read, in chain order. Values that are not
    // lists count as empty pages; of two records with one key the later one
    // stays.
    static PagedQueue fromPages(const std::vector<Json>& pages);

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    bool contains(const std::string& key) const { return m_pageOf.count(key) > 0; }
    // The `count` oldest records, oldest first.
    std::vector<Record> oldest(std::size_t count) const;
    std::vector<Record> all() const { return oldest(m_size); }
    std::size_t pageCount() const { return m_pages.size(); }

    // Queues `record` at the back; a queued record with the same key leaves.
    Writes push(Record record);
    // Drops the records with these keys; keys not queued are ignored.
    Writes erase(const std::vector<std::string>& keys);
    // Drops every record: the first page becomes the empty list.
    Writes clear();
    // Takes back a push whose writes failed, in memory only: no page is
    // written or laid out again, so memory stays what the store holds.
    void withdraw(const std::string& key);

private:
    using Page = std::vector<Record>;

    Write pageWrite(std::size_t index) const;
    Write endMark(std::size_t index) const { return Write{pageName(index), "null"}; }
    // Removes the record `key` from page `index`.
    void removeFrom(std::size_t index, const std::string& key);
    bool wantsCompaction() const;
    // The records laid out again in full pages, and whether that moves any
    // record to an earlier page (`forward`) or to a later one (`backward`).
    struct Packed {
        std::vector<Page> pages;
        bool forward = false, backward = false;
    };
    Packed packed() const;
    void adopt(std::vector<Page> pages);
    Writes compact();
    // The first change after an overlong page was read: spread, when that
    // moves records only backward; otherwise the pages stay as they are.
    Writes afterChange(Writes writes);

    std::vector<Page> m_pages;                             // the stored chain; page 0 always exists
    std::unordered_map<std::string, std::size_t> m_pageOf; // key -> page
    std::size_t m_size = 0;
    bool m_overlong = false; // a page was read with more than kPageSize records
};

using ResultQueue = PagedQueue<AckRecord>;
using ScanQueue = PagedQueue<ScanRecord>;

} // namespace kamuro
