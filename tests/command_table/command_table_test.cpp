// Checks the built-in command table (src/script/commands.tsv) and the C++ rows generated from it.
// The expected counts are the figures of the command set the engine implements; a test failure
// here after an edit of the file means a command was lost, doubled or re-classified.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One data line of the table, kept as text so the tests can compare the spelling and not just the
// value. The line number counts from 1 and includes comments and blank lines, so a failure message
// points at the place an editor shows.
struct TableLine {
  int line = 0;
  std::string key;  // as written, "0x1234ABCD"
  std::string name;
  std::string kind;
  std::string group;
};

// A row with a bad field is entered in both lists; a line with the wrong number of fields appears
// only under errors. Tests that work on the rows therefore assert first that there are no errors.
struct ParsedTable {
  std::vector<TableLine> rows;
  std::vector<std::string> errors;  // "line N: what is wrong"
};

const char* const kTablePath = ZOLVAK_SOURCE_DIR "/src/script/commands.tsv";

// Keeps empty fields, so the result has one entry more than the line has tabs. That is how a stray
// tab at the end of a line shows up as a fifth field.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  return fields;
}

// The patterns must match a whole field, so a trailing blank or carriage return counts as damage.
// One line can add several errors, one for each bad field.
ParsedTable ParseTable(std::istream& in) {
  static const std::regex key_re("0x[0-9A-F]{8}");
  static const std::regex name_re("[a-z][a-z0-9_]*");
  static const std::regex group_re("[a-z][a-z0-9-]*");
  static const std::set<std::string> kinds = {"call", "inline", "direct", "wait"};
  ParsedTable table;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // Only a # in the first column starts a comment; a line of mere spaces goes on and is reported
    // as having one field.
    if (line.empty() || line[0] == '#') continue;
    auto fail = [&](const std::string& what) {
      table.errors.push_back("line " + std::to_string(number) + ": " + what + " in \"" + line + "\"");
    };
    std::vector<std::string> f = SplitTabs(line);
    if (f.size() != 4) {
      fail("expected 4 tab-separated fields, found " + std::to_string(f.size()));
      // The checks below index up to f[3], which a shorter line does not have.
      continue;
    }
    if (!std::regex_match(f[0], key_re)) fail("bad key");
    if (!std::regex_match(f[1], name_re)) fail("bad name");
    if (!kinds.count(f[2])) fail("bad kind");
    if (!std::regex_match(f[3], group_re)) fail("bad group");
    table.rows.push_back({number, f[0], f[1], f[2], f[3]});
  }
  return table;
}

ParsedTable LoadTable() {
  // Binary mode keeps carriage returns on platforms whose text mode would drop them, so CRLF
  // endings reach the group pattern and fail there.
  std::ifstream in(kTablePath, std::ios::binary);
  ParsedTable table;
  if (!in) {
    // Without this entry a missing file would look like a table with no rows and no errors.
    table.errors.push_back(std::string("cannot open ") + kTablePath);
    return table;
  }
  return ParseTable(in);
}

// stoul accepts the 0x prefix in base 16 and throws when it finds no digits, so this is for keys
// that have passed the parser's pattern.
uint32_t KeyValue(const std::string& key) { return static_cast<uint32_t>(std::stoul(key, nullptr, 16)); }

// The three commands that scripts reach by two keys; the main key comes first in the file.
struct DoubleKey {
  const char* name;
  const char* main_key;
  const char* second_key;
};
const DoubleKey kDoubleKeys[] = {
    {"msgbox_question_retrycancel", "0x253982F4", "0x6E7F7FB7"},
    {"nop_zero", "0x50846AD3", "0xD08A57F8"},
    {"sound_file_exists", "0x45AD5F4D", "0x649CFC79"},
};

}  // namespace

TEST(CommandTable, ParserRejectsMalformedLines) {
  // The checks below are only as good as the parser: make sure it sees each kind of damage.
  struct Case {
    const char* text;
    // The exact number of messages, not just failure or success. Each damaged sample harms one
    // thing, so a second message would mean that one defect is counted twice.
    size_t errors;
  };
  const Case cases[] = {
      {"# comment\n\n0x0000ABCD\tname_1\tcall\tcore\n", 0},
      {"0x0000abcd\tname\tcall\tcore\n", 1},        // lower-case hex
      {"0x0ABCD\tname\tcall\tcore\n", 1},           // too short
      {"0x0000ABCD\tname\tcall\n", 1},              // missing field
      {"0x0000ABCD\tname\tcall\tcore\t\n", 1},      // extra tab
      {"0x0000ABCD\tname \tcall\tcore\n", 1},       // trailing blank in the name
      {"0x0000ABCD\tname\tcalls\tcore\n", 1},       // unknown kind
      {"0x0000ABCD\tname\tcall\tcore\r\n", 1},      // CRLF line end
      {"0x0000ABCD name call core\n", 1},           // spaces in place of tabs
  };
  for (const Case& c : cases) {
    std::istringstream in(c.text);
    EXPECT_EQ(ParseTable(in).errors.size(), c.errors) << c.text;
  }
}

