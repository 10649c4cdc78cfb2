// The system file: round trip of every value type with shared blocks, damaged files, eternal
// variables across run resets and process restarts, the seen-name table, failed writes.
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "base/env.h"
#include "platform/cp932.h"
#include "platform/fs.h"
#include "script/save_root.h"
#include "script/sysfile.h"
#include "script_core/vm_fixture.h"

namespace {

uint32_t Rd32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[at + i]);
  return v;
}
void Wr32(std::string* b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*b)[at + i] = static_cast<char>(v >> (8 * i));
}

class SysFileTest : public VmTest {
 protected:
  void SetUp() override {
    VmTest::SetUp();
    saved_root_ = SaveRootGet();
    dir_ = TestMakeTempDir("sysfile");
    SaveRootSet(dir_);
    EnvReset();
    SysFileStateReset();
    SysFileCommandsRegister();
  }
  void TearDown() override {
    EnvReset();
    SysFileStateReset();
    SaveRootSet(saved_root_);
    VmTest::TearDown();
  }
  static std::string Path() { return SaveDataHostPath(kSysFileName); }
  static std::string FileBytes() {
    std::string b;
    if (!FsReadFile(Path(), &b)) return "<missing>";
    return b;
  }
  // A new eternal variable of the given type; the caller fills the payload.
  static TValue* Eternal(const char* name, uint8_t type) {
    VarEternalEnsure();
    TValue* v = VarTableAppend(&g_vm.eternal, Crc32String(name), kScopeEternal);
    v->type = type;
    return v;
  }
  static const TValue* Find(const char* name) {
    for (int32_t i = 0; i < g_vm.eternal.count; ++i)
      if (g_vm.eternal.recs[i].hash == Crc32String(name)) return &g_vm.eternal.recs[i];
    return nullptr;
  }
  // A new process: the eternal table and the seen table are gone, the file is read again.
  static void Restart() {
    VarTableFree(&g_vm.eternal);
    g_vm.eternal_exists = false;
    SysFileStateReset();
    SysFileLoad();
  }
  // Eternal #s (string), #ai and #ai2 (one shared 2x3 int array), #af, #as (its element 0 is
  // #s's block, element 2 holds its own text), #i and #f.
  static void FillEveryType() {
    TValue* s = Eternal("#s", kTypeString);
    s->str = StringBlockFromText(Cp932Lit("テキスト"));
    TValue* i = Eternal("#i", kTypeInt);
    i->i = -5;
    TValue* ai = Eternal("#ai", kTypeIntArray);
    ai->arr = ArrayBlockNew(kTypeIntArray, 1, 2, 3);
    for (int k = 0; k < 6; ++k) ArrayElems(ai->arr)[k].i = k * 11 - 20;
    TValue* ai2 = Eternal("#ai2", kTypeIntArray);
    ai2->arr = g_vm.eternal.recs[2].arr;
    ai2->arr->refs++;
    TValue* f = Eternal("#f", kTypeFloat);
    f->f = 1.5f;
    TValue* af = Eternal("#af", kTypeFloatArray);
    af->arr = ArrayBlockNew(kTypeFloatArray, 1, 1, 2);
    ArrayElems(af->arr)[0].f = -0.25f;
    ArrayElems(af->arr)[1].f = 1e30f;
    TValue* as = Eternal("#as", kTypeStringArray);
    as->arr = ArrayBlockNew(kTypeStringArray, 1, 1, 3);
    TArrayElem* e = ArrayElems(as->arr);
    StringBlockRelease(e[0].s);
    e[0].s = g_vm.eternal.recs[0].str;
    StringBlockAddRef(e[0].s);
    StringBlockRelease(e[2].s);
    e[2].s = StringBlockFromText("third");
  }
  static void LoadEnvText(const std::string& text) {
    EnvReset();
    FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
    ASSERT_NE(f, nullptr);
    EnvLoadStream(f);
    std::fclose(f);
  }
  std::string dir_, saved_root_;
};

