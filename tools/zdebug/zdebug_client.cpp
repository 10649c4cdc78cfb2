/*
 * Speaks the debugger's half of a socket link: it encodes messages, decodes the incoming byte
 * stream into records and hands them out on demand. ReadSome is the one place that receives, and
 * it puts records into a queue that Take searches for the first one a caller wants. Send, the Wait
 * methods and the queries are built on Take, while Post sends without waiting and raises a count
 * of results to discard. Nothing runs in the background, so records arrive only while a caller
 * waits. Connect must succeed before the other calls are of use.
 */
#include "zdebug_client.h"

#include <chrono>
#include <functional>
#include <thread>

#include "platform/local_socket.h"

namespace {
// A steady clock keeps the deadlines right when the system time is changed.
uint64_t NowMs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
}  // namespace

DebugClient::~DebugClient() { Close(); }

bool DebugClient::Connect(const std::string& name, uint32_t timeout_ms) {
  Close();
  uint64_t end = NowMs() + timeout_ms;
  for (;;) {
    // The first try comes before the time check, so even a timeout of 0 makes one attempt.
    fd_ = LocalSocketConnect(name);
    if (fd_ >= 0) break;
    if (NowMs() >= end) {
      error_ = "nobody listens on " + name;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Half-read bytes, queued records and the skip count belong to the previous link and would be
  // mixed into the new one.
  reader_.Reset();
  records_.clear();
  skip_results_ = 0;
  ended_ = false;
  return true;
}

void DebugClient::Close() {
  LocalSocketClose(fd_);
  fd_ = -1;
}

// Does one receive, which can complete no record, one or several. True therefore means that the
// link is still good, not that a record is waiting.
bool DebugClient::ReadSome(uint32_t timeout_ms) {
  if (fd_ < 0 || ended_) return false;
  if (!LocalSocketWaitReadable(fd_, timeout_ms)) return false;
  char buf[4096];
  long n = LocalSocketRecv(fd_, buf, sizeof buf);
  // This code means nothing could be read just now; the link stays open.
  if (n == -2) return true;
  if (n <= 0) {
    ended_ = true;
    return false;
  }
  reader_.Feed(buf, static_cast<size_t>(n));
  DebugRecord rec;
  int r;
  while ((r = reader_.Next(&rec)) == 1) {
    // Relies on results coming back in the order of the messages: after two Posts and a Send, the
    // first two results are dropped and the third is kept.
    if (rec.kind == kDbgRecResult && skip_results_ > 0) {
      skip_results_--;
      continue;
    }
    records_.push_back(rec);
  }
  // Once the stream can't be decoded, the start of the next record is unknown, so the link counts
  // as ended.
  if (r < 0) {
    error_ = reader_.Error();
    ended_ = true;
    return false;
  }
  return true;
}

bool DebugClient::SendRaw(const std::string& bytes) {
  return fd_ >= 0 && LocalSocketSendAll(fd_, bytes.data(), bytes.size(), 5000);
}

namespace {
std::string MessageBytes(uint32_t msg, uint32_t wparam, int32_t lparam) {
  DebugRecord rec;
  rec.kind = kDbgRecMessage;
  rec.msg = msg;
  rec.wparam = wparam;
  rec.lparam = lparam;
  return DebugRecordEncode(rec);
}
}  // namespace

bool DebugClient::Post(uint32_t msg, uint32_t wparam, int32_t lparam) {
  if (!SendRaw(MessageBytes(msg, wparam, lparam))) return false;
  // Counted only after a successful send; otherwise the result of a later Send would be thrown
  // away.
  skip_results_++;
  return true;
}

// Removes just the record that matches and leaves the others queued in order, so an event that
// comes during a Send can still be fetched afterwards.
bool DebugClient::Take(const std::function<bool(const DebugRecord&)>& wanted, DebugRecord* out, uint32_t timeout_ms) {
  uint64_t end = NowMs() + timeout_ms;
  for (;;) {
    for (auto it = records_.begin(); it != records_.end(); ++it) {
      if (wanted(*it)) {
        *out = *it;
        records_.erase(it);
        return true;
      }
    }
    uint64_t now = NowMs();
    if (now >= end) {
      error_ = "nothing came in time";
      return false;
    }
    // A false return may only be a timeout, which the check above handles on the next pass, so
    // ended_ decides here.
    if (!ReadSome(static_cast<uint32_t>(end - now)) && ended_) {
      error_ = "the link has ended";
      return false;
    }
  }
}

bool DebugClient::Send(uint32_t msg, uint32_t wparam, int32_t lparam, int32_t* result, uint32_t timeout_ms) {
  if (!SendRaw(MessageBytes(msg, wparam, lparam))) return false;
  DebugRecord rec;
  // Results carry the number of their message, and that is how the answer is recognised.
  if (!Take([msg](const DebugRecord& r) { return r.kind == kDbgRecResult && r.msg == msg; }, &rec, timeout_ms))
    return false;
  if (result) *result = rec.lparam;
  return true;
}

bool DebugClient::NextEvent(DebugRecord* out, uint32_t timeout_ms) {
  return Take([](const DebugRecord& r) { return r.kind != kDbgRecResult; }, out, timeout_ms);
}

bool DebugClient::WaitMessage(uint32_t msg, DebugRecord* out, uint32_t timeout_ms) {
  uint64_t end = NowMs() + timeout_ms;
  DebugRecord rec;
  for (;;) {
    uint64_t now = NowMs();
    // One deadline covers all the events passed over: with 20000 ms, an event after 3000 ms leaves
    // 17000. Testing now first also keeps the unsigned subtraction from wrapping.
    if (now >= end || !NextEvent(&rec, static_cast<uint32_t>(end - now))) return false;
    if (rec.msg == msg) {
      if (out) *out = rec;
      return true;
    }
  }
}

bool DebugClient::WaitStop(DebugBreakBlock* out, uint32_t timeout_ms) {
  uint64_t end = NowMs() + timeout_ms;
  DebugRecord rec;
  for (;;) {
    uint64_t now = NowMs();
    if (now >= end || !WaitMessage(kDbgCopyData, &rec, static_cast<uint32_t>(end - now))) return false;
    // Copy-data messages carry several kinds of block, told apart by lparam; those that aren't a
    // break are dropped.
    if (static_cast<uint32_t>(rec.lparam) == kDbgBlockBreak) return DebugBreakBlockDecode(rec.data, out);
  }
}

bool DebugClient::QueryBlock(uint32_t msg, uint32_t wparam, uint32_t kind, DebugRecord* out) {
  int32_t result = 0;
  // By the time the result is here, the block is already queued, so the search below needs no
  // further reading. A result without a block makes the query fail.
  if (!Send(msg, wparam, 0, &result)) return false;
  // The blocks a message makes the runtime send come before its result.
  for (auto it = records_.begin(); it != records_.end(); ++it) {
    if (it->kind == kDbgRecMessage && it->msg == kDbgCopyData && static_cast<uint32_t>(it->lparam) == kind) {
      *out = *it;
      records_.erase(it);
      return true;
    }
  }
  return false;
}

bool DebugClient::QueryVar(uint32_t hash, DebugValueBlock* out) {
  DebugRecord rec;
  return QueryBlock(kDbgVarQuery, hash, kDbgBlockValue, &rec) && DebugValueBlockDecode(rec.data, out);
}

bool DebugClient::QueryLocal(int32_t slot, DebugValueBlock* out) {
  DebugRecord rec;
  // The cast keeps the bit pattern of the slot, since wparam is unsigned.
  return QueryBlock(kDbgLocalQuery, static_cast<uint32_t>(slot), kDbgBlockValue, &rec) &&
         DebugValueBlockDecode(rec.data, out);
}

bool DebugClient::QueryString(uint32_t ref, std::string* out) {
  DebugRecord rec;
  return QueryBlock(kDbgStringQuery, ref, kDbgBlockString, &rec) && DebugStringBlockDecode(rec.data, out);
}

bool DebugClient::WaitClosed(uint32_t timeout_ms) {
  uint64_t end = NowMs() + timeout_ms;
  while (!ended_) {
    uint64_t now = NowMs();
    if (now >= end) return false;
    // Reading is what reveals the end of the link; records that come meanwhile stay queued.
    ReadSome(static_cast<uint32_t>(end - now));
  }
  return true;
}
