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
    if (!cursor.holds(i, j)) return;
    const std::uint8_t cell = cursor.at(i, j);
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

namespace {

// The path of fineTuneProfile's traceback, in its order of tests; what a step does
// to the profile is the caller's. Returns true once the corner is reached, false
// when the walk needs the rows above the cursor's block.
template <typename InsertAt, typename MatchAt>
bool walkFineTuningPath(int& i, int& j, std::uint64_t& state, const DirectionCursor& cursor, InsertAt insertAt,
                        MatchAt matchAt) {
  for (;;) {
    if (i == 0 && j == 0) return true;
    if (i == 0) {
      insertAt(0, j - 1);
      --j;
      continue;
    }
    if (j == 0) {
      i = 0;  // vertical steps only, which leave the profile alone
      continue;
    }
    if (!cursor.holds(i, j)) return false;
    const std::uint8_t cell = cursor.at(i, j);
    if (state == kVerticalGap) {
      state = direction::verticalFrom(cell);
      --i;
    } else if (state == kHorizontalGap) {
      insertAt(i, j - 1);
      state = direction::horizontalFrom(cell);
      --j;
    } else if (state == kMatch) {
      matchAt(i - 1, j - 1);
      state = direction::matchFrom(cell);
      --i;
      --j;
    } else {
      unknownDirection();
    }
  }
}

}  // namespace

void FineTuneWalker::walk(const DirectionCursor& cursor) {
  done = walkFineTuningPath(
      i, j, state, cursor,
      [this](int position, int residue) { (*pending)[position] = residueColumn(codes[residue], sequenceIndex); },
      [this](int mainColumn, int residue) {
        changed = foldResidue(*P, mainColumn, codes[residue], sequenceIndex) || changed;
      });
}

void PathWalker::walk(const DirectionCursor& cursor) {
  for (;;) {
    if (i == 0 && j == 0) {
      done = true;
      return;
    }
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

void RecordingWalker::walk(const DirectionCursor& cursor) {
  done = walkFineTuningPath(
      i, j, state, cursor,
      [this](int position, int residue) { steps->push_back({FineTuneStep::Insertion, position, residue}); },
      [this](int mainColumn, int residue) { steps->push_back({FineTuneStep::Match, mainColumn, residue}); });
}

}  // namespace pelorine
