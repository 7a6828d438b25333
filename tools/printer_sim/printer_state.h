#pragma once
// What the stand-in printer is doing, as its status answers report it.

#include "core/enum_text.h"

namespace kamuro::printer_sim {

// One condition at a time: a test sets the fault it is about. `Silent` is a
// printer that takes jobs but answers no status query, as some ZPL printers
// do while out of media or with the head open.
enum class PrinterState { Ready, PaperOut, HeadOpen, Paused, RibbonOut, Jam, Silent };

} // namespace kamuro::printer_sim

namespace kamuro {

template <>
struct EnumWords<printer_sim::PrinterState> {
    using S = printer_sim::PrinterState;
    static constexpr std::array kWords{
        std::pair{S::Ready, std::string_view("ready")},          std::pair{S::PaperOut, std::string_view("paper-out")},
        std::pair{S::HeadOpen, std::string_view("head-open")},   std::pair{S::Paused, std::string_view("paused")},
        std::pair{S::RibbonOut, std::string_view("ribbon-out")}, std::pair{S::Jam, std::string_view("jam")},
        std::pair{S::Silent, std::string_view("silent")}};
};

} // namespace kamuro
