#pragma once
// The results not yet accepted by the portal, oldest first, and how they are
// stored so that queueing one result costs the same however long the queue
// is: in pages of at most 100 results, under "acks" (the oldest page),
// "acks-1", "acks-2", ... Each page is a list of AckRecord; a queue of up to
// 100 results is the one list under "acks". The name after the last page
// holds JSON null (or nothing), which ends the chain when it is read; null
// rather than an empty text, so every state file stays JSON.
//
// Every change says which pages to write, in order; the order keeps every
// queued result stored at each step, so a stop between two writes can only
// leave a result twice (the later copy counts when read) or an accepted
// result once more (the portal accepts it again), never lose one:
// - a result joins the last page (a new page gets its end mark first);
// - a result queued again is written at the back before it leaves its old page;
// - pages drop accepted results in place; once half the pages are empty the
//   queue is written again from "acks" on, every result moving only towards
//   the front, and the new end marked last.

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/records.h"

namespace kamuro {

class ResultQueue {
public:
    static constexpr std::size_t kPageSize = 100;

    struct Write {
        std::string name;  // a state key
        std::string text;  // its whole new value

        bool operator==(const Write&) const = default;
    };
    using Writes = std::vector<Write>;

    ResultQueue();

    // The state key of page `index`: "acks", "acks-1", "acks-2", ...
    static std::string pageName(std::size_t index);
    // The queue from its pages as read, in chain order. Values that are not
    // lists count as empty pages; of two results with one id the later one
    // stays.
    static ResultQueue fromPages(const std::vector<Json>& pages);

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    bool contains(const std::string& id) const { return m_pageOf.count(id) > 0; }
    // The `count` oldest results, oldest first.
    std::vector<AckRecord> oldest(std::size_t count) const;
    std::vector<AckRecord> all() const { return oldest(m_size); }
    std::size_t pageCount() const { return m_pages.size(); }

    // Queues `record` at the back; a queued result with the same id leaves.
    Writes push(AckRecord record);
    // Drops the results with these ids; ids not queued are ignored.
    Writes erase(const std::vector<std::string>& ids);
    // Drops every result: "acks" becomes the empty list.
    Writes clear();

private:
    using Page = std::vector<AckRecord>;

    Write pageWrite(std::size_t index) const;
    Write endMark(std::size_t index) const { return Write{pageName(index), "null"}; }
    // Removes the result `id` from page `index`.
    void removeFrom(std::size_t index, const std::string& id);
    bool wantsCompaction() const;
    Writes compact();

    std::vector<Page> m_pages;  // the stored chain; page 0 ("acks") always exists
    std::unordered_map<std::string, std::size_t> m_pageOf;  // id -> page
    std::size_t m_size = 0;
};

} // namespace kamuro
