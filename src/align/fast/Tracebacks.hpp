// The fast tracebacks: the walks of alignToProfile and fineTuneProfile over one
// lane's direction bits, resumable block by block, so that a sweep whose
// directions are kept in blocks gives the same path as one kept whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "align/ProfileEdits.hpp"
#include "align/fast/FastAligner.hpp"

namespace pelorine {

// Where lane k's direction bits of cell (i, j) sit in the block whose first filled
// row is rowBase. In a skewed sweep (skewWidth > 0) position j - 1 lies in the lane
// of its chunk, whose row i - 1 was filled at row i - 1 + lane, in groups of stride
// lanes; the walks move to earlier filled rows only, so a block is left for good.
struct DirectionCursor {
  const std::uint8_t* directions;
  int rowBase;
  int columns;
  int stride;
  int lane;
  int skewWidth = 0;
  int blockRows = 0;  // rows of each group's directions in a skewed sweep's block

  bool holds(int i, int j) const { return filledRow(i, j) >= rowBase; }
  std::uint8_t at(int i, int j) const {
    if (skewWidth == 0) {
      const std::size_t row = static_cast<std::size_t>(i - rowBase - 1);
      return direction::cellAt(directions + row * direction::rowBytes(columns, stride), j - 1, stride, lane);
    }
    // Lane `chunk` of all is lane chunk % stride of group chunk / stride, whose
    // directions follow those of the groups on its left.
    const int chunk = (j - 1) / skewWidth;
    const int entry = (j - 1) - chunk * skewWidth;
    const std::size_t row = static_cast<std::size_t>(chunk / stride) * blockRows + (i - 1 + chunk - rowBase);
    return direction::cellAt(directions + row * direction::rowBytes(skewWidth, stride), entry, stride,
                             chunk % stride);
  }

 private:
  int filledRow(int i, int j) const { return skewWidth == 0 ? i - 1 : i - 1 + (j - 1) / skewWidth; }
};

// The traceback of alignToProfile, resumable block by block. walk() returns once
// the lane is done or needs the rows above rowBase.
struct AlignWalker {
  int i = 0, j = 0;
  std::uint64_t state = 0;
  bool done = false;
  bool insertion = false;
  const std::int32_t* codes = nullptr;
  const std::string* alphabet = nullptr;
  std::string* reversed = nullptr;

  void walk(const DirectionCursor& cursor);
};

// A whole traceback, from the last cell to the corner: one move per step, with
// kMatch, kVerticalGap or kHorizontalGap as the step's kind. It gives both what
// alignToProfile writes (the text, or that an insertion is needed) and what
// fineTuneProfile folds, so a sweep against one profile serves both passes.
struct TracedPath {
  int rows = 0;    // main-profile rows: the walk starts at (rows, length)
  int length = 0;  // residues
  std::vector<std::uint8_t> moves;

  bool needsInsertion() const;
  // The aligned text (one character per main column), when no insertion is needed.
  void text(const std::int32_t* codes, const std::string& alphabet, std::string& out) const;
  // f(move, i, j) for every match (move kMatch: main column i, residue j) and
  // horizontal step (kHorizontalGap: pending position i, residue j), in the order
  // of the traceback, which is fineTuneProfile's.
  template <class F>
  void forEachFold(F f) const {
    int i = rows, j = length;
    for (const std::uint8_t move : moves) {
      if (move == kMatch) {
        f(kMatch, i - 1, j - 1);
        --i;
        --j;
      } else if (move == kVerticalGap) {
        --i;
      } else {
        f(kHorizontalGap, i, j - 1);
        --j;
      }
    }
  }
};

// Records one lane's whole traceback as a TracedPath.
struct PathWalker {
  int i = 0, j = 0;
  std::uint64_t state = 0;
  bool done = false;
  TracedPath* path = nullptr;

  void walk(const DirectionCursor& cursor);
};

}  // namespace pelorine
