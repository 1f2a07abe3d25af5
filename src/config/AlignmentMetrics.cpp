#include "config/AlignmentMetrics.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <utility>

#include "identity/IdentityCounts.hpp"
#include "sequence/Alphabet.hpp"
#include "sequence/FastaReader.hpp"
#include "sequence/FastaRecords.hpp"
#include "sequence/FatalError.hpp"
#include "sequence/InputText.hpp"
#include "sequence/MessageText.hpp"
#include "sequence/StartingAlignment.hpp"

namespace pelorine {
namespace {

// T and U are one base, as the run scores them, so a column of both is identical.
std::string sameBaseForTAndU(std::string row) {
  std::replace(row.begin(), row.end(), 'U', 'T');
  return row;
}

std::int32_t residueCount(const std::string& row) {
  return static_cast<std::int32_t>(row.size() - static_cast<std::size_t>(std::count(row.begin(), row.end(), kGap)));
}

std::string recordLabel(std::size_t index, const std::string& name) {
  return "record " + std::to_string(index + 1) + " (" + citedText(name) + ")";
}

// Which record leaves the measure without a value, and why: a lone record has no
// pair, and a row without residues divides by its residue count (an empty first row
// also by its length). One such record is enough, however many others have residues,
// so the words say that it alone stops the estimate and what the user can do.
std::string unmeasurableRecord(const std::vector<std::string>& rows, const std::vector<std::string>& names) {
  if (rows.size() == 1) {
    return recordLabel(0, names[0]) +
           " is its only record; estimation needs at least two aligned sequences, each with residues";
  }
  const char* const consequence =
      ", so its identity with the other records cannot be measured, and the penalties are estimated from the mean "
      "identity over all pairs of records; give that record its residues or remove it from both files (or set the "
      "penalties with -q -w -e -r -f -c)";
  for (std::size_t k = 0; k < rows.size(); ++k) {
    if (rows[k].empty()) return recordLabel(k, names[k]) + " has an empty row" + consequence;
    if (residueCount(rows[k]) == 0) return recordLabel(k, names[k]) + " has only gaps" + consequence;
  }
  return std::string();
}

// What a measure was taken from: the estimation mode measures the same starting
// alignment in every run, and only its bytes say whether it is still the same; records
// given in memory have no bytes, and are known by themselves.
struct Measured {
  // The bytes, shared with the reading, not copied.
  std::shared_ptr<const std::string> text;
  bool inMemory = false;
  bool hasHeader = false;
  std::vector<FastaRecord> records;

  Measured() = default;
  explicit Measured(const StartingAlignment& alignment) : inMemory(alignment.inMemory) {
    if (!inMemory) {
      text = alignment.text;
      return;
    }
    hasHeader = alignment.hasHeader;
    records = alignment.records;
  }

  bool isOf(const StartingAlignment& alignment) const {
    if (inMemory != alignment.inMemory) return false;
    if (!inMemory) return *text == *alignment.text;
    return hasHeader == alignment.hasHeader && records == alignment.records;
  }

