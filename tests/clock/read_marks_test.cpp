// Read marks: the file (byte-exact round trip, damaged files), the attachment rules, and the
// line marker with read-skip.
#include <string>
#include <vector>

#include "clock_fixture.h"
#include "platform/fs.h"

namespace {

using Strings = std::vector<std::string>;
using ReadMarkTest = ClockTest;

void PutU32(std::string* s, uint32_t v) {
  for (int k = 0; k < 4; k++) s->push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
}

// One file entry; `name_field` fills the 128 name bytes as given (padded with zeros).
std::string Entry(const std::string& name_field, uint32_t b, uint32_t lines, const std::string& bitmap,
                  char link_fill = 0) {
  std::string e = name_field.substr(0, 128);
  e.resize(128, '\0');
  PutU32(&e, b);
  PutU32(&e, lines);
  e.append(12, link_fill);
  e += bitmap;
  return e;
}

std::vector<std::string> Names() {
  std::vector<std::string> out;
  for (TReadMark* r = ReadMarkHead(); r; r = r->next) out.emplace_back(r->name, strnlen(r->name, 128));
  return out;
}

std::string ReadFile(const std::string& path) {
  std::string data;
  EXPECT_TRUE(FsReadFile(path, &data)) << path;
  return data;
}

TEST_F(ReadMarkTest, FileRoundTripIsByteExactWithTheLinksWrittenAsZeros) {
  std::string name_a("START.ZVO\0junk", 14);  // bytes after the NUL are kept as they were
  std::string a = Entry(name_a, 17, 8, std::string("\x05") + std::string(15, '\0') + "\x7F", '\x11');
  std::string b = Entry("SCENE01.ZVO", 18, 20, std::string(18, '\xA5'), '\x22');
  std::string c = Entry("EMPTY.ZVO", 0, 0, "", '\x33');
  auto zeroed = [](std::string e) {
    for (size_t k = 136; k < 148; k++) e[k] = 0;
    return e;
  };
  ASSERT_TRUE(TestWriteFile(ReadMarkFilePath(), a + b + c));
  ReadMarkLoad();
  EXPECT_EQ(Names(), (Strings{"EMPTY.ZVO", "SCENE01.ZVO", "START.ZVO"}));  // reverse order
  ReadMarkSave();
  EXPECT_EQ(ReadMarkHead(), nullptr) << "saving frees the records";
  EXPECT_EQ(ReadFile(ReadMarkFilePath()), zeroed(c) + zeroed(b) + zeroed(a));
  ReadMarkResetAll();
  ReadMarkLoad();
  ReadMarkSave();
  EXPECT_EQ(ReadFile(ReadMarkFilePath()), zeroed(a) + zeroed(b) + zeroed(c));
}

TEST_F(ReadMarkTest, DamagedFilesKeepTheCompleteEntriesBeforeTheDamage) {
  std::string good = Entry("A.ZVO", 17, 4, std::string(17, '\x01'));
  std::string other = Entry("B.ZVO", 17, 4, std::string(17, '\x02'));
  struct Case {
    const char* what;
    std::string bytes;
    Strings names;
  };
  const Case cases[] = {
      {"empty", "", {}},
      {"bitmap cut short", good + other.substr(0, other.size() - 1), {"A.ZVO"}},
      {"head cut short", good + other.substr(0, 100), {"A.ZVO"}},
      {"bitmap size beyond the file", good + Entry("B.ZVO", 0xFFFFFFFFu, 4, "xx"), {"A.ZVO"}},
      {"bitmap size just beyond", good + Entry("B.ZVO", 18, 4, std::string(17, 'x')), {"A.ZVO"}},
      {"name without a terminator", Entry(std::string(128, 'N'), 0, 0, "") + good,
       {"A.ZVO", std::string(128, 'N')}},
  };
  for (const Case& c : cases) {
    ReadMarkResetAll();
    EXPECT_EQ(ReadMarkParse(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()),
              static_cast<int>(c.names.size()))
        << c.what;
    EXPECT_EQ(Names(), c.names) << c.what;
  }
  // A missing file leaves no records; the file is read once per process.
  ReadMarkResetAll();
  ReadMarkLoad();
  EXPECT_EQ(ReadMarkHead(), nullptr);
  ASSERT_TRUE(TestWriteFile(ReadMarkFilePath(), good));
  ReadMarkLoad();
  EXPECT_EQ(ReadMarkHead(), nullptr);
}

// A file damaged before its end keeps the entries before the damage, and is not replaced by
// them alone: the whole file stays beside the new one.
TEST_F(ReadMarkTest, ADamagedFileIsKeptBesideBeforeItIsReplaced) {
  const std::string good = Entry("A.ZVO", 17, 4, std::string(17, '\x01'));
  const std::string rest = Entry("B.ZVO", 0xFFFFFFFFu, 4, "xx") + Entry("C.ZVO", 17, 4, std::string(17, '\x03'));
  ASSERT_TRUE(TestWriteFile(ReadMarkFilePath(), good + rest));
  testing::internal::CaptureStderr();
  ReadMarkLoad();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("damaged"), std::string::npos) << err;
  EXPECT_EQ(Names(), (Strings{"A.ZVO"}));
  ASSERT_NE(ReadMarkAttach("NEW.ZVO", 8), nullptr);
  ReadMarkSave();
  EXPECT_EQ(ReadFile(ReadMarkFilePath() + ".damaged"), good + rest);
  ReadMarkResetAll();
  ReadMarkLoad();
  EXPECT_EQ(Names(), (Strings{"A.ZVO", "NEW.ZVO"}));
  // A good file read and written leaves the kept copy alone.
  ReadMarkSave();
  EXPECT_EQ(ReadFile(ReadMarkFilePath() + ".damaged"), good + rest);
}

