// The result queue's pages: what each change writes, and that a stop after
// any write of a change loses no queued result.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "engine/result_queue.h"

namespace kamuro::test {
namespace {

AckRecord result(int n) { return AckRecord{"job-" + std::to_string(n), true, "ok", "2026-12-13T10:00:00.000Z", false}; }

std::vector<std::string> ids(const std::vector<AckRecord>& records)
{
    std::vector<std::string> out;
    for (const auto& record : records) out.push_back(record.id);
    return out;
}

std::vector<std::string> names(const ResultQueue::Writes& writes)
{
    std::vector<std::string> out;
    for (const auto& write : writes) out.push_back(write.name);
    return out;
}

// A state store: what the pages hold after writes, read back as the engine
// reads them (page after page until one that is null or missing).
template <typename Queue>
struct BasicStore {
    std::map<std::string, std::string> texts;

    void apply(const PageWrites& writes, std::size_t count = SIZE_MAX)
    {
        for (std::size_t i = 0; i < writes.size() && i < count; ++i) texts[writes[i].name] = writes[i].text;
    }
    Queue read() const
    {
        std::vector<Json> pages;
        for (;;) {
            const auto found = texts.find(Queue::pageName(pages.size()));
            if (found == texts.end()) break;
            Json page = Json::parse(found->second); // every page and end mark is JSON
            if (page.is_null()) break;
            pages.push_back(std::move(page));
        }
        return Queue::fromPages(pages);
    }
};
using Store = BasicStore<ResultQueue>;

TEST(ResultQueue, UpToOnePageIsTheOneListUnderAcks)
{
    ResultQueue queue;
    Store store;
    for (int n = 1; n <= 3; ++n) {
        const auto writes = queue.push(result(n));
        EXPECT_EQ(names(writes), std::vector<std::string>{"acks"});
        store.apply(writes);
    }
    EXPECT_EQ(Json::parse(store.texts["acks"]).size(), 3u);
    EXPECT_EQ(store.texts["acks"].substr(0, 30), R"([{"id":"job-1","ok":true,"deta)");
    EXPECT_EQ(ids(store.read().all()), (std::vector<std::string>{"job-1", "job-2", "job-3"}));
}

TEST(ResultQueue, EachResultWritesOnePageHoweverLongTheQueue)
{
    ResultQueue queue;
    Store store;
    const int count = 1000;
    for (int n = 1; n <= count; ++n) {
        const auto writes = queue.push(result(n));
        // A full last page starts a new one: its end mark first, then the page.
        if (n > 1 && (n - 1) % 100 == 0) {
            const std::size_t page = std::size_t(n - 1) / 100;
            EXPECT_EQ(names(writes),
                      (std::vector<std::string>{ResultQueue::pageName(page + 1), ResultQueue::pageName(page)}));
            EXPECT_EQ(writes[0].text, "null");
        } else {
            ASSERT_EQ(writes.size(), 1u);
        }
        EXPECT_LE(Json::parse(writes.back().text).size(), ResultQueue::kPageSize);
        store.apply(writes);
    }
    EXPECT_EQ(queue.pageCount(), 10u);
    EXPECT_EQ(ResultQueue::pageName(9), "acks-9");
    const ResultQueue read = store.read();
    EXPECT_EQ(read.size(), std::size_t(count));
    EXPECT_EQ(ids(read.oldest(2)), (std::vector<std::string>{"job-1", "job-2"}));
    EXPECT_EQ(ids(read.all()), ids(queue.all()));
}

TEST(ResultQueue, AcceptedResultsLeaveTheirPagesAndHalfEmptyChainsAreWrittenAgain)
{
    ResultQueue queue;
    Store store;
    for (int n = 1; n <= 450; ++n) store.apply(queue.push(result(n)));
    ASSERT_EQ(queue.pageCount(), 5u);

    // The 200 oldest accepted: pages 0 and 1 empty, three of five hold results.
    std::vector<std::string> accepted = ids(queue.oldest(200));
    auto writes = queue.erase(accepted);
    EXPECT_EQ(names(writes), (std::vector<std::string>{"acks", "acks-1"}));
    store.apply(writes);
    EXPECT_EQ(store.texts["acks"], "[]");
    EXPECT_EQ(store.read().size(), 250u);

    // Then 100 more: three of five pages empty, so the chain is written anew
    // from "acks": 150 results on two pages, and the end marked after them.
    accepted = ids(queue.oldest(100));
    writes = queue.erase(accepted);
    EXPECT_EQ(names(writes), (std::vector<std::string>{"acks", "acks-1", "acks-2"}));
    EXPECT_EQ(writes.back().text, "null");
    store.apply(writes);
    EXPECT_EQ(queue.pageCount(), 2u);
    EXPECT_EQ(ids(store.read().all()), ids(queue.all()));
    EXPECT_EQ(store.read().oldest(1)[0].id, "job-301");

    writes = queue.clear();
    EXPECT_EQ(names(writes), (std::vector<std::string>{"acks", "acks-1"}));
    store.apply(writes);
    EXPECT_TRUE(store.read().empty());
}

TEST(ResultQueue, AResultQueuedAgainMovesToTheBack)
{
    ResultQueue queue;
    Store store;
    for (int n = 1; n <= 150; ++n) store.apply(queue.push(result(n)));
    AckRecord again = result(3);
    again.ok = false;
    const auto writes = queue.push(again);
    // Written at the back first, then gone from its old page.
    EXPECT_EQ(names(writes), (std::vector<std::string>{"acks-1", "acks"}));
    store.apply(writes);
    EXPECT_EQ(queue.size(), 150u);
    EXPECT_EQ(queue.all().back().id, "job-3");
    EXPECT_FALSE(queue.all().back().ok);
    EXPECT_EQ(ids(store.read().all()), ids(queue.all()));
}

TEST(ResultQueue, AStopAfterAnyWriteLosesNoQueuedResult)
{
    // Each change, from a queue of 500 stored results, cut after each of its
    // writes: a result queued before and after the change is read back at
    // every cut (a moved one in its old or its new form), the change's own
    // new result once all writes are done, and nothing else ever.
    using Prepare = std::function<void(ResultQueue&, Store&)>;
    using Change = std::function<ResultQueue::Writes(ResultQueue&)>;
    struct Step {
        const char* what;
        Prepare prepare;
        Change change;
    };
    const Prepare nothing = [](ResultQueue&, Store&) {};
    const auto accept = [](std::size_t count) {
        return Prepare([count](ResultQueue& q, Store& s) { s.apply(q.erase(ids(q.oldest(count)))); });
    };
    const auto queueAgain = [](int n) {
        return Change([n](ResultQueue& q) {
            AckRecord r = result(n);
            r.detail = "again";
            return q.push(r);
        });
    };
    const Step kSteps[] = {
        {"a new result starting a page", nothing, [](ResultQueue& q) { return q.push(result(501)); }},
        {"a result queued again", nothing, queueAgain(2)},
        {"the oldest 200 accepted", nothing, [](ResultQueue& q) { return q.erase(ids(q.oldest(200))); }},
        {"300 accepted: the chain written anew", accept(100),
         [](ResultQueue& q) { return q.erase(ids(q.oldest(200))); }},
        {"a result queued again, emptying half the chain", accept(299), queueAgain(300)},
    };
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.what);
        ResultQueue queue;
        Store before;
        for (int n = 1; n <= 500; ++n) before.apply(queue.push(result(n)));
        step.prepare(queue, before);
        ASSERT_EQ(ids(before.read().all()), ids(queue.all()));
        std::set<std::string> earlier;
        for (const auto& r : queue.all()) earlier.insert(r.id);
        const auto writes = step.change(queue);
        for (std::size_t cut = 0; cut <= writes.size(); ++cut) {
            SCOPED_TRACE("after write " + std::to_string(cut));
            Store store = before;
            store.apply(writes, cut);
            std::map<std::string, AckRecord> got;
            for (const auto& r : store.read().all()) got[r.id] = r;
            for (const auto& r : queue.all()) {
                if (earlier.count(r.id) || cut == writes.size()) {
                    ASSERT_TRUE(got.count(r.id)) << r.id << " lost";
                }
                if (cut == writes.size()) {
                    EXPECT_EQ(got[r.id], r);
                }
            }
            for (const auto& [id, r] : got) EXPECT_TRUE(earlier.count(id) || id == "job-501") << id;
        }
    }
}

