#include "diagnostics/MatrixDumps.hpp"

#include <iomanip>
#include <sstream>

namespace pelorine {

namespace {

// Fixed two-decimal notation shows only on doubles; the direction tables share
// the layout so the two dumps of one fill line up.
template <typename Table>
std::string dumpTable(const Table& table, const char* caption) {
  std::ostringstream out;
  out << caption << "\n";
  out << std::fixed << std::setprecision(2);
  for (const auto& row : table) {
    for (const auto& entry : row) out << std::left << std::setw(4) << entry;
    out << "\n";
  }
  return out.str();
}

// Each cell becomes a two-by-two block: T3 and T1 on top, T2 below. The shape is
// taken from T3; the other two must match it.
template <typename Table>
std::string dumpInterleaved(const Table& T1, const Table& T2, const Table& T3, const char* caption) {
  std::ostringstream out;
  out << caption << "\n";
  out << std::fixed << std::setprecision(2) << std::left;
  for (std::size_t r = 0; r < T3.size(); ++r) {
    for (std::size_t c = 0; c < T3[r].size(); ++c) {
      out << std::setw(4) << T3[r][c] << std::setw(6) << T1[r][c];
    }
    out << "\n";
    for (std::size_t c = 0; c < T3[r].size(); ++c) out << std::setw(4) << T2[r][c] << "      ";
    out << "\n";
    out << "\n";
  }
  return out.str();
}

// The letters come from the alphabet with a bounds test: a matrix with more rows
// than the alphabet has letters fails with std::out_of_range.
void writeMatrixBlock(std::ostringstream& out, const WeightMatrix& matrix, const std::string& alphabet) {
  out << std::right << std::setw(4) << " ";
  for (std::size_t i = 0; i < matrix.size(); ++i) out << std::setw(4) << alphabet.at(i);
  out << "\n";
  for (std::size_t r = 0; r < matrix.size(); ++r) {
    out << std::setw(4) << alphabet.at(r);
    for (double entry : matrix[r]) out << std::setw(4) << entry;
    out << "\n";
  }
}

}  // namespace

std::string dumpDirections(const DirectionTable& table) {
  return dumpTable(table, "\n\tDIRECTIONS MATRIX\n\t=================\n");
}

std::string dumpValues(const ScoreTable& table) {
  return dumpTable(table, "\n\tVALUES MATRIX\n\t=============\n");
}

std::string dumpAllDirections(const DirectionTable& T1, const DirectionTable& T2, const DirectionTable& T3) {
  return dumpInterleaved(T1, T2, T3, "\n\tALL DIRECTION MATRICES\n\t======================\n");
}

std::string dumpAllValues(const ScoreTable& T1, const ScoreTable& T2, const ScoreTable& T3) {
  return dumpInterleaved(T1, T2, T3, "\n\tALL VALUE MATRICES\n\t==================\n");
}

std::string dumpParameters(const FNW& aligner, const std::string& alphabet) {
  std::ostringstream out;
  out << "\n" << "\t\tPARAMETERS\n\t\t==========\n\n";
  out << "Residue Weight Matrix (Motifs):\n";
  writeMatrixBlock(out, aligner.motifMatrix(), alphabet);
  out << "\nResidue Weight Matrix (Aligning):\n";
  writeMatrixBlock(out, aligner.aligningMatrix(), alphabet);
  out << "\n";
  writePenaltyLines(out, aligner.penalties);
  return out.str();
}

void writePenaltyLines(std::ostream& out, const GapPenalties& penalties) {
  out << "  H. Gap Opening Penalty : " << penalties.HGOP << "\n";
  out << " H.Gap Extension Penalty : " << penalties.HGEP << "\n";
  out << " V.Gap Opening   Penalty : " << penalties.VGOP << "\n";
  out << " V.Gap Extension Penalty : " << penalties.VGEP << "\n";
  out << "Terminal Gap Op. Penalty : " << penalties.TGOP << "\n";
  out << "Terminal Gap Ex. Penalty : " << penalties.TGEP << "\n";
}

}  // namespace pelorine
