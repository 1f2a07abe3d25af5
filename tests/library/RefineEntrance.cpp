// The C++ library as one more entrance for the tables that run the same input
// through the program, the library and the Python module (tests/python):
//   refine_entrance SEQUENCES START [penalties=Q,W,E,R,F,C] [parameters=FILE]
//                   [matrices=MOTIF[,ALIGNING]] [iterations=N] [threads=N] [polish] [protein]
// The records are read from the two FASTA files; the refined alignment goes to
// standard output as Pelorin writes it, each warning and a refusal's message to
// standard error, and a refusal ends with status 1.
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "pelorine/Refine.hpp"
#include "RecordFiles.hpp"
#include "support/TestFiles.hpp"

namespace {

std::vector<std::string> splitAtCommas(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t comma = text.find(','); comma != std::string::npos; comma = text.find(',', start)) {
    parts.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  parts.push_back(text.substr(start));
  return parts;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: refine_entrance SEQUENCES START [key=value...]\n";
    return 2;
  }
  pelorine::RefineOptions options;
  for (int k = 3; k < argc; ++k) {
    const std::string word = argv[k];
    const std::size_t equals = word.find('=');
    const std::string key = word.substr(0, equals);
    const std::string value = equals == std::string::npos ? "" : word.substr(equals + 1);
    if (key == "penalties") {
      std::vector<double> v;
      for (const std::string& part : splitAtCommas(value)) v.push_back(std::strtod(part.c_str(), nullptr));
      options.penalties = pelorine::Penalties{v.at(0), v.at(1), v.at(2), v.at(3), v.at(4), v.at(5)};
    } else if (key == "parameters") {
      options.parametersFile = value;
    } else if (key == "matrices") {
      const std::vector<std::string> files = splitAtCommas(value);
      options.motifMatrixFile = files[0];
      if (files.size() > 1) options.aligningMatrixFile = files[1];
    } else if (key == "iterations") {
      options.iterations = std::atoi(value.c_str());
    } else if (key == "threads") {
      options.threads = std::atoi(value.c_str());
    } else if (key == "polish") {
      options.polish = true;
    } else if (key == "protein") {
      options.alphabet = pelorine::Alphabet::Protein;
    } else {
      std::cerr << "refine_entrance: unknown argument " << word << "\n";
      return 2;
    }
  }
  try {
    const pelorine::RefineResult result =
        pelorine::refine(pelorine::test::readRecords(argv[1]), pelorine::test::readRecords(argv[2]), options);
    for (const std::string& warning : result.warnings) std::cerr << warning;
    std::cout << pelorine::formatRecords(result.records);
  } catch (const pelorine::RefineError& error) {
    std::cerr << error.what();
    return 1;
  }
  return 0;
}
