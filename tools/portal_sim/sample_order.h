#pragma once
// The one order the stand-in portal knows from the start: order 12, a
// wardrobe of eight part labels, and its box. The scan table answers for
// these codes and the demo prints labels of the same parts, so a label
// printed in the demo scans back as a counted part.

#include <string>
#include <vector>

namespace kamuro::portal_sim {

inline constexpr int kSampleOrderNumber = 12;

struct SamplePart {
    std::string code; // the workspace's template "{order:4}x{part:3}x{qty}"
    int pos = 0;      // label position within the order, 1-based
    std::string name;
    double L = 0, W = 0, T = 0; // mm
    int piece = 1, qty = 1;     // which of qty identical parts
};

struct SampleBox {
    std::string raw;  // the scanned text
    std::string code; // the box's code as the portal answers it
};

// Positions 1 ... 8 of order 12, in position order.
const std::vector<SamplePart>& sampleParts();
const std::vector<SampleBox>& sampleBoxes();

} // namespace kamuro::portal_sim
