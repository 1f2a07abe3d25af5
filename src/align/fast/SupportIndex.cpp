/*
 * Keeps a bit table with one row per sequence, in which a column's id, not its index, picks its
 * group of bits. build() sizes the rows with ids to spare and copies the supporters in through
 * add(). insertColumn() hands out the next id and has growTo() widen the rows when the spare ids
 * run out, so it may only follow a build() that returned true.
 */
#include "align/fast/SupportIndex.hpp"

#include <algorithm>
#include <cassert>
#include <new>

namespace pelorine {

bool SupportIndex::build(const Profile& P, int sequences, std::size_t maxBytes) {
  clear();
  const int columns = static_cast<int>(P.columns.size());
  // Room for a fifth more columns before the rows are laid out again.
  const int capacity = columns + columns / 5 + 64;
  // Rounded up to whole words: 100 columns give capacity 184, thus 1472 bits or 23 words per
  // sequence.
  const std::size_t words = (static_cast<std::size_t>(capacity) * kCodeBits + 63) / 64;
  // The product is taken in double, so a huge request is refused here instead of wrapping round in
  // integer arithmetic.
  if (sequences <= 0 || static_cast<double>(words) * 8.0 * sequences > static_cast<double>(maxBytes)) return false;
  for (const Column& column : P.columns)
    for (const auto& entry : column.sites)
      if (entry.first < 0 || entry.first >= static_cast<int>(kCodeBits)) return false;
  try {
    bits_.assign(words * static_cast<std::size_t>(sequences), 0);
  } catch (const std::bad_alloc&) {
    clear();  // the folds ask the supporter maps instead
    return false;
  }
  sequences_ = sequences;
  capacity_ = capacity;
  words_ = words;
  ids_.resize(static_cast<std::size_t>(columns));
  for (int i = 0; i < columns; ++i) ids_[static_cast<std::size_t>(i)] = i;
  nextId_ = columns;
  built_ = true;
  for (int i = 0; i < columns; ++i)
    for (const auto& [code, site] : P.columns[static_cast<std::size_t>(i)].sites)
      for (const auto& supporter : site.supporters)
        if (supporter.first >= 0 && supporter.first < sequences) add(supporter.first, i, code);
  return true;
}

void SupportIndex::clear() {
  built_ = false;
  ids_.clear();
  bits_.clear();
  bits_.shrink_to_fit();
  words_ = 0;
  capacity_ = 0;
  nextId_ = 0;
}

void SupportIndex::growTo(int ids) {
  const int capacity = std::max(ids, capacity_ + capacity_ / 2 + 64);
  const std::size_t words = (static_cast<std::size_t>(capacity) * kCodeBits + 63) / 64;
  // A wider row moves the start of every later row, so the rows are copied one by one; the new
  // ids' bits stay zero at each row's end.
  std::vector<std::uint64_t> bits(words * static_cast<std::size_t>(sequences_), 0);
  for (int s = 0; s < sequences_; ++s)
    std::copy_n(bits_.begin() + static_cast<std::ptrdiff_t>(words_ * static_cast<std::size_t>(s)), words_,
                bits.begin() + static_cast<std::ptrdiff_t>(words * static_cast<std::size_t>(s)));
  bits_.swap(bits);
  words_ = words;
  capacity_ = capacity;
}

void SupportIndex::insertColumn(int position, int sequence, int code) {
  assert(built_ && position >= 0 && position <= static_cast<int>(ids_.size()));
  if (nextId_ >= capacity_) growTo(nextId_ + 1);
  // Only the ids shift, not the bits: inserting at 1 into ids 0, 1, 2 gives 0, 3, 1, 2.
  ids_.insert(ids_.begin() + position, nextId_++);
  add(sequence, position, code);
}

}  // namespace pelorine
