// The assembler: object layout, both magics, labels and jumps, commands by name and key,
// text conversion, and errors with their line.
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/cp932.h"
#include "platform/process.h"
#include "script/bytecode.h"
#include "script/object_format.h"
#include "vm_fixture.h"

namespace {

class AssemblerTest : public VmTest {};

TEST_F(AssemblerTest, ObjectLayoutAndBothMagics) {
  const char* src = R"(
.lines 12
.entry start
func helper
  ret
func start
  push 1
back:
  jmp back
)";
  ZvoAsmOutput plain, scrambled;
  ASSERT_TRUE(ZvoAssemble(src, &plain)) << plain.error;
  ZvoAsmOptions x;
  x.scrambled = true;
  ASSERT_TRUE(ZvoAssemble(src, &scrambled, x)) << scrambled.error;
  const std::vector<uint8_t>& img = plain.image;
  // The offsets below follow from the two functions: 16 magic bytes, three words, two 8-byte
  // function entries from 28 and the code size at 44 make 48. The check has to stop the test,
  // since the reads would otherwise run past a short image.
  ASSERT_GE(img.size(), 48u);
  EXPECT_EQ(memcmp(img.data(), kObjMagicPlain, 16), 0);
  EXPECT_EQ(memcmp(scrambled.image.data(), kObjMagicScrambled, 16), 0);
  EXPECT_EQ(CodeU32(&img[16]), 2u);   // entry: after helper's ret
  EXPECT_EQ(CodeU32(&img[20]), 12u);  // lines
  EXPECT_EQ(CodeU32(&img[24]), 2u);   // functions
  EXPECT_EQ(CodeU32(&img[28]), Crc32String("helper"));
  EXPECT_EQ(CodeU32(&img[32]), 0u);
  EXPECT_EQ(CodeU32(&img[36]), Crc32String("start"));
  EXPECT_EQ(CodeU32(&img[40]), 2u);
  // push fills bytes 2 to 7 of the code, so back stands at 8 and the jump's operand at 10 to 13; 8
  // - 14 gives the -6 below.
  EXPECT_EQ(CodeU32(&img[44]), 14u);  // ret 2 + push 6 + jmp 6
  // jmp back: offset relative to the end of the operand.
  EXPECT_EQ(CodeI32(&plain.code[10]), -6);
  EXPECT_NE(scrambled.image, plain.image);
  // The loader has to undo the scrambling, so both images must give the same code bytes. The
  // pointers and then the equal sizes are asserted first because memcmp reads code_size bytes from
  // each.
  TObject* a = ObjectLoadImage("P.ZVO", img.data(), img.size());
  TObject* b = ObjectLoadImage("X.ZVO", scrambled.image.data(), scrambled.image.size());
  ASSERT_TRUE(a && b);
  ASSERT_EQ(a->code_size, b->code_size);
  EXPECT_EQ(memcmp(a->code, b->code, static_cast<size_t>(a->code_size)), 0);
  EXPECT_EQ(memcmp(a->code, plain.code.data(), plain.code.size()), 0);
  EXPECT_EQ(a->entry, 2);
  EXPECT_EQ(a->line_count, 12);
}

TEST_F(AssemblerTest, EncodesOperandsAndCommands) {
  ZvoAsmOutput out;
  ASSERT_TRUE(ZvoAssemble(R"(
  syscall thread_start 2
  syscallv 0x12345678 0
  addset.keep @x:int
  eshlset %a:int[] 2
  loadelem _3:str[] 1 post++
  load #e:float pre-- neg slot=7
  pushs "あA"
  call 0x0000BEEF 3
)",
                          &out))
      << out.error;
  // c steps by the size of each instruction, so a wrong length shifts every check after it: 8
  // bytes for a command (opcode, key, argument count), 10 for a variable operation (opcode,
  // operand word, hash, slot).
  const uint8_t* c = out.code.data();
  EXPECT_EQ(CodeU16(c), kOpCommand);
  EXPECT_EQ(CodeU32(c + 2), 0xF2F9DAA8u);
  EXPECT_EQ(CodeI16(c + 6), 2);
  c += 8;
  EXPECT_EQ(CodeU16(c), kOpCommandDrop);
  EXPECT_EQ(CodeU32(c + 2), 0x12345678u);
  c += 8;
  // Assignment opcodes are a base plus 8 times the operator plus the value type, here int, which
  // is 0.
  EXPECT_EQ(CodeU16(c), kOpAssignKeep + 8 * kAsgAdd + 0);
  // The operand word packs the increment in its low three bits, the unary operator from bit 3, the
  // scope from bit 5, the type from bit 8 and the number of subscripts from bit 11. The scopes are
  // # 0, @ 1, % 2 and _ 3.
  EXPECT_EQ(CodeU16(c + 2), 1 << 5);  // scope global, type int
  EXPECT_EQ(CodeU32(c + 4), Crc32String("@x"));
  c += 10;
  EXPECT_EQ(CodeU16(c), kOpElemAssignPop + 8 * kAsgShl + 0);
  EXPECT_EQ(CodeU16(c + 2), (2 << 5) | (2 << 11));
  c += 10;
  EXPECT_EQ(CodeU16(c), kOpLoadElem);
  // post++ is 3. A local has no name to hash, so its hash word stays 0 and the slot word carries
  // the 3 of _3.
  EXPECT_EQ(CodeU16(c + 2), 3 | (3 << 5) | (2 << 8) | (1 << 11));
  EXPECT_EQ(CodeU32(c + 4), 0u);
  EXPECT_EQ(CodeI16(c + 8), 3);
  c += 10;
  EXPECT_EQ(CodeU16(c), kOpLoadVar);
  EXPECT_EQ(CodeU16(c + 2), 2 | (1 << 3) | (0 << 5) | (1 << 8));
  EXPECT_EQ(CodeI16(c + 8), 7);
  c += 10;
  EXPECT_EQ(CodeU16(c), kOpPushString);
  EXPECT_EQ(CodeI16(c + 2), 4);  // 82 A0 41 00
  // The length is given explicitly because the text ends in a zero byte, which would cut a plain
  // literal short. The literal is split since A is a hex digit and would be taken into \xA0.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(c + 4), 4), std::string("\x82\xA0"
                                                                              "A\0",
                                                                              4));
  c += 8;
  EXPECT_EQ(CodeU16(c), kOpCall);
  EXPECT_EQ(CodeU32(c + 2), 0xBEEFu);
  // The second word is the call site's cache, 0 until the interpreter resolves the function.
  EXPECT_EQ(CodeU32(c + 6), 0u);
  EXPECT_EQ(CodeI16(c + 10), 3);
  EXPECT_GT(ZvoCommandCount(), 400u);
  uint32_t key = 0;
  EXPECT_TRUE(ZvoCommandKey("msgbox_question_retrycancel", &key));
  EXPECT_EQ(key, 0x253982F4u);  // the first of its two keys
}

