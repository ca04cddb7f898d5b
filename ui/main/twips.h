// SPDX-License-Identifier: MIT
#pragma once
// Window sizes and places are given in twips: 15 twips to a pixel at 96 dots per inch.

namespace kt26 {

constexpr int kTwipsPerPixel = 15;

constexpr int px(int twips) {
    return twips / kTwipsPerPixel;
}

} // namespace kt26
