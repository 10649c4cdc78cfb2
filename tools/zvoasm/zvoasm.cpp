/*
 * Assembles script source text into a compiled object image, one source line at a time.
 * ZvoAssemble cuts the source into lines, Lex turns each into tokens, and Assembler::Statement
 * appends the encoded instruction to a growing code buffer. Labels and functions are noted as
 * offsets into that buffer, and jumps leave a zero field plus a fixup, so they can name labels
 * defined further down. Finish must run last: it fills in the jumps, finds the entry point and
 * writes header, function table and code. The first error stops the work and is reported with its
 * line number.
 */
#include "zvoasm.h"


#include <strings.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "base/hash.h"
#include "platform/cp932.h"
#include "script/bytecode.h"
#include "script/object_format.h"

namespace {

// ---- command table ----

struct CommandNames {
  // Command names and their keys, filled by including the table with a macro that turns each row
  // into an emplace. If a name occurs twice, the first key stays. Without
  // ZVOASM_HAVE_COMMAND_TABLE the map is empty, and syscalls can then be written only with hex
  // keys.
  std::unordered_map<std::string, uint32_t> by_name;
  CommandNames() {
#ifdef ZVOASM_HAVE_COMMAND_TABLE
#define ZOLVAK_COMMAND(key, name, kind, group) by_name.emplace(name, key);
#include "script/command_table.inc"
#undef ZOLVAK_COMMAND
#endif
  }
};

const CommandNames& Commands() {
  // Built on first use and shared by all later lookups.
  static const CommandNames names;
  return names;
}

// ---- lexing ----

struct Token {
  std::string text;
  bool is_string = false;  // a quoted literal (text holds the UTF-8 bytes, escapes applied)
};

struct Line {
  int number;
  std::vector<Token> tokens;
};

// Splits one line into words and quoted texts. Commas count as blanks, so they are optional
// between operands. Quotes end a word too: pushs"a" gives two tokens.
bool Lex(std::string_view src_line, int number, Line* out, std::string* error) {
  out->number = number;
  size_t i = 0, n = src_line.size();
  while (i < n) {
    char c = src_line[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == ',') {
      i++;
      continue;
    }
    // A semicolon starts a comment even straight after a word, but "//" does so only where a token
    // would begin: "a//b" is a single word.
    if (c == ';' || (c == '/' && i + 1 < n && src_line[i + 1] == '/')) break;
    Token t;
    if (c == '"') {
      t.is_string = true;
      i++;
      bool closed = false;
      while (i < n) {
        char d = src_line[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        if (d == '\\' && i < n) {
          char e = src_line[i++];
          switch (e) {
            case 'n': t.text += '\n'; break;
            case 't': t.text += '\t'; break;
            case 'r': t.text += '\r'; break;
            // Adds a real zero byte, which std::string keeps; Text treats it separately later.
            case '0': t.text += '\0'; break;
            case '\\': t.text += '\\'; break;
            case '"': t.text += '"'; break;
            case 'x': {
              // Exactly two digits are needed, with i at the first one, so "\x8" at the end of a
              // text is refused.
              if (i + 2 > n || !isxdigit(static_cast<unsigned char>(src_line[i])) ||
                  !isxdigit(static_cast<unsigned char>(src_line[i + 1]))) {
                *error = "line " + std::to_string(number) + ": bad \\x escape";
                return false;
              }
              // A raw byte, kept as it stands by Text (not converted from UTF-8).
              t.text += "\x01RAW";
              t.text +=
                  static_cast<char>(std::stoi(std::string(src_line.substr(i, 2)), nullptr, 16));
              i += 2;
              break;
            }
            default:
              *error = "line " + std::to_string(number) + ": unknown escape \\" + std::string(1, e);
              return false;
          }
          continue;
        }
        t.text += d;
      }
      // The source is cut at newlines before it gets here, so a quoted text can't span lines.
      if (!closed) {
        *error = "line " + std::to_string(number) + ": string without its closing quote";
        return false;
      }
    } else {
      while (i < n) {
        char d = src_line[i];
        if (d == ' ' || d == '\t' || d == '\r' || d == ',' || d == ';' || d == '"') break;
        t.text += d;
        i++;
      }
    }
    out->tokens.push_back(std::move(t));
  }
  return true;
}

// UTF-8 literal (with raw-byte marks from \x escapes) to CP932 bytes.
std::string Text(const std::string& literal) {
  // Ordinary characters collect in run and are converted together, so that a multi-byte UTF-8
  // character is never split. A raw byte or a zero first flushes the run and is then added
  // unconverted: "A\x82\xA0" gives 41 82 A0.
  static const std::string mark = "\x01RAW";
  std::string out, run;
  size_t i = 0;
  while (i < literal.size()) {
    // The second test makes sure that a byte follows the mark.
    if (literal.compare(i, mark.size(), mark) == 0 && i + mark.size() < literal.size()) {
      out += Utf8ToCp932(run);
      run.clear();
      out += literal[i + mark.size()];
      i += mark.size() + 1;
      continue;
    }
    if (literal[i] == '\0') {
      out += Utf8ToCp932(run);
      run.clear();
      out += '\0';
      i++;
      continue;
    }
    run += literal[i++];
  }
  out += Utf8ToCp932(run);
  return out;
}

// ---- assembling ----

struct Fixup {
  size_t at;    // where the int32 offset goes
  size_t base;  // the offset is relative to this position (end of the entry)
  std::string label;
  int line;
};

// State of one assembly. Offsets in labels, functions and fixups all count from the start of code,
// so bytes may only be appended or overwritten in place, never inserted.
struct Assembler {
  std::vector<uint8_t> code;
  // Functions are entered here as well, so jumps and .entry can name them, and a name can't be
  // used for both.
  std::map<std::string, uint32_t> labels;
  std::vector<std::pair<uint32_t, uint32_t>> functions;  // hash, offset
  std::vector<Fixup> fixups;
  std::string entry;
  int entry_line = 0;
  // The number given by .lines, copied to the header; it isn't counted from the source.
  uint32_t lines = 0;
  bool scrambled = false;
  std::string error;
  // The source line that Fail reports; Statement sets it, and Finish moves it back for late
  // errors.
  int line = 0;

  // Keeps the first message and returns false, so that callers can leave with it in one statement.
  bool Fail(const std::string& what) {
    if (error.empty()) error = "line " + std::to_string(line) + ": " + what;
    return false;
  }

  void U8(uint8_t v) { code.push_back(v); }
  void U16(uint16_t v) {
    code.push_back(static_cast<uint8_t>(v));
    code.push_back(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    for (int k = 0; k < 4; k++) code.push_back(static_cast<uint8_t>(v >> (8 * k)));
  }

  static bool ParseInt(const std::string& s, int64_t* v) {
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    // Base 0 follows the C prefixes: "0x10" is 16 and "010" is 8. The whole text must be used, so
    // "12a" fails, as does a value outside 64 bits.
    long long x = std::strtoll(s.c_str(), &end, 0);
    if (errno || *end) return false;
    *v = x;
    return true;
  }

  // Accepts signed and unsigned spellings alike: -1 and 0xFFFFFFFF give the same four bytes.
  bool Int32(const Token& t, uint32_t* v) {
    int64_t x;
    if (t.is_string || !ParseInt(t.text, &x) || x < INT32_MIN || x > UINT32_MAX)
      return Fail("expected a 32-bit number, found '" + t.text + "'");
    *v = static_cast<uint32_t>(x);
    return true;
  }

  // The range is -32768 to 65535, and the upper half wraps to the same bits: 65535 is returned as
  // -1.
  bool Int16(const Token& t, int16_t* v) {
    int64_t x;
    if (t.is_string || !ParseInt(t.text, &x) || x < INT16_MIN || x > UINT16_MAX)
      return Fail("expected a 16-bit number, found '" + t.text + "'");
    *v = static_cast<int16_t>(static_cast<uint16_t>(x));
    return true;
  }

  // True for "0x" and one to eight digits, which always fits 32 bits. Anything longer is treated
  // as a name by FunctionHash.
  static bool IsHex(const std::string& s) {
    if (s.size() < 3 || s[0] != '0' || (s[1] != 'x' && s[1] != 'X')) return false;
    for (size_t k = 2; k < s.size(); k++)
      if (!isxdigit(static_cast<unsigned char>(s[k]))) return false;
    return s.size() <= 10;
  }

  // A function name or a raw hash.
  uint32_t FunctionHash(const std::string& s) {
    // A name written like a hex number is taken as the hash itself, which lets source call a
    // function known only by its hash.
    if (IsHex(s)) return static_cast<uint32_t>(std::strtoul(s.c_str(), nullptr, 16));
    return Crc32String(s.c_str());
  }

  void Jump(const std::string& label) {
    // The offset counts from the end of its own four bytes. With the field at 10 the base is 14,
    // so a label at 30 gives 16 and one at 4 gives -10.
    fixups.push_back({code.size(), code.size() + 4, label, line});
    U32(0);
  }

  // Array codes are the element codes plus 3; VarOperand and the assignments subtract 3 to get the
  // element type. Unknown names give -1.
  static int TypeCode(const std::string& s) {
    static const std::map<std::string, int> types = {
        {"int", 0},   {"i", 0},  {"float", 1},   {"f", 1},  {"str", 2},   {"s", 2},
        {"int[]", 3}, {"ai", 3}, {"float[]", 4}, {"af", 4}, {"str[]", 5}, {"as", 5}};
    auto it = types.find(s);
    return it == types.end() ? -1 : it->second;
  }

  // Variable operand: NAME:TYPE, then modifiers. For elements the type is an array type and
  // the subscript count is required.
  bool VarOperand(const std::vector<Token>& tok, size_t first, bool element, int* type_out) {
    if (first >= tok.size()) return Fail("missing variable operand");
    const std::string& spec = tok[first].text;
    size_t colon = spec.rfind(':');
    if (colon == std::string::npos || colon == 0)
      return Fail("variable '" + spec + "' needs ':type'");
    std::string name = spec.substr(0, colon);
    int type = TypeCode(spec.substr(colon + 1));
    if (type < 0) return Fail("unknown type in '" + spec + "'");
    int scope;
    // The first character picks the scope; the colon test above guarantees that there is one.
    switch (name[0]) {
      case '#': scope = 0; break;
      case '@': scope = 1; break;
      case '%': scope = 2; break;
      case '_': scope = 3; break;
      default: return Fail("variable '" + name + "' must start with #, @, % or _");
    }
    uint32_t hash = 0;
    int16_t slot = 0;
    // Locals are found by slot number, so their hash stays 0; the other scopes use the hash and
    // leave the slot 0.
    if (scope == 3) {
      int64_t x;
      if (!ParseInt(name.substr(1), &x) || x < INT16_MIN || x > INT16_MAX)
        return Fail("local '" + name + "' must be _N with a slot number");
      slot = static_cast<int16_t>(x);
    } else {
      // The scope character is part of the hashed text, so "#x" and "@x" get different hashes.
      hash = Crc32String(name.c_str());
    }
    int subs = 0;
    int incdec = 0, unary = 0;
    bool raw_flags = false;
    uint16_t flags_override = 0;
    size_t k = first + 1;
    if (element) {
      if (type < 3) return Fail("element operations need an array type");
      int16_t s;
      if (k >= tok.size() || !Int16(tok[k], &s))
        return Fail("element operations need a subscript count");
      if (s < 1 || s > 3) return Fail("subscript count must be 1 to 3");
      subs = s;
      k++;
    }
    // Modifiers may come in any order. Within one group the last wins, as with "neg not", while
    // different groups combine.
    for (; k < tok.size(); k++) {
      const std::string& m = tok[k].text;
      if (m == "pre++")
        incdec = 1;
      else if (m == "pre--")
        incdec = 2;
      else if (m == "post++")
        incdec = 3;
      else if (m == "post--")
        incdec = 4;
      else if (m == "neg")
        unary = 1;
      else if (m == "not")
        unary = 2;
      else if (m == "bnot")
        unary = 3;
      else if (m.rfind("slot=", 0) == 0) {
        int16_t s;
        // Int16 has already recorded the error, so returning false is enough.
        if (!Int16(Token{m.substr(5)}, &s)) return false;
        slot = s;
      } else if (m.rfind("hash=", 0) == 0) {
        uint32_t h;
        if (!Int32(Token{m.substr(5)}, &h)) return false;
        hash = h;
      } else if (m.rfind("flags=", 0) == 0) {
        int16_t f;
        if (!Int16(Token{m.substr(6)}, &f)) return false;
        flags_override = static_cast<uint16_t>(f);
        raw_flags = true;
      } else {
        return Fail("unknown variable modifier '" + m + "'");
      }
    }
    // From bit 0 up, the fields are step, unary, scope from bit 5, element type from bit 8 and
    // subscript count from bit 11. "@x:float post++ neg" gives 3 + 8 + 32 + 256 = 0x12B.
    int vtype = element ? type - 3 : type;
    uint16_t flags =
        static_cast<uint16_t>(incdec | (unary << 3) | (scope << 5) | (vtype << 8) | (subs << 11));
    // A given flags= value replaces the whole word, including the type and subscript bits.
    if (raw_flags) flags = flags_override;
    // The operand takes eight bytes in every scope: flags, hash and slot.
    U16(flags);
    U32(hash);
    U16(static_cast<uint16_t>(slot));
    *type_out = type;
    return true;
  }

  // The count is in bytes after conversion and includes a closing zero if the caller has added
  // one.
  void TextOperand(const std::string& bytes) {
    U16(static_cast<uint16_t>(bytes.size()));
    code.insert(code.end(), bytes.begin(), bytes.end());
  }

  bool Statement(const Line& ln);
  bool Finish(ZvoAsmOutput* out);
};

// Each value is the opcode for integer operands; Statement adds the type code of the suffix to it.
const std::map<std::string, uint16_t>& BinaryOps() {
  static const std::map<std::string, uint16_t> ops = {
      {"mul", kOpMul}, {"div", kOpDiv}, {"mod", kOpMod}, {"add", kOpAdd}, {"sub", kOpSub},
      {"shr", kOpShr}, {"shl", kOpShl}, {"le", kOpLe},   {"lt", kOpLt},   {"ge", kOpGe},
      {"gt", kOpGt},   {"eq", kOpEq},   {"ne", kOpNe},   {"xor", kOpXor}, {"land", kOpLAnd},
      {"lor", kOpLOr}, {"and", kOpAnd}, {"or", kOpOr}};
  return ops;
}

// These are operation numbers, not opcodes: Statement multiplies them by 8 and adds them to the
// base of an assignment family.
const std::map<std::string, int>& AssignOps() {
  static const std::map<std::string, int> ops = {
      {"set", kAsgSet},    {"mulset", kAsgMul}, {"divset", kAsgDiv}, {"modset", kAsgMod},
      {"addset", kAsgAdd}, {"subset", kAsgSub}, {"shlset", kAsgShl}, {"shrset", kAsgShr},
      {"andset", kAsgAnd}, {"xorset", kAsgXor}, {"orset", kAsgOr}};
  return ops;
}

// Everything here takes one label and is encoded as the opcode and a relative offset.
const std::map<std::string, uint16_t>& JumpOps() {
  static const std::map<std::string, uint16_t> ops = {{"jmp", kOpJump},
                                                      {"jt", kOpJumpTrue},
                                                      {"jf", kOpJumpFalse},
                                                      {"switch", kOpSwitch},
                                                      {"case.eq", kOpCaseEq},
                                                      {"case.gt", kOpCaseGt},
                                                      {"case.lt", kOpCaseLt},
                                                      {"case.le", kOpCaseLe},
                                                      {"case.ge", kOpCaseGe},
                                                      {"resume130", kOpResume130},
                                                      {"resume131", kOpResume131},
                                                      {"resume136", kOpResume136},
                                                      {"resumeall", kOpResumeAll},
                                                      {"skippoint", kOpSkipPoint},
                                                      {"onend", kOpEndHandler}};
  return ops;
}

// Instructions without operands. The names with a dot are matched whole, since "neg" isn't among
// the binary operators that are split at the dot.
const std::map<std::string, uint16_t>& PlainOps() {
  static const std::map<std::string, uint16_t> ops = {
      {"lnot", kOpLNot},        {"bnot", kOpBNot},
      {"neg.i", kOpNeg},        {"neg.f", kOpNeg + 1},
      {"ret", kOpReturn},       {"pop", kOpPop},
      {"ftoi", kOpFloatToInt},  {"itof", kOpIntToFloat},
      {"msg", kOpMessage},      {"resumeclear", kOpResumeClear},
      {"skipjump", kOpSkipJump}};
  return ops;
}

int TypeSuffix(const std::string& s) {
  static const std::map<std::string, int> t = {{"i", 0},  {"f", 1},  {"s", 2},
                                               {"ai", 3}, {"af", 4}, {"as", 5}};
  auto it = t.find(s);
  return it == t.end() ? -1 : it->second;
}

// Encodes one line by trying the instruction groups in turn. Assignments come last because their
// names are put together from a prefix, an operation and a suffix.
bool Assembler::Statement(const Line& ln) {
  line = ln.number;
  const std::vector<Token>& tok = ln.tokens;
  size_t at = 0;
  // Labels.
  while (at < tok.size() && !tok[at].is_string && tok[at].text.size() > 1 &&
         tok[at].text.back() == ':') {
    // Several labels may stand on one line, in front of an instruction or alone. Each gets the
    // offset of the next byte to be written.
    std::string name = tok[at].text.substr(0, tok[at].text.size() - 1);
    if (labels.count(name)) return Fail("label '" + name + "' defined twice");
    labels[name] = static_cast<uint32_t>(code.size());
    at++;
  }
  if (at >= tok.size()) return true;
  std::vector<Token> t(tok.begin() + static_cast<long>(at), tok.end());
  // A line that starts with a quoted text gets an empty name, which matches no group and ends as
  // an unknown instruction.
  const std::string m = t[0].is_string ? std::string() : t[0].text;
  size_t argn = t.size() - 1;
  auto need = [&](size_t n) {
    return argn == n ? true : Fail("'" + m + "' takes " + std::to_string(n) + " operand(s)");
  };

  if (m == ".entry") {
    if (!need(1)) return false;
    // Only the name is kept, so the entry may be defined later; a second .entry replaces the
    // first.
    entry = t[1].text;
    entry_line = line;
    return true;
  }
  if (m == ".lines") {
    uint32_t v;
    if (!need(1) || !Int32(t[1], &v)) return false;
    lines = v;
    return true;
  }
  if (m == ".scrambled") {
    // Either this directive or the caller's option turns scrambling on, and nothing turns it off
    // again.
    scrambled = true;
    return true;
  }
  if (m == "func" || m == ".function") {
    if (!need(1)) return false;
    const std::string& name = t[1].text;
    if (labels.count(name)) return Fail("function '" + name + "' defined twice");
    labels[name] = static_cast<uint32_t>(code.size());
    // The function table holds the hash, while the label keeps the name as written.
    functions.push_back({FunctionHash(name), static_cast<uint32_t>(code.size())});
    return true;
  }
  // Raw data.
  if (m == "op" || m == "word") {
    int16_t v;
    if (!need(1) || !Int16(t[1], &v)) return false;
    U16(static_cast<uint16_t>(v));
    return true;
  }
  if (m == "dword") {
    uint32_t v;
    if (!need(1) || !Int32(t[1], &v)) return false;
    U32(v);
    return true;
  }
  if (m == "bytes") {
    for (size_t k = 1; k < t.size(); k++) {
      int64_t v;
      if (t[k].is_string) {
        // Quoted parts are converted but get no closing zero.
        std::string b = Text(t[k].text);
        code.insert(code.end(), b.begin(), b.end());
        continue;
      }
      // Numbers here are hex with or without the prefix, so "10" is the byte 16.
      if (!ParseInt(t[k].text.rfind("0x", 0) == 0 ? t[k].text : "0x" + t[k].text, &v) || v < 0 ||
          v > 255)
        return Fail("bad byte '" + t[k].text + "'");
      U8(static_cast<uint8_t>(v));
    }
    return true;
  }
  // Pushes.
  if (m == "push" || m == "pushi" || m == "pushf" || m == "pushs" || m == "pushs.raw") {
    if (!need(1)) return false;
    const Token& v = t[1];
    // Plain "push" chooses the kind from its operand: quoted text is a string, and the float test
    // below settles the rest.
    if (m == "pushs" || m == "pushs.raw" || (m == "push" && v.is_string)) {
      if (!v.is_string) return Fail("'" + m + "' needs a quoted text");
      std::string bytes = Text(v.text);
      // The closing zero counts towards the stored length; pushs.raw leaves it out.
      if (m != "pushs.raw") bytes.push_back('\0');
      U16(kOpPushString);
      TextOperand(bytes);
      return true;
    }
    if (v.is_string) return Fail("'" + m + "' needs a number");
    // A point, an exponent, or an f or n as in "2f", "inf" and "nan" makes a float. Hex is
    // excluded first, because 0x1f also contains an f.
    bool is_float = m == "pushf" || (m == "push" && !IsHex(v.text) &&
                                     v.text.find_first_of(".eEfn") != std::string::npos);
    if (is_float) {
      std::string s = v.text;
      // A trailing 'f' marks a float ("1.5f"), except the last letter of "inf".
      bool infinity = s.size() >= 3 && strncasecmp(s.c_str() + s.size() - 3, "inf", 3) == 0;
      // strtof would stop at the suffix and the check for leftover text would then fail.
      if (!s.empty() && (s.back() == 'f' || s.back() == 'F') && !IsHex(s) && !infinity) s.pop_back();
      char* end = nullptr;
      float f = std::strtof(s.c_str(), &end);
      if (s.empty() || *end) return Fail("bad float '" + v.text + "'");
      uint32_t bits;
      memcpy(&bits, &f, 4);
      U16(kOpPushFloat);
      U32(bits);
      return true;
    }
    uint32_t x;
    if (!Int32(v, &x)) return false;
    U16(kOpPushInt);
    U32(x);
    return true;
  }
  if (m == "push.hash") {
    if (!need(1)) return false;
    U16(kOpPushInt);
    // Pushed as an ordinary integer, so a script can pass a function's hash as a value.
    U32(FunctionHash(t[1].text));
    return true;
  }
  // Texts of the message opcodes.
  if (m == "msgtext" || m == "msgcode") {
    if (!need(1) || !t[1].is_string) return Fail("'" + m + "' needs a quoted text");
    std::string bytes = Text(t[1].text);
    bytes.push_back('\0');
    U16(m == "msgtext" ? kOpMessageText : kOpMessageCode);
    TextOperand(bytes);
    return true;
  }
  // Two-operand operators: name.type.
  size_t dot = m.find('.');
  if (dot != std::string::npos && BinaryOps().count(m.substr(0, dot))) {
    int ty = TypeSuffix(m.substr(dot + 1));
    if (ty < 0) return Fail("unknown operand type in '" + m + "'");
    if (!need(0)) return false;
    // Type variants of an operator have consecutive opcodes, so "add.f" is kOpAdd + 1.
    U16(static_cast<uint16_t>(BinaryOps().at(m.substr(0, dot)) + ty));
    return true;
  }
  if (auto it = PlainOps().find(m); it != PlainOps().end()) {
    if (!need(0)) return false;
    U16(it->second);
    return true;
  }
  if (auto it = JumpOps().find(m); it != JumpOps().end()) {
    if (!need(1)) return false;
    U16(it->second);
    Jump(t[1].text);
    return true;
  }
  if (m == "jtable") {
    if (argn < 1) return Fail("'jtable' needs at least one label");
    U16(kOpJumpTable);
    U16(static_cast<uint16_t>(argn));
    // Each entry is relative to its own end, not to the end of the table. Three labels take 2 + 2
    // + 12 = 16 bytes.
    for (size_t k = 1; k < t.size(); k++) Jump(t[k].text);
    return true;
  }
  if (m == "line") {
    int16_t v;
    if (!need(1) || !Int16(t[1], &v)) return false;
    U16(kOpLine);
    U16(static_cast<uint16_t>(v));
    return true;
  }
  if (m == "locals" || m == "args") {
    U16(m == "locals" ? kOpLocals : kOpCheckArgs);
    // The count comes first, then one type byte for each operand; an empty list is valid and
    // stores 0.
    U16(static_cast<uint16_t>(argn));
    for (size_t k = 1; k < t.size(); k++) {
      int ty = TypeCode(t[k].text);
      if (ty < 0) return Fail("unknown type '" + t[k].text + "'");
      U8(static_cast<uint8_t>(ty));
    }
    return true;
  }
  if (m == "call" || m == "callv") {
    int16_t argc;
    if (!need(2) || !Int16(t[2], &argc)) return false;
    U16(m == "call" ? kOpCall : kOpCallDrop);
    U32(FunctionHash(t[1].text));
    // A zero field always stands between the hash and the argument count, making a call 12 bytes
    // long; dropping it would shift the count.
    U32(0);
    U16(static_cast<uint16_t>(argc));
    return true;
  }
  if (m == "syscall" || m == "syscallv") {
    int16_t argc;
    if (!need(2) || !Int16(t[2], &argc)) return false;
    uint32_t key;
    // A hex key skips the name table, so it also works for commands that the table lacks.
    if (IsHex(t[1].text)) {
      key = static_cast<uint32_t>(std::strtoul(t[1].text.c_str(), nullptr, 16));
    } else if (!ZvoCommandKey(t[1].text, &key)) {
      return Fail("unknown command '" + t[1].text + "'");
    }
    U16(m == "syscall" ? kOpCommand : kOpCommandDrop);
    U32(key);
    U16(static_cast<uint16_t>(argc));
    return true;
  }
  if (m == "load" || m == "loadelem") {
    U16(m == "load" ? kOpLoadVar : kOpLoadElem);
    int type;
    return VarOperand(t, 1, m == "loadelem", &type);
  }
  // Assignments: [e]OP[.keep] VAR [subscripts].
  {
    // The name is taken apart from both ends: "eaddset.keep" loses ".keep", then the "e", and
    // leaves "addset".
    std::string base = m;
    bool keep = false;
    if (base.size() > 5 && base.compare(base.size() - 5, 5, ".keep") == 0) {
      keep = true;
      base.resize(base.size() - 5);
    }
    bool element = false;
    if (!AssignOps().count(base) && base.size() > 1 && base[0] == 'e' &&
        AssignOps().count(base.substr(1))) {
      element = true;
      base = base.substr(1);
    }
    if (auto it = AssignOps().find(base); it != AssignOps().end()) {
      // The opcode depends on the type, which is known only after the operand is read, so two
      // bytes are reserved and filled in below. An index is kept because appending may move the
      // buffer.
      size_t op_at = code.size();
      U16(0);
      int type;
      if (!VarOperand(t, 1, element, &type)) return false;
      int vtype = element ? type - 3 : type;
      uint16_t family = element ? (keep ? kOpElemAssignKeep : kOpElemAssignPop)
                                : (keep ? kOpAssignKeep : kOpAssignPop);
      // Eight opcodes are set aside for each operation, one per type: "addset @x:float" gives
      // kOpAssignPop + 8 * kAsgAdd + 1.
      uint16_t op = static_cast<uint16_t>(family + 8 * it->second + vtype);
      code[op_at] = static_cast<uint8_t>(op);
      code[op_at + 1] = static_cast<uint8_t>(op >> 8);
      return true;
    }
  }
  return Fail("unknown instruction '" + m + "'");
}

bool Assembler::Finish(ZvoAsmOutput* out) {
  // All offsets are known by now, so forward and backward jumps are resolved alike.
  for (const Fixup& f : fixups) {
    auto it = labels.find(f.label);
    if (it == labels.end()) {
      // Reports the line of the jump and not the last line of the source.
      line = f.line;
      return Fail("unknown label '" + f.label + "'");
    }
    int64_t rel = int64_t{it->second} - static_cast<int64_t>(f.base);
    uint32_t v = static_cast<uint32_t>(static_cast<int32_t>(rel));
    // Written low byte first over the zeros left by Jump: -10 becomes F6 FF FF FF.
    for (int k = 0; k < 4; k++)
      code[f.at + static_cast<size_t>(k)] = static_cast<uint8_t>(v >> (8 * k));
  }
  // Without .entry the header carries this marker in place of an offset.
  uint32_t entry_offset = kObjNoEntry;
  if (!entry.empty()) {
    auto it = labels.find(entry);
    if (it == labels.end()) {
      line = entry_line;
      return Fail("unknown entry '" + entry + "'");
    }
    entry_offset = it->second;
  }
  std::vector<uint8_t>& img = out->image;
  img.clear();
  const char* magic = scrambled ? kObjMagicScrambled : kObjMagicPlain;
  img.insert(img.end(), magic, magic + kObjMagicSize);
  auto put32 = [&](uint32_t v) {
    for (int k = 0; k < 4; k++) img.push_back(static_cast<uint8_t>(v >> (8 * k)));
  };
  // The order is fixed: entry, line count, function count, the hash and offset pairs, code size,
  // code.
  put32(entry_offset);
  put32(lines);
  put32(static_cast<uint32_t>(functions.size()));
  for (auto& fn : functions) {
    put32(fn.first);
    put32(fn.second);
  }
  put32(static_cast<uint32_t>(code.size()));
  // A copy is scrambled, so the caller's code stays readable while the image holds the scrambled
  // bytes. This must follow the fixups, which write plain bytes.
  std::vector<uint8_t> body = code;
  if (scrambled && !body.empty()) ObjectCodeXor(body.data(), static_cast<uint32_t>(body.size()));
  img.insert(img.end(), body.begin(), body.end());
  out->code = code;
  out->labels = labels;
  return true;
}

}  // namespace

bool ZvoCommandKey(std::string_view name, uint32_t* key) {
  // The map is keyed by std::string, so the view is copied for the lookup.
  auto it = Commands().by_name.find(std::string(name));
  if (it == Commands().by_name.end()) return false;
  *key = it->second;
  return true;
}

size_t ZvoCommandCount() { return Commands().by_name.size(); }

// On failure only the error text is set; image, code and labels keep what they held before,
// because Finish fills them after its last check.
bool ZvoAssemble(std::string_view source, ZvoAsmOutput* out, const ZvoAsmOptions& options) {
  Assembler a;
  a.scrambled = options.scrambled;
  int number = 0;
  size_t pos = 0;
  // The "<=" lets the piece after the last newline count as a line, even when it is empty. The
  // loop ends because pos then becomes size + 1.
  while (pos <= source.size()) {
    size_t nl = source.find('\n', pos);
    if (nl == std::string_view::npos) nl = source.size();
    std::string_view text = source.substr(pos, nl - pos);
    number++;
    Line ln;
    std::string lex_error;
    if (!Lex(text, number, &ln, &lex_error)) {
      out->error = lex_error;
      return false;
    }
    if (!a.Statement(ln)) {
      out->error = a.error;
      return false;
    }
    pos = nl + 1;
  }
  if (!a.Finish(out)) {
    out->error = a.error;
    return false;
  }
  out->error.clear();
  return true;
}

// Wraps ZvoAssemble for callers that want just the image. A failure returns an empty vector, which
// can't be mistaken for success because even an empty source gives a header. error may be null,
// and it is cleared on success.
std::vector<uint8_t> ZvoAssembleOrError(std::string_view source, std::string* error,
                                        bool scrambled) {
  ZvoAsmOutput out;
  ZvoAsmOptions opt;
  opt.scrambled = scrambled;
  if (!ZvoAssemble(source, &out, opt)) {
    if (error) *error = out.error;
    return {};
  }
  if (error) error->clear();
  return out.image;
}
