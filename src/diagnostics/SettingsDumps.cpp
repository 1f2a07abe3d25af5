/*
 * Turns a configuration, or a bare list of sequences, into aligned plain text. dumpSettings is the
 * fullest form: it joins the sequence and parameter sections and then adds file names, penalties
 * and factors. The sections can also be called alone, and both matrix dumps go through
 * writeMatrixBlock. Each function builds its own string stream and changes nothing in what it is
 * given.
 */
#include "diagnostics/SettingsDumps.hpp"

#include <iomanip>
#include <sstream>

#include "diagnostics/MatrixDumps.hpp"

namespace pelorine {

namespace {

// The letters come from the alphabet with a bounds test: a matrix with more rows
// than the alphabet has letters fails with std::out_of_range.
void writeMatrixBlock(std::ostringstream& out, const WeightMatrix& matrix, const std::string& alphabet) {
  // A field width lasts for one output only, so it is set again before each item. It pads but
  // never cuts: an entry longer than 8 characters pushes the rest of its line to the right.
  out << std::setw(8) << " ";
  // The heading runs over the number of rows, so columns line up with letters only for a square
  // matrix. It also meets a short alphabet first: 5 rows with "ACGU" throw at alphabet.at(4),
  // before a row is written.
  for (std::size_t i = 0; i < matrix.size(); ++i) out << std::setw(8) << alphabet.at(i);
  out << "\n";
  for (std::size_t r = 0; r < matrix.size(); ++r) {
    // An empty row still gets its line end below, so it shows as a blank line and later rows keep
    // their places.
    if (!matrix[r].empty()) {
      out << std::setw(8) << alphabet.at(r);
      for (double entry : matrix[r]) out << std::setw(8) << entry;
    }
    out << "\n";
  }
}

}  // namespace

std::string dumpSettings(const PelorineInitializer& configuration) {
  std::ostringstream out;
  // The parameter section already prints the coefficient and the bonus factor, so both appear
  // twice in this dump, in opposite orders.
  out << "\n" << dumpSequenceSection(configuration) << dumpParameterSection(configuration);
  out << "             Input File: " << configuration.inputFile << "\n";
  out << "            Output File: " << configuration.outputFile << "\n";
  out << "        Parameters File: " << configuration.parametersFile << "\n";
  out << "  Sub. File for Profile: " << configuration.motifMatrixFile << "\n";
  out << "Sub. File for Alignment: " << configuration.aligningMatrixFile << "\n";
  out << "           Base Aligner: " << configuration.startingAlignmentFile << "\n";
  out << "               Alphabet: " << configuration.alphabet << "\n";
  const GapPenalties& penalties = configuration.scoring.penalties;
  out << "                   HGOP: " << penalties.HGOP << "\n";
  out << "                   HGEP: " << penalties.HGEP << "\n";
  out << "                   VGOP: " << penalties.VGOP << "\n";
  out << "                   VGEP: " << penalties.VGEP << "\n";
  out << "                   TGOP: " << penalties.TGOP << "\n";
  out << "                   TGEP: " << penalties.TGEP << "\n";
  out << "           Bonus Factor: " << configuration.bonusFactor << "\n";
  out << "            Coefficient: " << configuration.coefficient << "\n";
  out << "     Number of Aligners: " << configuration.aligners.size() << "\n";
  return out.str();
}

std::string dumpSequenceSection(const PelorineInitializer& configuration) {
  return "\n\t\tSEQUENCES\n\t\t=========\n\n" + dumpSequenceList(configuration.sequences);
}

std::string dumpParameterSection(const PelorineInitializer& configuration) {
  std::ostringstream out;
  out << "\n" << "\t\tPARAMETERS\n\t\t==========\n\n";
  out << "Residue Weight Matrix (Motifs):\n";
  writeMatrixBlock(out, configuration.scoring.motifMatrix(), configuration.alphabet);
  out << "\nResidue Weight Matrix (Aligning):\n";
  writeMatrixBlock(out, configuration.scoring.aligningMatrix(), configuration.alphabet);
  out << "\n";
  writePenaltyLines(out, configuration.scoring.penalties);
  // Here the coefficient comes before the bonus factor, unlike the settings lines.
  out << "             Coefficient : " << configuration.coefficient << "\n";
  out << "             BonusFactor : " << configuration.bonusFactor << "\n";
  return out.str();
}

std::string dumpMatrix(const PelorineInitializer& configuration, const WeightMatrix& matrix) {
  std::ostringstream out;
  writeMatrixBlock(out, matrix, configuration.alphabet);
  return out.str();
}

// Residues go on one unwrapped line per sequence, followed by a blank line. An empty list gives an
// empty string.
std::string dumpSequenceList(const std::vector<FSequence>& sequences) {
  std::ostringstream out;
  for (const FSequence& sequence : sequences) out << ">" << sequence.name << "\n" << sequence.residues << "\n\n";
  return out.str();
}

std::string dumpWeightList(const std::vector<FSequence>& sequences) {
  std::ostringstream out;
  for (const FSequence& sequence : sequences) {
    // The name is padded on the left to 50 characters; a longer one is kept whole and shifts its
    // ratio to the right.
    out << ">" << std::setw(50) << sequence.name << "\tRatio: " << std::setw(12) << sequence.weight << "\n";
  }
  return out.str();
}

std::string dumpCodeList(const std::vector<FSequence>& sequences) {
  std::ostringstream out;
  for (const FSequence& sequence : sequences) {
    out << ">" << sequence.name << "\n";
    // Codes from 0 to 99 stay apart in three places: 3 and 12 give "  3 12". Three-digit codes
    // would run together.
    for (std::int32_t code : sequence.residueCodes) out << std::setw(3) << code;
    out << "\n";
  }
  out << "\n";
  return out.str();
}

}  // namespace pelorine
