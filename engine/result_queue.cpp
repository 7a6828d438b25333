#include "engine/result_queue.h"

#include <algorithm>
#include <set>

namespace kamuro {

ResultQueue::ResultQueue() : m_pages(1) {}

std::string ResultQueue::pageName(std::size_t index)
{
    return index == 0 ? std::string("acks") : "acks-" + std::to_string(index);
}

ResultQueue ResultQueue::fromPages(const std::vector<Json>& pages)
{
    ResultQueue queue;
    queue.m_pages.assign(std::max<std::size_t>(1, pages.size()), Page());
    for (std::size_t index = 0; index < pages.size(); ++index) {
        for (AckRecord& record : acksFromJson(pages[index])) {
            // A stop while a result moved leaves it twice: the later copy is
            // the newer one.
            if (const auto earlier = queue.m_pageOf.find(record.id); earlier != queue.m_pageOf.end()) {
                queue.removeFrom(earlier->second, record.id);
                --queue.m_size;
            }
            queue.m_pageOf[record.id] = index;
            queue.m_pages[index].push_back(std::move(record));
            ++queue.m_size;
        }
    }
    return queue;
}

std::vector<AckRecord> ResultQueue::oldest(std::size_t count) const
{
    std::vector<AckRecord> records;
    records.reserve(std::min(count, m_size));
    for (const Page& page : m_pages) {
        for (const AckRecord& record : page) {
            if (records.size() == count) return records;
            records.push_back(record);
        }
    }
    return records;
}

ResultQueue::Write ResultQueue::pageWrite(std::size_t index) const
{
    return Write{pageName(index), compactJson(listToJson(m_pages[index]))};
}

void ResultQueue::removeFrom(std::size_t index, const std::string& id)
{
    Page& page = m_pages[index];
    const auto found = std::find_if(page.begin(), page.end(), [&](const AckRecord& r) { return r.id == id; });
    if (found != page.end()) page.erase(found);
}

ResultQueue::Writes ResultQueue::push(AckRecord record)
{
    Writes writes;
    if (m_pages.back().size() >= kPageSize) {
        writes.push_back(endMark(m_pages.size() + 1));
        m_pages.emplace_back();
    }
    const std::size_t last = m_pages.size() - 1;
    const auto earlier = m_pageOf.find(record.id);
    const std::string id = record.id;
    if (earlier != m_pageOf.end() && earlier->second == last) {
        // One page holds both: one write replaces the result.
        removeFrom(last, id);
        --m_size;
        m_pages[last].push_back(std::move(record));
        ++m_size;
        writes.push_back(pageWrite(last));
        return writes;
    }
    m_pages[last].push_back(std::move(record));
    ++m_size;
    writes.push_back(pageWrite(last));
    const bool moved = earlier != m_pageOf.end();
    if (moved) {
        removeFrom(earlier->second, id);
        --m_size;
        writes.push_back(pageWrite(earlier->second));
    }
    m_pageOf[id] = last;
    if (moved && wantsCompaction()) {
        Writes again = compact();
        writes.insert(writes.end(), again.begin(), again.end());
    }
    return writes;
}

ResultQueue::Writes ResultQueue::erase(const std::vector<std::string>& ids)
{
    std::set<std::size_t> touched;
    for (const std::string& id : ids) {
        const auto found = m_pageOf.find(id);
        if (found == m_pageOf.end()) continue;
        removeFrom(found->second, id);
        touched.insert(found->second);
        m_pageOf.erase(found);
        --m_size;
    }
    if (wantsCompaction()) return compact();
    Writes writes;
    for (std::size_t index : touched) writes.push_back(pageWrite(index));
    return writes;
}

ResultQueue::Writes ResultQueue::clear()
{
    const std::size_t before = m_pages.size();
    m_pages.assign(1, Page());
    m_pageOf.clear();
    m_size = 0;
    Writes writes{pageWrite(0)};
    if (before > 1) writes.push_back(endMark(1));
    return writes;
}

bool ResultQueue::wantsCompaction() const
{
    const auto emptyPages = std::count_if(m_pages.begin(), m_pages.end(), [](const Page& p) { return p.empty(); });
    return m_pages.size() > 1 && std::size_t(emptyPages) * 2 >= m_pages.size();
}

ResultQueue::Writes ResultQueue::compact()
{
    const std::size_t before = m_pages.size();
    std::vector<Page> pages(1);
    for (Page& page : m_pages) {
        for (AckRecord& record : page) {
            if (pages.back().size() >= kPageSize) pages.emplace_back();
            m_pageOf[record.id] = pages.size() - 1;
            pages.back().push_back(std::move(record));
        }
    }
    m_pages = std::move(pages);
    // Front to back: a result only ever moves to an earlier page, so each one
    // is stored in its old page or its new one at every step.
    Writes writes;
    for (std::size_t index = 0; index < m_pages.size(); ++index) writes.push_back(pageWrite(index));
    if (m_pages.size() < before) writes.push_back(endMark(m_pages.size()));
    return writes;
}

} // namespace kamuro
