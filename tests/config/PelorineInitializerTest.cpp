#include "config/PelorineInitializer.hpp"

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "config/BuiltInMatrix.hpp"
#include "sequence/Alphabet.hpp"
#include "support/TestFiles.hpp"

namespace pelorine {
namespace {

using test::TempDir;
using test::writeFile;

// Sequences of 8, 4 and 2 residues: weights 1, 0.5 and 0.25.
constexpr const char* kSequences = ">long\nACGTACGT\n>half\nACGT\n>quarter\nAC\n";
constexpr const char* kAlignment = ">long\nACGTACGT\n>half\nACGT----\n>quarter\nAC------\n";


// What the explicit mode decides beyond its arguments: free terminal gaps, the
// built-in matrix for the bonus factor and coefficient given, (x + 375) * 1.05 for
// a HOXD70 score x and 0 for '*', in both roles, and the sequences in file order.
TEST(ExplicitConfigurationTest, FreeTerminalGapsTheBuiltInMatrixAndTheSequencesInOrder) {
  TempDir dir;
  writeFile(dir.file("in.fa"), kSequences);
  writeFile(dir.file("aln.fa"), kAlignment);
  const PelorineInitializer config(dir.file("in.fa"), dir.file("out.fa"), dir.file("aln.fa"), true,
                                   GapPenalties{-200, -20, -150, -10, 0, 0}, 375, 0.05);
  EXPECT_EQ(config.scoring.penalties.TGOP, 0);
  EXPECT_EQ(config.scoring.penalties.TGEP, 0);
  EXPECT_NEAR(config.scoring.motifMatrix()[0][0], 489.3, 1e-9);    // A-A: 91
  EXPECT_NEAR(config.scoring.motifMatrix()[1][2], 262.5, 1e-9);    // C-G: -125
  EXPECT_NEAR(config.scoring.motifMatrix()[3][0], 264.6, 1e-9);    // T-A: -123
  EXPECT_EQ(config.scoring.motifMatrix()[4][0], 0);
  EXPECT_EQ(config.scoring.motifMatrix()[2][4], 0);
  EXPECT_EQ(config.scoring.aligningMatrix(), config.scoring.motifMatrix());
  ASSERT_EQ(config.sequences.size(), 3u);
  const char* names[] = {"long", "half", "quarter"};
  const double weights[] = {1, 0.5, 0.25};
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(config.sequences[k].name, names[k]);
    EXPECT_EQ(config.sequences[k].weight, weights[k]);
  }
}

// Penalties scale with 1 / weight; the terminal ones never do. Every aligner reads
// the configuration's one pair of matrices.
TEST(ExplicitConfigurationTest, AlignerPenaltiesGrowAsSequencesShrink) {
  TempDir dir;
  writeFile(dir.file("in.fa"), kSequences);
  writeFile(dir.file("aln.fa"), kAlignment);
  const PelorineInitializer config(dir.file("in.fa"), dir.file("out.fa"), dir.file("aln.fa"), false,
                                   GapPenalties{-200, -20, -150, -10, 0, 0}, 375, 0.05);
  ASSERT_EQ(config.aligners.size(), config.sequences.size());
  const double factor[] = {1, 2, 4};
  for (std::size_t k = 0; k < config.aligners.size(); ++k) {
    SCOPED_TRACE(config.sequences[k].name);
    const FNW& aligner = config.aligners[k];
    EXPECT_EQ(aligner.penalties.HGOP, -200 * factor[k]);
    EXPECT_EQ(aligner.penalties.HGEP, -20 * factor[k]);
    EXPECT_EQ(aligner.penalties.VGOP, -150 * factor[k]);
    EXPECT_EQ(aligner.penalties.VGEP, -10 * factor[k]);
    EXPECT_EQ(aligner.penalties.TGOP, 0);
    EXPECT_EQ(aligner.penalties.TGEP, 0);
    EXPECT_EQ(&aligner.motifMatrix(), &config.scoring.motifMatrix());
    EXPECT_EQ(&aligner.aligningMatrix(), &config.scoring.aligningMatrix());
  }
}

// Weight 1/3 is not a power of two, so multiplying by 1.0 / weight and dividing by
// the weight round differently: -1182.0688196589451 would be the division.
TEST(ExplicitConfigurationTest, PenaltiesAreMultipliedByTheReciprocalWeight) {
  TempDir dir;
  writeFile(dir.file("in.fa"), ">one\nA\n>three\nACG\n");
  writeFile(dir.file("aln.fa"), ">one\nA--\n>three\nACG\n");
  const PelorineInitializer config(
      dir.file("in.fa"), dir.file("out.fa"), dir.file("aln.fa"), false,
      GapPenalties{-394.022939886315, -191.612476671029, -276.993627921082, -126.071721004077, 0, 0}, 375, 0.05);
  ASSERT_EQ(config.aligners.size(), 2u);
  EXPECT_EQ(config.aligners[0].penalties.HGOP, -1182.0688196589449);
  EXPECT_EQ(config.aligners[0].penalties.HGEP, -574.83743001308699);
  EXPECT_EQ(config.aligners[0].penalties.VGOP, -830.98088376324608);
  EXPECT_EQ(config.aligners[0].penalties.VGEP, -378.21516301223102);
  EXPECT_EQ(config.aligners[1].penalties.HGOP, -394.022939886315);
}

TEST(ExplicitConfigurationTest, AlphabetComesFromTheInput) {
  TempDir dir;
  writeFile(dir.file("in.fa"), ">r1\nACGU\n>r2\nAGGU\n");
  writeFile(dir.file("aln.fa"), ">r1\nACGU\n>r2\nAGGU\n");
  const PelorineInitializer config(dir.file("in.fa"), dir.file("out.fa"), dir.file("aln.fa"), false,
                                   GapPenalties{-1, -1, -1, -1, 0, 0}, 0, 0);
  EXPECT_EQ(config.alphabet, rnaAlphabet);
}

TEST(ExplicitConfigurationTest, AlignmentTaskRefersToTheConfiguration) {
  TempDir dir;
  writeFile(dir.file("in.fa"), kSequences);
  writeFile(dir.file("aln.fa"), kAlignment);
  PelorineInitializer config(dir.file("in.fa"), dir.file("out.fa"), dir.file("aln.fa"), true,
                             GapPenalties{-200, -20, -150, -10, 0, 0}, 375, 0.05);
  const AlignmentTask task = config.alignmentTask();
  EXPECT_EQ(&task.sequences, &config.sequences);
  EXPECT_EQ(&task.aligners, &config.aligners);
  EXPECT_EQ(&task.alphabet, &config.alphabet);
  EXPECT_TRUE(task.verbose);
}


// With -v the run's banner comes first and a starting alignment that cannot be opened
// is refused after it, in the explicit and the parameters-file mode alike; the early
// checks of the configuration must not move that line in front of the banner.
TEST(StartingAlignmentOpenFailureTest, FollowsTheBannerInOneMergedStream) {
  TempDir dir;
  writeFile(dir.file("seqs.fa"), kSequences);
  writeFile(dir.file("params.txt"),
            "HGapOpeningPenalty=-200 HGapExtensionPenalty=-20\nVGapOpeningPenalty=-150 VGapExtensionPenalty=-10\n"
            "TerminalGapOpeningPenalty=-5 TerminalGapExtensionPenalty=-1\n");
  writeFile(dir.file("scores.mat"), "100\t0\t0\t0\t0\n0\t100\t0\t0\t0\n0\t0\t100\t0\t0\n0\t0\t0\t100\t0\n0\t0\t0\t0\t0\n");
  const std::string banner = "\n\t\t    Pelorine Started.\n\t\t    --------------------\n\n";
  const std::vector<std::pair<std::string, std::string>> modes = {
      {"explicit", "-q -200 -w -20 -e -150 -r -10 -f 375 -c 0.05"}, {"parameters file", "-p params.txt -m scores.mat"}};
  for (const auto& [mode, options] : modes) {
    for (const std::string alignment : {"missing.fa", "."}) {
      SCOPED_TRACE(mode + ", -a " + alignment);
      const std::string command = "cd '" + dir.path() + "' && '" + PELORIN_EXECUTABLE +
                                  "' -v -i seqs.fa -a " + alignment + " -o out.fa " + options + " >merged 2>&1";
      const int status = std::system(command.c_str());
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 1);
      EXPECT_EQ(test::readFile(dir.file("merged")),
                banner + " Unable to open Alignment file: " + alignment + " for reading.");
      EXPECT_FALSE(test::fileExists(dir.file("out.fa")));
    }
  }
}

}  // namespace
}  // namespace pelorine
