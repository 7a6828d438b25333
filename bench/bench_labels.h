#pragma once
// Fixtures for the benchmarks: the realistic part label of tests/data and a
// job of many different labels made from it.

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "render/label_layout.h"

namespace kamuro::bench {

inline LabelLayout fixture(const std::string& name)
{
    std::ifstream in(std::string(KAMURO_TEST_DATA) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return layoutFromJson(nlohmann::ordered_json::parse(text.str()));
}

// `count` different 58 x 40 labels: each with its own numbers in every text
// line and its own barcode and QR data.
inline std::vector<LabelLayout> differentLabels(int count)
{
    const LabelLayout base = fixture("part_label_58x40.json");
    std::vector<LabelLayout> labels;
    labels.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        LabelLayout label = base;
        const std::string n = std::to_string(100000 + i);
        for (LabelPrimitive& primitive : label.prims)
            if (auto* text = std::get_if<TextPrim>(&primitive)) text->s += " " + n.substr(3);
        label.codes.bar->data = "KMR" + n + "0312";
        label.codes.qr->data = "https://kamuro.ru/kamuro/app/?p=KMR" + n;
        labels.push_back(std::move(label));
    }
    return labels;
}

} // namespace kamuro::bench
