// Output of kova-host: one key=value line per fact, so that scripts can read it. Texts that come
// from a module are escaped so that a line feed, a backslash or a stray byte cannot break a line
// or smuggle in a second key.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace kovahostcli {

// A line feed becomes \n, a backslash \\, and every byte outside printable ASCII \xHH.
std::string escapedText(std::string_view text);

// The four characters of a code, most significant byte first, escaped like any text.
std::string fourCharacterText(std::uint32_t code);

// A four-character code as a key part: a space becomes '_', other characters are escaped.
std::string fourCharacterKey(std::uint32_t code);

// The codes a chunk ID on the command line may mean: the code whose key spelling it is ("All_" for
// 'All ', "\x00abc" for a zero byte first) and the code of its four characters taken as they are.
// Empty when it is neither; one code when both readings agree.
std::vector<std::uint32_t> fourCharacterCodesOf(std::string_view text);

class KeyValueWriter {
 public:
  explicit KeyValueWriter(std::ostream& out) : out(out) {}

  void number(std::string_view key, std::int64_t value);
  void real(std::string_view key, double value);
  // The value is escaped.
  void text(std::string_view key, std::string_view value);
  // The value is written as is: only for values this tool composes itself.
  void word(std::string_view key, std::string_view value);

 private:
  std::ostream& out;
};

}  // namespace kovahostcli