TEST(CommandTable, EveryLineIsWellFormed) {
  ParsedTable table = LoadTable();
  for (const std::string& e : table.errors) ADD_FAILURE() << e;
  // Rows, not names: 476 names, three of them with a second key, give 479.
  EXPECT_EQ(table.rows.size(), 479u);
}

TEST(CommandTable, KeysAreUniqueAndOnlyKnownNamesHaveTwoKeys) {
  ParsedTable table = LoadTable();
  ASSERT_TRUE(table.errors.empty());
  std::map<std::string, int> key_line;
  std::map<std::string, std::vector<std::string>> keys_of_name;  // in file order
  for (const TableLine& row : table.rows) {
    // emplace leaves an existing entry alone, so on a duplicate the iterator gives the line that
    // used the key first and the message can name both.
    auto [it, fresh] = key_line.emplace(row.key, row.line);
    EXPECT_TRUE(fresh) << "key " << row.key << " on line " << row.line << " already on line "
                       << it->second;
    keys_of_name[row.name].push_back(row.key);
  }
  std::set<std::string> doubled;
  for (const DoubleKey& d : kDoubleKeys) {
    doubled.insert(d.name);
    // Comparing whole vectors checks order and number as well as the keys. A name absent from the
    // file yields an empty vector here and fails.
    EXPECT_EQ(keys_of_name[d.name], (std::vector<std::string>{d.main_key, d.second_key})) << d.name;
  }
  for (const auto& [name, keys] : keys_of_name) {
    if (!doubled.count(name)) {
      EXPECT_EQ(keys.size(), 1u) << name << " has more than one key";
    }
  }
  EXPECT_EQ(keys_of_name.size(), 476u);
}

TEST(CommandTable, CountsByGroupAndKind) {
  struct GroupCount {
    const char* group;
    int call, inline_, direct, wait;
  };
  // Per area: how many commands of each kind it implements.
  const GroupCount expected[] = {
      {"file", 14, 0, 0, 0},          {"object", 0, 2, 6, 0},     {"thread", 0, 4, 0, 2},
      {"dispatch", 0, 8, 0, 0},       {"core", 36, 0, 0, 0},      {"hook", 3, 0, 2, 0},
      {"sysfile", 2, 0, 0, 0},        {"save", 20, 0, 1, 0},      {"savedlg", 1, 0, 0, 0},
      {"clock", 0, 29, 0, 0},         {"system", 36, 0, 0, 0},    {"usersetting", 23, 0, 0, 0},
      {"settingdlg", 10, 0, 0, 0},    {"keyboard", 7, 0, 0, 0},   {"mouse", 13, 0, 2, 0},
      {"page", 13, 0, 0, 0},          {"picture", 4, 0, 0, 0},    {"picformat", 1, 0, 0, 0},
      {"pixel", 15, 0, 0, 0},         {"scaler", 1, 0, 0, 0},     {"movie", 6, 0, 0, 1},
      {"capture", 2, 0, 0, 0},        {"sprite", 38, 0, 0, 3},    {"present", 6, 0, 0, 0},
      {"font", 2, 0, 0, 0},           {"text", 7, 0, 0, 0},       {"console", 19, 0, 3, 0},
      {"message", 5, 0, 0, 0},        {"history", 8, 0, 2, 0},    {"stretch", 3, 0, 0, 0},
      {"sound", 82, 0, 0, 9},         {"mahjong-wall", 9, 0, 0, 0}, {"mahjong-score", 3, 0, 0, 0},
      {"mahjong-call", 8, 0, 0, 0},   {"mahjong-ai", 7, 0, 0, 0}, {"mahjong-seed", 1, 0, 0, 0},
  };
  ParsedTable table = LoadTable();
  ASSERT_TRUE(table.errors.empty());
  std::map<std::string, std::map<std::string, int>> got;
  std::map<std::string, int> by_kind;
  for (const TableLine& row : table.rows) {
    ++got[row.group][row.kind];
    ++by_kind[row.kind];
  }
  std::set<std::string> known;
  for (const GroupCount& g : expected) {
    known.insert(g.group);
    // operator[] creates what is absent, so a group or kind lost from the file reads as 0 and
    // shows up as a wrong count.
    auto& k = got[g.group];
    EXPECT_EQ(k["call"], g.call) << g.group;
    EXPECT_EQ(k["inline"], g.inline_) << g.group;
    EXPECT_EQ(k["direct"], g.direct) << g.group;
    EXPECT_EQ(k["wait"], g.wait) << g.group;
  }
  // The opposite direction: a group that is in the file but not in the list above.
  for (const auto& [group, kinds] : got) {
    EXPECT_TRUE(known.count(group)) << "unknown group " << group;
  }
  // The dispatcher's own figures: 405 called, 43 inline, 16 direct, 15 waiting.
  EXPECT_EQ(by_kind["call"], 405);
  // The totals are the column sums of the list above; inline is 2 + 4 + 8 + 29 = 43. Moving a
  // command between groups leaves them alone, changing its kind does not.
  EXPECT_EQ(by_kind["inline"], 43);
  EXPECT_EQ(by_kind["direct"], 16);
  EXPECT_EQ(by_kind["wait"], 15);
}