TEST_F(SysFileTest, EveryTypeRoundTripsByteExactAndSharesBlocksAgain) {
  FillEveryType();
  ASSERT_EQ(SeenAdd("cg01.png"), 0);
  ASSERT_TRUE(SysFileWrite());
  std::string first = FileBytes();
  ASSERT_GE(first.size(), kSysHeaderSize + 7 * 16);
  EXPECT_EQ(first.substr(0, 16), std::string("ZolvakSysV1.100\0", 16));
  EXPECT_EQ(Rd32(first, 16), 7u);
  EXPECT_EQ(first.size(), kSysHeaderSize + 7 * 16 + Rd32(first, 20));
  // #ai and #ai2 refer to one pool record.
  EXPECT_EQ(Rd32(first, kSysHeaderSize + 2 * 16 + 8), Rd32(first, kSysHeaderSize + 3 * 16 + 8));
  // #as's first slot refers to #s's string record instead of a copy of the text.
  const size_t pool = kSysHeaderSize + 7 * 16;
  EXPECT_EQ(Rd32(first, pool + Rd32(first, kSysHeaderSize + 6 * 16 + 8) + 24),
            Rd32(first, kSysHeaderSize + 8));

  Restart();
  EXPECT_EQ(SeenTest("CG01"), 1);
  ASSERT_EQ(g_vm.eternal.count, 7);
  EXPECT_EQ(Find("#i")->i, -5);
  EXPECT_EQ(Find("#f")->f, 1.5f);
  EXPECT_STREQ(StrText(Find("#s")->str), Cp932Lit("テキスト"));
  const TValue* ai = Find("#ai");
  EXPECT_EQ(ai->arr, Find("#ai2")->arr) << "a shared array comes back shared";
  EXPECT_EQ(ai->arr->refs, 2);
  EXPECT_EQ(ai->arr->d3, 3);
  EXPECT_EQ(ArrayElems(ai->arr)[5].i, 35);
  ArrayElems(ai->arr)[0].i = 99;
  EXPECT_EQ(ArrayElems(Find("#ai2")->arr)[0].i, 99);
  ArrayElems(ai->arr)[0].i = -20;
  EXPECT_EQ(ArrayElems(Find("#af")->arr)[1].f, 1e30f);
  const TArrayElem* e = ArrayElems(Find("#as")->arr);
  EXPECT_EQ(e[0].s, Find("#s")->str) << "the element shares the string variable's block";
  EXPECT_EQ(Find("#s")->str->refs, 2);
  EXPECT_STREQ(StrText(e[1].s), "");
  EXPECT_STREQ(StrText(e[2].s), "third");
  EXPECT_EQ(Find("#i")->scope, kScopeEternal);

  ASSERT_TRUE(SysFileWrite());
  EXPECT_EQ(FileBytes(), first) << "reading and writing again gives the same bytes";
}

