// Whole-program runs whose starting alignment does not hold the input sequences:
// one warning line on standard error, and the run goes on as before.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/RunProgram.hpp"
#include "support/TestFiles.hpp"

namespace pelorine {
namespace {

using test::runPelorin;
using test::TempDir;
using test::writeFile;

constexpr const char* kSequences = ">s1\nACGTACGT\n>s2\nACGTTCGT\n>s3\nACGACGT\n";
constexpr const char* kAlignment = ">s1\nACGTACGT\n>s2\nACGTTCGT\n>s3\nACG-ACGT\n";
constexpr const char* kLead = "Warning: the starting alignment aln.fa does not match the sequences file in.fa: ";

const std::vector<std::string> kExplicit = {"-q", "-200", "-w", "-20", "-e", "-150", "-r", "-10", "-f", "375",
                                            "-c", "0.05"};
const std::vector<std::string> kEstimation = {};

struct MismatchCase {
  const char* label;
  std::vector<std::string> mode;
  std::vector<std::pair<std::string, std::string>> files;  // name, content
  // After kLead; empty when no warning is due.
  std::string warning;
};

void PrintTo(const MismatchCase& c, std::ostream* out) { *out << c.label; }

class StartingAlignmentMismatchTest : public ::testing::TestWithParam<MismatchCase> {};

TEST_P(StartingAlignmentMismatchTest, WarnsOnceAndRunsAsBefore) {
  const MismatchCase& c = GetParam();
  TempDir dir;
  writeFile(dir.file("in.fa"), kSequences);
  writeFile(dir.file("aln.fa"), kAlignment);
  for (const auto& [name, content] : c.files) writeFile(dir.file(name), content);

  std::vector<std::string> arguments = {"-i", "in.fa", "-a", "aln.fa", "-o", "out.fa"};
  arguments.insert(arguments.end(), c.mode.begin(), c.mode.end());
  const test::ProgramResult result = runPelorin(arguments, dir.path());
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_EQ(result.standardError, c.warning.empty() ? std::string() : kLead + c.warning + ".\n");
  EXPECT_TRUE(test::fileExists(dir.file("out.fa")));
}

INSTANTIATE_TEST_SUITE_P(
    Runs, StartingAlignmentMismatchTest,
    ::testing::Values(
        // Case and gaps do not count, nor do ambiguity letters that stand as they are.
        MismatchCase{"SameSequencesInOtherCaseWithGaps", kEstimation,
                     {{"aln.fa", ">s1\nacgt-acgt\n>s2\nACGTTCGT-\n>s3\nacg--ACGT\n"}}, ""},
        MismatchCase{"SameAmbiguityLetters", kExplicit,
                     {{"in.fa", ">s1\nACNNACGT\n>s2\nACGTYCGT\n"}, {"aln.fa", ">s1\nacnnacgt\n>s2\nACGTYCGT\n"}}, ""},
        MismatchCase{"FewerRecords", kEstimation, {{"aln.fa", ">s1\nACGTACGT\n>s2\nACGTTCGT\n"}},
                     "it holds 2 records, the sequences file 3 records"},
        MismatchCase{"MoreRecords", kExplicit, {{"in.fa", ">s1\nACGTACGT\n"}},
                     "it holds 3 records, the sequences file 1 record"},
        // The rough start makes the estimation mode run twice on the same files here;
        // it still warns once.
        MismatchCase{"OtherName", kEstimation,
                     {{"aln.fa", ">s1\nACGTACGT\n>x2 other\nACGTTCGT\n>s3\nA-CGACGT\n"}},
                     "record 2 is named x2 other, the sequences file's record 2 is s2"},
        MismatchCase{"NameCitedByItsBytes", kExplicit, {{"in.fa", ">s1\nACGTACGT\n>s2\tx\nACGTTCGT\n>s3\nACGACGT\n"}},
                     "record 2 is named s2, the sequences file's record 2 is s2\\x09x"},
        MismatchCase{"NoName", kExplicit, {{"aln.fa", ">\nACGTACGT\n>s2\nACGTTCGT\n>s3\nACG-ACGT\n"}},
                     "record 1 has no name, the sequences file's record 1 is s1"},
        MismatchCase{"OtherResidue", kEstimation, {{"aln.fa", ">s1\nACGTACGT\n>s2\nACGTTCGT\n>s3\nACG-AGGT\n"}},
                     "record 3 (s3) has 'G' as residue 5, the sequences file's record 3 has 'C'"},
        MismatchCase{"OtherLength", kExplicit, {{"aln.fa", ">s1\nACGTACG-\n>s2\nACGTTCGT\n>s3\nACG-ACGT\n"}},
                     "record 1 (s1) has 7 residues, the sequences file's record 1 has 8"},
        // The first record that differs is named, before the counts.
        MismatchCase{"FirstDifferenceFirst", kEstimation, {{"aln.fa", ">s1\nACGTACGT\n>s3\nACG-ACGT\n"}},
                     "record 2 is named s3, the sequences file's record 2 is s2"}),
    [](const auto& testCase) { return std::string(testCase.param.label); });

// With the result written over the starting alignment the second run reads the
// refined rows of the same records: the warning of the first run is the only one.
TEST(StartingAlignmentMismatchTest, RefiningInPlaceWarnsAboutTheFirstFileOnly) {
  TempDir dir;
  writeFile(dir.file("in.fa"), kSequences);
  writeFile(dir.file("aln.fa"), ">s1\nACGTACGT\n>s2\nACGTTCGT\n>x3\nACG-ACGT\n");
  const test::ProgramResult result = runPelorin({"-i", "in.fa", "-a", "aln.fa", "-o", "aln.fa"}, dir.path());
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardError, std::string(kLead) + "record 3 is named x3, the sequences file's record 3 is s3.\n");
}

}  // namespace
}  // namespace pelorine
