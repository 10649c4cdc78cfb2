// Click areas: rectangles of the game screen with enter, leave and click callbacks that a
// script polls once a frame (click_area_update), with group callbacks for confirm, cancel,
// skip and the wheel and direction buttons, and keyboard navigation between the areas that
// have a key. The areas belong to a script thread (in creation order); their group callbacks
// and focus belong to the call frame that set them. Callers: the click-area commands, the
// thread reset (ClickAreaThreadReset, through the interpreter's hooks).
#pragma once
#include <cstdint>
#include <vector>

struct TThread;
struct TFrame;

struct TClickArea {
  int32_t id;
  int32_t x, y, width, height;  // game-screen coordinates
  uint32_t enter, leave, click;  // script functions (name hashes; 0 none)
  int32_t state;                 // 0 outside, 1 pointer on it, 2 clicked
  int32_t depth;                 // the thread's call depth when the area was made
  int32_t key;                   // virtual-key code that selects it (0 none)
  int32_t key_selected;
};

// Words of a frame's click-area block.
enum { kClickGroup1 = 0, kClickGroup2, kClickGroup3, kClickGroup4, kClickFocus, kClickRemembered };

// Arrow directions for the navigation.
enum class ClickDirection { Left, Up, Right, Down };
// The direction of an arrow or numpad arrow key; false for other keys.
bool ClickAreaKeyDirection(int vk, ClickDirection* dir);
// Index of the area the focus moves to from areas[from] in that direction, or -1. Only areas
// with a key and another id take part.
int ClickAreaNavigate(const std::vector<TClickArea>& areas, int from, ClickDirection dir);

// The thread's areas (null when it has none).
std::vector<TClickArea>* ClickAreaList(TThread* t);
// Frees the thread's areas (thread reset).
void ClickAreaThreadReset(TThread* t);

void ClickAreaCommandsRegister();