TEST(CommandTable, SpotChecksAcrossKinds) {
  // A few keys that other code names directly; a shifted or mistyped line shows up here.
  struct Spot {
    const char* key;
    const char* name;
    const char* kind;
    const char* group;
  };
  const Spot spots[] = {
      {"0xE119D5BA", "sprite_move", "call", "sprite"},
      {"0x40258A56", "sprite_move_wait", "wait", "sprite"},
      {"0xCF35F0E3", "wait", "inline", "clock"},
      {"0x8D8FB32E", "system_end", "inline", "dispatch"},
      {"0xF8004993", "save_point", "direct", "save"},
      {"0x9627DDC3", "function_call", "direct", "object"},
      {"0xF2F9DAA8", "thread_start", "wait", "thread"},
      {"0xF62E3CA7", "sound", "call", "sound"},
      {"0x269BDA78", "mahjong_com_seed_hands", "call", "mahjong-seed"},
  };
  ParsedTable table = LoadTable();
  ASSERT_TRUE(table.errors.empty());
  // The pointers refer into table.rows, so no row may be added or moved while this map is in use.
  std::map<std::string, const TableLine*> by_key;
  for (const TableLine& row : table.rows) by_key[row.key] = &row;
  for (const Spot& s : spots) {
    auto it = by_key.find(s.key);
    // Stops the test here, because the next lines read through the iterator.
    ASSERT_NE(it, by_key.end()) << s.key;
    EXPECT_EQ(it->second->name, s.name) << s.key;
    EXPECT_EQ(it->second->kind, s.kind) << s.key;
    EXPECT_EQ(it->second->group, s.group) << s.key;
  }
}

namespace {
enum class CommandKind { Call, Inline, Direct, Wait };
struct CommandRow {
  uint32_t key;
  const char* name;
  CommandKind kind;
  const char* group;
};
const CommandRow kGeneratedRows[] = {
#include "script/command_table.inc"
};
}  // namespace

TEST(CommandTable, GeneratedRowsMatchTheFile) {
  ParsedTable table = LoadTable();
  ASSERT_TRUE(table.errors.empty());
  const std::map<std::string, CommandKind> kinds = {{"call", CommandKind::Call},
                                                    {"inline", CommandKind::Inline},
                                                    {"direct", CommandKind::Direct},
                                                    {"wait", CommandKind::Wait}};
  // The loop uses one index for both lists, so their sizes have to agree before it starts.
  ASSERT_EQ(std::size(kGeneratedRows), table.rows.size());
  // Rows are matched by position: two swapped lines fail even when both lists hold the same
  // commands.
  for (size_t i = 0; i < table.rows.size(); ++i) {
    const TableLine& want = table.rows[i];
    const CommandRow& got = kGeneratedRows[i];
    EXPECT_EQ(got.key, KeyValue(want.key)) << "line " << want.line;
    EXPECT_STREQ(got.name, want.name.c_str()) << "line " << want.line;
    EXPECT_EQ(got.kind, kinds.at(want.kind)) << "line " << want.line;
    EXPECT_STREQ(got.group, want.group.c_str()) << "line " << want.line;
  }
}
