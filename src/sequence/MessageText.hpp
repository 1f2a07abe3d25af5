// Text taken from an input file and cited in a message. A file may hold anything: a
// NUL byte, control characters or a binary blob with no line end for megabytes.
// Citing it raw could cut the message short or flood the terminal, so every byte
// outside printable ASCII is spelled by its value and long text is cut.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace pelorine {

// Enough to recognise an item or a record name.
constexpr std::size_t kCitedTextLimit = 40;

// One character in words: "a space", "a tab", "'X'" or "byte 0xNN".
inline std::string citedCharacter(char c) {
  if (c == ' ') return "a space";
  if (c == '\t') return "a tab";
  const auto byte = static_cast<unsigned char>(c);
  if (byte < 0x21 || byte > 0x7e) {
    char text[16];
    std::snprintf(text, sizeof text, "byte 0x%02X", static_cast<unsigned>(byte));
    return text;
  }
  return std::string("'") + c + "'";
}

// The first maxLength bytes of text, then "..." when there were more. Printable
// ASCII and the space stay as they are; a backslash is doubled and any other byte
// becomes \xNN, so the cited text reads back unambiguously.
inline std::string citedText(const std::string& text, std::size_t maxLength = kCitedTextLimit) {
  std::string cited;
  const std::size_t shown = text.size() < maxLength ? text.size() : maxLength;
  for (std::size_t i = 0; i < shown; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\\') {
      cited += "\\\\";
    } else if (byte >= 0x20 && byte <= 0x7e) {
      cited += static_cast<char>(byte);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(byte));
      cited += escaped;
    }
  }
  if (text.size() > shown) cited += "...";
  return cited;
}

}  // namespace pelorine
