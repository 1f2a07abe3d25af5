// The four direction bits the fast fill keeps per cell in place of the reference's
// three state codes, and the end state of a fill, decided as the reference decides it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "align/FNW.hpp"

namespace pelorine {

// Four direction bits per interior cell (i, j), i, j >= 1:
//   bits 0-1  DM: 1 match, 2 vertical gap, 3 horizontal gap (never 0)
//   bit 2     DV is 1 (the vertical gap opened from the match state); clear: DV is 2
//   bit 3     DH is 1 (the horizontal gap opened from the match state); clear: DH is 3
// Boundary cells are not stored: row 0 holds 3 and column 0 holds 2 in all three.
// Two neighbouring entries of a lane share one byte, entry e in byte e / 2 of its
// lane (bits 0-3 when e is even, 4-7 when odd), lanes side by side as in the score
// rows: the directions are most of a sweep's memory, and of what it writes.
namespace direction {
constexpr std::uint8_t kMatchMask = 0x3;
constexpr std::uint8_t kVerticalOpened = 0x4;
constexpr std::uint8_t kHorizontalOpened = 0x8;

inline std::uint64_t matchFrom(std::uint8_t cell) { return cell & kMatchMask; }
inline std::uint64_t verticalFrom(std::uint8_t cell) { return (cell & kVerticalOpened) ? kMatch : kVerticalGap; }
inline std::uint64_t horizontalFrom(std::uint8_t cell) {
  return (cell & kHorizontalOpened) ? kMatch : kHorizontalGap;
}

// The bytes of one row of `entries` entries per lane, `lanes` lanes.
inline std::size_t rowBytes(std::size_t entries, std::size_t lanes) { return (entries + 1) / 2 * lanes; }

// The cell of entry e of lane `lane` in a row of `lanes` lanes.
inline std::uint8_t cellAt(const std::uint8_t* row, std::size_t entry, int lanes, int lane) {
  return static_cast<std::uint8_t>((row[(entry >> 1) * static_cast<std::size_t>(lanes) + lane] >> (4 * (entry & 1))) &
                                   0xF);
}
}  // namespace direction

// The end state from the three scores of the last cell, as the reference decides it.
inline std::uint64_t endStateOf(double eM, double eV, double eH) {
  if (eM >= eV && eM >= eH) return kMatch;
  if (eV >= eM && eV >= eH) return kVerticalGap;
  return kHorizontalGap;
}

}  // namespace pelorine
