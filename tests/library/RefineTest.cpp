// The library call on its own: calls on three threads at once, the thread count of
// one call, the kinds of its errors, and its reading of the records beside Pelorin's
// reading of their file. Its results against the program's on every golden input
// are the Python suite's (tests/python), which runs every mode on them.
#include "pelorine/Refine.hpp"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "RecordFiles.hpp"
#include "support/RunProgram.hpp"
#include "support/TestFiles.hpp"

namespace pelorine {
namespace {

// The arguments of one refine call, kept together so that the same call can be made in sequence
// and again on a thread.
struct Call {
  std::vector<Record> sequences;
  std::vector<Record> start;
  RefineOptions options;
};

std::vector<Call> threeCalls() {
  const std::string examples = std::string(PELORINE_SOURCE_DIR) + "/examples/";
  Call estimation{test::readRecords(examples + "sequences.fa"), test::readRecords(examples + "rough-alignment.fa"),
                  {}};
  estimation.options.threads = 2;
  // The other call refines other records, so that one run reading the other's shows.
  Call explicitValues = estimation;
  std::reverse(explicitValues.sequences.begin(), explicitValues.sequences.end());
  std::reverse(explicitValues.start.begin(), explicitValues.start.end());
  Call polishedEstimation = explicitValues;
  polishedEstimation.options.polish = true;
  explicitValues.options.penalties = Penalties{};
  explicitValues.options.threads = 3;
  return {estimation, explicitValues, polishedEstimation};
}

std::string fasta(const RefineResult& result) { return formatRecords(result.records); }

TEST(RefineTest, CallsAtOnceGiveTheSequentialResults) {
  const std::vector<Call> calls = threeCalls();
  std::vector<std::string> sequential;
  for (const Call& call : calls) sequential.push_back(fasta(refine(call.sequences, call.start, call.options)));
  // If two neighbouring calls gave the same text, a mix-up between their runs would go unseen, so
  // the test stops here.
  ASSERT_NE(sequential[0], sequential[1]);
  ASSERT_NE(sequential[1], sequential[2]);
  ASSERT_EQ(std::count(sequential[0].begin(), sequential[0].end(), '>'), 32);
  for (int round = 0; round < 3; ++round) {
    // Sized before the threads start: each one writes only its own element, and the vector does
    // not grow under them.
    std::vector<std::string> together(calls.size());
    std::vector<std::thread> threads;
    for (std::size_t k = 0; k < calls.size(); ++k) {
      // k is captured by value because the loop goes on changing it while the thread runs; the
      // rest is captured by reference and outlives the join below.
      threads.emplace_back(
          [&, k] { together[k] = fasta(refine(calls[k].sequences, calls[k].start, calls[k].options)); });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(together, sequential) << "round " << round;
  }
}

// OpenMP keeps the number set by omp_set_num_threads separately for each calling thread. The call
// asks for 2 threads, so the 5 set here and the 7 set in the other thread would both show a
// setting that refine left behind.
TEST(RefineTest, TheThreadCountIsTheCallsOnly) {
  const Call call = threeCalls()[0];
  omp_set_num_threads(5);
  int otherThreadSees = 0;
  std::thread other([&] {
    omp_set_num_threads(7);
    refine(call.sequences, call.start, call.options);
    otherThreadSees = omp_get_max_threads();
  });
  refine(call.sequences, call.start, call.options);
  // Joined before otherThreadSees is read, so that the other thread's write is complete and
  // visible.
  other.join();
  EXPECT_EQ(omp_get_max_threads(), 5);
  EXPECT_EQ(otherThreadSees, 7);
}

TEST(RefineTest, EachErrorHasItsKind) {
  const Call call = threeCalls()[0];
  // Both files are missing, yet the message expected below names the parameters file, so the case
  // also fixes which of the two is reported.
  RefineOptions missingFile;
  missingFile.parametersFile = "/nonexistent/params.txt";
  missingFile.motifMatrixFile = "/nonexistent/scores.mat";
  struct Case {
    std::vector<Record> start;
    RefineOptions options;
    RefineError::Kind kind;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{},
       {},
       RefineError::Kind::Input,
       "Error: alignment file <start> holds no FASTA record: no line starts with '>' or ';'.\n"},
      {call.start, missingFile, RefineError::Kind::File,
       "Error: Cannot open Parameters file: /nonexistent/params.txt\n"},
      // Written out, such a text would be the header line of a record of its own.
      {{{"s1", ">ACGT"}},
       {},
       RefineError::Kind::Input,
       "Error: start, record 1: its text begins with '>', which would start another FASTA record.\n"},
      {{{"s1", "ACGT"}, {"s2", ";ACGT"}},
       {},
       RefineError::Kind::Input,
       "Error: start, record 2: its text begins with ';', which would start another FASTA record.\n"},
  };
  for (const Case& c : cases) {
    try {
      refine(call.sequences, c.start, c.options);
      // Reached only when refine returns without throwing; otherwise a missing error would let the
      // case pass unnoticed.
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const RefineError& error) {
      EXPECT_EQ(error.kind(), c.kind) << c.message;
      // The whole text is compared, including the line end that closes each message.
      EXPECT_EQ(error.what(), c.message);
    }
  }
}

// The records are read as Pelorin reads the file formatRecords writes for them: in
// upper case, '.' as a gap in the start, a text of one space empty, and the same
// records and positions cited when refused.
TEST(RefineTest, TheRecordsReadAsPelorinReadsTheirFile) {
  const std::vector<Record> sequences = {{"s1", "ACGTTGCA"}, {"s2", "ACGTGCA"}, {"s3", "ACTTGCA"}};
  const std::vector<Record> start = {{"s1", "ACGTTGCA"}, {"s2", "ACGT-GCA"}, {"s3", "AC-TTGCA"}};
  struct Case {
    const char* title;
    std::vector<Record> sequences;
    std::vector<Record> start;
    bool explicitValues;
  };
  const std::vector<Case> cases = {
      {"LowerCaseAndDotGaps", {{"s1", "acgttgca"}, {"s2", "ACGTgca"}, {"s3", "ACTTGCA"}},
       {{"s1", "acgttgca"}, {"s2", "ACGT.gca"}, {"s3", "ac.TTGCA"}}, false},
      {"ExplicitValues", sequences, start, true},
      {"StartOtherThanTheSequences", sequences, {{"s1", "ACGTTGCA"}, {"x2", "ACGT-GCA"}, {"s3", "AC-TTGCA"}}, false},
      {"ResidueOutsideTheAlphabet", {{"s1", "ACGTTGCA"}, {"s2", "ACGT#CA"}, {"s3", "ACTTGCA"}}, start, false},
      {"StartResidueOutsideTheAlphabet", sequences, {{"s1", "ACGTTGCA"}, {"s2", "ACGT-G#A"}, {"s3", "AC-TTGCA"}},
       true},
      {"SequenceOfOneSpace", {{"s1", "ACGTTGCA"}, {"s2", " "}, {"s3", "ACTTGCA"}}, start, true},
      {"StartRowOfOneSpace", sequences, {{"s1", "ACGTTGCA"}, {"s2", " "}, {"s3", "AC-TTGCA"}}, false},
      {"FirstStartRowEmpty", sequences, {{"s1", ""}, {"s2", "ACGT-GCA"}, {"s3", "AC-TTGCA"}}, true},
      {"NoSequences", {}, start, false},
      {"NoStart", sequences, {}, true},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    test::writeFile(dir.file("<sequences>"), formatRecords(c.sequences));
    test::writeFile(dir.file("<start>"), formatRecords(c.start));
    std::vector<std::string> arguments = {"-i", "<sequences>", "-a", "<start>", "-o", "out.fa"};
    RefineOptions options;
    options.printWarnings = false;
    if (c.explicitValues) {
      options.penalties = Penalties{};
      const std::vector<std::string> values = {"-q", "-200", "-w", "-20", "-e", "-150",
                                               "-r", "-10",  "-f", "375", "-c", "0.05"};
      arguments.insert(arguments.end(), values.begin(), values.end());
    }
    const test::ProgramResult program = test::runPelorin(arguments, dir.path());
    try {
      const RefineResult result = refine(c.sequences, c.start, options);
      EXPECT_EQ(program.exitStatus, 0) << c.title;
      EXPECT_EQ(fasta(result), test::readFile(dir.file("out.fa"))) << c.title;
      std::string warnings;
      for (const std::string& line : result.warnings) warnings += line;
      EXPECT_EQ(warnings, program.standardError) << c.title;
    } catch (const RefineError& error) {
      EXPECT_EQ(program.exitStatus, 1) << c.title;
      EXPECT_EQ(error.what(), program.standardError) << c.title;
    }
  }
}

// The hook is asked at the engine's safe points, on its threads too; once it says
// so the call ends with Cancelled, and the next call is as if none had been made.
TEST(RefineTest, TheCancelledHookEndsTheCallAndTheNextOneIsWhole) {
  const std::vector<Call> calls = threeCalls();
  const std::string whole = fasta(refine(calls[0].sequences, calls[0].start, calls[0].options));
  std::atomic<int> asked{0};
  RefineOptions options = calls[0].options;
  options.cancelled = [&asked] { return ++asked > 3; };
  try {
    refine(calls[0].sequences, calls[0].start, options);
    ADD_FAILURE() << "not cancelled after " << asked.load() << " questions";
  } catch (const RefineError& error) {
    EXPECT_EQ(error.kind(), RefineError::Kind::Cancelled);
    EXPECT_STREQ(error.what(), "Error: the refinement was cancelled by its caller.\n");
  }
  // The polishing stage asks too: a hook that answers only after the refinement.
  RefineOptions polishing = calls[2].options;
  int askedBeforePolishing = 0;
  {
    std::atomic<int> count{0};
    polishing.cancelled = [&count] { ++count; return false; };
    RefineOptions unpolished = polishing;
    unpolished.polish = false;
    refine(calls[2].sequences, calls[2].start, unpolished);
    askedBeforePolishing = count.load();
  }
  std::atomic<int> count{0};
  polishing.cancelled = [&count, askedBeforePolishing] { return ++count > askedBeforePolishing; };
  EXPECT_THROW(refine(calls[2].sequences, calls[2].start, polishing), RefineError);

  options.cancelled = [] { return false; };
  EXPECT_EQ(fasta(refine(calls[0].sequences, calls[0].start, options)), whole);
  EXPECT_EQ(fasta(refine(calls[0].sequences, calls[0].start, calls[0].options)), whole);
}

}  // namespace
}  // namespace pelorine
