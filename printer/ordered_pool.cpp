#include "printer/ordered_pool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace kamuro {

namespace {

// Items made ahead of the one being taken, at most: what waits in memory
// stays a few labels, whichever thread the system lets run.
constexpr std::size_t kAhead = 8;

// One item: made by whichever thread claimed its number, then waited for.
struct Slot {
    std::string item;
    std::exception_ptr failure;
    std::atomic<bool> ready{false};
};

// The shared state of one makeInOrder call.
class OrderedPool {
public:
    OrderedPool(std::size_t count, const std::function<std::string(std::size_t)>& make) : m_slots(count), m_make(make)
    {
    }

    // A helper thread: makes items while there are any, never more than
    // kAhead beyond the one being taken.
    void help()
    {
        for (;;) {
            const std::size_t taken = m_taken.load(std::memory_order_acquire);
            if (m_stop.load(std::memory_order_relaxed)) return;
            std::size_t i = 0;
            if (claim(i, taken + kAhead))
                make(i);
            else if (m_next.load(std::memory_order_relaxed) >= m_slots.size())
                return;
            else
                waitUntil([&] { return m_taken.load(std::memory_order_acquire) != taken; });
        }
    }

    // Item i on the calling thread: made here while it is not ready and
    // another one may be, else waited for. Throws its failure.
    std::string take(std::size_t i)
    {
        Slot& slot = m_slots[i];
        std::size_t other = 0;
        while (!slot.ready.load(std::memory_order_acquire)) {
            if (claim(other, i + kAhead))
                make(other);
            else
                waitUntil([&] { return slot.ready.load(std::memory_order_acquire); });
        }
        if (slot.failure) std::rethrow_exception(slot.failure);
        std::string item = std::move(slot.item);
        m_taken.store(i + 1, std::memory_order_release);
        announce();
        return item;
    }

    void stop()
    {
        m_stop.store(true, std::memory_order_relaxed);
        m_taken.fetch_add(1, std::memory_order_release); // wakes waiting helpers
        announce();
    }

private:
    // The next unclaimed number if it lies below `limit`.
    bool claim(std::size_t& i, std::size_t limit)
    {
        limit = std::min(limit, m_slots.size());
        std::size_t next = m_next.load(std::memory_order_relaxed);
        while (next < limit)
            if (m_next.compare_exchange_weak(next, next + 1, std::memory_order_relaxed)) {
                i = next;
                return true;
            }
        return false;
    }

    void make(std::size_t i)
    {
        Slot& slot = m_slots[i];
        try {
            slot.item = m_make(i);
        } catch (...) {
            slot.failure = std::current_exception();
        }
        slot.ready.store(true, std::memory_order_release);
        announce();
    }

    // Waiting goes through a mutex and a condition variable, not
    // std::atomic::wait: libstdc++ 12 without futexes (the Windows build)
    // can miss a notify there and sleep for ever. A waiter tests its
    // condition under the mutex, and announce() takes the mutex before
    // notifying, so no change slips between the test and the sleep.
    template <typename Condition>
    void waitUntil(Condition holds)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, holds);
    }

    // Something a waiter may wait for has changed (an item made or taken, a stop).
    void announce()
    {
        {
            std::lock_guard lock(m_mutex);
        }
        m_changed.notify_all();
    }

    std::vector<Slot> m_slots;
    const std::function<std::string(std::size_t)>& m_make;
    std::atomic<std::size_t> m_next{0};  // the first number nobody has claimed
    std::atomic<std::size_t> m_taken{0}; // items handed over (moved on by stop)
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

} // namespace

void makeInOrder(std::size_t count, int threads, const std::function<std::string(std::size_t)>& make,
                 const std::function<void(std::string&&)>& take)
{
    OrderedPool pool(count, make);
    std::vector<std::jthread> helpers;
    const std::size_t helperCount = std::min<std::size_t>(threads > 1 ? threads - 1 : 0, count > 0 ? count - 1 : 0);
    for (std::size_t t = 0; t < helperCount; ++t) helpers.emplace_back([&pool] { pool.help(); });
    try {
        for (std::size_t i = 0; i < count; ++i) take(pool.take(i));
    } catch (...) {
        // The helpers finish the item in hand and are joined before the
        // failure leaves: nothing runs on after the call.
        pool.stop();
        helpers.clear();
        throw;
    }
}

int labelThreads() { return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u)); }

} // namespace kamuro
