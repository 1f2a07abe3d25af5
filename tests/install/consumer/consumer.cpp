// Refines three records with the explicit mode's default values and prints the
// result as Pelorin writes it; a refusal is printed on standard error.
#include <pelorine/Refine.hpp>

#include <iostream>

int main() {
  const std::vector<pelorine::Record> sequences = {{"s1", "ACGTACGTTA"}, {"s2", "ACGTCGTTA"}, {"s3", "ACGACGTA"}};
  const std::vector<pelorine::Record> start = {{"s1", "ACGTACGTTA"}, {"s2", "ACGT-CGTTA"}, {"s3", "ACG-ACG-TA"}};
  pelorine::RefineOptions options;
  options.penalties = pelorine::Penalties{};
  try {
    std::cout << pelorine::formatRecords(pelorine::refine(sequences, start, options).records);
    pelorine::refine(sequences, {}, options);
  } catch (const pelorine::RefineError& error) {
    std::cerr << error.what();
    return error.kind() == pelorine::RefineError::Kind::Input ? 0 : 1;
  }
  return 1;
}
