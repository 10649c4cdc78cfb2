// The debugger link's wire format: the message numbers both sides speak, the records that
// carry them over the local socket, and the three data blocks the program sends (break
// position, variable record, string text). Every field is little-endian and read and written
// byte by byte. Used by the debugger link (debugger.cpp), the debugger client (tools/zdebug)
// and the record fuzz target.
//
// A record is a 20-byte header {kind, message, wparam, lparam, size} and `size` data bytes.
// Kind 1 carries a message; kind 2 answers a message of the debugger with the window
// procedure's result in lparam. The program answers every message record it takes with one
// result record, after the data records that the message made it send.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Messages (numbers of the debugger protocol).
constexpr uint32_t kDbgHello = 0xA000;         // to debugger: wparam = the program's window
constexpr uint32_t kDbgProgramEnds = 0xA001;   // to debugger
constexpr uint32_t kDbgReady = 0xA002;         // to debugger: waits for kDbgGo
constexpr uint32_t kDbgGo = 0xA003;            // resume counter + 1
constexpr uint32_t kDbgBreakAdd = 0xA004;      // wparam object name hash, lparam line
constexpr uint32_t kDbgBreakClear = 0xA005;    // every breakpoint goes
constexpr uint32_t kDbgStepOver = 0xA007;      // only while stopped
constexpr uint32_t kDbgStep = 0xA008;          // only while stopped
constexpr uint32_t kDbgStepIn = 0xA009;        // only while stopped
constexpr uint32_t kDbgResume = 0xA00A;        // only while stopped
constexpr uint32_t kDbgQuit = 0xA00B;          // the debugger asks the program to end
constexpr uint32_t kDbgBreakDelete = 0xA00C;   // wparam object name hash, lparam line
constexpr uint32_t kDbgStepAny = 0xA00D;       // step at the next line of any thread
constexpr uint32_t kDbgVarQuery = 0xA00E;      // wparam variable name hash
constexpr uint32_t kDbgStringQuery = 0xA00F;   // wparam string reference of a variable record
constexpr uint32_t kDbgLocalQuery = 0xA011;    // wparam local slot
constexpr uint32_t kDbgLocalWord = 0xA012;     // wparam local slot: result = payload word
constexpr uint32_t kDbgVarWord = 0xA013;       // wparam variable name hash: result = payload word
constexpr uint32_t kDbgFirst = 0xA000;
constexpr uint32_t kDbgLast = 0xA013;
constexpr uint32_t kDbgCopyData = 0x004A;      // WM_COPYDATA: lparam = block kind

// Copy-data block kinds.
constexpr uint32_t kDbgBlockBreak = 0;   // 72 bytes: name (64, NUL-terminated), 4 unused, line
constexpr uint32_t kDbgBlockValue = 1;   // 16 bytes: hash, type, scope, payload
constexpr uint32_t kDbgBlockString = 2;  // the text with its NUL

constexpr size_t kDbgBreakBlockSize = 72;
constexpr size_t kDbgBreakNameMax = 63;
constexpr size_t kDbgValueBlockSize = 16;

// Record kinds and limits.
constexpr uint32_t kDbgRecMessage = 1;
constexpr uint32_t kDbgRecResult = 2;
constexpr size_t kDbgHeaderSize = 20;
constexpr size_t kDbgMaxData = 1u << 20;     // what the program sends at most in one record
constexpr size_t kDbgMaxDataIn = 0;          // what the program takes: messages carry no data
constexpr int kDbgMaxBreakpoints = 64;

struct DebugRecord {
  uint32_t kind = 0;
  uint32_t msg = 0;
  uint32_t wparam = 0;
  int32_t lparam = 0;
  std::vector<uint8_t> data;
};

// The bytes of one record.
std::string DebugRecordEncode(const DebugRecord& rec);

// Splits a byte stream into records. A header of an unknown kind or announcing more data than
// the limit makes the stream bad for good (a stream cannot be resynchronised).
class DebugRecordReader {
 public:
  explicit DebugRecordReader(size_t max_data) : max_data_(max_data) {}
  void Feed(const void* data, size_t size);
  // 1: a record was taken into *out; 0: more bytes are needed; -1: the stream is bad.
  int Next(DebugRecord* out);
  bool Bad() const { return bad_; }
  const std::string& Error() const { return error_; }
  void Reset();

 private:
  size_t max_data_;
  std::string buf_;
  size_t pos_ = 0;
  bool bad_ = false;
  std::string error_;
};

// The break position block.
struct DebugBreakBlock {
  std::string name;  // the object's file name
  int32_t line = 0;
};
std::vector<uint8_t> DebugBreakBlockEncode(const char* name, int32_t line);
bool DebugBreakBlockDecode(const std::vector<uint8_t>& data, DebugBreakBlock* out);

// The variable record block.
struct DebugValueBlock {
  uint32_t hash = 0, type = 0, scope = 0, payload = 0;
};
std::vector<uint8_t> DebugValueBlockEncode(const DebugValueBlock& v);
bool DebugValueBlockDecode(const std::vector<uint8_t>& data, DebugValueBlock* out);
// The text of a string block (without its NUL); false when the block is not terminated.
bool DebugStringBlockDecode(const std::vector<uint8_t>& data, std::string* out);
