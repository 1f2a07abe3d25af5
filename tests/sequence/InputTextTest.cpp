/*
 * Checks which bytes InputText hands on for a file and which files it refuses, with the exact
 * wording of most refusals. Most cases go through readBack, which writes the content to a
 * temporary file, reads it and gives back either the text or the error message, so that one string
 * comparison covers both outcomes. Two parameterized suites share TextCase: the first reads with
 * the default content kind, the second as FASTA, which adds the test for zero bytes. The last
 * tests need special paths (a missing file, a directory, a device, a pipe) and call InputText and
 * peekInputText directly.
 */
#include "sequence/InputText.hpp"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "sequence/FatalError.hpp"
#include "support/Gzipped.hpp"
#include "support/TestFiles.hpp"

namespace pelorine {
namespace {

using test::TempDir;
using test::gzipped;
using test::writeFile;

// Reads content written to a file, or the message that refused it.
std::string readBack(const std::string& content, InputText::Layout layout = InputText::Layout::Lines,
                     InputText::Content kind = InputText::Content::Any) {
  TempDir dir;
  writeFile(dir.file("in.fa"), content);
  try {
    InputText input(dir.file("in.fa"), "sequences file", layout, kind);
    EXPECT_TRUE(input.opened());
    // The stream is drained before text() is compared and returned, so reading the one must not
    // use up the other.
    std::string streamed(std::istreambuf_iterator<char>(input.stream()), {});
    EXPECT_EQ(streamed, input.text());
    return input.text();
  } catch (const FatalError& error) {
    std::string message = error.message();
    // The directory differs from call to call, hence the fixed word PATH. A message that does not
    // name the file makes find return npos, and replace then throws std::out_of_range, which fails
    // the test.
    message.replace(message.find(dir.file("in.fa")), dir.file("in.fa").size(), "PATH");
    return message;
  }
}

// Contents with zero bytes are built with an explicit length, since a plain literal would end at
// the first one.
struct TextCase {
  const char* label;
  std::string content;
  std::string expected;  // the text, or the message with PATH for the file
};

void PrintTo(const TextCase& c, std::ostream* out) { *out << c.label; }

class InputTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(InputTextTest, GivesTheTextOrRefusesIt) { EXPECT_EQ(readBack(GetParam().content), GetParam().expected); }

// Mixes CR LF, a bare LF and a CR inside a line; getting it back unchanged shows that line ends
// are not normalized.
const std::string kFasta = ">s1\r\nACGT\r\n>s2\nAC\rGT\n";
const std::string kMac =
    "Error: sequences file PATH uses carriage returns alone as line ends (old Mac text), so it reads as a single "
    "line; save it with LF or CR LF line ends.\n";

// Text is refused as old Mac text when a carriage return has more text after it and no line feed
// comes before the very end; ">s\r\r" passes because nothing follows its returns. A gzip member
// needs at least 18 bytes for its header and trailer, so 12 bytes are always cut short. The
// damaged case is a ten-byte header followed by 0xff, whose low three bits announce a final block
// of the reserved type 3. Members are joined as bytes, so "AC" and "GT" become one line.
INSTANTIATE_TEST_SUITE_P(
    Texts, InputTextTest,
    ::testing::Values(TextCase{"PlainBytesAsTheyAre", std::string("\0>s\n\xff", 5), std::string("\0>s\n\xff", 5)},
                      TextCase{"EmptyFile", "", ""},
                      TextCase{"Gzip", gzipped(kFasta), kFasta},
                      TextCase{"GzipMembersOneAfterTheOther", gzipped(">s1\nAC") + gzipped("GT\n"), ">s1\nACGT\n"},
                      TextCase{"GzipPaddedWithZeros", gzipped(kFasta) + std::string(8, '\0'), kFasta},
                      TextCase{"GzipFollowedByOtherData", gzipped(kFasta) + "trailing",
                               "Error: cannot read sequences file PATH: other data follows its gzip data\n"},
                      TextCase{"GzipCutShort", gzipped(kFasta).substr(0, 12),
                               "Error: cannot read sequences file PATH: its gzip data ends early (the file is cut "
                               "short)\n"},
                      TextCase{"GzipDamaged", std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\xff\xff\xff", 13),
                               "Error: cannot read sequences file PATH: its gzip data is damaged (invalid block "
                               "type)\n"},
                      TextCase{"CarriageReturnLineEnds", ">s\rACGT\r", kMac},
                      TextCase{"CarriageReturnLineEndsWithOneFinalLineFeed", ">s\rACGT\r\n", kMac},
                      TextCase{"GzipOfCarriageReturnLineEnds", gzipped(">s\rACGT\r"), kMac},
                      // Line feeds end the lines; the carriage returns are the readers' to remove.
                      TextCase{"StrayCarriageReturnsInLines", ">s\rname\nAC\rGT\n", ">s\rname\nAC\rGT\n"},
                      TextCase{"OneLineWithoutCarriageReturn", ">s", ">s"},
                      TextCase{"CarriageReturnsAtTheEndOnly", ">s\r\r", ">s\r\r"}),
    [](const ::testing::TestParamInfo<TextCase>& param) { return std::string(param.param.label); });

// A fixture of its own lets the same TextCase run with Content::Fasta, where bytes accepted above,
// such as a leading zero, are refused.
class InputTextFastaTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(InputTextFastaTest, GivesTheTextOrRefusesIt) {
  EXPECT_EQ(readBack(GetParam().content, InputText::Layout::Lines, InputText::Content::Fasta), GetParam().expected);
}

// Texts of several read and inflated blocks, among them a long head of zero bytes.
std::string longFasta() {
  // Grows in whole records until it holds at least 3 MiB. The running number in each header makes
  // a lost, repeated or swapped block change the text.
  std::string text;
  for (int k = 0; text.size() < (std::size_t{3} << 20); ++k)
    text += ">s" + std::to_string(k) + "\n" + std::string(70, "ACGT"[k % 4]) + "\n";
  return text;
}
const std::string kLongFasta = longFasta();
const std::string kBinary =
    "Error: sequences file PATH is not FASTA text: its first line holds a zero byte (binary data?).\n";

// Blank lines are skipped before the first line is judged, and a line starting with '>' may hold a
// zero byte. Gzip data is judged by its inflated bytes, so compressed zeros are refused like plain
// ones. The 3 MiB of padding puts the final "x" far behind the gzip data, where it must still be
// noticed.
INSTANTIATE_TEST_SUITE_P(
    Texts, InputTextFastaTest,
    ::testing::Values(
        TextCase{"ZeroByteInTheFirstLine", std::string("\0>s\nAC\n", 7), kBinary},
        TextCase{"ZeroBytesOnly", std::string(std::size_t{3} << 20, '\0'), kBinary},
        TextCase{"GzipOfZeroBytes", gzipped(std::string(std::size_t{3} << 20, '\0')), kBinary},
        TextCase{"ZeroByteAfterSkippedLines", std::string("\r\n \nA\0C\n>s\nAC\n", 13), kBinary},
        // Names may hold any byte; the readers refuse a zero byte in a later residue themselves.
        TextCase{"ZeroByteInAHeader", std::string(">s\0\nAC\n", 7), std::string(">s\0\nAC\n", 7)},
        TextCase{"ZeroByteInALaterLine", std::string(">s\nA\0C\n", 7), std::string(">s\nA\0C\n", 7)},
        TextCase{"LongText", kLongFasta, kLongFasta},
        TextCase{"LongGzipMembers", gzipped(kLongFasta) + gzipped(kLongFasta), kLongFasta + kLongFasta},
        TextCase{"GzipWithLongPadding", gzipped(kFasta) + std::string(std::size_t{3} << 20, '\0'), kFasta},
        TextCase{"GzipWithDataAfterLongPadding", gzipped(kFasta) + std::string(std::size_t{3} << 20, '\0') + "x",
                 "Error: cannot read sequences file PATH: other data follows its gzip data\n"}),
    [](const ::testing::TestParamInfo<TextCase>& param) { return std::string(param.param.label); });

// A device that never ends is refused at its first block, not read until memory runs out.
TEST(InputTextFastaTest, EndlessZeroBytesAreRefusedAtOnce) {
  // Content::Fasta matters here: with Content::Any zero bytes are legal text, and the reading
  // would never reach an end.
  EXPECT_THROW(InputText("/dev/zero", "sequences file", InputText::Layout::Lines, InputText::Content::Fasta),
               FatalError);
}

TEST(InputTextItemsTest, TakeCarriageReturnsAsWhiteSpace) {
  // With Layout::Lines these bytes would be refused like the ">s\rACGT\r" case, having returns
  // between items and no line feed.
  EXPECT_EQ(readBack("A=1\rB=2\r", InputText::Layout::Items), "A=1\rB=2\r");
}

// Neither path throws from the constructor, so a caller has to ask opened() before using the text,
// which is empty here. A failed peek leaves the caller's string as it was.
TEST(InputTextOpenTest, MissingFileAndDirectoryDoNotOpen) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("folder"));
  for (const std::string& path : {dir.file("missing.fa"), dir.file("folder")}) {
    InputText input(path, "sequences file");
    EXPECT_FALSE(input.opened()) << path;
    EXPECT_EQ(input.text(), "");
    std::string text = "untouched";
    EXPECT_FALSE(peekInputText(path, text));
    EXPECT_EQ(text, "untouched");
  }
}

