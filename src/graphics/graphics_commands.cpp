// The script commands of pages, pictures, pixel operations, the scaler, sprites, composition and
// presentation: each attaches the area's typed command function to its key.
#include "graphics/graphics_commands.h"

#include <vector>

#include "graphics/capture.h"
#include "graphics/dirty_grid.h"
#include "graphics/page.h"
#include "graphics/picture_cache.h"
#include "graphics/pixel_ops.h"
#include "graphics/present.h"
#include "graphics/rct.h"
#include "graphics/scaler.h"
#include "graphics/sprite.h"
#include "graphics/stretch.h"
#include "graphics/grp_error.h"
#include "graphics/movie_commands.h"
#include "script/dispatch.h"
#include "script/error.h"
#include "script/vm_clock.h"
#include "script/value.h"

namespace {

// Arguments from `first` on, as ints or as doubles (table commands take a variable count).
std::vector<int32_t> IntArgs(int argc, int first) {
  std::vector<int32_t> out;
  // With `first` at or past argc the loop does not run and the result is empty. With argc 4 and
  // `first` 1 it holds arguments 1, 2 and 3, in call order.
  for (int i = first; i < argc; ++i) out.push_back(VmArgInt(argc, i));
  return out;
}

std::vector<double> FloatArgs(int argc, int first) {
  std::vector<double> out;
  for (int i = first; i < argc; ++i) out.push_back(VmArgDouble(argc, i));
  return out;
}

int32_t ArgInt(int argc, int i) { return VmArgInt(argc, i); }

// The elements of an int array argument (its last dimension), or empty.
std::vector<int32_t> IntArrayArg(int argc, int i) {
  // An empty result stands alike for an argument left out, one that is not an int array and one
  // without array storage. The callers pass it on as a count of 0 instead of stopping with an
  // error here.
  std::vector<int32_t> out;
  // Checked before the stack is touched, so a call that leaves out its trailing table never reads
  // past its own arguments.
  if (i >= argc) return out;
  const TValue* v = VmStackArg(i);
  if (v->type != kTypeIntArray || !v->arr) return out;
  // The smaller of the last dimension and the element count bounds the read. An array with d3 = 4
  // and count = 12 gives its first 4 elements, and one with d3 = 8 and count = 5 gives 5, so the
  // loop stays within the counted elements. Zero or a negative value gives none.
  int32_t n = v->arr->d3 < v->arr->count ? v->arr->d3 : v->arr->count;
  const TArrayElem* e = ArrayElems(v->arr);
  // The values are copied, so a command that works on the result cannot change the script's array
  // through it.
  for (int32_t k = 0; k < n; ++k) out.push_back(e[k].i);
  return out;
}

// Adapts a function of the form (number, values, count) to the untyped handler signature. Argument
// 0 is the number and all later ones become the values: a call with 5 arguments passes a count of
// 4. Fn is a template argument, so each instance is a plain function that VmCommandRegister can
// take.
template <int (*Fn)(int32_t, const int32_t*, int32_t)>
int IntTableCommand(int argc, int) {
  std::vector<int32_t> rest = IntArgs(argc, 1);
  // For a call with argument 0 alone, data() may be null. The count of 0 is what tells Fn that
  // there are no values to read.
  VmPushInt(Fn(ArgInt(argc, 0), rest.data(), static_cast<int32_t>(rest.size())));
  return 0;
}

// The same adapter for tables of doubles. Fn's parameter type keeps the two apart: a function that
// takes const double* does not compile with IntTableCommand.
template <int (*Fn)(int32_t, const double*, int32_t)>
int FloatTableCommand(int argc, int) {
  std::vector<double> rest = FloatArgs(argc, 1);
  VmPushInt(Fn(ArgInt(argc, 0), rest.data(), static_cast<int32_t>(rest.size())));
  return 0;
}

// A waiting sprite command: non-zero while the animation runs, then the result 0.
template <int (*Fn)(int32_t)>
int SpriteWaitCommand(int argc, int) {
  // While waiting it returns 1 and pushes nothing, so a result reaches the stack only on the pass
  // that ends the wait. Fn's own non-zero value is not passed on.
  if (Fn(ArgInt(argc, 0)) != 0) return 1;
  VmPushInt(0);
  return 0;
}

// Written by hand because the last parameter is an array: arguments 0 to 8 are plain ints and
// argument 9 is the table, handed over as pointer and count. The vector must stay alive until the
// call returns, as the function gets a pointer into it.
int AlfaTabledCopyCommand(int argc, int) {
  std::vector<int32_t> table = IntArrayArg(argc, 9);
  VmPushInt(grp_alfa_tabled_copy(ArgInt(argc, 0), ArgInt(argc, 1), ArgInt(argc, 2), ArgInt(argc, 3), ArgInt(argc, 4),
                                 ArgInt(argc, 5), ArgInt(argc, 6), ArgInt(argc, 7), ArgInt(argc, 8), table.data(),
                                 static_cast<int32_t>(table.size())));
  return 0;
}

// Here the array is argument 2, after two plain ints. The function sees a local copy of the
// script's values, which is gone when the handler returns.
int MakeAlfaTableCommand(int argc, int) {
  std::vector<int32_t> table = IntArrayArg(argc, 2);
  VmPushInt(make_alfa_table(ArgInt(argc, 0), ArgInt(argc, 1), table.data(), static_cast<int32_t>(table.size())));
  return 0;
}

// Five plain ints come first and the array is argument 5. The index given to IntArrayArg has to
// follow the number of plain ints if the parameters change.
int FuchidoriCopyCommand(int argc, int) {
  std::vector<int32_t> table = IntArrayArg(argc, 5);
  VmPushInt(fuchidori_copy(ArgInt(argc, 0), ArgInt(argc, 1), ArgInt(argc, 2), ArgInt(argc, 3), ArgInt(argc, 4),
                           table.data(), static_cast<int32_t>(table.size())));
  return 0;
}

// The text arrives already formatted by GrpReportError, so it goes through "%s". Passed as the
// format itself, a percent sign in it, as in a file name like "50%d", would be read as a
// directive.
void ReportToScript(const char* text) { VmReportError("%s", text); }

}  // namespace

