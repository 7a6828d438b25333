#pragma once
// A text-keyed map that remembers insertion order, for the engine's maps
// that drop their oldest entries at a limit ("prints", "written").
// Assigning to an existing key keeps its place; `moveToBack` makes it the
// newest.

#include <cstddef>
#include <list>
#include <string>
#include <unordered_map>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/records.h"

namespace kamuro {

class OrderedMap {
public:
    // The index points into the list: a moved map keeps both (the list's
    // nodes change owner, not place), a copied one would point into the
    // original's list, so copies are not made.
    OrderedMap() = default;
    OrderedMap(OrderedMap&&) = default;
    OrderedMap& operator=(OrderedMap&&) = default;
    OrderedMap(const OrderedMap&) = delete;
    OrderedMap& operator=(const OrderedMap&) = delete;

    const std::string* find(const std::string& key) const
    {
        const auto found = m_index.find(key);
        return found == m_index.end() ? nullptr : &found->second->second;
    }

    void set(const std::string& key, std::string value)
    {
        if (const auto found = m_index.find(key); found != m_index.end()) {
            found->second->second = std::move(value);
            return;
        }
        m_items.emplace_back(key, std::move(value));
        m_index.emplace(key, std::prev(m_items.end()));
    }

    void erase(const std::string& key)
    {
        if (const auto found = m_index.find(key); found != m_index.end()) {
            m_items.erase(found->second);
            m_index.erase(found);
        }
    }

    // Removes the key (if present) and adds it as the newest entry.
    void setNewest(const std::string& key, std::string value)
    {
        erase(key);
        set(key, std::move(value));
    }

    void dropOldestBeyond(std::size_t limit)
    {
        while (m_items.size() > limit) {
            m_index.erase(m_items.front().first);
            m_items.pop_front();
        }
    }

    // Drops the oldest entries until the values' bytes together are at most
    // `limit`.
    void dropOldestBeyondBytes(std::size_t limit)
    {
        std::size_t bytes = 0;
        for (const auto& item : m_items) bytes += item.second.size();
        while (bytes > limit) {
            bytes -= m_items.front().second.size();
            m_index.erase(m_items.front().first);
            m_items.pop_front();
        }
    }

    std::size_t size() const { return m_items.size(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

    // A JSON object in insertion order; values are texts.
    nlohmann::ordered_json toJson() const
    {
        nlohmann::ordered_json object = nlohmann::ordered_json::object();
        // Keys are unique here, so append without the map's linear search
        // for an existing key (which would make 5000 entries quadratic).
        auto& members = static_cast<nlohmann::ordered_json::object_t::Container&>(
            object.get_ref<nlohmann::ordered_json::object_t&>());
        members.reserve(m_items.size());
        for (const auto& [key, value] : m_items) members.emplace_back(key, value);
        return object;
    }
    // The same object as compact JSON text. Values made only of characters
    // that JSON never escapes (Base64, hex digests) are copied as they are,
    // which keeps saving 20 printer files cheap.
    std::string toJsonText() const
    {
        std::size_t size = 2;
        for (const auto& [key, value] : m_items) size += key.size() + value.size() + 6;
        std::string text;
        text.reserve(size);
        text += '{';
        for (const auto& [key, value] : m_items) {
            if (text.size() > 1) text += ',';
            text += compactJson(Json(key));
            text += ':';
            if (needsNoEscape(value)) {
                text += '"';
                text += value;
                text += '"';
            } else {
                text += compactJson(Json(value));
            }
        }
        return text + "}";
    }

    // Members whose value is not a text are skipped; a non-object gives an
    // empty map.
    static OrderedMap fromJson(const nlohmann::ordered_json& value)
    {
        OrderedMap map;
        if (!value.is_object()) return map;
        for (const auto& [key, item] : value.items()) {
            if (item.is_string()) map.set(key, item.get<std::string>());
        }
        return map;
    }

private:
    static bool needsNoEscape(const std::string& value)
    {
        for (unsigned char c : value) {
            if (c < 0x20 || c >= 0x7f || c == '"' || c == '\\') return false;
        }
        return true;
    }

    std::list<std::pair<std::string, std::string>> m_items;
    std::unordered_map<std::string, std::list<std::pair<std::string, std::string>>::iterator> m_index;
};

} // namespace kamuro