TEST_F(SysFileTest, DamagedFilesKeepEveryRecordThatReadsAndReportOnce) {
  FillEveryType();  // #s, #i, #ai, #ai2, #f, #af, #as
  SeenAdd("kept");
  ASSERT_TRUE(SysFileWrite());
  const std::string good = FileBytes();
  const size_t recs = kSysHeaderSize;
  const size_t pool = recs + 7 * 16;
  const uint32_t s_off = Rd32(good, recs + 8);        // #s's string record
  const uint32_t ai_off = Rd32(good, recs + 2 * 16 + 8);
  const uint32_t as_off = Rd32(good, recs + 6 * 16 + 8);
  struct Case {
    const char* what;
    std::function<void(std::string*)> damage;
    bool reported;  // the header was read: the diagnostic line is printed
    bool seen_kept;
    int32_t kept;   // eternal variables read
  };
  const Case cases[] = {
      {"empty file", [](std::string* b) { b->clear(); }, false, false, 0},
      {"short header", [](std::string* b) { b->resize(kSysHeaderSize - 1); }, false, false, 0},
      {"other magic", [](std::string* b) { (*b)[14] = '1'; }, true, false, 0},
      // Cut in the records: the whole records there are read without a pool (#s needs it).
      {"records cut", [&](std::string* b) { b->resize(recs + 20); }, true, true, 0},
      {"records cut after the ints", [&](std::string* b) { b->resize(recs + 2 * 16); }, true, true, 1},
      // Cut in the pool: #as's last element string is gone, and #as with it.
      {"pool cut by one", [](std::string* b) { b->pop_back(); }, true, true, 6},
      // Counts that do not fit: the pool size places the records.
      {"negative count", [](std::string* b) { Wr32(b, 16, 0xFFFFFFFFu); }, true, true, 7},
      {"huge count", [](std::string* b) { Wr32(b, 16, 0x7FFFFFFFu); }, true, true, 7},
      {"huge pool size", [](std::string* b) { Wr32(b, 20, 0xFFFFFFF0u); }, true, true, 7},
      // One bad record: only its variable goes (#as's element shares #s's record, still good).
      {"offset past pool", [&](std::string* b) { Wr32(b, recs + 8, 0x7FFFFFF0u); }, true, true, 6},
      {"offset not a record", [&](std::string* b) { Wr32(b, recs + 8, s_off + 1); }, true, true, 6},
      {"unknown type", [&](std::string* b) { Wr32(b, recs + 4, 9); }, true, true, 6},
      // A bad block: every variable that refers to it goes (#s and #as, #ai and #ai2).
      {"string length past pool",
       [&](std::string* b) { Wr32(b, pool + s_off + 8, 0xFFFFFFFFu); }, true, true, 5},
      {"string length zero", [&](std::string* b) { Wr32(b, pool + s_off + 8, 0); }, true, true, 5},
      {"array dims past pool",
       [&](std::string* b) { Wr32(b, pool + ai_off + 8, 0x10000); }, true, true, 5},
      {"array dims overflow", [&](std::string* b) {
         Wr32(b, pool + ai_off + 8, 0x10000);
         Wr32(b, pool + ai_off + 12, 0x10000);
         Wr32(b, pool + ai_off + 16, 0x10000);
       }, true, true, 5},
      {"negative dimension", [&](std::string* b) { Wr32(b, pool + ai_off + 12, 0xFFFFFFFFu); },
       true, true, 5},
      {"string array slot at an array",
       [&](std::string* b) { Wr32(b, pool + as_off + 24, as_off); }, true, true, 6},
      {"string array slot past pool",
       [&](std::string* b) { Wr32(b, pool + as_off + 28, 0x7FFFFFF0u); }, true, true, 6},
      {"string record read as an array",
       [&](std::string* b) { Wr32(b, recs + 2 * 16 + 8, s_off); }, true, true, 6},
      // Overlapping records: #ai grown over #af's record, which is then refused.
      {"array over the next record", [&](std::string* b) { Wr32(b, pool + ai_off + 16, 6); }, true, true, 6},
      // #s's text grown over every record after it: only the ints and the float stay.
      {"string over the next records", [&](std::string* b) {
         Wr32(b, pool + s_off + 8, static_cast<uint32_t>(b->size() - pool - s_off - 12));
       }, true, true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bad = good;
    c.damage(&bad);
    ASSERT_TRUE(FsWriteFileAtomic(Path(), bad));
    testing::internal::CaptureStderr();
    Restart();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(g_vm.eternal_exists);
    EXPECT_EQ(g_vm.eternal.count, c.kept);
    const std::string line = "エターナルフラグの読み込みに失敗しました";
    size_t at = err.find(line);
    EXPECT_EQ(at != std::string::npos, c.reported) << err;
    if (at != std::string::npos) {
      EXPECT_EQ(err.find(line, at + 1), std::string::npos) << "reported once";
    }
    EXPECT_EQ(SeenTest("kept"), c.seen_kept ? 1 : 0);
  }
  // A missing file is silent.
  ASSERT_TRUE(FsRemove(Path()));
  testing::internal::CaptureStderr();
  Restart();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(g_vm.eternal.count, 0);
}

// A file of three eternal variables whose middle one is damaged: the other two are read, and
// the damaged file is kept beside the one the next write makes.
TEST_F(SysFileTest, OneBadRecordKeepsTheRestAndTheDamagedFileIsKeptBeside) {
  Eternal("#ending1", kTypeInt)->i = 1;
  Eternal("#cg", kTypeString)->str = StringBlockFromText("cg_unlocked");
  Eternal("#ending2", kTypeInt)->i = 2;
  SeenAdd("opening");
  ASSERT_TRUE(SysFileWrite());
  std::string bad = FileBytes();
  Wr32(&bad, kSysHeaderSize + 16 + 8, 0x00100000u);  // #cg's block lies outside the pool
  ASSERT_TRUE(FsWriteFileAtomic(Path(), bad));
  testing::internal::CaptureStderr();
  Restart();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("1 eternal variables could not be read"), std::string::npos) << err;
  EXPECT_EQ(SysFileDropped(), 1);
  ASSERT_EQ(g_vm.eternal.count, 2);
  EXPECT_EQ(Find("#ending1")->i, 1);
  EXPECT_EQ(Find("#ending2")->i, 2);
  EXPECT_EQ(Find("#cg"), nullptr);
  EXPECT_EQ(SeenTest("opening"), 1);
  EXPECT_EQ(FileBytes(), bad) << "nothing is written before the first write";
  ASSERT_TRUE(SysFileWrite());
  std::string kept;
  ASSERT_TRUE(FsReadFile(Path() + ".damaged", &kept));
  EXPECT_EQ(kept, bad);
  Restart();
  EXPECT_EQ(g_vm.eternal.count, 2) << "the new file holds what could be read";
  EXPECT_EQ(Find("#ending2")->i, 2);
  // The next write replaces only the file: the kept copy stays as it is.
  ASSERT_TRUE(SysFileWrite());
  ASSERT_TRUE(FsReadFile(Path() + ".damaged", &kept));
  EXPECT_EQ(kept, bad);
}

