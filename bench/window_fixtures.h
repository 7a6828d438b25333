#pragma once
// What the in-process window benchmarks share: a storage file of a paired
// PC with a full journal, for SimulatedHost, and ZPL files of part labels.

#include <string>
#include <vector>

#include <QFile>
#include <QString>

#include <nlohmann/json.hpp>

#include "printer/printer_file.h"
#include "render/fonts.h"
#include "render/part_label.h"

namespace kamuro::bench {

// `count` journal entries of every status and kind, newest first.
inline nlohmann::ordered_json journal(int count)
{
    using Json = nlohmann::ordered_json;
    const char* const kStatuses[] = {"done", "failed", "done", "failed"};
    Json entries = Json::array();
    for (int i = 0; i < count; ++i) {
        const bool labels = i % 3 != 0;
        Json entry{{"id", "job-" + std::to_string(i)},
                   {"kind", labels ? "labels" : "files"},
                   {"target", "p1"},
                   {"targetName", labels ? "Zebra ZD421 у распила" : "Станок ЧПУ Homag"},
                   {"title", "Заказ " + std::to_string(1000 + i) + " — корпус шкафа"},
                   {"by", "Ольга"},
                   {"sentAt", "2026-12-13T09:00:00.000Z"},
                   {"status", kStatuses[i % 4]},
                   {"detail", "12 этикеток · ZPL 203 dpi → Zebra ZD421 у распила, очередь \\\\ЦЕХ-1\\Zebra"},
                   {"at", "2026-12-13T09:00:00.000Z"},
                   {"test", false}};
        if (i % 8 == 1) entry["uncertain"] = true;
        if (i % 8 == 3 && !labels) {
            entry["conflicts"] = Json::array(
                {{{"path", "D:\\CNC\\a.mpr"}, {"dir", "D:\\CNC"}, {"name", "a.mpr"}, {"sha", std::string(64, 'a')}}});
        }
        entries.push_back(entry);
    }
    return entries;
}

// Writes SimulatedHost's storage file at `path`: a PC paired to an
// unreachable portal, with a journal of `entries` entries.
inline void writePairedStorage(const QString& path, int entries)
{
    using Json = nlohmann::ordered_json;
    const Json link{{"server", "http://127.0.0.1:9/"},
                    {"deviceId", "d1"},
                    {"deviceName", "ЦЕХ-1"},
                    {"workspace", {{"name", "Цех"}}}};
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(QByteArray::fromStdString(Json{{"kamuro-cex:link", link.dump()},
                                              {"kamuro-cex:key", "d1.key"},
                                              {"kamuro-cex:supportWa", Json("79001234567").dump()},
                                              {"kamuro-cex:journal", journal(entries).dump()}}
                                             .dump()));
}

// A ZPL file of `count` 58 x 40 test labels at 203 dpi, numbered from `first`.
inline std::string zplLabels(int count, int first = 100)
{
    PrinterProfile profile;
    profile.lang = PrinterLanguage::Zpl;
    std::vector<LabelLayout> layouts;
    for (int i = 0; i < count; ++i)
        layouts.push_back(testLabel("58x40", loadLabelFonts(), "0087x" + std::to_string(first + i) + "x1"));
    return buildPrinterFile(layouts, profile, loadLabelFonts());
}

} // namespace kamuro::bench
