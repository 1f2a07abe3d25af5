// The extension module under the Python package pelorine: one call into the library
// with plain values, the interpreter lock released while the engine runs, and the
// library's errors as Python exceptions carrying Pelorin's message text.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/OptionChecks.hpp"
#include "pelorine/Refine.hpp"
#include "sequence/FatalError.hpp"

namespace py = pybind11;

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;
using SixValues = std::tuple<double, double, double, double, double, double>;

std::vector<pelorine::Record> recordsOf(const Pairs& pairs) {
  std::vector<pelorine::Record> records;
  records.reserve(pairs.size());
  for (const auto& [name, text] : pairs) records.push_back({name, text});
  return records;
}

// The counts come as Python writes its integers, of any size, and are checked
// as the program checks the text of its options, with the same messages.
std::pair<Pairs, std::vector<std::string>> refine(const Pairs& sequences, const Pairs& start,
                                                  const std::optional<SixValues>& penalties,
                                                  const std::optional<std::string>& parametersFile,
                                                  const std::optional<std::string>& motifMatrixFile,
                                                  const std::optional<std::string>& aligningMatrixFile,
                                                  const std::string& iterations,
                                                  const std::optional<std::string>& threads, bool polish,
                                                  bool verbose) {
  pelorine::RefineOptions options;
  try {
    options.iterations = pelorine::checkedIterationCount(iterations);
    if (threads) options.threads = pelorine::checkedThreadCount(*threads);
  } catch (const pelorine::FatalError& error) {
    throw pelorine::RefineError(pelorine::RefineError::Kind::Input, error.message());
  }
  if (penalties) {
    const auto& [HGOP, HGEP, VGOP, VGEP, bonusFactor, coefficient] = *penalties;
    options.penalties = pelorine::Penalties{HGOP, HGEP, VGOP, VGEP, bonusFactor, coefficient};
  }
  options.parametersFile = parametersFile;
  options.motifMatrixFile = motifMatrixFile;
  options.aligningMatrixFile = aligningMatrixFile;
  options.polish = polish;
  options.verbose = verbose;
  // The package hands the warnings to Python's warnings module.
  options.printWarnings = false;
  const std::vector<pelorine::Record> sequenceRecords = recordsOf(sequences);
  const std::vector<pelorine::Record> startRecords = recordsOf(start);

  pelorine::RefineResult result;
  {
    py::gil_scoped_release unlocked;
    result = pelorine::refine(sequenceRecords, startRecords, options);
  }
  Pairs refined;
  refined.reserve(result.records.size());
  for (pelorine::Record& record : result.records) refined.emplace_back(std::move(record.name), std::move(record.text));
  return {std::move(refined), std::move(result.warnings)};
}

void raise(PyObject* type, const char* message) {
  // Bytes that are not UTF-8 (from a file name) come through as they are.
  PyObject* text = PyUnicode_DecodeUTF8(message, static_cast<Py_ssize_t>(std::char_traits<char>::length(message)),
                                        "surrogateescape");
  if (text == nullptr) return;
  PyErr_SetObject(type, text);
  Py_DECREF(text);
}

}  // namespace

PYBIND11_MODULE(_pelorine, module) {
  module.doc() = "The engine under the pelorine package; call pelorine.refine instead.";
  module.attr("__version__") = pelorine::version();
  module.attr("THREAD_LIMIT") = pelorine::kThreadCountLimit;
  module.def("refine", &refine, py::arg("sequences"), py::arg("start"), py::arg("penalties"),
             py::arg("parameters_file"), py::arg("motif_matrix_file"), py::arg("aligning_matrix_file"),
             py::arg("iterations"), py::arg("threads"), py::arg("polish"), py::arg("verbose"),
             "refine(sequences, start, penalties, parameters_file, motif_matrix_file, aligning_matrix_file, "
             "iterations, threads, polish, verbose) -> (list of (name, aligned text), list of warnings); the counts "
             "as decimal text; arguments checked for their kinds by pelorine.refine.");
  py::register_exception_translator([](std::exception_ptr error) {
    try {
      if (error) std::rethrow_exception(error);
    } catch (const pelorine::RefineError& failure) {
      switch (failure.kind()) {
        case pelorine::RefineError::Kind::File: raise(PyExc_OSError, failure.what()); break;
        case pelorine::RefineError::Kind::Input: raise(PyExc_ValueError, failure.what()); break;
        case pelorine::RefineError::Kind::Cancelled: raise(PyExc_KeyboardInterrupt, failure.what()); break;
      }
    }
  });
}
