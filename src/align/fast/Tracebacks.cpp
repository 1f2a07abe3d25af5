/*
 * Walks direction bytes back from the last cell towards the corner. AlignWalker writes the aligned
 * text in reverse and stops at the first insertion, while PathWalker records every move, from
 * which TracedPath can later rebuild the text. Both keep i, j and state between calls, so a walk
 * that reaches an earlier block returns and resumes there once given that block's cursor.
 */
#include "align/fast/Tracebacks.hpp"

#include "sequence/FatalError.hpp"

namespace pelorine {

namespace {

[[noreturn]] void unknownDirection() { throw FatalError("Unknown Direction!\n", Stream::Out); }

}  // namespace

void AlignWalker::walk(const DirectionCursor& cursor) {
  for (;;) {
    if (i == 0) {
      // Residues left over at the top row always need an insertion.
      insertion = j != 0;
      done = true;
      return;
    }
    if (j == 0) {
      // The sequence is used up: every remaining main column is a gap, whatever
      // the state says.
      reversed->append(static_cast<std::size_t>(i), '-');
      i = 0;
      continue;
    }
    // Tested after both edges, since row 0 and column 0 have no direction byte to look up.
    if (!cursor.holds(i, j)) return;
    const std::uint8_t cell = cursor.at(i, j);
    // The state fixes the move out of this cell, and the byte then gives the state for the next
    // one.
    if (state == kVerticalGap) {
      reversed->push_back('-');
      state = direction::verticalFrom(cell);
      --i;
    } else if (state == kHorizontalGap) {
      insertion = true;
      done = true;
      return;
    } else if (state == kMatch) {
      reversed->push_back(letterOf(codes[j - 1], *alphabet));
      state = direction::matchFrom(cell);
      --i;
      --j;
    } else {
      unknownDirection();
    }
  }
}

void PathWalker::walk(const DirectionCursor& cursor) {
  for (;;) {
    if (i == 0 && j == 0) {
      done = true;
      return;
    }
    // The top row does not end this walk: the residues left over become horizontal moves until j
    // is 0 too.
    if (i == 0) {
      path->moves.push_back(static_cast<std::uint8_t>(kHorizontalGap));
      --j;
      continue;
    }
    if (j == 0) {
      path->moves.insert(path->moves.end(), static_cast<std::size_t>(i), static_cast<std::uint8_t>(kVerticalGap));
      i = 0;
      continue;
    }
    if (!cursor.holds(i, j)) return;
    const std::uint8_t cell = cursor.at(i, j);
    if (state == kVerticalGap) {
      path->moves.push_back(static_cast<std::uint8_t>(kVerticalGap));
      state = direction::verticalFrom(cell);
      --i;
    } else if (state == kHorizontalGap) {
      path->moves.push_back(static_cast<std::uint8_t>(kHorizontalGap));
      state = direction::horizontalFrom(cell);
      --j;
    } else if (state == kMatch) {
      path->moves.push_back(static_cast<std::uint8_t>(kMatch));
      state = direction::matchFrom(cell);
      --i;
      --j;
    } else {
      unknownDirection();
    }
  }
}

bool TracedPath::needsInsertion() const {
  for (const std::uint8_t move : moves)
    if (move == kHorizontalGap) return true;
  return false;
}

// Vertical moves only step over a dash already in place. With 3 rows, 2 residues and the moves
// match, vertical, match, the text is the first residue, a dash, the second residue. A horizontal
// move would drop its residue, hence the need to ask needsInsertion() first.
void TracedPath::text(const std::int32_t* codes, const std::string& alphabet, std::string& out) const {
  out.assign(static_cast<std::size_t>(rows), '-');
  int i = rows, j = length;
  for (const std::uint8_t move : moves) {
    if (move == kMatch) {
      out[static_cast<std::size_t>(i - 1)] = letterOf(codes[j - 1], alphabet);
      --i;
      --j;
    } else if (move == kVerticalGap) {
      --i;
    } else {
      --j;
    }
  }
}

}  // namespace pelorine
