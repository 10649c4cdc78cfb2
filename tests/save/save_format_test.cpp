// The save file format: golden bytes of a small image, round trips of every value kind with
// shared blocks, and the slot names.
#include "save/save_fixture.h"

namespace {

using Format = SaveTest;

// The new block starts with one reference, and the returned value holds it. Copying the TValue
// copies the pointer without counting, so a second user of the string needs its own
// StringBlockAddRef.
TValue Str(const char* text, uint32_t hash = 0) {
  TValue v{};
  v.hash = hash;
  v.type = kTypeString;
  v.str = StringBlockFromText(text);
  return v;
}
// An int carries its value in the record itself and holds no block, so it can be copied without
// touching a reference count.
TValue Int(int32_t i, uint32_t hash = 0, uint8_t scope = kScopeLocal) {
  TValue v{};
  v.hash = hash;
  v.type = kTypeInt;
  v.scope = scope;
  v.i = i;
  return v;
}

// Offsets are plain numbers here, so a layout change fails this test even if writer and reader
// change together. The parts add up: 41952 bytes before the thumbnail, 6 of thumbnail, 168 for the
// frame, 5 * 16 for the records and 47 of pool, 42253 in total.
TEST_F(Format, GoldenBytesOfASmallImage) {
  TSaveImage img;
  std::strcpy(img.header.title, "T");
  img.header.message_flag = 0x01020304;
  img.header.sound[0] = 0xAA;
  img.header.sound[kSaveSoundSize - 1] = 0xBB;
  img.header.history[0] = 'h';
  img.header.history[kSaveHistorySize - 1] = 'z';
  TSaveFrame f;
  std::strcpy(f.name, "TEST.ZVO");
  f.code = 40;
  f.local_base = 1;
  // Matches the two values pushed on img.stack below; a load check refuses a file whose stack
  // count differs from the top frame's.
  f.sp = 2;
  f.discard = 1;
  f.line = 12;
  f.resume[1] = 8;
  f.skip = 16;
  f.end = 24;
  img.frames.push_back(f);
  TValue s = Str("ab", 0x11111111);
  img.globals.push_back(Int(-5, 0x22222222, kScopeGlobal));
  img.globals.push_back(s);
  TValue shared = s;  // the thread variable shares the global's string
  shared.hash = 0x33333333;
  // Two values of the image now point to this block, so its count must be 2. The pool check below
  // expects that number in the file.
  StringBlockAddRef(shared.str);
  img.thread_vars.push_back(shared);
  img.stack.push_back(Int(0));
  TValue arr{};
  arr.type = kTypeIntArray;
  arr.arr = ArrayBlockNew(kTypeIntArray, 1, 1, 2);
  ArrayElems(arr.arr)[0].i = 7;
  ArrayElems(arr.arr)[1].i = -1;
  img.stack.push_back(arr);
  TSaveThumbnail thumb;
  thumb.w = 2;
  thumb.h = 1;
  thumb.bgr = {1, 2, 3, 4, 5, 6};

  std::string b;
  ASSERT_TRUE(SaveImageBytes(img, thumb, &b));
  // The magic is 15 characters and a NUL. The length is passed because a string built without it
  // would stop at the NUL and be one byte short.
  ASSERT_EQ(b.substr(0, 16), std::string("ZolvakSavV1.103\0", 16));
  EXPECT_EQ(b.substr(16, 2), std::string("T\0", 2));
  // Offset 144 holds the depth, which is the index of the last frame and so 0 for one frame. The
  // pool size at 168 is 15 bytes for the string, three words and "ab" with its NUL, plus 32 for
  // the array.
  struct {
    size_t at;
    uint32_t value;
  } const words[] = {{144, 0}, {148, 2}, {152, 1}, {156, 2}, {160, 1}, {164, 2}, {168, 15 + 32}, {1948, 0x01020304}};
  for (const auto& w : words) EXPECT_EQ(SaveRd32(b, w.at), w.value) << "offset " << w.at;
  EXPECT_EQ(static_cast<uint8_t>(b[172]), 0xAA);
  EXPECT_EQ(static_cast<uint8_t>(b[1859]), 0xBB);
  EXPECT_EQ(b.substr(1860, 88), std::string(88, '\0'));
  EXPECT_EQ(b[1952], 'h');
  EXPECT_EQ(b[41951], 'z');
  // Thumbnail, then the frame.
  EXPECT_EQ(b.substr(41952, 6), std::string("\1\2\3\4\5\6", 6));
  // 41952 plus the pixels, 2 * 1 * 3 bytes with no row padding.
  size_t fr = 41958;
  EXPECT_EQ(b.substr(fr, 9), std::string("TEST.ZVO\0", 9));
  // The words follow the 128-byte name. The 8 is resume[1], with zero words on both sides because
  // nothing else was set there. 128 + 10 * 4 gives the 168 bytes of a frame.
  const uint32_t frame_words[] = {40, 1, 2, 1, 12, 0, 8, 0, 16, 24};
  for (size_t k = 0; k < 10; ++k) EXPECT_EQ(SaveRd32(b, fr + 128 + 4 * k), frame_words[k]) << "frame word " << k;
  // Records: globals, thread variable, stack; both string users name pool offset 0.
  size_t rec = fr + 168;
  // A record is four words, beginning with the name hash and the type. Strings and arrays keep
  // their pool offset in the third word, ints their value in the fourth, so -5 reads 0xFFFFFFFB.
  // The array is at 15 because the string fills pool bytes 0 to 14.
  const uint32_t records[5][4] = {{0x22222222, 0, 1, 0xFFFFFFFBu},
                                  {0x11111111, 2, 0, 0},
                                  {0x33333333, 2, 0, 0},
                                  {0, 0, 3, 0},
                                  {0, 3, 15, 0}};
  for (size_t r = 0; r < 5; ++r)
    for (size_t k = 0; k < 4; ++k)
      EXPECT_EQ(SaveRd32(b, rec + 16 * r + 4 * k), records[r][k]) << "record " << r << " word " << k;
  // Pool: the string once (two references at writing time), then the array.
  size_t pool = rec + 80;
  // Reference count, the block's own pool offset, and the length, which counts the NUL: "ab" gives
  // 3.
  const uint32_t str_head[] = {2, 0, 3};
  for (size_t k = 0; k < 3; ++k) EXPECT_EQ(SaveRd32(b, pool + 4 * k), str_head[k]);
  EXPECT_EQ(b.substr(pool + 12, 3), std::string("ab\0", 3));
  // Reference count, own offset, three dimensions, the elements 7 and -1, and a closing zero word.
  // No padding follows the 15-byte string, so these words are unaligned, which SaveRd32 allows by
  // reading byte by byte.
  const uint32_t arr_words[] = {1, 15, 1, 1, 2, 7, 0xFFFFFFFFu, 0};
  for (size_t k = 0; k < 8; ++k) EXPECT_EQ(SaveRd32(b, pool + 15 + 4 * k), arr_words[k]) << "array word " << k;
  EXPECT_EQ(b.size(), pool + 47);

  // Read back: the same bytes, and the two string users share one block again.
  TSaveImage back;
  std::string why;
  ASSERT_TRUE(SaveImageParse(reinterpret_cast<const uint8_t*>(b.data()), b.size(), &back, &why)) << why;
  EXPECT_EQ(back.globals[1].str, back.thread_vars[0].str);
  // The strings and the array were built with scope 0; the scope after reading comes from the
  // table the record was in.
  EXPECT_EQ(back.globals[1].scope, kScopeGlobal);
  EXPECT_EQ(back.thread_vars[0].scope, kScopeThread);
  EXPECT_EQ(back.stack[1].scope, kScopeLocal);
  // The parser returns the thumbnail beside the header. Without passing it on, the second file
  // would lack its 6 pixel bytes.
  TSaveThumbnail back_thumb{back.thumb_w, back.thumb_h, back.thumb};
  std::string again;
  ASSERT_TRUE(SaveImageBytes(back, back_thumb, &again));
  EXPECT_TRUE(again == b) << "the file read back is written differently";
}

TEST_F(Format, EveryValueKindRoundTripsThroughASavePointWithItsSharing) {
  VmResetRun();
  ASSERT_NE(Load("func main\n  ret\n"), nullptr);
  TThread* t0 = ThreadFindById(0);
  // A save keeps a frame's position as an object name and a code offset, so the frame must point
  // into a loaded object before the snapshot is taken.
  t0->frames[0].code = ObjectFind("TEST.ZVO")->code;
  // The checks below find globals by index, so the order of these calls matters: @i is 0, @s is 2,
  // @ai is 3 and @empty is 6.
  AddGlobal("@i", kTypeInt)->i = -7;
  AddGlobal("@f", kTypeFloat)->f = 2.5f;
  TValue* s = AddGlobal("@s", kTypeString);
  s->str = StringBlockFromText("shared text");
  TValue* ai = AddGlobal("@ai", kTypeIntArray);
  ai->arr = ArrayBlockNew(kTypeIntArray, 2, 2, 2);
  // The last of 2 * 2 * 2 elements, so a copy that stops short is noticed.
  ArrayElems(ai->arr)[7].i = 77;
  TValue* af = AddGlobal("@af", kTypeFloatArray);
  af->arr = ArrayBlockNew(kTypeFloatArray, 1, 1, 3);
  ArrayElems(af->arr)[2].f = -1.25f;
  TValue* as = AddGlobal("@as", kTypeStringArray);
  as->arr = ArrayBlockNew(kTypeStringArray, 1, 1, 2);
  // A new string array already holds a string in each element, as element 0 shows by reading back
  // empty. It must be released before the pointer is overwritten, or it leaks.
  StringBlockRelease(ArrayElems(as->arr)[1].s);
  ArrayElems(as->arr)[1].s = StringBlockFromText("elem");
  // The thread variable holds the same array block as @ai; the stack the same string as @s.
  TValue* tv = AddThreadVar("%ai", kTypeIntArray);
  tv->arr = g_vm.global.recs[3].arr;
  tv->arr->refs++;
  TValue local = g_vm.global.recs[2];
  StringBlockAddRef(local.str);
  VmPushValue(&local);
  AddGlobal("@empty", kTypeIntArray)->arr = ArrayBlockNew(kTypeIntArray, 0, 5, 5);

  SaveSetAllowed(true);
  SavePointsSetEnabled(true);
  ASSERT_TRUE(SavePointTake(false));
  // The snapshot holds copies: later changes of the live arrays do not reach it.
  ArrayElems(ai->arr)[7].i = 1;
  std::string b;
  ASSERT_TRUE(SaveImageBytes(&b));
  TSaveImage back;
  std::string why;
  ASSERT_TRUE(SaveImageParse(reinterpret_cast<const uint8_t*>(b.data()), b.size(), &back, &why)) << why;
  ASSERT_EQ(back.globals.size(), 7u);
  ASSERT_EQ(back.thread_vars.size(), 1u);
  // One int was on the stack before the push, and the string lies above it.
  ASSERT_EQ(back.stack.size(), 2u);
  EXPECT_EQ(back.globals[0].i, -7);
  EXPECT_EQ(back.globals[1].f, 2.5f);
  EXPECT_STREQ(StrText(back.globals[2].str), "shared text");
  EXPECT_EQ(ArrayElems(back.globals[3].arr)[7].i, 77);
  EXPECT_EQ(back.globals[3].arr->d1, 2);
  EXPECT_EQ(ArrayElems(back.globals[4].arr)[2].f, -1.25f);
  EXPECT_STREQ(StrText(ArrayElems(back.globals[5].arr)[0].s), "");
  EXPECT_STREQ(StrText(ArrayElems(back.globals[5].arr)[1].s), "elem");
  EXPECT_EQ(back.globals[6].arr->count, 0);
  // The dimensions are stored as given: 0 * 5 * 5 makes the count 0, from which the fives could
  // not be recovered.
  EXPECT_EQ(back.globals[6].arr->d2, 5);
  EXPECT_EQ(back.thread_vars[0].arr, back.globals[3].arr) << "an array shared by two tables is one block again";
  EXPECT_EQ(back.stack[1].str, back.globals[2].str) << "a string shared by two tables is one block again";
  EXPECT_EQ(back.stack[0].type, kTypeInt);
  // Written from what was read and read again, the file stays the same (the reference
  // counts of the first file counted the live users too).
  TSaveThumbnail none;
  // The first rewrite is compared by size alone, since its reference counts may differ. From then
  // on only the image holds the blocks, so the next rewrite must match byte for byte.
  std::string again, third;
  ASSERT_TRUE(SaveImageBytes(back, none, &again));
  EXPECT_EQ(again.size(), b.size());
  TSaveImage back2;
  ASSERT_TRUE(SaveImageParse(reinterpret_cast<const uint8_t*>(again.data()), again.size(), &back2, &why)) << why;
  ASSERT_TRUE(SaveImageBytes(back2, none, &third));
  EXPECT_TRUE(third == again) << "the file read back is written differently";
}

// The quick number is passed in, so no fixture is needed. Rows with a quick number of 0 or more
// fit (quick + 10011 - slot) % 8: slot 10004 with 5 gives 12 % 8 = 4, and slot 10012 with 0 gives
// -1 % 8 = -1. With a negative quick number a negative remainder gets 8 added: -100 and slot 10003
// give -92 % 8 = -4, so file 4. The extreme rows need a sum wider than 32 bits.
TEST(SaveSlotNames, TableWithQuickRotationAndExtremes) {
  struct {
    int32_t slot, quick;
    const char* name;
  } const cases[] = {
      {0, 0, "savedata\\zolvak_0000.sav"},
      {12, 0, "savedata\\zolvak_0012.sav"},
      {9999, 0, "savedata\\zolvak_9999.sav"},
      {-1, 0, "savedata\\zolvak_last.sav"},
      {INT32_MIN, 0, "savedata\\zolvak_last.sav"},
      {10001, 3, "savedata\\zolvak_last.sav"},
      {10003, 5, "savedata\\zolvak_quick5.sav"},
      {10004, 5, "savedata\\zolvak_quick4.sav"},
      {10002, 5, "savedata\\zolvak_quick6.sav"},
      {10010, 5, "savedata\\zolvak_quick6.sav"},
      {10003, 0, "savedata\\zolvak_quick0.sav"},
      {10010, 0, "savedata\\zolvak_quick1.sav"},
      {10000, 0, "savedata\\zolvak_quick3.sav"},
      // Beyond QuickNum + 10011 the remainder keeps its sign: files of their own, never one
      // of the eight quick saves.
      {10012, 0, "savedata\\zolvak_quick-1.sav"},
      {10020, 0, "savedata\\zolvak_quick-1.sav"},
      {10018, 0, "savedata\\zolvak_quick-7.sav"},
      {10019, 0, "savedata\\zolvak_quick0.sav"},
      {10017, 5, "savedata\\zolvak_quick-1.sav"},
      {INT32_MAX, 0, "savedata\\zolvak_quick-4.sav"},
      // A stored QuickNum that is negative is taken into 0 ... 7.
      {INT32_MAX, INT32_MIN, "savedata\\zolvak_quick4.sav"},
      {10003, -100, "savedata\\zolvak_quick4.sav"},
      {10003, INT32_MAX, "savedata\\zolvak_quick7.sav"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SaveSlotFileName(c.slot, c.quick), c.name) << "slot " << c.slot << " QuickNum " << c.quick;
}

}  // namespace
