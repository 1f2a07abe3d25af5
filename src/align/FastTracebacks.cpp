/*
 * Walks tracebacks from cell (i, j) back to the corner, turning direction bytes into an aligned
 * text, edits to profile P, or a list of recorded steps. Each walk starts from the i, j and state
 * the walker already holds and returns either at the corner or at the cursor's rowBase. The three
 * walkers read the same cells in the same order and differ in what they do at a horizontal step:
 * AlignWalker stops there, the other two carry on.
 */
#include "align/FastTracebacks.hpp"

#include "sequence/FatalError.hpp"

namespace pelorine {

namespace {

[[noreturn]] void unknownDirection() { throw FatalError("Unknown Direction!\n", Stream::Out); }

}  // namespace

// The text grows from the last main column to the first, so it is backwards when the walk ends.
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
    // Row rowBase is not read through this cursor. Returning with done still unset, and i, j and
    // state kept, lets a later call go on from the same cell.
    if (i == cursor.rowBase) return;
    const std::uint8_t cell = cursor.at(i, j);
    if (state == kVerticalGap) {
      reversed->push_back('-');
      state = direction::verticalFrom(cell);
      --i;
    } else if (state == kHorizontalGap) {
      // One residue against a gap settles the answer, so the rest of the path is not traced.
      insertion = true;
      done = true;
      return;
    } else if (state == kMatch) {
      const int code = codes[j - 1];
      if (code < 0 || static_cast<std::size_t>(code) >= alphabet->size()) {
        throw FatalError("Error: residue code " + std::to_string(code) + " has no letter in the alphabet \"" +
                         *alphabet + "\"\n");
      }
      reversed->push_back((*alphabet)[static_cast<std::size_t>(code)]);
      state = direction::matchFrom(cell);
      --i;
      --j;
    } else {
      unknownDirection();
    }
  }
}

void FineTuneWalker::fold(int mainColumn, const Column& residue) {
  for (const auto& [code, site] : residue.sites) {
    if (P->hasResidue(mainColumn, code)) {
      // A sequence already supporting this Site adds nothing, so its weight is not counted twice.
      if (!P->isSupporter(mainColumn, code, sequenceIndex)) P->addSupport(mainColumn, code, 1, sequenceIndex);
    } else {
      Site fresh;
      fresh.weight = 1;
      fresh.supporters[sequenceIndex] = 1;
      P->columns[mainColumn].siteFor(code) = fresh;
    }
  }
}

void FineTuneWalker::walk(const DirectionCursor& cursor) {
  for (;;) {
    if (i == 0 && j == 0) {
      done = true;
      return;
    }
    if (i == 0) {
      (*pending)[0] = Q->columns[j - 1];
      --j;
      continue;
    }
    if (j == 0) {
      i = 0;  // vertical steps only, which leave the profile alone
      continue;
    }
    if (i == cursor.rowBase) return;
    const std::uint8_t cell = cursor.at(i, j);
    if (state == kVerticalGap) {
      state = direction::verticalFrom(cell);
      --i;
    } else if (state == kHorizontalGap) {
      (*pending)[i] = Q->columns[j - 1];
      // A run at one row overwrites its pending entry: j = 5, 4, 3 leaves Q's column 2.
      state = direction::horizontalFrom(cell);
      --j;
    } else if (state == kMatch) {
      fold(i - 1, Q->columns[j - 1]);
      state = direction::matchFrom(cell);
      --i;
      --j;
    } else {
      unknownDirection();
    }
  }
}

void RecordingWalker::walk(const DirectionCursor& cursor) {
  for (;;) {
    if (i == 0 && j == 0) {
      done = true;
      return;
    }
    if (i == 0) {
      // Steps are stored last first, with zero-based residue indices: j = 4 records residue 3.
      steps->push_back({FineTuneStep::Insertion, 0, j - 1});
      --j;
      continue;
    }
    if (j == 0) {
      i = 0;
      continue;
    }
    if (i == cursor.rowBase) return;
    const std::uint8_t cell = cursor.at(i, j);
    if (state == kVerticalGap) {
      state = direction::verticalFrom(cell);
      --i;
    } else if (state == kHorizontalGap) {
      steps->push_back({FineTuneStep::Insertion, i, j - 1});
      state = direction::horizontalFrom(cell);
      --j;
    } else if (state == kMatch) {
      steps->push_back({FineTuneStep::Match, i - 1, j - 1});
      state = direction::matchFrom(cell);
      --i;
      --j;
    } else {
      unknownDirection();
    }
  }
}

}  // namespace pelorine
