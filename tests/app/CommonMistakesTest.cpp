// Whole runs with what a new user tends to give: command lines with slips, options
// that change nothing, and files written by other tools. A slip that would make the
// run do something else than asked is refused with one line; an option or word
// that changes nothing gets one warning line and the run goes on unchanged; files
// from other tools give the alignment their plain counterparts give.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "support/Gzipped.hpp"
#include "support/RunProgram.hpp"
#include "support/TestFiles.hpp"

namespace pelorine {
namespace {

using Arguments = std::vector<std::string>;
using Files = std::map<std::string, std::string>;
using test::ProgramResult;
using test::TempDir;

// The four records have 11, 12, 11 and 12 letters, and kAlignment holds the same letters under the
// same names, padded with dashes to 14 columns. The two have to stay in step: a name changed in
// one of them alone brings, in the explicit mode, the mismatch warning that
// LongNamesThatDifferAtTheEnd expects, and cases that demand an empty standard error would then
// fail.
const std::string kSequences = ">s1\nAATCTCATATT\n>s2\nAGATTTTCATTT\n>s3\nAGATTTCATAA\n>s4\nAGATTTTCTATT\n";
const std::string kAlignment =
    ">s1\nAATCTCA-TATT--\n>s2\n-AGATTTTCATTT-\n>s3\nAGATTTCA---TAA\n>s4\nA--GATTTTCTATT\n";
// The UTF-8 byte order mark, which some editors put at the start of a text file. One case also
// places it inside gzip data, where it comes to light after inflating, so the mark has to be
// dropped from the inflated text and not just from the raw file.
const std::string kByteOrderMark = "\xEF\xBB\xBF";
const std::string kParameters =
    "HGapOpeningPenalty=-200 HGapExtensionPenalty=-20\nVGapOpeningPenalty=-150 VGapExtensionPenalty=-10\n"
    "TerminalGapOpeningPenalty=-5 TerminalGapExtensionPenalty=-1\n";
// Five tab-separated rows of five numbers: 10 in the first four diagonal cells, 0 elsewhere, the
// fifth row and column included.
const std::string kMatrix = "10\t0\t0\t0\t0\n0\t10\t0\t0\t0\n0\t0\t10\t0\t0\n0\t0\t0\t10\t0\n0\t0\t0\t0\t0\n";
// Parentheses choose the constructor that takes a count and a character; braces would be read as a
// list of characters. With a digit added the name has 301 characters, and the warning shows its
// last 11, ten n's and the digit, which is why it says "from character 291 on".
const std::string kLongName(300, 'n');

// With no penalties given, these words run the estimation mode. The names are relative, so they
// are looked up in the temporary directory handed to the run, and out.fa is the name that
// referenceAlignment reads back: a reference run has to keep it.
const Arguments kRun = {"-i", "seqs.fa", "-a", "aln.fa", "-o", "out.fa"};
// All six numbers that the explicit mode needs. Leaving out any one of them drops the run back to
// the estimation mode with a warning, so a case that adds this list to kRun has to add it whole.
const Arguments kExplicit = {"-q", "-200", "-w", "-20", "-e", "-150", "-r", "-10", "-f", "375", "-c", "0.05"};
// writeFiles does not supply these two files by itself. A case in this mode has to list both in
// its files and again in its referenceFiles, since the reference run has a directory of its own.
const Arguments kParametersMode = {"-p", "params.txt", "-m", "weak.mat"};

// Taking the first list by value leaves the shared constants unchanged and lets calls be nested.
// Order is kept, which matters for warnings: with({"-help"}, with(kRun, kExplicit)) puts -help in
// front of everything else.
Arguments with(Arguments words, const Arguments& more) {
  words.insert(words.end(), more.begin(), more.end());
  return words;
}

// The text with every T turned into U on the lines of the records named.
std::function<std::string(const std::string&)> uracilIn(const std::vector<std::string>& names) {
  // The names are captured by copy because the returned function outlives the list passed in: the
  // case table builds it from a temporary and the test calls it much later.
  return [names](const std::string& text) {
    std::string result;
    bool inNamed = false;
    std::size_t start = 0;
    while (start < text.size()) {
      const std::size_t end = text.find('\n', start);
      // The line keeps its newline, so joining the pieces gives back the text byte for byte. A
      // last line without a newline is taken up to the end of the text. Since start is below the
      // size, the line has at least one character and line[0] can be read.
      std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start + 1);
      if (line[0] == '>') {
        inNamed = false;
        // The whole header line is compared, newline included, so "s1" does not pick ">s10", nor a
        // header with a description after the name.
        for (const std::string& name : names) inNamed = inNamed || line == ">" + name + "\n";
      } else if (inNamed) {
        // Upper-case T alone is changed; gaps and lower-case letters stay. Row s2 of kAlignment,
        // -AGATTTTCATTT-, becomes -AGAUUUUCAUUU-, still 14 columns wide. inNamed holds until the
        // next header, so a sequence wrapped over several lines is changed throughout.
        for (char& c : line) c = c == 'T' ? 'U' : c;
      }
      result += line;
      start = end == std::string::npos ? text.size() : end + 1;
    }
    return result;
  };
}

// Does the change at once, for building input files; uracilIn itself goes into the adjust field,
// where the text to change does not exist until the reference run is over.
std::string withUracil(const std::string& fasta, const std::vector<std::string>& names) {
  return uracilIn(names)(fasta);
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  // The search resumes behind the text just put in, so a replacement that contains the pattern is
  // not replaced again. The pattern must not be empty, since an empty string is found at every
  // position and the loop would not end. A pattern that does not occur leaves the text as it was,
  // and the case would then quietly run on unaltered input, so patterns have to follow any edit of
  // the constants.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Where the case's alignment must be: out.fa, out.fa.gz (gzip data), standard
// output, or nowhere.
enum class Output { File, GzipFile, StandardOutput, None };

// The table fills this struct by position, so the order of the fields is part of the table: a
// field moved or inserted in the middle shifts the values of every row. Refused runs leave the
// reference fields empty, as no reference run is made for Output::None.
struct MistakeCase {
  // Becomes the last part of the test's name, so it has to be unique in the table and made of
  // letters, digits and underscores, as GoogleTest requires.
  const char* label;
  Arguments arguments;
  // Written into the working directory after seqs.fa and aln.fa (kSequences and
  // kAlignment), replacing them when so named.
  Files files;
  // Fed through a pipe as standard input when not empty.
  std::string standardInput;
  // 0 does not promise an output: "-t 0" succeeds, runs no iteration and writes nothing, so this
  // is checked apart from the output field.
  int exitStatus;
  // Compared as a whole, byte for byte. An empty string therefore demands silence, and where
  // several warnings are due their order is fixed too.
  std::string standardError;
  Output output;
  // The run on plain files whose out.fa the case's alignment must equal, and the
  // files it needs besides kSequences and kAlignment.
  Arguments referenceArguments;
  // A reference may need a start of its own. GzipOutputAsTheNextStart reads and overwrites
  // out.fa.gz, so its reference does the same with a plain out.fa, which has to exist before the
  // run with the content that the packed one inflates to.
  Files referenceFiles;
  // Turns the reference alignment into the one expected.
  std::function<std::string(const std::string&)> adjust;
  // Text that standard output must hold; it must be empty when none is given
  // (unless it carries the alignment).
  std::vector<std::string> standardOutputHolds;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MistakeCase. Without it a failure would print the struct as raw bytes instead of its label.
void PrintTo(const MistakeCase& c, std::ostream* out) { *out << c.label; }

// The defaults go first and the case's files second, so that a file named seqs.fa or aln.fa in the
// map overwrites the default. The reverse order would undo the very mistake under test.
void writeFiles(const TempDir& dir, const Files& files) {
  test::writeFile(dir.file("seqs.fa"), kSequences);
  test::writeFile(dir.file("aln.fa"), kAlignment);
  for (const auto& [name, content] : files) test::writeFile(dir.file(name), content);
}

// Runs the program again in a directory of its own, so neither run can see or overwrite the
// other's out.fa. The expected alignment is thus what the same program makes of plain input, not a
// stored text: the cases check that two ways of asking agree, not that the alignment itself is
// right.
std::string referenceAlignment(const MistakeCase& c) {
  TempDir dir;
  writeFiles(dir, c.referenceFiles);
  const ProgramResult result = test::runPelorin(c.referenceArguments, dir.path());
  // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a function
  // that returns a string.
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  const std::string text = test::readFile(dir.file("out.fa"));
  // An empty std::function tests as false, and calling it would throw, so cases without an
  // adjustment get the text as read. ThymineBesideUracil shows what adjust has to follow: U stands
  // in s1 of the sequences but in s1 and s3 of the alignment, and s1 alone is adjusted, because
  // the output carries the letters of the sequences file.
  return c.adjust ? c.adjust(text) : text;
}

class CommonMistakesTest : public ::testing::TestWithParam<MistakeCase> {};

// Makes the case's run, checks status and messages, compares the alignment at the place the case
// names, and then checks that no alignment lies at the other places. The EXPECT checks let one
// failing run report all its differences together.
TEST_P(CommonMistakesTest, RefusedOrWarnedOrReadAsMeant) {
  const MistakeCase& c = GetParam();
  TempDir dir;
  writeFiles(dir, c.files);
  // An empty text means that no input is piped in at all, so this table cannot express a pipe that
  // delivers nothing.
  const ProgramResult result = c.standardInput.empty()
                                   ? test::runPelorin(c.arguments, dir.path())
                                   : test::runPelorinWithInput(c.arguments, dir.path(), c.standardInput);
  EXPECT_EQ(result.exitStatus, c.exitStatus);
  EXPECT_EQ(result.standardError, c.standardError);

  const std::string out = dir.file("out.fa");
  const std::string gz = dir.file("out.fa.gz");
  switch (c.output) {
    case Output::File:
      EXPECT_EQ(test::readFile(out), referenceAlignment(c));
      break;
    case Output::GzipFile: {
      const std::string packed = test::readFile(gz);
      // ASSERT ends the test here when the file holds fewer than two bytes, as there would be no
      // gzip data to inflate in the comparisons below.
      ASSERT_GE(packed.size(), 2u);
      // 1F 8B are the two bytes that open gzip data. They show that the file was really packed and
      // is not plain text under a .gz name. Beyond them the inflated text is compared, since equal
      // texts may be packed into different bytes.
      EXPECT_EQ(packed.substr(0, 2), "\x1f\x8b");
      EXPECT_EQ(test::gunzipped(packed), referenceAlignment(c));
      break;
    }
    case Output::StandardOutput:
      EXPECT_EQ(result.standardOutput, referenceAlignment(c));
      break;
    case Output::None:
      break;
  }
  // Both names are checked whatever the output is, so a run that writes to a second place, or
  // leaves a file behind after a refusal, fails. For the same reason a case that expects no out.fa
  // cannot put one among its input files.
  EXPECT_EQ(test::fileExists(out), c.output == Output::File);
  EXPECT_EQ(test::fileExists(gz), c.output == Output::GzipFile);
  // When standard output carries the alignment it has already been compared whole, so any extra
  // line would have failed there and the list of texts is not consulted.
  if (c.output != Output::StandardOutput) {
    for (const std::string& text : c.standardOutputHolds) {
      EXPECT_NE(result.standardOutput.find(text), std::string::npos) << text;
    }
    if (c.standardOutputHolds.empty()) {
      EXPECT_EQ(result.standardOutput, "");
    }
  }
}

// getopt takes the rest of the word as the argument of -t, here "hreads". The refusal is all that
// is printed: the 4, left over as an operand, gets no warning of its own.
const std::string kNoThreadsWithOneDash =
    "Error: option -t needs a number of iterations; \"hreads\" is not one. With one dash, -threads reads as -t "
    "hreads: did you mean --threads?\n";
const std::string kFiveOfSix =
    "Warning: -q, -w, -e, -r and -f are given without -c; the explicit mode needs all six of -q -w -e -r -f -c, so "
    "the estimation mode runs and those values are not used.\n";
// Begins with a comma because it continues a sentence: the case puts the file, the record and "has
// only gaps" in front of it.
const std::string kWhyNoEstimate =
    ", so its identity with the other records cannot be measured, and the penalties are estimated from the mean "
    "identity over all pairs of records; give that record its residues or remove it from both files (or set the "
    "penalties with -q -w -e -r -f -c).\n";
// Follows "; " in the two refusals of a character in the sequences file, and brings the closing
// newline with it.
const std::string kNucleotidesOnly =
    "Pelorine scores nucleotide sequences (A, C, G, T or U, and the ambiguity letters R, Y, S, W, K, M, B, D, H, V "
    "and N) only.\n";

// A row reads: label, arguments, files, standard input, exit status, standard error, output,
// reference arguments, reference files, adjust, texts in standard output. In
// DotInSequencesStillRefused, replaced turns AATCTC of s1 into AAT.TC, so the message names record
// 1 and position 4, counted from 1; the status is 1, the output None, and the last four fields are
// empty. DotGaps makes the same change of character in the alignment, where it is accepted and has
// to give the alignment of kRun.
INSTANTIATE_TEST_SUITE_P(
    Runs, CommonMistakesTest,
    ::testing::Values(
        // A slip that would end the run without one, reporting success.
        MistakeCase{"ThreadsWithOneDash", with({"-threads", "4"}, kRun), {}, "", 1, kNoThreadsWithOneDash,
                    Output::None, {}, {}, {}, {}},
        // Long options with one dash: read as getopt reads them, with a hint.
        MistakeCase{"PolishWithOneDash", with(kRun, {"-polish"}), {}, "", 0,
                    "Warning: -polish reads as -p olish; did you mean --polish?\nWarning: -p is not used without -m "
                    "or -l (the substitution matrix files); the estimation mode runs.\n",
                    Output::File, kRun, {}, {}, {}},
        MistakeCase{"VersionWithOneDash", {"-version"}, {}, "", 1,
                    "Warning: -version reads as -v -e rsion; did you mean --version?\nWarning: option -e: \"rsion\" "
                    "is not a number; it counts as 0.\n**Error: Input file was not defined.\nPlease type Pelorin -h "
                    "for usage instructions\n******** Pelorine will now terminate\n",
                    Output::None, {}, {}, {}, {}},
        MistakeCase{"HelpWithOneDash", with({"-help"}, with(kRun, kExplicit)), {}, "", 0,
                    "Warning: -help reads as -h -e lp; did you mean --help?\nUnable to open file: ReadMe.txt for "
                    "reading.Warning: option -e: \"lp\" is not a number; it counts as 0.\n",
                    Output::File,
                    with(kRun, kExplicit), {}, {}, {"PROGRAM EXECUTION"}},
        // Such a word as an option's argument is that argument, as the user wrote it.
        MistakeCase{"OneDashWordAsAnArgument", with(kRun, {"-p", "-polish"}), {}, "", 0,
                    "Warning: -p is not used without -m or -l (the substitution matrix files); the estimation mode "
                    "runs.\n",
                    Output::File, kRun, {}, {}, {}},
        MistakeCase{"IterationsInWords", with(kRun, {"-t", "four"}), {}, "", 1,
                    "Error: option -t needs a number of iterations; \"four\" is not one.\n", Output::None, {}, {}, {},
                    {}},
        MistakeCase{"IterationsEmpty", with(kRun, {"-t", ""}), {}, "", 1,
                    "Error: option -t needs a number of iterations; \"\" is not one.\n", Output::None, {}, {}, {}, {}},
        // A number keeps its specified effect, with the warning for trailing text.
        MistakeCase{"IterationsZeroRunsNothing", with(kRun, {"-t", "0"}), {}, "", 0, "", Output::None, {}, {}, {},
                    {}},
        MistakeCase{"IterationsWithTrailingText", with(kRun, {"-t", "1x"}), {}, "", 0,
                    "Warning: option -t: \"1x\" is not a number as a whole; only \"1\" is read.\n", Output::File, kRun,
                    {}, {}, {}},
        // The sixth number forgotten: the estimation mode runs, as the rules say.
        MistakeCase{"FiveOfTheSixNumbers", with(kRun, {"-q", "-200", "-w", "-20", "-e", "-150", "-r", "-10", "-f",
                    "375"}), {}, "", 0, kFiveOfSix, Output::File, kRun, {}, {}, {}},
        MistakeCase{"OneOfTheSixNumbers", with(kRun, {"-c", "0.05"}), {}, "", 0,
                    "Warning: -c is given without -q, -w, -e, -r and -f; the explicit mode needs all six of -q -w -e "
                    "-r -f -c, so the estimation mode runs and that value is not used.\n",
                    Output::File, kRun, {}, {}, {}},
        // The numbers are never used in the parameters-file mode, partial or not.
        MistakeCase{"NumbersBesideTheParametersFile", with(with(kRun, kParametersMode), {"-q", "0"}),
                    {{"params.txt", kParameters}, {"weak.mat", kMatrix}}, "", 0, "", Output::File,
                    with(kRun, kParametersMode), {{"params.txt", kParameters}, {"weak.mat", kMatrix}}, {}, {}},
        MistakeCase{"ParametersFileWithoutMatrix", with(kRun, {"-p", "params.txt"}), {}, "", 0,
                    "Warning: -p is not used without -m or -l (the substitution matrix files); the estimation mode "
                    "runs.\n",
                    Output::File, kRun, {}, {}, {}},
        MistakeCase{"MatrixWithoutParametersFile", with(with(kRun, kExplicit), {"-m", "weak.mat"}), {}, "", 0,
                    "Warning: -m is not used without -p (the parameters file); the explicit mode runs.\n",
                    Output::File, with(kRun, kExplicit), {}, {}, {}},
        MistakeCase{"BothMatricesWithoutParametersFile", with(kRun, {"-l", "a.mat", "-m", "b.mat"}), {}, "", 0,
                    "Warning: -m and -l are not used without -p (the parameters file); the estimation mode runs.\n",
                    Output::File, kRun, {}, {}, {}},
        MistakeCase{"IgnoredOperand", with(kRun, {"other.fa"}), {}, "", 0,
                    "Warning: \"other.fa\" is neither an option nor an option's argument; it is ignored.\n",
                    Output::File, kRun, {}, {}, {}},
        // Said before the refusal it most likely explains.
        MistakeCase{"OperandsInsteadOfOptions", {"seqs.fa", "--", "aln.fa"}, {}, "", 1,
                    "Warning: \"seqs.fa\" is neither an option nor an option's argument; it is ignored.\n"
                    "Warning: \"aln.fa\" is neither an option nor an option's argument; it is ignored.\n"
                    "**Error: Input file was not defined.\nPlease type Pelorin -h for usage instructions\n"
                    "******** Pelorine will now terminate\n",
                    Output::None, {}, {}, {}, {}},
        MistakeCase{"LongOptionMisspelt", with(kRun, {"--thread", "4"}), {}, "", 1,
                    "Error: unknown option --thread; did you mean --threads?\n", Output::None, {}, {}, {}, {}},
        MistakeCase{"LongOptionMisspeltWithValue", with(kRun, {"--trheads=4"}), {}, "", 1,
                    "Error: unknown option --trheads=4; did you mean --threads?\n", Output::None, {}, {}, {}, {}},
        MistakeCase{"LongOptionMisspeltWithoutValue", with(kRun, {"--polsh"}), {}, "", 1,
                    "Error: unknown option --polsh; did you mean --polish?\n", Output::None, {}, {}, {}, {}},
        MistakeCase{"LongOptionFarFromAny", with(kRun, {"--output=x.fa"}), {}, "", 1,
                    "Error: unknown option --output=x.fa; Pelorin's options are single letters (Pelorin -h lists "
                    "them)\n",
                    Output::None, {}, {}, {}, {}},
        MistakeCase{"ByteOrderMarks", with(kRun, kExplicit),
                    {{"seqs.fa", kByteOrderMark + kSequences}, {"aln.fa", kByteOrderMark + kAlignment}}, "", 0, "",
                    Output::File, with(kRun, kExplicit), {}, {}, {}},
        MistakeCase{"ByteOrderMarksEstimation", kRun,
                    {{"seqs.fa", kByteOrderMark + kSequences},
                     {"aln.fa", test::gzipped(kByteOrderMark + kAlignment)}},
                    "", 0, "", Output::File, kRun, {}, {}, {}},
        MistakeCase{"ByteOrderMarksInParameterFiles", with(kRun, kParametersMode),
                    {{"params.txt", kByteOrderMark + kParameters}, {"weak.mat", kByteOrderMark + kMatrix}}, "", 0, "",
                    Output::File, with(kRun, kParametersMode), {{"params.txt", kParameters}, {"weak.mat", kMatrix}},
                    {}, {}},
        // What hid the first header then: no record is named by a later header.
        MistakeCase{"TextBeforeTheFirstHeader", kRun, {{"seqs.fa", "\xFF\xFE\n" + kSequences}}, "", 1,
                    "Error: sequences file seqs.fa, text before the first header line, position 1: byte 0xFF is not "
                    "a nucleotide; " + kNucleotidesOnly,
                    Output::None, {}, {}, {}, {}},
        MistakeCase{"DashAsSequences", {"-i", "-", "-a", "aln.fa", "-o", "out.fa"}, {}, kSequences, 0, "",
                    Output::File, kRun, {}, {}, {}},
        // Every iteration reads the bytes kept from the one reading.
        MistakeCase{"DashAsAlignmentEstimation", {"-v", "-t", "2", "-i", "seqs.fa", "-a", "-", "-o", "out.fa"}, {},
                    test::gzipped(kAlignment), 0, "", Output::File, kRun, {}, {}, {"ITERATION: 2"}},
        MistakeCase{"DashForBothInputs", {"-i", "-", "-a", "-", "-o", "out.fa"}, {}, kSequences, 1,
                    "Error: -i and -a both name standard input (-), which can carry only one input file.\n",
                    Output::None, {}, {}, {}, {}},
        MistakeCase{"DashInAndOut", {"-i", "seqs.fa", "-a", "-", "-o", "-"}, {}, kAlignment, 0, "",
                    Output::StandardOutput, kRun, {}, {}, {}},
        MistakeCase{"DotGaps", kRun, {{"aln.fa", replaced(kAlignment, "-", ".")}}, "", 0, "", Output::File, kRun,
                    {}, {}, {}},
        MistakeCase{"DotGapsExplicit", with(kRun, kExplicit), {{"aln.fa", replaced(kAlignment, "TATT--", "TATT..")}},
                    "", 0, "", Output::File, with(kRun, kExplicit), {}, {}, {}},
        MistakeCase{"DotInSequencesStillRefused", kRun, {{"seqs.fa", replaced(kSequences, "AATCTC", "AAT.TC")}}, "", 1,
                    "Error: sequences file seqs.fa, record 1 (s1), position 4: '.' is a gap, but the input sequences "
                    "must be given without gaps; " + kNucleotidesOnly,
                    Output::None, {}, {}, {}, {}},
        // Each record keeps its letters; the alignment is the one of the plain files.
        MistakeCase{"UracilBesideThymine", kRun,
                    {{"seqs.fa", withUracil(kSequences, {"s2", "s4"})},
                     {"aln.fa", withUracil(kAlignment, {"s2", "s4"})}},
                    "", 0, "", Output::File, kRun, {}, uracilIn({"s2", "s4"}), {}},
        MistakeCase{"ThymineBesideUracil", with(kRun, kExplicit),
                    {{"seqs.fa", withUracil(kSequences, {"s1"})}, {"aln.fa", withUracil(kAlignment, {"s1", "s3"})}},
                    "", 0, "", Output::File, with(kRun, kExplicit), {}, uracilIn({"s1"}), {}},
        MistakeCase{"GzipOutput", {"-i", "seqs.fa", "-a", "aln.fa", "-o", "out.fa.gz"}, {}, "", 0, "",
                    Output::GzipFile, kRun, {}, {}, {}},
        // Each run of the estimation mode starts from the one before, read back inflated.
        MistakeCase{"GzipOutputAsTheNextStart", {"-i", "seqs.fa", "-a", "out.fa.gz", "-o", "out.fa.gz"},
                    {{"out.fa.gz", test::gzipped(kAlignment)}}, "", 0, "", Output::GzipFile,
                    {"-i", "seqs.fa", "-a", "out.fa", "-o", "out.fa"}, {{"out.fa", kAlignment}}, {}, {}},
        MistakeCase{"GzipOutputNotWritten", {"-i", "seqs.fa", "-a", "aln.fa", "-o", "missing/out.fa.gz"}, {}, "", 1,
                    "Unable to open file: missing/out.fa.gz for writing. (No such file or directory)\n", Output::None, {}, {}, {}, {}},
        MistakeCase{"DashOutputStaysPlain", {"-i", "seqs.fa", "-a", "aln.fa", "-o", "-"}, {}, "", 0, "",
                    Output::StandardOutput, kRun, {}, {}, {}},
        MistakeCase{"EmptyRecordInEstimation", kRun,
                    {{"aln.fa", replaced(kAlignment, "AGATTTCA---TAA", "--------------")}},
                    "", 1,
                    "Error: the parameters cannot be estimated from starting alignment file aln.fa: record 3 (s3) has "
                    "only gaps" + kWhyNoEstimate,
                    Output::None, {}, {}, {}, {}},
        MistakeCase{"LongNamesThatDifferAtTheEnd", with(kRun, kExplicit),
                    {{"seqs.fa", replaced(kSequences, ">s1", ">" + kLongName + "1")},
                     {"aln.fa", replaced(kAlignment, ">s1", ">" + kLongName + "2")}},
                    "", 0,
                    "Warning: the starting alignment aln.fa does not match the sequences file seqs.fa: record 1 is "
                    "named ...nnnnnnnnnn2 (from character 291 on), the sequences file's record 1 is ...nnnnnnnnnn1 "
                    "(from character 291 on).\n",
                    Output::File, with(kRun, kExplicit),
                    {{"seqs.fa", replaced(kSequences, ">s1", ">" + kLongName + "1")},
                     {"aln.fa", replaced(kAlignment, ">s1", ">" + kLongName + "1")}},
                    {}, {}}),
    [](const ::testing::TestParamInfo<MistakeCase>& param) { return std::string(param.param.label); });

}  // namespace
}  // namespace pelorine