// Connects the report, run mode and clock links first, then attaches the commands. Commands with a
// fixed list of simple parameters use the typed form, while those with a variable count, an array
// or a wait need one of the handlers above.
void GraphicsCommandsRegister() {
  // Command messages go to the script error report (position, log, box) and the animations
  // follow the script clock.
  GrpSetReportSink(ReportToScript);
  // The function is handed over, not its present result, so GrpRunMode asks again on each call and
  // follows a later change of mode.
  GrpSetRunModeSource(RunModeGet);
  SpriteSetClock(VmClockNow);
  // page
  VmCommandRegisterTyped<page_create>(0x83D81F59u);
  // The typed form takes the function as a template argument and needs no handler here. A new
  // command of this kind takes one line with its own key.
  VmCommandRegisterTyped<page_create_withalfa>(0xF94B3586u);
  VmCommandRegisterTyped<page_create_file>(0x57EFA275u);
  VmCommandRegisterTyped<page_create_file_noalfa>(0xDAD96289u);
  VmCommandRegisterTyped<page_release>(0xC50DFD06u);
  VmCommandRegisterTyped<page_drawmode>(0x5E4E3063u);
  VmCommandRegisterTyped<page_len_x>(0xF8FD08F6u);
  VmCommandRegisterTyped<page_len_y>(0x65F2E980u);
  VmCommandRegisterTyped<page_exist>(0x8D84B83Fu);
  VmCommandRegisterTyped<grp_point_get>(0x4C310B4Bu);
  VmCommandRegisterTyped<grp_point_set>(0x7E277952u);
  VmCommandRegisterTyped<set_antidata>(0xF9705332u);
  VmCommandRegisterTyped<get_alfapage>(0x70612DB5u);
  // picture
  VmCommandRegisterTyped<pic_exist>(0xD3C06820u);
  VmCommandRegisterTyped<pic_len_x>(0x539B07BCu);
  VmCommandRegisterTyped<pic_len_y>(0xCE94E6CAu);
  VmCommandRegisterTyped<pic_unpack>(0x5EB974F7u);
  VmCommandRegisterTyped<pic_set_descramble_key>(0x7A7B6ED4u);
  // pixel
  VmCommandRegisterTyped<grp_boxfill>(0xD01BE374u);
  VmCommandRegisterTyped<grp_extboxfill>(0xFDDF6C40u);
  VmCommandRegisterTyped<grp_mulboxfill>(0x61BAE53Cu);
  VmCommandRegisterTyped<grp_overlayboxfill>(0x89B59D02u);
  VmCommandRegisterTyped<grp_reverse>(0x053FAC99u);
  VmCommandRegisterTyped<grp_sepia>(0xFD128A61u);
  VmCommandRegisterTyped<grp_copy>(0x56BBBA3Au);
  VmCommandRegisterTyped<grp_swap>(0x87113971u);
  VmCommandRegisterTyped<grp_extcopy>(0x30636D6Eu);
  VmCommandRegisterTyped<grp_mulcopy>(0xA361D9F7u);
  VmCommandRegisterTyped<grp_revmulcopy>(0x4697D2DDu);
  VmCommandRegisterTyped<grp_rgb>(0x924EE3EBu);
  VmCommandRegisterTyped<grp_rgba>(0x54EF8174u);
  // scaler
  VmCommandRegisterTyped<grp_modify_copy>(0xAC796720u);
  // sprite
  VmCommandRegisterTyped<sprite_create>(0xEF4581DCu);
  VmCommandRegisterTyped<sprite_create_modify>(0xF6A05538u);
  VmCommandRegisterTyped<sprite_create_file>(0xC2C3C4F4u);
  VmCommandRegisterTyped<sprite_create_file_modify>(0xCD71FE7Au);
  VmCommandRegisterTyped<sprite_clip>(0x7B0E970Du);
  VmCommandRegisterTyped<sprite_paste>(0x4AB0CAEFu);
  VmCommandRegisterTyped<sprite_release>(0x58B31737u);
  VmCommandRegisterTyped<sprite_page_auto_release>(0x8838FD56u);
  VmCommandRegisterTyped<sprite_push>(0x721FA5B7u);
  VmCommandRegisterTyped<sprite_pop>(0x63C341B1u);
  VmCommandRegisterTyped<sprite_priority_low>(0x69073588u);
  VmCommandRegisterTyped<sprite_priority_high>(0x4A02D664u);
  VmCommandRegisterTyped<sprite_priority_low_single>(0x7BFFC5B1u);
  VmCommandRegisterTyped<sprite_priority_high_single>(0x5548EF5Eu);
  VmCommandRegisterTyped<sprite_move>(0xE119D5BAu);
  VmCommandRegisterTyped<is_sprite_move>(0x68EF2987u);
  VmCommandRegisterTyped<sprite_get_pos_x>(0x6B4A7873u);
  VmCommandRegisterTyped<sprite_get_pos_y>(0xF6459905u);
  VmCommandRegisterTyped<sprite_len_x>(0x63F660A2u);
  VmCommandRegisterTyped<sprite_len_y>(0xFEF981D4u);
  VmCommandRegisterTyped<ps_sprite_get_page>(0x265E07D7u);
  VmCommandRegisterTyped<is_sprite>(0xDCC706EFu);
  VmCommandRegisterTyped<sprite_alfa_set>(0xFF7C52E6u);
  VmCommandRegisterTyped<sprite_tl_set>(0xEDCA8992u);
  VmCommandRegisterTyped<ps_sprite_set_smooth_animation>(0x3F34D519u);
  VmCommandRegisterTyped<sprite_rotate>(0x661AFB43u);
  VmCommandRegisterTyped<sprite_xmodify_set>(0x3B1D5537u);
  VmCommandRegisterTyped<sprite_ymodify_set>(0xBA383010u);
  VmCommandRegisterTyped<screen_update_lock>(0xCF2B1E50u);
  VmCommandRegisterTyped<screen_update_unlock>(0x6DE6CDFCu);
  VmCommandRegisterTyped<invalidate_rect>(0xDFD5599Eu);
  // present
  VmCommandRegisterTyped<screen_set_offset>(0x171AEE22u);
  VmCommandRegisterTyped<screen_zoom>(0x4FA8483Fu);
  VmCommandRegisterTyped<screen_set_view>(0x09C43040u);
  VmCommandRegisterTyped<screen_set_zoom>(0x29098EC0u);
  VmCommandRegisterTyped<display_mode_width>(0xF63ED9AEu);
  VmCommandRegisterTyped<display_mode_height>(0x2159EBE0u);
  // sprite tables and waits
  VmCommandRegister(0xC29B30E3u, VmCommandKind::Call, IntTableCommand<sprite_animate_define>);
  // These go through the adapters because their tables have no fixed length, which a fixed
  // parameter list cannot express.
  VmCommandRegister(0xDFDBA8E4u, VmCommandKind::Call, IntTableCommand<sprite_animate_add>);
  VmCommandRegister(0x52819912u, VmCommandKind::Call, IntTableCommand<sprite_animate_define_sync>);
  VmCommandRegister(0xF80BC9B6u, VmCommandKind::Call, IntTableCommand<sprite_alfa_define>);
  VmCommandRegister(0xA30A7D75u, VmCommandKind::Call, IntTableCommand<sprite_alfa_define_sync>);
  // The two modify tables are the ones that take doubles, hence the other adapter.
  VmCommandRegister(0x01B4517Cu, VmCommandKind::Call, FloatTableCommand<sprite_xmodify_define>);
  VmCommandRegister(0x6F384A3Du, VmCommandKind::Call, FloatTableCommand<sprite_ymodify_define>);
  // The Wait kind goes with SpriteWaitCommand, the one handler here that can return 1. The
  // handlers registered as Call always return 0.
  VmCommandRegister(0x40258A56u, VmCommandKind::Wait, SpriteWaitCommand<sprite_move_wait>);
  VmCommandRegister(0x103EDAC0u, VmCommandKind::Wait, SpriteWaitCommand<sprite_animate_wait>);
  VmCommandRegister(0xD7771B72u, VmCommandKind::Wait, SpriteWaitCommand<sprite_alfa_wait>);
  VmCommandRegister(0xE5E4E2FFu, VmCommandKind::Call, AlfaTabledCopyCommand);
  VmCommandRegister(0x3CAD3884u, VmCommandKind::Call, MakeAlfaTableCommand);
  // front buffer
  VmCommandRegisterTyped<get_frontbuffer>(0x3E11F2C5u);
  VmCommandRegisterTyped<set_frontbuffer>(0x2399D761u);
  // movies
  MovieCommandsRegister();
  // stretch, mosaic and outline copies
  VmCommandRegisterTyped<grp_modcopy>(0xDA675785u);
  VmCommandRegisterTyped<make_mosaic>(0x9AC11F47u);
  // Untyped like the other two array commands, since its table has to be unpacked from a script
  // array first.
  VmCommandRegister(0x4AFC5C07u, VmCommandKind::Call, FuchidoriCopyCommand);
}
