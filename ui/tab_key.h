#pragma once
// The six tabs of the main screen, in their order.

#include <array>

namespace kamuro::ui {

enum class TabKey { Jobs, Printers, Machines, Scan, View, About };

struct TabInfo {
    TabKey key;
    const char* id;    // "jobs", "printers", ...
    const char* label; // the tab's text
};

inline constexpr std::array<TabInfo, 6> kTabs{{
    {TabKey::Jobs, "jobs", "Задания"},
    {TabKey::Printers, "printers", "Принтеры"},
    {TabKey::Machines, "machines", "Станки"},
    {TabKey::Scan, "scan", "Сканер"},
    {TabKey::View, "view", "Просмотр файла"},
    {TabKey::About, "about", "О программе"},
}};

inline constexpr int tabIndex(TabKey key) { return static_cast<int>(key); }

} // namespace kamuro::ui
