/*
 * Parses view-description text into a ViewDescription arena in two passes and then checks its
 * shape. ReadList turns the text into linked nodes, recursing for each bracketed list.
 * EvaluateList then walks those lists and splices string nodes in place of function nodes.
 * IsValidViewDescription finally requires the `!`, type, sub-lists form. Nodes are 10 bytes at
 * even offsets and strings are a length byte plus characters, and both share the one arena. Any
 * ParseFailure thrown during either pass is caught in TokenizeViewDescription, so the caller gets
 * nullopt and never a partial description.
 */
#include "hostlib/views/view_description.h"

#include <cstring>
#include <limits>

namespace {

// Any malformed input unwinds the parse through this; it never leaves the parser.
struct ParseFailure {};

// A comma counts as whitespace, so "(1, 2)" and "(1 2)" read the same.
bool isSeparator(char c) {
  return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == ',';
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
bool isLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A result of -1 ends the hex digit loop in ReadNumber.
int hexValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Maps the character after a backslash. Any other character fails the parse, and that includes a
// double quote.
char escaped(char c) {
  switch (c) {
    case '\'': return '\'';
    case '\\': return '\\';
    case 'a': return 7;
    case 'b': return 8;
    case 'f': return 12;
    case 'n': return 10;
    case 'r': return 13;
    case 't': return 9;
    case 'v': return 11;
    default: throw ParseFailure{};
  }
}

}  // namespace

// A ref out of range yields a default Node (next kNoNode, kind 0, value 0). That covers kNoNode
// itself, and 4090, since 4090 + 10 > 4096. The fields are copied bytewise because nodes are only
// 2-aligned.
ViewDescription::Node ViewDescription::At(ViewNodeRef ref) const noexcept {
  Node node;
  if (ref < 0 || static_cast<std::size_t>(ref) + kNodeBytes > kArenaBytes) return node;
  const unsigned char* at = arena.data() + ref;
  std::memcpy(&node.next, at, 4);
  std::memcpy(&node.kind, at + 4, 2);
  std::memcpy(&node.value, at + 6, 4);
  return node;
}

ViewNodeRef ViewDescription::ListHead(ViewNodeRef ref) const noexcept {
  const Node node = At(ref);
  return ref != kNoNode && node.kind == kNodeList ? node.value : kNoNode;
}

// A string node's value is the arena offset of its length byte. The length is clamped so the view
// never runs past the arena.
std::string_view ViewDescription::String(ViewNodeRef ref) const noexcept {
  const Node node = At(ref);
  if (ref == kNoNode || node.kind != kNodeString || node.value < 0 ||
      static_cast<std::size_t>(node.value) >= kArenaBytes)
    return {};
  const std::size_t at = static_cast<std::size_t>(node.value);
  const std::size_t length = std::min<std::size_t>(arena[at], kArenaBytes - at - 1);
  return {reinterpret_cast<const char*>(arena.data() + at + 1), length};
}

class ViewDescriptionParser {
 public:
  ViewDescriptionParser(ViewDescription& out, ViewDescriptionSource* source) : out(out), source(source) {}

  // A closing character of 0 lets the top-level list end at the end of the text, where the peek
  // yields '\0'.
  void Tokenize(std::string_view text) { out.head = ReadList(text, 0).first; }

  void EvaluateFunctions() { EvaluateList(HeadSlot()); }

 private:
  // A place that holds a node reference: the description's head, a list node's value or a next field.
  struct Slot {
    // Names a place that holds a ref, so EvaluateList can overwrite whatever linked to a function
    // node with its replacement.
    enum class Where { Head, Value, Next } where;
    ViewNodeRef node = kNoNode;
  };
  static Slot HeadSlot() { return {Slot::Where::Head}; }

  ViewNodeRef Get(const Slot& slot) const {
    switch (slot.where) {
      case Slot::Where::Head: return out.head;
      case Slot::Where::Value: return out.At(slot.node).value;
      case Slot::Where::Next: return out.At(slot.node).next;
    }
    return kNoNode;
  }
  void Set(const Slot& slot, ViewNodeRef ref) {
    switch (slot.where) {
      case Slot::Where::Head: out.head = ref; return;
      case Slot::Where::Value: Write(slot.node, 6, ref); return;
      case Slot::Where::Next: Write(slot.node, 0, ref); return;
    }
  }
  // Offset 0 is the next field and 6 is the value, matching the layout At reads.
  void Write(ViewNodeRef node, std::size_t offset, std::int32_t value) {
    std::memcpy(out.arena.data() + node + offset, &value, 4);
  }

