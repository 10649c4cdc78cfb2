// The debugger's side of the runtime's debugger link: connects to the socket named on the
// runtime's command line ("/DEBUG:<name>"), sends messages and waits for their results, and
// collects what the runtime sends (hello, ready, break positions, variable records, string
// texts, the end). Records: src/script/debugger_format.h.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "script/debugger_format.h"

class DebugClient {
 public:
  ~DebugClient();
  // Connects, retrying while nobody listens yet, for at most timeout_ms.
  bool Connect(const std::string& name, uint32_t timeout_ms);
  void Close();
  bool Connected() const { return fd_ >= 0; }
  // Sends a message and waits for its result (what the runtime sends before it is queued).
  bool Send(uint32_t msg, uint32_t wparam, int32_t lparam, int32_t* result, uint32_t timeout_ms = 5000);
  // Sends a message without waiting for its result (the result is queued and skipped later).
  bool Post(uint32_t msg, uint32_t wparam, int32_t lparam);
  bool SendRaw(const std::string& bytes);
  // The next record that is not a result; false on timeout or when the link has ended.
  bool NextEvent(DebugRecord* out, uint32_t timeout_ms);
  // The next message of that number (others before it are dropped).
  bool WaitMessage(uint32_t msg, DebugRecord* out, uint32_t timeout_ms);
  // The next break position (other events before it are dropped).
  bool WaitStop(DebugBreakBlock* out, uint32_t timeout_ms);
  // A variable by name hash (0xA00E) or local slot (0xA011): its record; false when the
  // runtime does not know it.
  bool QueryVar(uint32_t hash, DebugValueBlock* out);
  bool QueryLocal(int32_t slot, DebugValueBlock* out);
  // The text of a string reference from a variable record (0xA00F).
  bool QueryString(uint32_t ref, std::string* out);
  // Waits until the runtime closes the link.
  bool WaitClosed(uint32_t timeout_ms);
  const std::string& Error() const { return error_; }

 private:
  bool ReadSome(uint32_t timeout_ms);  // false on timeout, error or end
  // The first queued record that is wanted, reading more until it comes or the time is up.
  bool Take(const std::function<bool(const DebugRecord&)>& wanted, DebugRecord* out, uint32_t timeout_ms);
  // A copy-data record of that kind sent before the result of msg.
  bool QueryBlock(uint32_t msg, uint32_t wparam, uint32_t kind, DebugRecord* out);

  int fd_ = -1;
  DebugRecordReader reader_{kDbgMaxData};
  std::deque<DebugRecord> records_;
  int skip_results_ = 0;
  bool ended_ = false;
  std::string error_;
};