// Each damaged file is kept: a later damage never replaces the copy of an earlier one (which may
// hold variables the salvaged file lacks), a file cut in its header is kept too, and the same
// bytes found damaged again are not copied twice.
TEST_F(SysFileTest, EveryDamagedFileIsKeptAndNoCopyReplacesAnEarlierOne) {
  Eternal("#ending1", kTypeInt)->i = 1;
  Eternal("#ending2", kTypeInt)->i = 2;
  SeenAdd("opening");
  ASSERT_TRUE(SysFileWrite());
  const std::string good = FileBytes();
  auto damage_and_write = [](const std::string& bad) {
    ASSERT_TRUE(FsWriteFileAtomic(Path(), bad));
    testing::internal::CaptureStderr();
    Restart();
    Eternal("#run", kTypeInt)->i = 7;  // this run's own variable: the file is written
    ASSERT_TRUE(SysFileWrite());
    testing::internal::GetCapturedStderr();
  };
  auto kept = [](const std::string& suffix) {
    std::string b;
    return FsReadFile(Path() + suffix, &b) ? b : std::string("<missing>");
  };
  std::string first = good;
  Wr32(&first, kSysHeaderSize + 16 + 4, 9);  // #ending2 of an unknown type
  damage_and_write(first);
  std::string second = FileBytes();
  Wr32(&second, kSysHeaderSize + 4, 9);  // now #ending1
  damage_and_write(second);
  EXPECT_TRUE(kept(".damaged") == first) << "the first copy holds #ending2";
  EXPECT_TRUE(kept(".damaged.2") == second);
  const std::string cut = good.substr(0, 30000);  // the front of the seen table
  damage_and_write(cut);
  EXPECT_TRUE(kept(".damaged.3") == cut);
  damage_and_write(first);
  EXPECT_EQ(kept(".damaged.4"), "<missing>") << "those bytes are kept already";
  EXPECT_TRUE(kept(".damaged") == first);
}