  ViewNodeRef NewNode(std::int16_t kind, std::int32_t value) {
    // Rounds up to an even offset after an odd-length string. For example, used 13 gives a node at
    // 14, and used becomes 24.
    std::size_t at = out.used + (out.used & 1);
    if (at > ViewDescription::kArenaBytes || ViewDescription::kArenaBytes - at < ViewDescription::kNodeBytes)
      throw ParseFailure{};
    const auto ref = static_cast<ViewNodeRef>(at);
    const ViewNodeRef none = kNoNode;
    std::memcpy(out.arena.data() + at, &none, 4);
    std::memcpy(out.arena.data() + at + 4, &kind, 2);
    std::memcpy(out.arena.data() + at + 6, &value, 4);
    out.used = at + ViewDescription::kNodeBytes;
    return ref;
  }

  // Stores a length byte and the characters with no padding. For example, "abc" at 24 leaves used
  // at 28, and the next NewNode realigns.
  std::int32_t NewString(std::string_view text) {
    if (text.size() > ViewDescription::kMaxStringLength || ViewDescription::kArenaBytes - out.used < text.size() + 1)
      throw ParseFailure{};
    const std::size_t at = out.used;
    out.arena[at] = static_cast<unsigned char>(text.size());
    std::memcpy(out.arena.data() + at + 1, text.data(), text.size());
    out.used = at + 1 + text.size();
    return static_cast<std::int32_t>(at);
  }

  // Characters up to the delimiter, with escapes; the cursor ends past the delimiter.
  static std::string ReadQuoted(std::string_view text, std::size_t& at, char delimiter, std::size_t limit) {
    std::string result;
    for (;;) {
      // Text that ends before the delimiter fails the parse.
      if (at >= text.size()) throw ParseFailure{};
      char c = text[at++];
      if (c == delimiter) return result;
      if (c == '\\') {
        if (at >= text.size()) throw ParseFailure{};
        c = escaped(text[at++]);
      }
      // The limit counts decoded characters, so an escape counts as one.
      if (result.size() >= limit) throw ParseFailure{};
      result.push_back(c);
    }
  }

  // Reads an optional minus, which may be followed by separators ("- 5" is -5), then a hex,
  // decimal or real number.
  ViewNodeRef ReadNumber(std::string_view text, std::size_t& at) {
    const auto peek = [&] { return at < text.size() ? text[at] : '\0'; };
    bool negative = false;
    if (peek() == '-') {
      negative = true;
      ++at;
      while (isSeparator(peek())) ++at;
      // After a minus a digit or point must follow, so "-x" fails.
      if (!isDigit(peek()) && peek() != '.') throw ParseFailure{};
    }
    if (peek() == '0' && at + 1 < text.size() && (text[at + 1] == 'x' || text[at + 1] == 'X')) {
      at += 2;
      std::uint64_t value = 0;
      for (int digit; (digit = hexValue(peek())) >= 0; ++at) {
        value = value * 16 + static_cast<std::uint64_t>(digit);
        // More than 32 bits of digits would silently lose the high ones.
        if (value > std::numeric_limits<std::uint32_t>::max()) throw ParseFailure{};
      }
      auto bits = static_cast<std::uint32_t>(value);
      // The negation wraps modulo 2^32, so -0x1 stores 0xFFFFFFFF, which is -1.
      if (negative) bits = 0u - bits;
      return NewNode(kNodeInteger, static_cast<std::int32_t>(bits));
    }
    // The magnitude may reach 2^31 only for a negative number.
    const std::int64_t limit = negative ? std::int64_t{1} << 31 : (std::int64_t{1} << 31) - 1;
    std::int64_t whole = 0;
    while (isDigit(peek())) {
      whole = whole * 10 + (peek() - '0');
      if (whole > limit) throw ParseFailure{};
      ++at;
    }
    if (peek() != '.') {
      const std::int64_t value = negative ? -whole : whole;
      // "-2147483648" passes because its limit is 2^31, and the negated value fits int32.
      return NewNode(kNodeInteger, static_cast<std::int32_t>(value));
    }
    ++at;
    // The fraction is summed digit by digit. For example, "1.5" gives 1 + 5 × 0.1 = 1.5, and ".5"
    // gives 0.5 with whole 0.
    float real = static_cast<float>(whole);
    double weight = 1.0;
    while (isDigit(peek())) {
      weight *= 0.1;
      real += static_cast<float>((peek() - '0') * weight);
      ++at;
    }
    // A second point would start a fraction the language does not define.
    if (peek() == '.') throw ParseFailure{};
    if (negative) real = -real;
    std::int32_t bits = 0;
    // The node holds the float's bit pattern in its int32 value.
    std::memcpy(&bits, &real, 4);
    return NewNode(kNodeReal, bits);
  }