TEST_F(AssemblerTest, FloatsTakeTheirSuffixAndTheInfinities) {
  struct {
    const char* text;
    float value;
  } cases[] = {{"pushf 1.5f", 1.5f}, {"pushf 3", 3.0f}, {"push 2.5F", 2.5f}, {"pushf inf", __builtin_inff()},
               {"pushf -inf", -__builtin_inff()}, {"push inf", __builtin_inff()}, {"pushf INF", __builtin_inff()},
               {"pushf infinity", __builtin_inff()}, {"pushf 1e3f", 1000.0f}};
  for (const auto& c : cases) {
    ZvoAsmOutput out;
    ASSERT_TRUE(ZvoAssemble(std::string(c.text) + "\n", &out)) << c.text << ": " << out.error;
    ASSERT_EQ(out.code.size(), 6u) << c.text;
    EXPECT_EQ(CodeU16(out.code.data()), kOpPushFloat) << c.text;
    float f;
    uint32_t bits = CodeU32(out.code.data() + 2);
    std::memcpy(&f, &bits, 4);
    EXPECT_EQ(f, c.value) << c.text;
  }
  // A NaN is unequal even to itself, so it can't join the table and only its acceptance is
  // checked. The text in, a mere prefix of inf, must be refused.
  ZvoAsmOutput nan;
  ASSERT_TRUE(ZvoAssemble("pushf nan\n", &nan)) << nan.error;
  ZvoAsmOutput bad;
  EXPECT_FALSE(ZvoAssemble("pushf in\n", &bad));
}

TEST_F(AssemblerTest, ErrorsNameTheirLine) {
  // Blank lines count. A label can be resolved only once the whole text is known, yet its error
  // names the line of the jump that used it.
  struct {
    const char* src;
    const char* error;
  } cases[] = {
      {"push 1\n  jmp nowhere\n", "line 2: unknown label 'nowhere'"},
      {"\n\n  frobnicate\n", "line 3: unknown instruction 'frobnicate'"},
      {"load @x\n", "line 1: variable '@x' needs ':type'"},
      {"load x:int\n", "line 1: variable 'x' must start with #, @, % or _"},
      {"syscall no_such_command 0\n", "line 1: unknown command 'no_such_command'"},
      {"push \"open\n", "line 1: string without its closing quote"},
      {"eset @a:int 1\n", "line 1: element operations need an array type"},
      {"a:\na:\n", "line 2: label 'a' defined twice"},
      {"push 99999999999\n", "line 1: expected a 32-bit number, found '99999999999'"},
      {".entry missing\n", "line 1: unknown entry 'missing'"},
  };
  for (const auto& c : cases) {
    ZvoAsmOutput out;
    EXPECT_FALSE(ZvoAssemble(c.src, &out)) << c.src;
    EXPECT_EQ(out.error, c.error) << c.src;
  }
}

TEST_F(AssemblerTest, CommandLineToolWritesTheSameImage) {
  std::string dir = TestMakeTempDir("zvoasm");
  const char* src = "func main\n  push \"あ\"\n  ret\n.entry main\n";
  ASSERT_TRUE(TestWriteFile(dir + "/a.zasm", src));
  ASSERT_TRUE(TestWriteFile(dir + "/bad.zasm", "  nonsense\n"));
  const std::string tool = ZOLVAK_BINARY_DIR "/tools/zvoasm/zvoasm";
  int code = -1;
  ASSERT_TRUE(PlatformSpawn({tool, "-x", dir + "/a.zasm", dir + "/a.zvo"}, true, &code));
  EXPECT_EQ(code, 0);
  std::ifstream in(dir + "/a.zvo", std::ios::binary);
  std::vector<uint8_t> written((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
  std::string error;
  // The last argument asks for the scrambled form, as -x does for the tool.
  EXPECT_EQ(written, ZvoAssembleOrError(src, &error, true));
  ASSERT_TRUE(PlatformSpawn({tool, dir + "/bad.zasm", dir + "/bad.zvo"}, true, &code));
  EXPECT_EQ(code, 1);
  EXPECT_FALSE(std::ifstream(dir + "/bad.zvo").good());
}

}  // namespace
