// Click areas, their commands and the keyboard navigation between them.
#include "shell/input_click_areas.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "platform/winmsg.h"
#include "script/dispatch.h"
#include "script/thread.h"
#include "script/value.h"
#include "script/vm_clock.h"
#include "script/vm_state.h"
#include "shell/input_keyboard.h"
#include "shell/input_mouse.h"

namespace {

// An area further than this in a direction is a candidate even without overlap.
constexpr int32_t kClickFarStep = 16;
// The required arguments are id, x, y, width, height and the enter, leave and click callbacks; a
// ninth, the key, is optional.
constexpr int kClickAddArgs = 8;

struct KeyDirection {
  int vk;
  ClickDirection dir;
};
// Virtual-key codes: the arrow keys first, then numpad 4, 8, 6 and 2.
constexpr KeyDirection kKeyDirections[] = {
    {37, ClickDirection::Left}, {38, ClickDirection::Up},  {39, ClickDirection::Right}, {40, ClickDirection::Down},
    {100, ClickDirection::Left}, {104, ClickDirection::Up}, {102, ClickDirection::Right}, {98, ClickDirection::Down},
};

bool Horizontal(ClickDirection d) { return d == ClickDirection::Left || d == ClickDirection::Right; }

// Overlap of two ranges [a, a + la) and [b, b + lb).
int64_t Overlap(int64_t a, int64_t la, int64_t b, int64_t lb) {
  // A gap gives a negative result: [0, 10) and [20, 30) yield 10 - 20 = -10. The 64-bit sums keep
  // ranges near the int32 limits from overflowing.
  int64_t lo = a > b ? a : b;
  int64_t hi = a + la < b + lb ? a + la : b + lb;
  return hi - lo;
}

bool Contains(const TClickArea& a, int32_t x, int32_t y) {
  // The right and bottom edges are outside, so an area of zero width or height contains no point.
  return x >= a.x && y >= a.y && int64_t{x} < int64_t{a.x} + a.width && int64_t{y} < int64_t{a.y} + a.height;
}

// The centre of an area, held inside the 32-bit range (so inside the area) when the area
// reaches beyond it.
int32_t Centre(int32_t from, int32_t length) {
  int64_t c = int64_t{from} + length / 2;
  return static_cast<int32_t>(std::clamp<int64_t>(c, INT32_MIN, INT32_MAX));
}
int32_t CentreX(const TClickArea& a) { return Centre(a.x, a.width); }
int32_t CentreY(const TClickArea& a) { return Centre(a.y, a.height); }

void Start(uint32_t fn, std::initializer_list<int32_t> values) {
  MouseCallScript(fn, static_cast<int>(values.size()), values.begin());
}

// The enter, leave and click callbacks get the same five arguments in this order.
void StartArea(uint32_t fn, const TClickArea& a) { Start(fn, {a.id, a.x, a.y, a.width, a.height}); }

// Creates the list on first use. The thread holds it as an untyped pointer, and
// ClickAreaThreadReset frees it.
std::vector<TClickArea>& ListOf(TThread* t) {
  if (!t->click_areas) t->click_areas = new std::vector<TClickArea>();
  return *static_cast<std::vector<TClickArea>*>(t->click_areas);
}

// Frame words hold the focused and remembered area as list position + 1.
int FocusIndex(const TFrame* f, int word, size_t count) {
  // Word 0 means none. A position beyond the list also counts as none: word 3 with two areas gives
  // 2, which is out of range, so -1.
  int v = f->click[word] - 1;
  return v >= 0 && static_cast<size_t>(v) < count ? v : -1;
}

void Focus(TFrame* f, int word, int index) { f->click[word] = index + 1; }

// One frame of click-area handling; the callback it starts (at most one) runs next.
void Update(TThread* t, TFrame* f) {
  // Order decides which callback wins: keyboard focus first, then group 4, confirm, cancel, skip,
  // leave and enter. Each start returns at once, so later steps wait for another update.
  int32_t x = InputMouseX(), y = InputMouseY();
  bool confirm = t->pending[kResume130] != 0;
  bool cancel = t->pending[kResume131] != 0;
  bool skip = t->pending[kResume136] != 0;
  t->pending[0] = t->pending[1] = t->pending[2] = 0;
  int k = InputLastKey();
  std::vector<TClickArea>& areas = ListOf(t);
  size_t n = areas.size();

  // Updates the local x and y as well, so the hit tests further down already use the new position
  // in this same update.
  auto move_to = [&](int index) {
    x = CentreX(areas[index]);
    y = CentreY(areas[index]);
    InputSetMousePos(x, y);
  };

  if (InputGetMouseMode() == 1) {
    for (TClickArea& a : areas) a.key_selected = 0;
  } else {
    // Without a focus, this update only restores the remembered area, or else the first one with a
    // key, and moves the pointer there. A direction key takes effect only once a focus exists.
    int focused = FocusIndex(f, kClickFocus, n);
    if (focused < 0) {
      int remembered = FocusIndex(f, kClickRemembered, n);
      if (remembered < 0) {
        for (size_t i = 0; i < n && remembered < 0; i++)
          if (areas[i].key != 0) remembered = static_cast<int>(i);
        if (remembered >= 0) Focus(f, kClickRemembered, remembered);
      }
      if (remembered >= 0) {
        Focus(f, kClickFocus, remembered);
        move_to(remembered);
      }
    } else {
      ClickDirection dir;
      if (ClickAreaKeyDirection(k, &dir)) {
        int next = ClickAreaNavigate(areas, focused, dir);
        if (next >= 0) {
          Focus(f, kClickFocus, next);
          Focus(f, kClickRemembered, next);
          move_to(next);
        }
      }
    }
    // A key-selected area the pointer has left is no longer selected.
    if (k == 0) {
      for (TClickArea& a : areas)
        if (a.key_selected && !Contains(a, x, y)) a.key_selected = 0;
    }
    if (k != 0) {
      // An area's own key focuses it directly. If several areas share the key, each match is
      // marked and the last one keeps the focus and the pointer.
      for (size_t i = 0; i < n; i++) {
        if (areas[i].key != k) continue;
        Focus(f, kClickFocus, static_cast<int>(i));
        f->click[kClickRemembered] = 0;
        move_to(static_cast<int>(i));
        // Only an area already entered is confirmed by its key. For one in state 0, the press just
        // moves the pointer, and the enter callback has to come first.
        if (areas[i].state != 0) confirm = true;
        areas[i].key_selected = 1;
      }
    }
  }

  if (uint32_t group4 = static_cast<uint32_t>(f->click[kClickGroup4])) {
    uint32_t t33 = InputTriggered(kInputWheelUp);
    uint32_t t34 = InputTriggered(kInputWheelDown);
    uint32_t t132 = InputTriggered(kInputUp);
    uint32_t t133 = InputTriggered(kInputDown);
    uint32_t t147 = InputTriggered(kInputSpace);
    // The bits add up, so wheel up together with space gives 1 + 4 = 5.
    int32_t mask = (t33 ? 1 : 0) | (t34 ? 2 : 0) | (t147 ? 4 : 0) | (t132 ? 8 : 0) | (t133 ? 16 : 0);
    if (mask) {
      Start(group4, {x, y, mask});
      return;
    }
  }
  if (confirm) {
    for (TClickArea& a : areas) {
      // State 2 marks an area as clicked, so another confirm passes it by and goes to group 1
      // until the pointer leaves and re-enters. Areas added at a lower depth than the thread's
      // current one don't react.
      if (a.depth >= t->depth && a.state == 1) {
        a.state = 2;
        InputSetMousePos(kMousePosReal, kMousePosReal);
        StartArea(a.click, a);
        return;
      }
    }
    if (uint32_t group1 = static_cast<uint32_t>(f->click[kClickGroup1])) {
      // The callback still gets the local x and y taken before this call.
      InputSetMousePos(kMousePosReal, kMousePosReal);
      Start(group1, {x, y});
      return;
    }
  }
  // Cancel comes before skip. If both are pending, skip's callback starts only when group 2 has
  // none.
  const struct {
    bool pending;
    int word;
  } groups[] = {{cancel, kClickGroup2}, {skip, kClickGroup3}};
  for (const auto& g : groups) {
    uint32_t fn = static_cast<uint32_t>(f->click[g.word]);
    if (g.pending && fn) {
      InputSetMousePos(kMousePosReal, kMousePosReal);
      Start(fn, {x, y});
      return;
    }
  }
  // Leave runs before any enter, so moving from one area straight to another takes two updates.
  // Depth isn't checked here, so an entered area still gets its leave callback after the depth has
  // changed.
  bool still_on = false;
  for (TClickArea& a : areas) {
    if (a.state <= 0) continue;
    if (!Contains(a, x, y)) {
      if (InputGetMouseMode() == 1) f->click[kClickFocus] = 0;
      a.state = 0;
      StartArea(a.leave, a);
      return;
    }
    still_on = true;
  }
  // While the pointer stays on an entered area, no overlapping area can be entered.
  if (still_on) return;
  // Where areas overlap, the one added first wins.
  for (size_t i = 0; i < n; i++) {
    TClickArea& a = areas[i];
    if (a.depth >= t->depth && Contains(a, x, y)) {
      Focus(f, kClickFocus, static_cast<int>(i));
      f->click[kClickRemembered] = a.key ? static_cast<int32_t>(i + 1) : 0;
      a.state = 1;
      StartArea(a.enter, a);
      return;
    }
  }
}

// ---- commands ----

int CmdClickAreaClear(int, int) {
  TThread* t = g_vm.thread;
  TFrame* f = g_vm.frame;
  ClickAreaThreadReset(t);
  // The focus words are positions in the list just freed; left in place, they would select
  // unrelated areas in the next list.
  for (int w = 0; w < 6; w++) f->click[w] = 0;
  VmSetSkipMode(0);
  InputTriggered(kInputWheelUp);
  InputTriggered(kInputWheelDown);
  InputClearLastKey();
  // In mode 1, Update skips keyboard navigation and area keys until the mode changes.
  InputSetMouseMode(1);
  VmPushInt(0);
  return 0;
}

int CmdClickAreaAdd(int argc, int) {
  // Fewer than the eight required arguments add nothing (nothing below them is read).
  if (argc >= kClickAddArgs) {
    TThread* t = g_vm.thread;
    TClickArea a{};
    a.id = VmArgInt(argc, 0);
    a.x = VmArgInt(argc, 1);
    a.y = VmArgInt(argc, 2);
    a.width = VmArgInt(argc, 3);
    a.height = VmArgInt(argc, 4);
    a.enter = static_cast<uint32_t>(VmArgInt(argc, 5));
    a.leave = static_cast<uint32_t>(VmArgInt(argc, 6));
    a.click = static_cast<uint32_t>(VmArgInt(argc, 7));
    // Key 0 leaves the area out of keyboard navigation; the mouse can still enter and click it.
    a.key = VmArgInt(argc, 8, 0);
    // The area can be entered and clicked while the thread's depth is no greater than this: added
    // at depth 3, it works at 3 and 2 but not at 4.
    a.depth = t->depth;
    // Growing the vector may move its elements, so references to areas don't survive an add.
    ListOf(t).push_back(a);
  }
  VmPushInt(0);
  return 0;
}

int CmdClickAreaSetGroup(int argc, int) {
  TFrame* f = g_vm.frame;
  if (argc >= 2) {
    // Relies on the four group words being consecutive. Omitted arguments store 0, which turns
    // that group off: two arguments set groups 1 and 2 and clear 3 and 4.
    for (int i = 0; i < 4; i++) f->click[kClickGroup1 + i] = VmArgInt(argc, i, 0);
  }
  VmPushInt(0);
  return 0;
}

// Unlike the other commands here, it pops its own arguments and pushes no result itself. Update
// must stay between the Begin and End calls, because it starts the script callbacks.
int CmdClickAreaUpdate(int argc, int discard) {
  for (int k = 0; k < argc; k++) VmPop();
  TThread* t = g_vm.thread;
  TFrame* f = g_vm.frame;
  MouseCallbacksBegin(discard);
  Update(t, f);
  MouseCallbacksEnd();
  return 0;
}

}  // namespace