  // Reads one list up to its closing character; returns its head and leaves the cursor on the
  // closing character. Fails when the list ends on anything else.
  std::pair<ViewNodeRef, std::size_t> ReadList(std::string_view text, char closing, std::size_t at = 0) {
    // Each nested list raises the depth and a normal return lowers it. Nesting past 256 fails.
    if (++depth > kMaxDepth) throw ParseFailure{};
    ViewNodeRef first = kNoNode;
    ViewNodeRef last = kNoNode;
    const auto append = [&](ViewNodeRef node) {
      if (last == kNoNode)
        first = node;
      else
        Write(last, 0, node);
      last = node;
    };
    for (;;) {
      while (at < text.size() && isSeparator(text[at])) ++at;
      const char c = at < text.size() ? text[at] : '\0';
      // Stops at the list's own closer or at the end of the text. The check at the end then fails
      // a nested list that ran out of text.
      if (c == closing || c == '\0') break;
      if (c == '!') {
        ++at;
        append(NewNode(kNodeBang, 0));
      } else if (c == '"') {
        ++at;
        const std::string value = ReadQuoted(text, at, '"', ViewDescription::kMaxStringLength);
        const ViewNodeRef node = NewNode(kNodeString, 0);
        Write(node, 6, NewString(value));
        append(node);
      } else if (c == '\'') {
        ++at;
        const std::string value = ReadQuoted(text, at, '\'', 4);
        // Only 0, 1 or 4 characters are accepted, so 'ab' fails.
        if (value.size() == 2 || value.size() == 3) throw ParseFailure{};
        std::uint32_t code = 0;
        // Packs the characters with the first most significant, c0<<24|c1<<16|c2<<8|c3 for four,
        // which is what FourCharCode returns.
        for (char ch : value) code = code << 8 | static_cast<unsigned char>(ch);
        append(NewNode(value.size() == 4 ? kNodeFourCharConstant : kNodeCharConstant, static_cast<std::int32_t>(code)));
      } else if (c == '(' || c == '[') {
        // The list node is allocated before its contents, and its value is filled in once the
        // inner list is read. "(1]" fails because each opener needs its own closer.
        const ViewNodeRef node = NewNode(kNodeList, kNoNode);
        const auto [inner, end] = ReadList(text, c == '(' ? ')' : ']', at + 1);
        Write(node, 6, inner);
        // Steps past the closer that the inner ReadList left the cursor on.
        at = end + 1;
        append(node);
      } else if (c == '-' || c == '.' || isDigit(c)) {
        append(ReadNumber(text, at));
      } else if (isLetter(c)) {
        const std::size_t start = at;
        while (at < text.size() && (isLetter(text[at]) || isDigit(text[at]))) ++at;
        const auto keyword = LookupViewKeyword(text.substr(start, at - start));
        // An unknown keyword stops the list on a letter, which is never the closer, so the check
        // below fails the parse.
        if (!keyword) break;
        append(NewNode(keyword->kind, keyword->value));
      } else {
        // Any other character, including a stray ')' at top level, ends the list and then fails
        // the closer check.
        break;
      }
    }
    const char end = at < text.size() ? text[at] : '\0';
    if (end != closing) throw ParseFailure{};
    --depth;
    return {first, at};
  }

  // The string a function yields is read again as the inside of a quoted string.
  ViewNodeRef StringNodeFromText(const std::string& value, std::size_t maxLength) {
    // The text must be shorter than maxLength. With 254 that means at most 253 characters.
    if (value.size() >= maxLength) throw ParseFailure{};
    const std::string quoted = "\"" + value + "\"";
    std::size_t at = 1;
    // Reading the text through ReadQuoted decodes backslash escapes in it as in the description
    // itself. An invalid escape fails the parse.
    const std::string body = ReadQuoted(quoted, at, '"', ViewDescription::kMaxStringLength);
    const ViewNodeRef node = NewNode(kNodeString, 0);
    Write(node, 6, NewString(body));
    return node;
  }