ScanRecord scan(int n) { return ScanRecord{"pc-" + std::to_string(n), "0012x003x1", "done", "x", "w"}; }

std::vector<std::string> clientIds(const std::vector<ScanRecord>& records)
{
    std::vector<std::string> out;
    for (const auto& record : records) out.push_back(record.clientId);
    return out;
}

// A queue stored whole as one long list (as scans were before paging) is
// read as it is, and its first change spreads it over full pages from the
// back: cut after any of those writes, every scan is still read back; once
// done, each later scan writes one page.
TEST(ScanQueue, AQueueStoredWholeIsSpreadOverPagesAtItsFirstChange)
{
    using Change = std::function<PageWrites(ScanQueue&)>;
    struct Case {
        const char* what;
        Change change;
        std::vector<std::string> added, removed;
    };
    const Case kCases[] = {
        {"a new scan", [](ScanQueue& q) { return q.push(scan(2001)); }, {"pc-2001"}, {}},
        {"the oldest delivered", [](ScanQueue& q) { return q.erase({"pc-1"}); }, {}, {"pc-1"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        std::vector<ScanRecord> whole;
        for (int n = 1; n <= 2000; ++n) whole.push_back(scan(n));
        BasicStore<ScanQueue> before;
        before.texts["scans"] = compactJson(listToJson(whole));
        ScanQueue queue = before.read();
        ASSERT_EQ(queue.size(), 2000u);
        const PageWrites writes = c.change(queue);
        EXPECT_EQ(writes.front(), (PageWrite{"scans-" + std::to_string(queue.pageCount()), "null"}));
        EXPECT_EQ(writes.back().name, "scans");
        for (std::size_t cut = 0; cut <= writes.size(); ++cut) {
            SCOPED_TRACE("after write " + std::to_string(cut));
            BasicStore<ScanQueue> store = before;
            store.apply(writes, cut);
            const std::vector<std::string> got = clientIds(store.read().all());
            const std::set<std::string> read(got.begin(), got.end());
            for (const ScanRecord& record : whole) {
                const bool removed = std::count(c.removed.begin(), c.removed.end(), record.clientId) > 0;
                if (!removed || cut < writes.size()) {
                    ASSERT_TRUE(read.count(record.clientId)) << record.clientId;
                }
            }
            if (cut == writes.size()) {
                EXPECT_EQ(got, clientIds(queue.all()));
            }
        }
        EXPECT_EQ(queue.pageCount(), (queue.size() + 99) / 100);
        for (const PageWrite& write : writes) EXPECT_LE(Json::parse(write.text).size(), ScanQueue::kPageSize);
        before.apply(writes);
        const PageWrites next = queue.push(scan(3000));
        ASSERT_EQ(next.size(), 1u);
        EXPECT_EQ(clientIds(before.read().all()).size() + 1, queue.size());
    }
}

} // namespace
} // namespace kamuro::test
