#pragma once
// The data mask of a level-M QR Code symbol: which modules the masks touch,
// the eight mask patterns, the penalty score that ranks them and the choice
// of the best one. The scoring is qrcodegen's, rule for rule, so the mask
// chosen here is the one the generator's automatic choice would make.
//
// Symbols are row-major, one byte per module: 1 = dark, 0 = light.

#include <array>
#include <cstdint>
#include <vector>

#include "qr_symbol.h"

namespace kamuro::qr {

// Per module of a version (row-major): bit m set where mask m inverts it,
// 0 on the function modules. Worked out once per version.
const std::vector<std::uint8_t>& maskedRegion(int version);

// Whether mask pattern `mask` (0..7) inverts the module at row `row`,
// column `col` of the encoding region.
bool maskInverts(int mask, int row, int col);

// Penalty score of a finished symbol of `n` modules per side: N1 (runs of
// five or more same-coloured modules in a row or column), N2 (2x2 blocks of
// one colour), N3 (1:1:3:1:1 finder-like patterns with four light modules
// on one side, the light zone around the symbol counting as light) and N4
// (deviation of the dark share from one half).
long penaltyScore(const std::vector<std::uint8_t>& symbol, int n);

// The scores of the eight masks for `symbol`, a level-M symbol of `version`
// drawn with mask `drawnMask`: each is the score of the symbol under that
// mask with its own format information.
std::array<long, 8> maskPenalties(const std::vector<std::uint8_t>& symbol, int version, int drawnMask);

// Redraws `symbol` (as for maskPenalties) under the mask with the lowest
// score, the lowest-numbered one on a tie, and returns that mask.
int applyBestMask(std::vector<std::uint8_t>& symbol, int version, int drawnMask);

} // namespace kamuro::qr