  // Walks one list through slots. A list recurses into its value slot. getString consumes the list
  // after it, as in `getString (128 3)`, and becomes a string node. The two version functions take
  // no arguments. Any other function value fails the parse.
  void EvaluateList(Slot slot) {
    // The slot is re-read each round, so after a splice the loop continues from the replacement.
    for (ViewNodeRef node = Get(slot); node != kNoNode; node = Get(slot)) {
      const ViewDescription::Node n = out.At(node);
      if (n.kind == kNodeList) {
        EvaluateList({Slot::Where::Value, node});
      } else if (n.kind == kNodeFunction) {
        ViewNodeRef replacement = kNoNode;
        ViewNodeRef rest = n.next;
        if (n.value == kFunctionGetString) {
          const ViewNodeRef args = n.next;
          if (args == kNoNode || out.At(args).kind != kNodeList) throw ParseFailure{};
          const ViewNodeRef listId = out.ListHead(args);
          // Next of kNoNode is kNoNode, so an empty argument list is caught by the check below.
          const ViewNodeRef index = out.Next(listId);
          if (listId == kNoNode || index == kNoNode || out.At(listId).kind != kNodeInteger ||
              out.At(index).kind != kNodeInteger || !source)
            throw ParseFailure{};
          // Both integers are narrowed to int16 for the lookup.
          const auto text = source->IndexedString(static_cast<std::int16_t>(out.At(listId).value),
                                                  static_cast<std::int16_t>(out.At(index).value));
          if (!text) throw ParseFailure{};
          // With its two quotes the text must fit a 255-character buffer.
          replacement = StringNodeFromText(*text, 256 - 2);
          // The replacement links past the argument list, so the list drops out of the chain while
          // its arena bytes stay used.
          rest = out.At(args).next;
        } else if (n.value == kFunctionShortVersion || n.value == kFunctionLongVersion) {
          if (!source) throw ParseFailure{};
          replacement = StringNodeFromText(source->VersionString(), 254);
        } else {
          throw ParseFailure{};
        }
        // The replacement takes over the function's successor and is then written where the
        // function was linked.
        Write(replacement, 0, rest);
        Set(slot, replacement);
        node = replacement;
      }
      slot = {Slot::Where::Next, node};
    }
  }

  // Deeper nesting than the text can hold closing brackets for is never needed.
  static constexpr int kMaxDepth = 256;

  ViewDescription& out;
  ViewDescriptionSource* source;
  int depth = 0;
};

// The 4 KiB arena is built inside the optional. On any failure the whole description is discarded.
std::optional<ViewDescription> TokenizeViewDescription(std::string_view text, ViewDescriptionSource* source) {
  std::optional<ViewDescription> description(std::in_place);
  try {
    ViewDescriptionParser parser(*description, source);
    parser.Tokenize(text);
    parser.EvaluateFunctions();
  } catch (const ParseFailure&) {
    return std::nullopt;
  }
  return description;
}

// Requires exactly `! Type [...]` at top level, with a non-empty third list whose every element is
// itself a list, as in "! StaticText [(...) (...)]".
bool IsValidViewDescription(const ViewDescription& description) {
  const ViewNodeRef bang = description.Head();
  const ViewNodeRef type = description.Next(bang);
  const ViewNodeRef lists = description.Next(type);
  if (bang == kNoNode || type == kNoNode || lists == kNoNode) return false;
  if (description.At(bang).kind != kNodeBang || description.At(type).kind != kNodeViewType ||
      description.At(lists).kind != kNodeList || description.Next(lists) != kNoNode)
    return false;
  const ViewNodeRef first = description.ListHead(lists);
  if (first == kNoNode) return false;
  for (ViewNodeRef node = first; node != kNoNode; node = description.Next(node))
    if (description.At(node).kind != kNodeList) return false;
  return true;
}

std::optional<ViewDescription> ParseViewDescription(std::string_view text, ViewDescriptionSource* source) {
  auto description = TokenizeViewDescription(text, source);
  if (!description || !IsValidViewDescription(*description)) return std::nullopt;
  return description;
}