TEST_F(ReadMarkTest, AttachKeepsMatchingRecordsAndReplacesOthers) {
  std::string bits(17, '\0');
  bits[0] = '\x0F';
  std::string file = Entry("KEEP.ZVO", 17, 10, bits) + Entry("GROWN.ZVO", 17, 10, bits) +
                     Entry("SHORT.ZVO", 1, 100, "\xFF") + Entry("GONE.ZVO", 17, 10, bits);
  ASSERT_TRUE(TestWriteFile(ReadMarkFilePath(), file));
  ReadMarkLoad();

  TReadMark* keep = ReadMarkAttach("keep.zvo", 10);  // names compare without case
  ASSERT_NE(keep, nullptr);
  EXPECT_EQ(keep->bitmap[0], 0x0F);
  EXPECT_TRUE(ReadMarkTestAndSet(keep, 3));
  EXPECT_FALSE(ReadMarkTestAndSet(keep, 9));

  TReadMark* grown = ReadMarkAttach("GROWN.ZVO", 12);  // the line count changed: empty bitmap
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(grown->line_count, 12u);
  EXPECT_EQ(grown->bitmap_size, ReadMarkBitmapBytes(12));
  EXPECT_EQ(grown->bitmap[0], 0);

  // A stored bitmap smaller than its line count needs is never used: a fresh one replaces it.
  TReadMark* short_one = ReadMarkAttach("SHORT.ZVO", 100);
  ASSERT_NE(short_one, nullptr);
  EXPECT_EQ(short_one->bitmap_size, ReadMarkBitmapBytes(100));
  EXPECT_FALSE(ReadMarkTestAndSet(short_one, 99));

  EXPECT_EQ(ReadMarkAttach("GONE.ZVO", 0), nullptr);  // no lines: the record goes
  EXPECT_EQ(ReadMarkFind("GONE.ZVO"), nullptr);

  // Lines outside the bitmap are refused.
  for (int32_t line : {-1, -32768, static_cast<int32_t>(8 * keep->bitmap_size), 1 << 30}) {
    EXPECT_FALSE(ReadMarkTestAndSet(keep, line)) << line;
  }

  ReadMarkSave();
  ReadMarkResetAll();
  ReadMarkLoad();
  // Replaced records are not written again; the new ones are (newest first in the file).
  EXPECT_EQ(Names(), (Strings{"KEEP.ZVO", "GROWN.ZVO", "SHORT.ZVO"}));
  EXPECT_EQ(ReadMarkFind("GROWN.ZVO")->line_count, 12u);
  EXPECT_EQ(ReadMarkFind("KEEP.ZVO")->bitmap[1], 0x02);
}

TEST_F(ReadMarkTest, NothingIsWrittenWithLoadSaveDisabled) {
  LoadEnvText("LOADSAVEDISABLE 1\n[EOF]\n");
  ReadMarkLoad();
  ASSERT_NE(ReadMarkAttach("X.ZVO", 5), nullptr);
  ReadMarkSave();
  EXPECT_FALSE(FsIsFile(ReadMarkFilePath()));
  EXPECT_EQ(ReadMarkHead(), nullptr);
}

TEST_F(ReadMarkTest, ReadSkipRunsThroughReadLinesAndStopsAtTheFirstNewOne) {
  std::string bits(17, '\0');
  bits[0] = 0x06;  // lines 1 and 2 seen before
  ASSERT_TRUE(TestWriteFile(ReadMarkFilePath(), Entry("TEST.ZVO", 17, 8, bits)));
  ASSERT_EQ(RunSource(R"(
.lines 8
func main
  push 1
  syscallv fast_mode_set 1
  syscallv skip_mode1 0
  line 1
  syscall skip_now 0
  RECORD
  line 2
  syscall skip_now 0
  RECORD
  line 3
  syscall skip_now 0
  RECORD
  line 4
  syscall skip_now 0
  RECORD
  syscall line_read 0
  RECORD
  ret
)"),
            5);
  EXPECT_EQ(Log(), (Strings{"1", "1", "0", "0", "0"}));
  TReadMark* r = ReadMarkFind("TEST.ZVO");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->bitmap[0], 0x1E);
}

TEST_F(ReadMarkTest, OnlyTheMainThreadMarksAndTheSearchTextCountsAsRead) {
  ASSERT_EQ(RunSource(R"(
.lines 20
func main
  line 1
  push.hash worker
  syscallv thread_start 1
  push 3
  syscallv wait 1
  line 2
  syscall line_read 0
  RECORD
  push "dummy;test.zvo"
  syscallv read_search_set 1
  line 3
  syscall line_read 0
  RECORD
  ret
func worker
  line 9
  ret
)"),
            5);
  EXPECT_EQ(Log(), (Strings{"0", "1"}));
  TReadMark* r = ReadMarkFind("TEST.ZVO");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->bitmap[0], 0x0E);
  EXPECT_EQ(r->bitmap[1], 0x00) << "line 9 ran in another thread";
}

}  // namespace