// On false, dir is left untouched, so callers may read it only after true.
bool ClickAreaKeyDirection(int vk, ClickDirection* dir) {
  for (const KeyDirection& kd : kKeyDirections) {
    if (kd.vk == vk) {
      *dir = kd.dir;
      return true;
    }
  }
  return false;
}

// Finds the nearest keyed area in the given direction, or -1. The first pass wants areas roughly
// in line with the current one; only if it finds none does the second accept any area far enough
// ahead.
int ClickAreaNavigate(const std::vector<TClickArea>& areas, int from, ClickDirection dir) {
  if (from < 0 || static_cast<size_t>(from) >= areas.size()) return -1;
  const TClickArea& c = areas[from];
  bool horizontal = Horizontal(dir);
  auto ahead = [&](const TClickArea& a, int32_t margin) {
    switch (dir) {
      case ClickDirection::Left: return int64_t{a.x} < int64_t{c.x} - margin;
      case ClickDirection::Right: return int64_t{a.x} > int64_t{c.x} + margin;
      case ClickDirection::Up: return int64_t{a.y} < int64_t{c.y} - margin;
      default: return int64_t{a.y} > int64_t{c.y} + margin;
    }
  };
  auto distance = [&](const TClickArea& a) {
    // Measures between left or top edges, not centres, and only along the direction of travel.
    return horizontal ? std::llabs(int64_t{a.x} - c.x) : std::llabs(int64_t{a.y} - c.y);
  };
  auto overlaps = [&](const TClickArea& a) {
    if (horizontal) {
      int64_t o = Overlap(a.y, a.height, c.y, c.height);
      // More than half of either area must overlap. With heights of 20 and tops at 0 and 8, the
      // overlap of 12 passes; with tops at 0 and 10, exactly half, it fails.
      return o > c.height / 2 || o > a.height / 2;
    }
    int64_t o = Overlap(a.x, a.width, c.x, c.width);
    return o > c.width / 2 || o > a.width / 2;
  };
  for (int pass = 0; pass < 2; pass++) {
    int best = -1;
    int64_t best_distance = 0;
    for (size_t i = 0; i < areas.size(); i++) {
      const TClickArea& a = areas[i];
      // Comparing ids excludes the current area and also any other area sharing its id.
      if (a.key == 0 || a.id == c.id) continue;
      bool candidate = pass == 0 ? overlaps(a) && ahead(a, 0) : ahead(a, kClickFarStep);
      if (!candidate) continue;
      int64_t d = distance(a);
      if (d == 0) continue;
      // The strict comparison keeps the earlier area on a tie.
      if (best < 0 || d < best_distance) {
        best = static_cast<int>(i);
        best_distance = d;
      }
    }
    if (best >= 0) return best;
  }
  return -1;
}

// Doesn't create a list: null means no thread or no list yet. The thread still owns the result,
// which dangles after ClickAreaThreadReset.
std::vector<TClickArea>* ClickAreaList(TThread* t) {
  return t ? static_cast<std::vector<TClickArea>*>(t->click_areas) : nullptr;
}

void ClickAreaThreadReset(TThread* t) {
  if (!t || !t->click_areas) return;
  // The cast back to the real type is needed for the vector's destructor to run. Clearing the
  // pointer makes a repeated reset harmless and lets ListOf start a new list.
  delete static_cast<std::vector<TClickArea>*>(t->click_areas);
  t->click_areas = nullptr;
}

void ClickAreaCommandsRegister() {
  VmCommandRegister(0x4E1EB9D0u, VmCommandKind::Call, CmdClickAreaClear);
  VmCommandRegister(0xF8D18340u, VmCommandKind::Call, CmdClickAreaAdd);
  VmCommandRegister(0xA7C6E918u, VmCommandKind::Call, CmdClickAreaSetGroup);
  VmCommandRegister(0x3A3BFB29u, VmCommandKind::Direct, CmdClickAreaUpdate);
}