// Records whose texts each cover every record after them: reading such a file once took memory
// in the square of its size. Each byte of the pool now belongs to one record.
TEST_F(SysFileTest, OverlappingPoolRecordsAreRefusedAndTheReaderStaysWithinItsBudget) {
  const uint32_t n = 2000;
  std::string pool(n * 16, '\0');
  std::string records;
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t off = i * 16;
    Wr32(&pool, off, 1);
    Wr32(&pool, off + 4, off);
    Wr32(&pool, off + 8, static_cast<uint32_t>(pool.size()) - off - 12);  // up to the pool's end
    std::string rec(16, '\0');
    Wr32(&rec, 0, Crc32String(("#s" + std::to_string(i)).c_str()));
    Wr32(&rec, 4, kTypeString);
    Wr32(&rec, 8, off);
    records += rec;
  }
  TSavePoolReader reader(reinterpret_cast<const uint8_t*>(pool.data()), pool.size());
  int read = 0;
  for (uint32_t i = 0; i < n; ++i) {
    TValue v{};
    if (reader.Read(&v, reinterpret_cast<const uint8_t*>(records.data()) + i * 16, kScopeEternal)) {
      ++read;
      ValueRelease(&v);
    }
  }
  EXPECT_EQ(read, 1) << "the first record covers all the others";
  EXPECT_LE(reader.Charged(), 2 * pool.size());
  // The same as a file: one variable, reported, and a string array whose -1 slots share one
  // empty string costs no more than its slots.
  std::string file(kSysFileMagic, 16);
  file.resize(kSysHeaderSize, '\0');
  Wr32(&file, 16, n);
  Wr32(&file, 20, static_cast<uint32_t>(pool.size()));
  file += records + pool;
  ASSERT_TRUE(FsMakeDirs(FsDirName(Path())));
  ASSERT_TRUE(FsWriteFileAtomic(Path(), file));
  testing::internal::CaptureStderr();
  Restart();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(g_vm.eternal.count, 1);
  EXPECT_EQ(SysFileDropped(), int64_t{n} - 1);

  std::string slots(24 + 4 * 100000, '\xFF');
  Wr32(&slots, 0, 1);
  Wr32(&slots, 4, 0);
  Wr32(&slots, 8, 1);
  Wr32(&slots, 12, 1);
  Wr32(&slots, 16, 100000);
  std::string rec(16, '\0');
  Wr32(&rec, 4, kTypeStringArray);
  int64_t strings = ValueLiveStrings();
  TSavePoolReader empties(reinterpret_cast<const uint8_t*>(slots.data()), slots.size());
  TValue v{};
  ASSERT_TRUE(empties.Read(&v, reinterpret_cast<const uint8_t*>(rec.data()), kScopeEternal));
  EXPECT_EQ(ValueLiveStrings(), strings + 1) << "one empty string for every slot without one";
  EXPECT_STREQ(StrText(ArrayElems(v.arr)[99999].s), "");
  EXPECT_LE(empties.Charged(), 2 * slots.size() + 64);
  ValueRelease(&v);
}

TEST_F(SysFileTest, EternalsSurviveRunResetAndProcessRestart) {
  TObject* obj = Load(R"(
    func main
      push 7
      set #count:int
      push "名前"
      set #name:str
      push "Ending1.PNG"
      syscallv seen_add 1
      ret
    func show
      load #count:int
      set @count:int
      load #name:str
      set @name:str
      push "ending1"
      syscall seen_test 1
      set @seen:int
      push "ending2"
      syscall seen_test 1
      set @other:int
      ret
  )");
  ASSERT_NE(obj, nullptr);
  Run(obj, "main");
  Run(obj, "show");  // a run reset keeps the eternal table
  EXPECT_EQ(GlobalInt("@count"), 7);
  EXPECT_EQ(GlobalText("@name"), Cp932Lit("名前"));
  EXPECT_EQ(GlobalInt("@seen"), 1);
  ASSERT_TRUE(SysFileWrite());

  // New process: the first reset of the run reads the file through the hook.
  VarTableFree(&g_vm.eternal);
  g_vm.eternal_exists = false;
  SysFileStateReset();
  EXPECT_EQ(SeenTest("ending1"), 0);
  Run(obj, "show");
  EXPECT_EQ(GlobalInt("@count"), 7);
  EXPECT_EQ(GlobalText("@name"), Cp932Lit("名前"));
  EXPECT_EQ(GlobalInt("@seen"), 1);
  EXPECT_EQ(GlobalInt("@other"), 0);
}

TEST_F(SysFileTest, SeenTableCutsLowersAndFills) {
  EXPECT_EQ(SeenAdd("Scene.Ks"), 0);
  EXPECT_EQ(SeenTest("SCENE"), 1);
  EXPECT_EQ(SeenTest("scene.other"), 1);
  EXPECT_EQ(SeenTest("scen"), 0);
  EXPECT_EQ(SeenAdd("scene"), 0);  // already there: no second slot
  for (uint32_t k = 1; k < kSeenSlots; ++k) ASSERT_EQ(SeenAdd(("n" + std::to_string(k)).c_str()), 0);
  EXPECT_EQ(SeenAdd("one too many"), -1);
  EXPECT_EQ(SeenTest("one too many"), 0);
  EXPECT_EQ(SeenTest("n9999"), 1);
  EXPECT_EQ(SeenAdd("n5"), 0) << "a stored name still adds when the table is full";
}

