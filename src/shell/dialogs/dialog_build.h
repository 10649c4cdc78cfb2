// Small makers of dialog controls for the shell's dialogs (labels given in UTF-8 source text,
// stored as CP932) and the layout units they use.
#pragma once
#include "platform/cp932.h"
#include "platform/dialog.h"

// Builds dialog models and controls by value: DlgNew starts a model, and the caller pushes the
// controls onto it. The control makers go through DlgMake, fixing the kind and usual size and
// adding the fields their kind needs.
inline DlgModel DlgNew(const char* name, const char* caption_utf8, int width, int height) {
  DlgModel d;
  d.name = name;
  d.caption = Cp932Lit(caption_utf8);
  d.width = width, d.height = height;
  return d;
}
// The label is converted from UTF-8 here, so text that is already CP932 must be set on the control
// afterwards, not passed in.
inline DlgControl DlgMake(int id, DlgKind kind, const char* label_utf8, int x, int y, int w, int h) {
  DlgControl c;
  c.id = id;
  c.kind = kind;
  // Edit fields have no label and pass nullptr, which must not reach a std::string.
  c.label = label_utf8 ? Cp932Lit(label_utf8) : "";
  c.x = x, c.y = y, c.w = w, c.h = h;
  return c;
}
inline DlgControl DlgButton(int id, const char* label, int x, int y) {
  return DlgMake(id, DlgKind::Button, label, x, y, 50, 14);
}
inline DlgControl DlgCheck(int id, const char* label, int x, int y, int w = 100) {
  return DlgMake(id, DlgKind::Check, label, x, y, w, 10);
}
// Radios that exclude each other are given the same group number.
inline DlgControl DlgRadio(int id, const char* label, int group, int x, int y, int w = 100) {
  DlgControl c = DlgMake(id, DlgKind::Radio, label, x, y, w, 10);
  c.group = group;
  return c;
}
inline DlgControl DlgStatic(int id, const char* label, int x, int y, int w, int h = 10) {
  return DlgMake(id, DlgKind::Static, label, x, y, w, h);
}
inline DlgControl DlgTrack(int id, const char* label, int min, int max, int y) {
  DlgControl c = DlgMake(id, DlgKind::Trackbar, label, 10, y, 200, 15);
  c.min = min, c.max = max;
  return c;
}
inline DlgControl DlgEdit(int id, int x, int y, int w, size_t max_bytes) {
  DlgControl c = DlgMake(id, DlgKind::Edit, nullptr, x, y, w, 14);
  c.text_max = max_bytes;
  return c;
}
