// The extension module under the Python package pelorine: one call into the library
// with plain values, the interpreter lock released while the engine runs, and the
// library's errors as Python exceptions carrying Pelorin's message text.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#if !defined(_WIN32)
#include <signal.h>
#endif

#include <atomic>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/OptionChecks.hpp"
#include "pelorine/Refine.hpp"
#include "sequence/FatalError.hpp"

namespace py = pybind11;

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;
using SixValues = std::tuple<double, double, double, double, double, double>;

// Copies the pairs in order into records of the library's type, so result record i belongs to
// sequence pair i.
std::vector<pelorine::Record> recordsOf(const Pairs& pairs) {
  std::vector<pelorine::Record> records;
  records.reserve(pairs.size());
  for (const auto& [name, text] : pairs) records.push_back({name, text});
  return records;
}

// Ctrl-C while the engine runs. Python's own handler only notes the signal, for the
// interpreter to raise KeyboardInterrupt once it runs again, which is after the
// call. While a call on the main thread runs, a handler of ours counts the signal
// as well and then hands it on to Python's; the call's cancellation hook sees the
// count change, the engine stops at its next safe point, and the interpreter then
// raises KeyboardInterrupt as it would for Python code.
std::atomic<unsigned long> interrupts{0};

#if !defined(_WIN32)
struct sigaction pythonsAction;

void countInterrupt(int signal, siginfo_t* info, void* context) {
  interrupts.fetch_add(1);
  if ((pythonsAction.sa_flags & SA_SIGINFO) != 0) {
    pythonsAction.sa_sigaction(signal, info, context);
  } else if (pythonsAction.sa_handler != SIG_DFL && pythonsAction.sa_handler != SIG_IGN) {
    pythonsAction.sa_handler(signal);
  }
}
#endif

// Only one call at a time runs on the main thread, so one saved action will do.
class InterruptWatch {
 public:
  explicit InterruptWatch(bool active) : start_(interrupts.load()) {
#if !defined(_WIN32)
    struct sigaction ours {};
    ours.sa_sigaction = countInterrupt;
    ours.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&ours.sa_mask);
    installed_ = active && sigaction(SIGINT, &ours, &pythonsAction) == 0;
#else
    (void)active;
#endif
  }
  ~InterruptWatch() {
#if !defined(_WIN32)
    if (installed_) sigaction(SIGINT, &pythonsAction, nullptr);
#endif
  }
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

  bool interrupted() const { return interrupts.load() != start_; }

 private:
  unsigned long start_;
  bool installed_ = false;
};

// The counts come as Python writes its integers, of any size, and are checked
// as the program checks the text of its options, with the same messages.
std::pair<Pairs, std::vector<std::string>> refine(const Pairs& sequences, const Pairs& start,
                                                  const std::optional<SixValues>& penalties,
                                                  const std::optional<std::string>& parametersFile,
                                                  const std::optional<std::string>& motifMatrixFile,
                                                  const std::optional<std::string>& aligningMatrixFile,
                                                  const std::string& iterations,
                                                  const std::optional<std::string>& threads, bool polish,
                                                  bool protein, bool verbose, bool interruptible) {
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
  options.alphabet = protein ? pelorine::Alphabet::Protein : pelorine::Alphabet::Nucleotide;
  options.verbose = verbose;
  // The package hands the warnings to Python's warnings module.
  options.printWarnings = false;
  const std::vector<pelorine::Record> sequenceRecords = recordsOf(sequences);
  const std::vector<pelorine::Record> startRecords = recordsOf(start);

  pelorine::RefineResult result;
  bool cancelled = false;
  {
    const InterruptWatch watch(interruptible);
    // A Ctrl-C just before the watch began would otherwise wait for the whole call.
    if (interruptible && PyErr_CheckSignals() != 0) throw py::error_already_set();
    if (interruptible) options.cancelled = [&watch] { return watch.interrupted(); };
    py::gil_scoped_release unlocked;
    try {
      result = pelorine::refine(sequenceRecords, startRecords, options);
    } catch (const pelorine::RefineError& error) {
      if (error.kind() != pelorine::RefineError::Kind::Cancelled) throw;
      cancelled = true;
    }
  }
  // Python's handler runs now: KeyboardInterrupt, or whatever the user's does.
  if (interruptible && PyErr_CheckSignals() != 0) throw py::error_already_set();
  if (cancelled) throw pelorine::RefineError(pelorine::RefineError::Kind::Cancelled, "");
  Pairs refined;
  refined.reserve(result.records.size());
  for (pelorine::Record& record : result.records) refined.emplace_back(std::move(record.name), std::move(record.text));
  return {std::move(refined), std::move(result.warnings)};
}

// Sets the pending Python exception. With surrogateescape a stray byte 0xE9 becomes U+DCE9 instead
// of a decoding error.
void raise(PyObject* type, const char* message) {
  // Bytes that are not UTF-8 (from a file name) come through as they are.
  PyObject* text = PyUnicode_DecodeUTF8(message, static_cast<Py_ssize_t>(std::char_traits<char>::length(message)),
                                        "surrogateescape");
  // A failed decoding has already set its own Python exception, which is left to be raised.
  if (text == nullptr) return;
  PyErr_SetObject(type, text);
  // PyErr_SetObject takes its own reference, so the one from decoding is released here.
  Py_DECREF(text);
}

}  // namespace

PYBIND11_MODULE(_pelorine, module) {
  module.doc() = "The engine under the pelorine package; call pelorine.refine instead.";
  module.attr("__version__") = pelorine::version();
  module.attr("THREAD_LIMIT") = pelorine::kThreadCountLimit;
  module.def("refine", &refine, py::arg("sequences"), py::arg("start"), py::arg("penalties"),
             py::arg("parameters_file"), py::arg("motif_matrix_file"), py::arg("aligning_matrix_file"),
             py::arg("iterations"), py::arg("threads"), py::arg("polish"), py::arg("protein"), py::arg("verbose"),
             py::arg("interruptible"),
             "refine(sequences, start, penalties, parameters_file, motif_matrix_file, aligning_matrix_file, "
             "iterations, threads, polish, protein, verbose, interruptible) -> (list of (name, aligned text), list of warnings); "
             "the counts as decimal text; interruptible: Ctrl-C ends the call (on the main thread only); arguments "
             "checked for their kinds by pelorine.refine.");
  py::register_exception_translator([](std::exception_ptr error) {
    try {
      if (error) std::rethrow_exception(error);
    } catch (const pelorine::RefineError& failure) {
      switch (failure.kind()) {
        case pelorine::RefineError::Kind::File: raise(PyExc_OSError, failure.what()); break;
        case pelorine::RefineError::Kind::Input: raise(PyExc_ValueError, failure.what()); break;
        case pelorine::RefineError::Kind::Cancelled: PyErr_SetNone(PyExc_KeyboardInterrupt); break;
      }
    }
  });
}
