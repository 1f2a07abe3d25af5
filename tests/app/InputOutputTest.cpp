// Whole runs with inputs and outputs that are not plain files: pipes and FIFOs
// read once, gzip-compressed inputs, standard output as the output, and the files
// a run must refuse to read or write.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "support/Gzipped.hpp"
#include "support/RunProgram.hpp"
#include "support/TestFiles.hpp"

namespace pelorine {
namespace {

namespace fs = std::filesystem;
using test::ProgramResult;
using test::TempDir;
using test::gzipped;
using test::readFile;
using test::writeFile;

// The rows of kAlignment are these same sequences with gaps: s1 there is AATCTCA-TATT--, which
// without its dashes is AATCTCATATT. Every row has 14 columns, so an edit to one constant needs
// the matching edit in the other.
const std::string kSequences = ">s1\nAATCTCATATT\n>s2\nAGATTTTCATTT\n>s3\nAGATTTCATAA\n>s4\nAGATTTTCTATT\n";
const std::string kAlignment =
    ">s1\nAATCTCA-TATT--\n>s2\n-AGATTTTCATTT-\n>s3\nAGATTTCA---TAA\n>s4\nA--GATTTTCTATT\n";
// Options and values are separate elements because they are appended as they stand to an argument
// list.
const std::vector<std::string> kExplicit = {"-q", "-200", "-w", "-20", "-e", "-150", "-r", "-10", "-f", "375",
                                            "-c", "0.05"};

// A FIFO in the working directory fed with text by a thread, once, when the
// program opens it; a program that never opens it does not hold up the test.
class FedFifo {
 public:
  // The FIFO is made before the thread starts and before the constructor returns, so the program
  // launched afterwards finds the path in place.
  FedFifo(const std::string& path, std::string text) : path_(path), text_(std::move(text)) {
    // If the program closes the FIFO early, write then fails with an error that ends the loop,
    // instead of a signal that kills the test process. The setting holds for the whole process and
    // is not undone.
    std::signal(SIGPIPE, SIG_IGN);
    EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
    writer_ = std::thread([this] {
      int descriptor = -1;
      // Without O_NONBLOCK the open would wait for a reader for ever.
      while ((descriptor = open(path_.c_str(), O_WRONLY | O_NONBLOCK)) < 0 && !done_) {
        // With no reader the non-blocking open fails at once, so it is tried again every 2 ms
        // until the program opens the FIFO or the destructor sets done_.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      // The loop ended through done_: nobody opened the FIFO, so there is nothing to feed.
      if (descriptor < 0) return;
      // From here writes should block. On a full pipe a non-blocking write would fail, and the
      // loop below would take that as the end and cut the text short.
      fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
      std::size_t written = 0;
      while (written < text_.size()) {
        // A write may accept only part of the text, so each round goes on from the bytes already
        // taken.
        const ssize_t count = write(descriptor, text_.data() + written, text_.size() - written);
        if (count <= 0) break;
        written += static_cast<std::size_t>(count);
      }
      // Closing the only write end opened here is what gives the reader its end of file.
      close(descriptor);
    });
  }
  // The thread holds this, so the object must stay at one address for as long as the thread runs.
  FedFifo(const FedFifo&) = delete;
  FedFifo& operator=(const FedFifo&) = delete;
  ~FedFifo() {
    // Must come before the join: a writer still waiting for a reader leaves its loop only when it
    // sees this flag.
    done_ = true;
    writer_.join();
  }

 private:
  std::string path_;
  std::string text_;
  // Atomic because the destructor sets it in one thread while the writer polls it in another.
  std::atomic<bool> done_{false};
  std::thread writer_;
};

// A FIFO as the output, drained by a thread into text.
class DrainedFifo {
 public:
  explicit DrainedFifo(const std::string& path) : path_(path) {
    EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
    reader_ = std::thread([this] {
      // This open blocks until some writer appears, which is why the program's run must overlap
      // with this thread and why finish may have to supply a writer.
      const int descriptor = open(path_.c_str(), O_RDONLY);
      if (descriptor < 0) return;
      char block[4096];
      ssize_t count = 0;
      while ((count = read(descriptor, block, sizeof block)) > 0) text_.append(block, static_cast<std::size_t>(count));
      close(descriptor);
    });
  }
  DrainedFifo(const DrainedFifo&) = delete;
  DrainedFifo& operator=(const DrainedFifo&) = delete;
  ~DrainedFifo() { finish(); }