  std::size_t bytes() const {
    std::size_t size = text != nullptr ? text->size() : 0;
    for (const FastaRecord& record : records) size += record.name.size() + record.text.size();
    return size;
  }
};

struct Measure {
  Measured input;
  double meanIdentity;
  std::string unmeasurableBecause;
};
constexpr std::size_t kKeptTextBytes = std::size_t{64} << 20;
constexpr std::size_t kKeptTexts = 16;

}  // namespace

// Newest first. Older texts are kept while they are few and take little memory
// beside the newest.
struct AlignmentMeasures::Kept {
  std::deque<Measure> measures;
  std::size_t textsCounted = 0;
};

AlignmentMeasures::AlignmentMeasures() : kept_(std::make_unique<Kept>()) {}
AlignmentMeasures::~AlignmentMeasures() = default;
std::size_t AlignmentMeasures::textsCounted() const { return kept_->textsCounted; }

class AlignmentMeasuresAccess {
 public:
  static AlignmentMeasures::Kept& current() { return *MeasuresInUse::current().kept_; }
};

namespace {

std::deque<Measure>& measuresTaken() { return AlignmentMeasuresAccess::current().measures; }

const Measure* measureOf(const StartingAlignment& alignment) {
  for (const Measure& measure : measuresTaken()) {
    if (measure.input.isOf(alignment)) return &measure;
  }
  return nullptr;
}

void keepMeasure(Measured input, double meanIdentity, const std::string& unmeasurableBecause) {
  std::deque<Measure>& measures = measuresTaken();
  measures.push_front(Measure{std::move(input), meanIdentity, unmeasurableBecause});
  std::size_t bytes = 0;
  std::size_t kept = 0;
  while (kept < std::min(measures.size(), kKeptTexts) &&
         (kept == 0 || bytes + measures[kept].input.bytes() <= kKeptTextBytes)) {
    bytes += measures[kept].input.bytes();
    ++kept;
  }
  measures.resize(kept);
}

}  // namespace

struct AlignmentMetrics::Pending {
  Measured input;
};

AlignmentMetrics::AlignmentMetrics(const std::string& alignmentFile)
    : AlignmentMetrics(alignmentFile, Counting::Later) {
  count();
}

AlignmentMetrics::~AlignmentMetrics() = default;

AlignmentMetrics::AlignmentMetrics(const std::string& alignmentFile, Counting)
    : AlignmentMetrics(*readStartingAlignment(alignmentFile, "starting alignment file"), Counting::Later) {}

AlignmentMetrics::AlignmentMetrics(const StartingAlignment& alignment, Counting) {
  const std::string& alignmentFile = alignment.file;
  if (!alignment.opened()) {
    // Nothing to measure; estimating from no alignment would only give NaN penalties.
    throw FileNotOpened(" Unable to open file: " + alignmentFile + " for reading.", Stream::Err);
  }
  if (const Measure* known = measureOf(alignment)) {
    meanIdentity = known->meanIdentity;
    unmeasurableBecause = known->unmeasurableBecause;
    return;
  }
  // Without a header line the text has no record name to go with it.
  if (!alignment.hasHeader) {
    throw FatalError(
        "Error: starting alignment file " + alignmentFile + " holds no FASTA record: no line starts with '>' or ';'.\n",
        Stream::Err);
  }
  std::vector<std::string> names;
  std::vector<std::string> rows;
  names.reserve(alignment.records.size());
  rows.reserve(alignment.records.size());
  for (const FastaRecord& record : alignment.records) {
    names.push_back(trimmedEnds(record.name));
    rows.push_back(sameBaseForTAndU(trimmedEnds(record.text)));
  }
  // A row shorter than the first is refused as the initial profile refuses it, with
  // the same message. The lengths are those of the trimmed rows, the ones measured:
  // white space at the ends of a row does not count here.
  for (std::size_t k = 1; k < rows.size(); ++k) {
    if (rows[k].size() < rows[0].size()) {
      throw FatalError(shortRowMessage(alignmentFile, k, names[k], rows[k].size(), rows[0].size()), Stream::Err);
    }
  }

  // A record without residues makes the measure 0/0 whatever the other rows hold
  // (a lone record has no pair at all): the count could only say so later.
  unmeasurableBecause = unmeasurableRecord(rows, names);
  if (!unmeasurableBecause.empty()) {
    meanIdentity = std::numeric_limits<double>::quiet_NaN();
    ++AlignmentMeasuresAccess::current().textsCounted;
    keepMeasure(Measured(alignment), meanIdentity, unmeasurableBecause);
    return;
  }
  rows_ = std::move(rows);
  pending_ = std::make_unique<Pending>(Pending{Measured(alignment)});
}

void AlignmentMetrics::count(int threads) {
  if (pending_ == nullptr) return;
  meanIdentity = fastMeanPairwiseIdentity(rows_, threads);
  ++AlignmentMeasuresAccess::current().textsCounted;
  keepMeasure(std::move(pending_->input), meanIdentity, unmeasurableBecause);
  rows_ = {};
  pending_.reset();
}

}  // namespace pelorine