TEST(InputTextOpenTest, ReadErrorIsNoEndOfFile) {
  // Opens, but reading at address 0 of the process fails.
  EXPECT_THROW(InputText("/proc/self/mem", "sequences file"), FatalError);
  std::string text;
  // The same failure comes back from peekInputText as false, not as an exception.
  EXPECT_FALSE(peekInputText("/proc/self/mem", text));
}

// Both contents are six bytes long under one name, so text kept by path or size would show up as
// the old alignment.
TEST(InputTextOpenTest, RegularFileIsReadAfreshEachTime) {
  TempDir dir;
  writeFile(dir.file("aln.fa"), ">a\nAC\n");
  EXPECT_EQ(InputText(dir.file("aln.fa"), "alignment file").text(), ">a\nAC\n");
  writeFile(dir.file("aln.fa"), ">b\nGT\n");
  EXPECT_EQ(InputText(dir.file("aln.fa"), "alignment file").text(), ">b\nGT\n");
}

TEST(InputTextOpenTest, PipeIsReadOnceByEveryName) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const std::string text = ">a\nAC\n";
  // Six bytes fit in the pipe's buffer, so this write does not wait for a reader.
  ASSERT_EQ(write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  // Without closing the write end the reader would never see the end of the data and would block.
  close(ends[1]);
  const std::string name = std::to_string(ends[0]);
  EXPECT_EQ(InputText("/dev/fd/" + name, "alignment file").text(), text);
  // The pipe is empty now; every later reading gets the kept bytes.
  EXPECT_EQ(InputText("/dev/fd/" + name, "alignment file").text(), text);
  // Another path to the same pipe: the kept bytes must be found by what the path leads to, not by
  // its spelling.
  EXPECT_EQ(InputText("/proc/self/fd/" + name, "starting alignment file").text(), text);
  std::string peeked;
  EXPECT_TRUE(peekInputText("/dev/fd/" + name, peeked));
  EXPECT_EQ(peeked, text);
  // The read end stays open until now because both names exist only as long as the descriptor
  // does.
  close(ends[0]);
}

}  // namespace
}  // namespace pelorine
