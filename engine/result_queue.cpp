#include "engine/result_queue.h"

#include <algorithm>
#include <set>

namespace kamuro {

std::string queuePageName(std::string_view base, std::size_t index)
{
    std::string name(base);
    return index == 0 ? name : name + "-" + std::to_string(index);
}

template <typename Record>
PagedQueue<Record>::PagedQueue() : m_pages(1)
{
}

template <typename Record>
PagedQueue<Record> PagedQueue<Record>::fromPages(const std::vector<Json>& pages)
{
    PagedQueue queue;
    queue.m_pages.assign(std::max<std::size_t>(1, pages.size()), Page());
    for (std::size_t index = 0; index < pages.size(); ++index) {
        for (Record& record : QueueRecord<Record>::fromJson(pages[index])) {
            const std::string key = QueueRecord<Record>::key(record);
            // A stop while a record moved leaves it twice: the later copy is
            // the newer one.
            if (const auto earlier = queue.m_pageOf.find(key); earlier != queue.m_pageOf.end()) {
                queue.removeFrom(earlier->second, key);
                --queue.m_size;
            }
            queue.m_pageOf[key] = index;
            queue.m_pages[index].push_back(std::move(record));
            ++queue.m_size;
        }
    }
    queue.m_overlong = std::any_of(queue.m_pages.begin(), queue.m_pages.end(),
                                   [](const Page& page) { return page.size() > kPageSize; });
    return queue;
}

template <typename Record>
std::vector<Record> PagedQueue<Record>::oldest(std::size_t count) const
{
    std::vector<Record> records;
    records.reserve(std::min(count, m_size));
    for (const Page& page : m_pages) {
        for (const Record& record : page) {
            if (records.size() == count) return records;
            records.push_back(record);
        }
    }
    return records;
}

template <typename Record>
PageWrite PagedQueue<Record>::pageWrite(std::size_t index) const
{
    return Write{pageName(index), compactJson(listToJson(m_pages[index]))};
}

template <typename Record>
void PagedQueue<Record>::removeFrom(std::size_t index, const std::string& key)
{
    Page& page = m_pages[index];
    const auto found = std::find_if(page.begin(), page.end(),
                                    [&](const Record& r) { return QueueRecord<Record>::key(r) == key; });
    if (found != page.end()) page.erase(found);
}

template <typename Record>
PageWrites PagedQueue<Record>::push(Record record)
{
    Writes writes;
    if (m_pages.back().size() >= kPageSize) {
        writes.push_back(endMark(m_pages.size() + 1));
        m_pages.emplace_back();
    }
    const std::size_t last = m_pages.size() - 1;
    const std::string key = QueueRecord<Record>::key(record);
    const auto earlier = m_pageOf.find(key);
    if (earlier != m_pageOf.end() && earlier->second == last) {
        // One page holds both: one write replaces the record.
        removeFrom(last, key);
        --m_size;
        m_pages[last].push_back(std::move(record));
        ++m_size;
        writes.push_back(pageWrite(last));
        return afterChange(std::move(writes));
    }
    m_pages[last].push_back(std::move(record));
    ++m_size;
    writes.push_back(pageWrite(last));
    const bool moved = earlier != m_pageOf.end();
    if (moved) {
        removeFrom(earlier->second, key);
        --m_size;
        writes.push_back(pageWrite(earlier->second));
    }
    m_pageOf[key] = last;
    if (moved && wantsCompaction()) return compact();
    return afterChange(std::move(writes));
}

template <typename Record>
PageWrites PagedQueue<Record>::erase(const std::vector<std::string>& keys)
{
    std::set<std::size_t> touched;
    for (const std::string& key : keys) {
        const auto found = m_pageOf.find(key);
        if (found == m_pageOf.end()) continue;
        removeFrom(found->second, key);
        touched.insert(found->second);
        m_pageOf.erase(found);
        --m_size;
    }
    Writes writes;
    for (std::size_t index : touched) writes.push_back(pageWrite(index));
    if (m_overlong) return afterChange(std::move(writes));
    if (wantsCompaction()) return compact();
    return writes;
}

template <typename Record>
PageWrites PagedQueue<Record>::clear()
{
    const std::size_t before = m_pages.size();
    m_pages.assign(1, Page());
    m_pageOf.clear();
    m_size = 0;
    m_overlong = false;
    Writes writes{pageWrite(0)};
    if (before > 1) writes.push_back(endMark(1));
    return writes;
}

template <typename Record>
void PagedQueue<Record>::withdraw(const std::string& key)
{
    const auto found = m_pageOf.find(key);
    if (found == m_pageOf.end()) return;
    removeFrom(found->second, key);
    m_pageOf.erase(found);
    --m_size;
}

template <typename Record>
bool PagedQueue<Record>::wantsCompaction() const
{
    const auto emptyPages = std::count_if(m_pages.begin(), m_pages.end(), [](const Page& p) { return p.empty(); });
    return m_pages.size() > 1 && std::size_t(emptyPages) * 2 >= m_pages.size();
}

template <typename Record>
typename PagedQueue<Record>::Packed PagedQueue<Record>::packed() const
{
    Packed packed;
    packed.pages.resize(1);
    for (std::size_t index = 0; index < m_pages.size(); ++index) {
        for (const Record& record : m_pages[index]) {
            if (packed.pages.back().size() >= kPageSize) packed.pages.emplace_back();
            const std::size_t to = packed.pages.size() - 1;
            packed.forward = packed.forward || to < index;
            packed.backward = packed.backward || to > index;
            packed.pages.back().push_back(record);
        }
    }
    return packed;
}

template <typename Record>
void PagedQueue<Record>::adopt(std::vector<Page> pages)
{
    m_pages = std::move(pages);
    for (std::size_t index = 0; index < m_pages.size(); ++index) {
        for (const Record& record : m_pages[index]) m_pageOf[QueueRecord<Record>::key(record)] = index;
    }
}

template <typename Record>
PageWrites PagedQueue<Record>::compact()
{
    const std::size_t before = m_pages.size();
    adopt(packed().pages);
    // Front to back: a record only ever moves to an earlier page, so each one
    // is stored in its old page or its new one at every step.
    Writes writes;
    for (std::size_t index = 0; index < m_pages.size(); ++index) writes.push_back(pageWrite(index));
    if (m_pages.size() < before) writes.push_back(endMark(m_pages.size()));
    return writes;
}

template <typename Record>
PageWrites PagedQueue<Record>::afterChange(Writes writes)
{
    if (!m_overlong) return writes;
    m_overlong = false;
    Packed layout = packed();
    if (!layout.backward) return compact();
    // Records moving both ways could be in neither page at some step: such
    // a chain (never written by this program) keeps its long pages.
    if (layout.forward) return writes;
    // Back to front, the new end first: a record only ever moves to a later
    // page, so each one is stored in its old page or its new one at every
    // step. The change's own writes are left out, as these cover it.
    adopt(std::move(layout.pages));
    Writes spread{endMark(m_pages.size())};
    for (std::size_t index = m_pages.size(); index-- > 0;) spread.push_back(pageWrite(index));
    return spread;
}

template class PagedQueue<AckRecord>;
template class PagedQueue<ScanRecord>;

} // namespace kamuro
