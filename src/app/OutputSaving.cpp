/*
 * Sends finished text to standard output or, through writeFileAtomically, to a named file, and
 * reports a failed save on standard error. While an active AlignmentOnStandardOutput lives,
 * std::cout prints into the buffer of std::cerr. The original buffer must then reach saveText as
 * alignmentOutput, or the text would land on standard error too.
 */
#include "app/OutputSaving.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "app/OutputFile.hpp"
#include "sequence/FatalError.hpp"
#include "sequence/InputText.hpp"

namespace pelorine {
namespace {

bool writeStandardOutput(const std::string& text, std::streambuf* alignmentOutput, std::string& reason) {
  std::streambuf* out = alignmentOutput != nullptr ? alignmentOutput : std::cout.rdbuf();
  std::cout.flush();
  std::cerr.flush();
  // A stream buffer reports only that it failed, so errno is cleared first; a value left from
  // earlier work would otherwise be given as the reason.
  errno = 0;
  const auto size = static_cast<std::streamsize>(text.size());
  const bool written = out->sputn(text.data(), size) == size;
  // The sync runs even after a short write, and text that was accepted into the buffer counts as
  // written only once it succeeds.
  if (out->pubsync() == 0 && written) return true;
  reason = errno != 0 ? std::strerror(errno) : "the write failed";
  return false;
}

}  // namespace

bool saveText(const std::string& outputFile, const std::string& text, std::streambuf* alignmentOutput) {
  if (outputFile == kStandardOutputName) {
    std::string reason;
    if (writeStandardOutput(text, alignmentOutput, reason)) return true;
    std::cerr << "Error: cannot write standard output: " << reason << "\n" << std::flush;
    return false;
  }
  const WriteOutcome outcome = writeFileAtomically(outputFile, namesGzipFile(outputFile) ? gzipCompressed(text) : text);
  if (outcome) return true;
  std::cout.flush();
  std::cerr << writeFailureMessage(outputFile, outcome) << std::flush;
  return false;
}

void saveAsTheProgram(RunContext& context, std::streambuf* alignmentOutput) {
  // The lambda keeps the bare pointer, so the buffer must outlive every call of context.saveText.
  context.saveText = [alignmentOutput](const std::string& outputFile, const std::string& text) {
    return saveText(outputFile, text, alignmentOutput);
  };
  context.outputIsStream = outputIsStream;
}

void refuseUnwritableOutput(const std::string& outputFile) {
  if (outputFile == kStandardOutputName) return;
  const WriteOutcome outcome = checkOutputWritable(outputFile);
  if (!outcome) throw FatalError(writeFailureMessage(outputFile, outcome), Stream::Err);
}

bool outputIsStream(const std::string& outputFile) {
  if (outputFile == kStandardOutputName) return true;
  struct stat file {};
  // A name that cannot be looked up, such as a file yet to be created, counts as no stream.
  if (::stat(outputFile.c_str(), &file) != 0) return false;
  return !S_ISREG(file.st_mode) || standardStreamOf(file) >= 0;
}

bool outputOverwritesInput(const std::string& inputFile, const std::string& outputFile) {
  namespace fs = std::filesystem;
  std::error_code error;
  // A terminal or a pipe named as both is read once and written as a stream,
  // which destroys nothing; a missing output is no file yet, and "-" as the
  // input is standard input, whatever file of that name there may be.
  if (outputFile == kStandardOutputName || inputFile == kStandardInputName || !fs::is_regular_file(inputFile, error)) {
    return false;
  }
  // Compares the files themselves, so two spellings or a link to the same file match; a missing
  // output sets error and gives false.
  return fs::equivalent(inputFile, outputFile, error) && !error;
}

AlignmentOnStandardOutput::AlignmentOnStandardOutput(bool active) {
  if (!active) return;
  std::cout.flush();
  saved_ = std::cout.rdbuf(std::cerr.rdbuf());
}

AlignmentOnStandardOutput::~AlignmentOnStandardOutput() {
  if (saved_ == nullptr) return;
  // Flushed before the swap, so pending messages still go to standard error.
  std::cout.flush();
  std::cout.rdbuf(saved_);
}

}  // namespace pelorine
