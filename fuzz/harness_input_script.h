// Body of the input-script fuzz target, shared with its seed replay test: the bytes are a
// script a user hands to --input. A script that parses must hold only events in time order
// with values in range, must read back to the same events when written out again, and must
// play through the event translation without a crash; one that does not parse must say why.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/sdl/sdl_keys.h"

inline std::string FuzzInputScriptWrite(const std::vector<PlatformInputEvent>& events) {
  static const char* const kButtons[] = {"left", "right", "middle"};
  std::string out;
  for (const PlatformInputEvent& e : events) {
    std::string line = std::to_string(e.time) + " ";
    switch (e.kind) {
      case PlatformInputKind::KeyDown: line += "key_down " + std::to_string(e.a); break;
      case PlatformInputKind::KeyUp: line += "key_up " + std::to_string(e.a); break;
      case PlatformInputKind::KeyRepeat: line += "repeat " + std::to_string(e.a); break;
      case PlatformInputKind::Move: line += "move " + std::to_string(e.a) + " " + std::to_string(e.b); break;
      case PlatformInputKind::ButtonDown:
      case PlatformInputKind::ButtonUp:
        if (e.a < 0 || e.a > 2) std::abort();
        line += std::string(e.kind == PlatformInputKind::ButtonDown ? "down " : "up ") + kButtons[e.a] + " " +
                std::to_string(e.b) + " " + std::to_string(e.c);
        break;
      case PlatformInputKind::Wheel: line += "wheel " + std::to_string(e.a); break;
      case PlatformInputKind::FocusLost: line += "focus_lost"; break;
      case PlatformInputKind::FocusGained: line += "focus_gained"; break;
      case PlatformInputKind::Joy:
        line += "joy " + std::to_string(e.a) + " " + std::to_string(e.b) + " " + std::to_string(e.c) + " " +
                std::to_string(e.d);
        break;
      case PlatformInputKind::JoyOff: line += "joy_off " + std::to_string(e.a); break;
    }
    out += line + "\n";
  }
  return out;
}

inline bool FuzzInputSame(const PlatformInputEvent& x, const PlatformInputEvent& y) {
  return x.time == y.time && x.kind == y.kind && x.a == y.a && x.b == y.b && x.c == y.c && x.d == y.d;
}

inline void FuzzInputScriptOne(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<PlatformInputEvent> events;
  std::string error;
  if (!PlatformInputScriptParse(text, &events, &error)) {
    if (error.empty() || !events.empty()) std::abort();
    return;
  }
  for (size_t i = 1; i < events.size(); ++i)
    if (events[i].time < events[i - 1].time) std::abort();
  std::vector<PlatformInputEvent> again;
  if (!PlatformInputScriptParse(FuzzInputScriptWrite(events), &again, &error) || again.size() != events.size())
    std::abort();
  for (size_t i = 0; i < events.size(); ++i)
    if (!FuzzInputSame(events[i], again[i])) std::abort();
  // Play the first events through the translation, as the headless backend does.
  PlatformInputReset();
  SdlScriptState script;
  SdlTranslateState translate;
  size_t n = events.size() < 4096 ? events.size() : 4096;
  for (size_t i = 0; i < n; ++i) {
    SDL_Event e;
    if (!SdlEventFromScript(events[i], events[i].time, 0, script, &e)) continue;
    std::vector<SdlMsg> msgs;
    SdlTranslateInput(e, translate, &msgs);
  }
  PlatformInputReset();
}