TEST_F(SysFileTest, SeenNamesFoldOnlyTheSingleByteLettersAToZ) {
  SeenAdd("Scene_A.png");
  // The stored hash is that of the name lowered and cut, as files of the game hold it.
  Eternal("#x", kTypeInt)->i = 1;
  std::string image;
  ASSERT_TRUE(SysFileImage(&image));
  EXPECT_EQ(Rd32(image, 24), Crc32String("scene_a"));
  struct {
    const char* added;
    const char* tested;
    int32_t found;
  } const cases[] = {
      {"ＡＢ", "ａｂ", 0},  // full-width Latin
      {"Ω", "ω", 0},        // Greek
      {"Д", "д", 0},        // Cyrillic
      {"ＡＢ", "ＡＢ", 1},
      {"アイ", "アイ", 1},  // trail bytes in A-Z are not letters
      {"MiXeD", "mixed", 1},
  };
  for (const auto& c : cases) {
    SysFileStateReset();
    SeenAdd(Cp932Lit(c.added));
    EXPECT_EQ(SeenTest(Cp932Lit(c.tested)), c.found) << c.added << " / " << c.tested;
  }
  // "ア" is 0x83 0x41: lowering its trail byte would make it 0x83 0x61 ("ヂ").
  SysFileStateReset();
  SeenAdd(Cp932Lit("ア"));
  EXPECT_EQ(SeenTest(Cp932Lit("ヂ")), 0);
}

TEST_F(SysFileTest, NoEternalsWritesNothingAndDisabledSavesWriteNothing) {
  SeenAdd("lost");
  ASSERT_TRUE(SysFileWrite());
  EXPECT_FALSE(FsIsFile(Path()));
  Eternal("#x", kTypeInt)->i = 1;
  LoadEnvText("LOADSAVEDISABLE 1\n[EOF]\n");
  EXPECT_TRUE(SysFileWrite());
  EnvReset();
  EXPECT_FALSE(FsIsFile(Path()));
}

TEST_F(SysFileTest, TemporaryFilesOfAKilledWriteAreRemovedWhenTheFileIsRead) {
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);  // a writer that is gone
  const std::string dir = FsDirName(Path());
  ASSERT_TRUE(FsMakeDirs(dir));
  std::vector<std::string> stale, kept;
  for (const char* name : {"zolvak_system.zss", "zolvak_readmark.zss", "zolvak_0003.sav", "zolvak_last.sav"})
    stale.push_back(FsJoin(dir, std::string(name) + ".tmp" + std::to_string(pid) + "-2"));
  kept.push_back(FsJoin(dir, "zolvak_0003.sav.tmp" + std::to_string(::getpid()) + "-9"));
  kept.push_back(FsJoin(dir, "zolvak_0003.sav"));
  for (const auto& p : stale) ASSERT_TRUE(TestWriteFile(p, "half"));
  for (const auto& p : kept) ASSERT_TRUE(TestWriteFile(p, "x"));
  Restart();
  for (const auto& p : stale) EXPECT_FALSE(FsIsFile(p)) << p;
  for (const auto& p : kept) EXPECT_TRUE(FsIsFile(p)) << p;
}

TEST_F(SysFileTest, FailedWriteKeepsTheOldFile) {
  Eternal("#x", kTypeInt)->i = 1;
  ASSERT_TRUE(SysFileWrite());
  const std::string old = FileBytes();
  g_vm.eternal.recs[0].i = 2;
  // The disk is full: a child may write files of no more than 100 bytes.
  EXPECT_EQ(TestRunInChild([] { return SysFileWrite() ? 1 : 0; }, 100), 0);
  EXPECT_EQ(FileBytes(), old);
  std::vector<FsEntry> left;
  ASSERT_TRUE(FsListDir(FsDirName(Path()), &left));
  EXPECT_EQ(left.size(), 1u) << "the temporary file was left behind";
  Restart();
  ASSERT_EQ(g_vm.eternal.count, 1);
  EXPECT_EQ(g_vm.eternal.recs[0].i, 1);
}

}  // namespace
