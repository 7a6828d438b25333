#include "tools/portal_sim/sample_order.h"

namespace kamuro::portal_sim {

const std::vector<SamplePart>& sampleParts()
{
    //                          code          pos  name             L    W    T  piece qty
    static const std::vector<SamplePart> kParts = {
        {"0012x001x1", 1, "Боковина", 720, 560, 16, 1, 2},     {"0012x001x2", 2, "Боковина", 720, 560, 16, 2, 2},
        {"0012x002x1", 3, "Крышка", 800, 560, 16, 1, 1},       {"0012x003x1", 4, "Дно", 800, 560, 16, 1, 1},
        {"0012x004x1", 5, "Полка", 768, 540, 16, 1, 2},        {"0012x004x2", 6, "Полка", 768, 540, 16, 2, 2},
        {"0012x005x1", 7, "Задняя стенка", 796, 716, 3, 1, 1}, {"0012x006x1", 8, "Фасад", 716, 396, 16, 1, 1},
    };
    return kParts;
}

const std::vector<SampleBox>& sampleBoxes()
{
    static const std::vector<SampleBox> kBoxes = {
        {"0012xB7", "B-7"},
    };
    return kBoxes;
}

} // namespace kamuro::portal_sim