  // Waits for the program's last write; a program that never opened the FIFO
  // gets a writer of ours, so that the reader ends.
  const std::string& finish() {
    // The test calls finish and the destructor calls it again; after the first join the thread is
    // no longer joinable, so the second call just returns the text.
    if (reader_.joinable()) {
      // Non-blocking, so that the call fails instead of hanging when the reader has already ended.
      // If the reader still waits in its open, this releases it, and the close then gives it end
      // of file.
      const int unblock = open(path_.c_str(), O_WRONLY | O_NONBLOCK);
      if (unblock >= 0) close(unblock);
      reader_.join();
    }
    // Only after the join may text_ be read here, since the reader thread appends to it without a
    // lock.
    return text_;
  }

 private:
  std::string path_;
  std::string text_;
  std::thread reader_;
};

// The list is taken by value, so the case's own arguments stay unchanged and the extra options
// come after them.
std::vector<std::string> withMode(std::vector<std::string> arguments, bool explicitMode) {
  if (explicitMode) arguments.insert(arguments.end(), kExplicit.begin(), kExplicit.end());
  return arguments;
}

// The alignment of a run on the plain files, the yardstick for the other cases.
std::string plainAlignment(bool explicitMode) {
  // A directory of its own keeps this out.fa apart from the one of the run under test, whose
  // absence some cases check.
  TempDir work;
  writeFile(work.file("seqs.fa"), kSequences);
  writeFile(work.file("aln.fa"), kAlignment);
  const ProgramResult result =
      test::runPelorin(withMode({"-i", "seqs.fa", "-a", "aln.fa", "-o", "out.fa"}, explicitMode), work.path());
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  return readFile(work.file("out.fa"));
}

// Chooses what the test supplies, not what the program is told: the case's arguments must name the
// matching path, /dev/stdin for the standard input values and in.fifo for the FIFO ones.
enum class Feed { None, StandardInputSequences, StandardInputAlignment, FifoAlignment, FifoSequencesGzip };
enum class Destination { File, StandardOutput, Fifo };

struct StreamCase {
  const char* label;
  std::vector<std::string> arguments;
  // Applied to the tested run and to the yardstick run alike, so both alignments come from the
  // same options.
  bool explicitMode;
  Feed feed;
  // Where the one copy of the alignment must be: out.fa, standard output or the FIFO out.fifo.
  Destination destination;
  // Text that standard error must hold; with -o - the run's own lines are there.
  std::vector<std::string> onStandardError;
};

void PrintTo(const StreamCase& c, std::ostream* out) { *out << c.label; }

class StreamsTest : public ::testing::TestWithParam<StreamCase> {};

// Lays out all plain and compressed inputs for every case, starts the feeding and draining
// threads, runs the program, and then compares the one destination with the alignment from plain
// files.
TEST_P(StreamsTest, GiveThePlainFilesAlignmentOnce) {
  const StreamCase& c = GetParam();
  TempDir work;
  writeFile(work.file("seqs.fa"), kSequences);
  writeFile(work.file("aln.fa"), kAlignment);
  // Compressed, whatever the name says.
  writeFile(work.file("seqs.fa.gz"), gzipped(kSequences));
  writeFile(work.file("aln.txt"), gzipped(kAlignment));

  // Stays empty unless standard input is the source; the choice of run function below depends on
  // that.
  std::string fed;
  if (c.feed == Feed::StandardInputSequences) fed = kSequences;
  if (c.feed == Feed::StandardInputAlignment) fed = kAlignment;
  // Declared after work, so that on any exit the thread is joined before the directory object is
  // destroyed. The same holds for drained.
  std::unique_ptr<FedFifo> fifo;
  if (c.feed == Feed::FifoAlignment) fifo = std::make_unique<FedFifo>(work.file("in.fifo"), kAlignment);
  if (c.feed == Feed::FifoSequencesGzip) fifo = std::make_unique<FedFifo>(work.file("in.fifo"), gzipped(kSequences));
  std::unique_ptr<DrainedFifo> drained;
  if (c.destination == Destination::Fifo) drained = std::make_unique<DrainedFifo>(work.file("out.fifo"));

  const std::vector<std::string> arguments = withMode(c.arguments, c.explicitMode);
  const ProgramResult result = fed.empty() ? test::runPelorin(arguments, work.path())
                                           : test::runPelorinWithInput(arguments, work.path(), fed);
  // The program has ended, so the feeder is stopped and joined now, whether or not its FIFO was
  // ever opened.
  fifo.reset();
  // Leaving here still ends the draining thread, because the destructor of drained calls finish.
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;

  const std::string expected = plainAlignment(c.explicitMode);
  switch (c.destination) {
    case Destination::File:
      EXPECT_EQ(readFile(work.file("out.fa")), expected);
      break;
    case Destination::StandardOutput:
      EXPECT_EQ(result.standardOutput, expected);
      // Neither a file named after the dash nor out.fa may appear beside the copy on standard
      // output.
      EXPECT_FALSE(fs::exists(work.file("out.fa")));
      EXPECT_FALSE(fs::exists(work.file("-")));
      break;
    case Destination::Fifo:
      // The text is complete only once finish has joined the reader, so the comparison goes
      // through its return value.
      EXPECT_EQ(drained->finish(), expected);
      break;
  }
  for (const std::string& text : c.onStandardError) {
    EXPECT_NE(result.standardError.find(text), std::string::npos) << text << "\nin\n" << result.standardError;
  }
  // An empty list is a demand, not a gap: such a run must leave standard error empty.
  if (c.onStandardError.empty()) {
    EXPECT_EQ(result.standardError, "");
  }
}

// Arguments, feed and destination must agree in each case. Standard output is compared whole, so
// in the -v cases with -o - one progress line there would fail the test; the listed texts must
// turn up on standard error instead. "ITERATION: 2" shows that a second pass took place although
// the FIFO was fed only once. GzipInputs pairs a .gz name with a .txt name, both holding gzip
// data.
INSTANTIATE_TEST_SUITE_P(
    Runs, StreamsTest,
    ::testing::Values(
        StreamCase{"GzipInputs", {"-i", "seqs.fa.gz", "-a", "aln.txt", "-o", "out.fa"}, false, Feed::None,
                   Destination::File, {}},
        StreamCase{"GzipInputsExplicit", {"-i", "seqs.fa.gz", "-a", "aln.txt", "-o", "out.fa"}, true, Feed::None,
                   Destination::File, {}},
        StreamCase{"PipeAsStartingAlignment", {"-i", "seqs.fa", "-a", "/dev/stdin", "-o", "out.fa"}, false,
                   Feed::StandardInputAlignment, Destination::File, {}},
        StreamCase{"PipeAsSequences", {"-i", "/dev/stdin", "-a", "aln.fa", "-o", "out.fa"}, false,
                   Feed::StandardInputSequences, Destination::File, {}},
        // Verbose: the second run reads both files again, from the kept bytes.
        StreamCase{"FifoAsStartingAlignmentVerbose", {"-v", "-i", "seqs.fa", "-a", "in.fifo", "-o", "-"}, false, Feed::FifoAlignment, Destination::StandardOutput, {"ITERATION: 2"}},
        StreamCase{"GzipFifoAsSequences", {"-i", "in.fifo", "-a", "aln.fa", "-o", "out.fa"}, false,
                   Feed::FifoSequencesGzip, Destination::File, {}},
        StreamCase{"DashIsStandardOutput", {"-i", "seqs.fa", "-a", "aln.fa", "-o", "-"}, false, Feed::None,
                   Destination::StandardOutput, {}},
        StreamCase{"DashIsStandardOutputExplicit", {"-i", "seqs.fa", "-a", "aln.fa", "-o", "-"}, true, Feed::None,
                   Destination::StandardOutput, {}},
        StreamCase{"DashSendsTheRunsLinesToStandardError", {"-v", "-t", "3", "-i", "seqs.fa", "-a", "aln.fa", "-o",
                   "-"}, false, Feed::None, Destination::StandardOutput,
                   {"ITERATION: 1", "Pelorine Started.", "Completed: 100% ", "Saving the Alignment...",
                    "Sequences were aligned successfully at file: -\n******Pelorine will now terminate******\n"}},
        StreamCase{"DashVerboseExplicit", {"-v", "-i", "seqs.fa", "-a", "aln.fa", "-o", "-"}, true, Feed::None,
                   Destination::StandardOutput, {"Pelorine Started.", "Execution Time: "}},
        // Standard output goes to a file here, so /dev/stdout names that file.
        StreamCase{"DevStdoutGetsOneCopy", {"-i", "seqs.fa", "-a", "aln.fa", "-o", "/dev/stdout"}, false, Feed::None,
                   Destination::StandardOutput, {}},
        StreamCase{"FifoOutputGetsOneCopy", {"-i", "seqs.fa", "-a", "aln.fa", "-o", "out.fifo"}, false, Feed::None,
                   Destination::Fifo, {}}),
    [](const ::testing::TestParamInfo<StreamCase>& param) { return std::string(param.param.label); });

struct RefusalCase {
  const char* label;
  std::vector<std::string> arguments;
  // Extra files of the working directory: name -> content; a content of "->target"
  // makes a symbolic link, "=>target" a hard link.
  std::map<std::string, std::string> files;
  // Standard error; DIR stands for the working directory here and in the arguments.
  std::string message;
  // Compared exactly; it is non-empty only where the default-output warning is printed before the
  // refusal.
  std::string standardOutput;
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.label; }

class RefusalsTest : public ::testing::TestWithParam<RefusalCase> {};

// Snapshot of the directory's top level, name to content. Added, removed or changed files all make
// two snapshots differ.
std::map<std::string, std::string> contents(const std::string& directory) {
  std::map<std::string, std::string> found;
  for (const auto& entry : fs::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    // symlink_status looks at the link itself. A link is recorded by its target, so one replaced
    // by a regular file shows up even if the bytes read through it are the same.
    found[name] = fs::is_symlink(entry.symlink_status()) ? "->" + fs::read_symlink(entry.path()).string()
                                                          : readFile(entry.path().string());
  }
  return found;
}

TEST_P(RefusalsTest, EndWithOneLineAndTouchNoFile) {
  const RefusalCase& c = GetParam();
  TempDir work;
  writeFile(work.file("seqs.fa"), kSequences);
  writeFile(work.file("aln.fa"), kAlignment);
  for (const auto& [name, content] : c.files) {
    if (content.rfind("->", 0) == 0) {
      // The target is stored as written and resolved from the link's own directory, so "->seqs.fa"
      // points at the seqs.fa beside it.
      fs::create_symlink(content.substr(2), work.file(name));
    } else if (content.rfind("=>", 0) == 0) {
      // A hard link needs a target that already exists, and a relative path would be looked up in
      // the test's own working directory; hence the full paths, and seqs.fa written before this
      // loop.
      fs::create_hard_link(work.file(content.substr(2)), work.file(name));
    } else {
      writeFile(work.file(name), content);
    }
  }
  // Taken after the links are made, so they count as part of the state the run must preserve.
  const std::map<std::string, std::string> before = contents(work.path());

  // Replaces the first DIR only, which is enough for the texts here: "DIR/./seqs.fa" becomes the
  // directory's path followed by "/./seqs.fa".
  const auto placed = [&work](std::string text) {
    if (text.find("DIR") != std::string::npos) text.replace(text.find("DIR"), 3, work.path());
    return text;
  };
  std::vector<std::string> arguments;
  for (const std::string& argument : c.arguments) arguments.push_back(placed(argument));
  const ProgramResult result = test::runPelorin(arguments, work.path());
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardError, placed(c.message));
  EXPECT_EQ(result.standardOutput, c.standardOutput);
  EXPECT_EQ(contents(work.path()), before);
}

// Starts with a space because the cases append it directly to the name of the input file.
const std::string kOverwrites = " itself; Pelorine never writes over its input. Name another output file with -o.\n";
const std::string kCarriageReturns =
    " uses carriage returns alone as line ends (old Mac text), so it reads as a single line; save it with LF or CR "
    "LF line ends.\n";

// Messages quote file names as given on the command line, even when a link or another path leads
// to the same file. DefaultOutputIsInput gives no -o, so the default name itself meets the input.
// In DashMovesMessagesOffStandardOutput a file called None exists, yet that argument still counts
// as no alignment. /proc/self/mem opens but its first read fails, which must not pass for an empty
// file. GzipCutShort keeps only the first 30 compressed bytes, so the data stops before its end.
INSTANTIATE_TEST_SUITE_P(
    Runs, RefusalsTest,
    ::testing::Values(
        RefusalCase{"OutputIsInput", {"-i", "seqs.fa", "-a", "aln.fa", "-o", "seqs.fa"}, {},
                    "Error: output file seqs.fa is the sequences file seqs.fa" + kOverwrites, ""},
        RefusalCase{"OutputIsInputThroughLink", {"-i", "seqs.fa", "-a", "aln.fa", "-o", "link.fa"},
                    {{"link.fa", "->seqs.fa"}}, "Error: output file link.fa is the sequences file seqs.fa" + kOverwrites,
                    ""},
        RefusalCase{"InputIsLinkToOutput", {"-i", "link.fa", "-a", "aln.fa", "-o", "seqs.fa"},
                    {{"link.fa", "->seqs.fa"}}, "Error: output file seqs.fa is the sequences file link.fa" + kOverwrites,
                    ""},
        RefusalCase{"OutputIsInputByAnotherPath", {"-i", "seqs.fa", "-a", "aln.fa", "-o", "DIR/./seqs.fa"}, {},
                    "Error: output file DIR/./seqs.fa is the sequences file seqs.fa" + kOverwrites, ""},
        RefusalCase{"OutputIsHardLinkToInput", {"-i", "seqs.fa", "-a", "aln.fa", "-o", "same.fa"},
                    {{"same.fa", "=>seqs.fa"}}, "Error: output file same.fa is the sequences file seqs.fa" + kOverwrites,
                    ""},
        RefusalCase{"DefaultOutputIsInput", {"-i", "Pelorine.fasta", "-a", "aln.fa"}, {{"Pelorine.fasta", kSequences}},
                    "Error: output file Pelorine.fasta is the sequences file Pelorine.fasta" + kOverwrites,
                    "**Warning:The output file has not been specified. The default output filename: Pelorine.fasta "
                    "will be used.\nNote:If the output file exists, it will be automatically overwritten."},
        // Standard output carries the alignment alone, so a message meant for it moves.
        RefusalCase{"DashMovesMessagesOffStandardOutput", {"-i", "seqs.fa", "-a", "None", "-o", "-"},
                    {{"None", kAlignment}},
                    "No starting alignment is defined and thus Pelorine will now terminate!\n", ""},
        RefusalCase{"CarriageReturnSequences", {"-i", "mac.fa", "-a", "aln.fa", "-o", "out.fa"},
                    {{"mac.fa", ">s1\rAATCTCATATT\r>s2\rAGATTTTCATTT\r"}}, "Error: sequences file mac.fa" + kCarriageReturns,
                    ""},
        RefusalCase{"CarriageReturnAlignmentExplicit", {"-i", "seqs.fa", "-a", "mac.fa", "-o", "out.fa", "-q", "-200",
                    "-w", "-20", "-e", "-150", "-r", "-10", "-f", "375", "-c", "0.05"},
                    {{"mac.fa", ">s1\rAATCTCA-TATT\r>s2\rAGATTTTCATTT\r"}},
                    "Error: alignment file mac.fa" + kCarriageReturns, ""},
        RefusalCase{"CarriageReturnAlignmentEstimation", {"-i", "seqs.fa", "-a", "mac.fa", "-o", "out.fa"},
                    {{"mac.fa", ">s1\rAATCTCA-TATT\r>s2\rAGATTTTCATTT\r"}},
                    "Error: alignment file mac.fa" + kCarriageReturns, ""},
        RefusalCase{"ReadErrorIsNoEndOfFile", {"-i", "/proc/self/mem", "-a", "aln.fa", "-o", "out.fa"}, {},
                    "Error: cannot read sequences file /proc/self/mem: Input/output error\n", ""},
        RefusalCase{"GzipCutShort", {"-i", "cut.gz", "-a", "aln.fa", "-o", "out.fa"},
                    {{"cut.gz", gzipped(kSequences).substr(0, 30)}},
                    "Error: cannot read sequences file cut.gz: its gzip data ends early (the file is cut short)\n",
                    ""}),
    [](const ::testing::TestParamInfo<RefusalCase>& param) { return std::string(param.param.label); });

}  // namespace
}  // namespace pelorine
