#pragma once
// The command languages a label printer speaks.

#include "core/enum_text.h"

namespace kamuro {

enum class PrinterLanguage { Zpl, Tspl, Ezpl };
template <>
struct EnumWords<PrinterLanguage> {
    static constexpr std::array kWords{std::pair{PrinterLanguage::Zpl, std::string_view("zpl")},
                                       std::pair{PrinterLanguage::Tspl, std::string_view("tspl")},
                                       std::pair{PrinterLanguage::Ezpl, std::string_view("ezpl")}};
};

} // namespace kamuro
