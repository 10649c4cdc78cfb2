// zdebug: a small debugger for the runtime's debugger link. It starts the program, attaches
// and runs a list of commands, printing what the runtime answers one line each:
//
//   zdebug NAME COMMAND... -- PROGRAM ARG...     (pass "/DEBUG:NAME" among the ARGs)
//
// Commands: break:OBJECT:LINE  unbreak:OBJECT:LINE  go  stop  step  over  in  resume
//           var:NAME  detach
// "stop" waits for the next break and prints "stop OBJECT LINE"; "var" prints
// "var NAME TYPE VALUE". The exit code is the program's, or 2 when a command failed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/hash.h"
#include "platform/process.h"
#include "zdebug_client.h"

namespace {

// Limit for connecting and for each single wait, in milliseconds.
constexpr uint32_t kWaitMs = 20000;

// Splits at the last colon, so an object name may hold colons itself: "a:b:12" gives "a:b" and 12.
// An empty object name is refused, while a line that isn't a number reads as 0.
bool SplitTarget(const std::string& arg, std::string* object, int* line) {
  size_t colon = arg.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  *object = arg.substr(0, colon);
  *line = std::atoi(arg.c_str() + colon + 1);
  return true;
}

// The payload's meaning depends on the type: an integer, the bits of a float, or a string
// reference. A string costs a further query over the link, so the link must still be open here.
// Other types print a placeholder.
std::string ValueText(DebugClient& client, const DebugValueBlock& v) {
  char buf[64];
  switch (v.type) {
    case 0: std::snprintf(buf, sizeof buf, "%d", static_cast<int32_t>(v.payload)); return buf;
    case 1: {
      float f;
      // Copies the bits instead of converting the number: payload 0x3FC00000 prints as 1.5.
      std::memcpy(&f, &v.payload, 4);
      std::snprintf(buf, sizeof buf, "%g", static_cast<double>(f));
      return buf;
    }
    case 2: {
      std::string text;
      if (!client.QueryString(v.payload, &text)) return "<no text>";
      return "\"" + text + "\"";
    }
    default: return "<array>";
  }
}

// Runs the commands in order once the hello and ready messages have come, in that order. The first
// failing command ends the list with 2, and the ones after it are not tried.
int Run(DebugClient& client, const std::vector<std::string>& commands) {
  DebugRecord rec;
  if (!client.WaitMessage(kDbgHello, &rec, kWaitMs) || !client.WaitMessage(kDbgReady, &rec, kWaitMs)) {
    std::fprintf(stderr, "zdebug: the program did not attach\n");
    return 2;
  }
  std::printf("attached\n");
  static const struct {
    const char* name;
    uint32_t msg;
  } kSimple[] = {{"go", kDbgGo}, {"step", kDbgStep}, {"over", kDbgStepOver}, {"in", kDbgStepIn}, {"resume", kDbgResume}};
  for (const std::string& c : commands) {
    bool done = false;
    for (const auto& s : kSimple) {
      if (c == s.name) {
        // Posted without waiting for the result, so the list moves on at once and a following
        // "stop" can wait for the break.
        if (!client.Post(s.msg, 0, 0)) return 2;
        done = true;
      }
    }
    if (done) continue;
    std::string object;
    int line = 0;
    int32_t result = 0;
    if (c.rfind("break:", 0) == 0 || c.rfind("unbreak:", 0) == 0) {
      bool add = c[0] == 'b';
      // The first colon ends the command word; SplitTarget then looks for the last one in the
      // rest.
      if (!SplitTarget(c.substr(c.find(':') + 1), &object, &line)) return 2;
      // The object travels as the CRC of its name, so the name itself is only printed here and
      // never sent.
      if (!client.Send(add ? kDbgBreakAdd : kDbgBreakDelete, Crc32String(object.c_str()), line, &result)) return 2;
      std::printf("%s %s %d -> %d\n", add ? "break" : "unbreak", object.c_str(), line, result);
    } else if (c == "stop") {
      DebugBreakBlock stop;
      if (!client.WaitStop(&stop, kWaitMs)) {
        std::fprintf(stderr, "zdebug: no stop\n");
        return 2;
      }
      std::printf("stop %s %d\n", stop.name.c_str(), stop.line);
    } else if (c.rfind("var:", 0) == 0) {
      std::string name = c.substr(4);
      DebugValueBlock v;
      if (!client.QueryVar(Crc32String(name.c_str()), &v)) {
        // An unknown variable is an answer, not a failure: the list goes on and the status stays
        // 0.
        std::printf("var %s missing\n", name.c_str());
      } else {
        std::printf("var %s %u %s\n", name.c_str(), v.type, ValueText(client, v).c_str());
      }
    } else if (c == "detach") {
      client.Close();
    } else {
      std::fprintf(stderr, "zdebug: unknown command %s\n", c.c_str());
      return 2;
    }
    // Output to a pipe is buffered, so without this a reader would not see the line while the next
    // command waits.
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> commands, program;
  int i = 2;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) commands.push_back(argv[i]);
  // Steps over the "--". Without one, i is already at argc, so program stays empty and the usage
  // text follows.
  for (++i; i < argc; ++i) program.push_back(argv[i]);
  if (argc < 2 || program.empty()) {
    std::fprintf(stderr, "usage: zdebug NAME COMMAND... -- PROGRAM ARG...\n");
    return 2;
  }
  // The program starts first because it is the side that listens; Connect retries until it does.
  int pid = PlatformSpawnAsync(program, "");
  if (pid < 0) {
    std::fprintf(stderr, "zdebug: cannot start %s\n", program[0].c_str());
    return 2;
  }
  DebugClient client;
  int status = 2;
  if (client.Connect(argv[1], kWaitMs)) {
    status = Run(client, commands);
  } else {
    std::fprintf(stderr, "zdebug: %s\n", client.Error().c_str());
  }
  client.Close();
  // The wait below has no overall limit, so a program left held at a break after a failed command
  // has to be ended first.
  if (status != 0) PlatformProcessKill(pid);
  int code = 0;
  // A result of 0 means still running, so the wait repeats in slices of one second.
  while (PlatformProcessWait(pid, 1000, &code) == 0) {
  }
  std::printf("exit %d\n", code);
  return status != 0 ? status : code;
}
