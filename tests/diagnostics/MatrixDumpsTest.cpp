/*
 * Pins the exact text of the dumps of the aligner's tables and parameters, down to padding and
 * trailing blanks. The table dumps take plain nested vectors, so small literals are enough, while
 * the parameter dump reads its matrices and penalties from an FNW and its row and column letters
 * from an alphabet string. Widths are minimums throughout: a longer item is written whole and runs
 * into its neighbour.
 */
#include "diagnostics/MatrixDumps.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "config/BuiltInMatrix.hpp"

namespace pelorine {
namespace {

// Each caption ends with an empty line, so the first row of a table follows it directly.
const std::string kDirectionsCaption = "\n\tDIRECTIONS MATRIX\n\t=================\n\n";
const std::string kValuesCaption = "\n\tVALUES MATRIX\n\t=============\n\n";
const std::string kAllDirectionsCaption = "\n\tALL DIRECTION MATRICES\n\t======================\n\n";
const std::string kAllValuesCaption = "\n\tALL VALUE MATRICES\n\t==================\n\n";

// No row means no line end either: the caption is the whole output.
TEST(MatrixDumps, EmptyTablesGiveOnlyTheCaption) {
  EXPECT_EQ(dumpDirections({}), kDirectionsCaption);
  EXPECT_EQ(dumpValues({}), kValuesCaption);
  EXPECT_EQ(dumpAllDirections({}, {}, {}), kAllDirectionsCaption);
  EXPECT_EQ(dumpAllValues({}, {}, {}), kAllValuesCaption);
}

TEST(MatrixDumps, ValuesAreFixedWithTwoDecimalsAndNeverCut) {
  // Both values already fill the width of 4, so nothing separates them.
  EXPECT_EQ(dumpValues({{-1, 2.5}}), kValuesCaption + "-1.002.50\n");
  // -12345.678 is rounded to -12345.68 and takes 9 places instead of 4; 0.004 rounds to 0.00.
  EXPECT_EQ(dumpValues({{0, -12345.678}, {1, 0.004}}), kValuesCaption + "0.00-12345.68\n1.000.00\n");
}

// Padding follows the last column too, so a row of short codes ends in blanks; 12345 is longer
// than 4 and gets none.
TEST(MatrixDumps, DirectionsArePaddedOnTheRight) {
  EXPECT_EQ(dumpDirections({{0, 3, 3}, {2, 1, 12345}}), kDirectionsCaption + "0   3   3   \n2   1   12345\n");
}

// A cell takes two lines, T3 and T1 above T2, and a blank line ends each row of cells. Cell (1,0)
// has T1 = 2, T2 = 1 and T3 = 3, hence "3   2" over "1".
TEST(MatrixDumps, InterleavedCellsShowThirdAndFirstOverSecond) {
  const DirectionTable T1 = {{1, 1}, {2, 1}};
  const DirectionTable T2 = {{2, 2}, {1, 2}};
  const DirectionTable T3 = {{3, 3}, {3, 1}};
  EXPECT_EQ(dumpAllDirections(T1, T2, T3), kAllDirectionsCaption +
                                               "3   1     3   1     \n"
                                               "2         2         \n"
                                               "\n"
                                               "3   2     1   1     \n"
                                               "1         2         \n"
                                               "\n");
  // 10.50 overflows its 4 places and touches -5.00, which is padded to 6.
  EXPECT_EQ(dumpAllValues({{-5}}, {{-6}}, {{10.5}}), kAllValuesCaption +
                                                          "10.50-5.00 \n"
                                                          "-6.00      \n"
                                                          "\n");
}

// The two matrices and the six penalties all differ, so a swapped pair would show. Only A and C of
// the five letters are used, as the matrices are 2 by 2.
TEST(MatrixDumps, ParametersShowBothMatricesAndTheSixPenalties) {
  const FNW aligner(GapPenalties{-200, -20, -150, -10, 0, -0.5}, {{1, 2.5}, {-3, 0}}, {{10, 20}, {30, 40}});
  EXPECT_EQ(dumpParameters(aligner, "ACGT*"),
            "\n\t\tPARAMETERS\n\t\t==========\n\n"
            "Residue Weight Matrix (Motifs):\n"
            "       A   C\n"
            "   A   1 2.5\n"
            "   C  -3   0\n"
            "\nResidue Weight Matrix (Aligning):\n"
            "       A   C\n"
            "   A  10  20\n"
            "   C  30  40\n"
            "\n"
            "  H. Gap Opening Penalty : -200\n"
            " H.Gap Extension Penalty : -20\n"
            " V.Gap Opening   Penalty : -150\n"
            " V.Gap Extension Penalty : -10\n"
            "Terminal Gap Op. Penalty : 0\n"
            "Terminal Gap Ex. Penalty : -0.5\n");
}

// Searches for the header and first row only. 489.3 already exceeds the width of 4, so it touches
// the row letter A.
TEST(MatrixDumps, ParametersOfTheBuiltInMatrixHaveOneLetterPerRow) {
  const WeightMatrix matrix = builtInMatrix(375, 0.05);
  const FNW aligner(GapPenalties{-200, -20, -150, -10, 0, 0}, matrix, matrix);
  const std::string text = dumpParameters(aligner, "ACGT*");
  const std::string block = "Residue Weight Matrix (Motifs):\n"
                            "       A   C   G   T   *\n"
                            "   A489.3274.05361.2264.6   0\n";
  EXPECT_NE(text.find(block), std::string::npos) << text;
}

// The third row has no letter in "AC"; the dump must throw rather than read past the end of the
// string.
TEST(MatrixDumps, ParametersRefuseAnAlphabetShorterThanTheMatrix) {
  const WeightMatrix matrix(3, std::vector<double>(3, 0.0));
  const FNW aligner(GapPenalties{0, 0, 0, 0, 0, 0}, matrix, matrix);
  EXPECT_THROW(dumpParameters(aligner, "AC"), std::out_of_range);
}

}  // namespace
}  // namespace pelorine
