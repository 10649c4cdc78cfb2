// Registration of the text commands and the links into the script machine.
#include "text/text_commands.h"

#include "script/dispatch.h"
#include "script/vm_hooks.h"
#include "text/console.h"
#include "text/font_cache.h"
#include "text/history.h"
#include "text/message.h"
#include "text/text_draw.h"
#include "text/text_hooks.h"

// Links the text functions to the script machine and can put their state back to its start.
// Registration files each command function under a fixed 32-bit key. TextInstallVmHooks fills the
// function pointers through which the machine passes text, runs the output and handles control
// codes. TextStateResetAll calls the resets of the separate text modules; it touches neither the
// registered commands nor the installed pointers, so nothing has to be registered again
// afterwards.
void TextCommandsRegister() {
  // Fonts and the glyph cache.
  VmCommandRegisterTyped<fontcache_open>(0x098399F2u);
  VmCommandRegisterTyped<load_font>(0x877445CEu);
  // Text drawing.
  VmCommandRegisterTyped<text_oversample>(0x7D8B2C41u);
  VmCommandRegisterTyped<fontout_push>(0xB75C3B5Fu);
  VmCommandRegisterTyped<fontout_pop>(0x9A661709u);
  VmCommandRegisterTyped<fontout_locate>(0x57F6310Du);
  VmCommandRegisterTyped<fontout_color>(0x90816C6Eu);
  VmCommandRegisterTyped<fontout_font>(0xE186D19Au);
  VmCommandRegisterTyped<fontout>(0x35A89417u);
  // The console.
  VmCommandRegisterTyped<console_set>(0x403960F8u);
  VmCommandRegisterTyped<console_color>(0x5FDCCCEEu);
  VmCommandRegisterTyped<console_font>(0x06B3C8ACu);
  VmCommandRegisterTyped<console_locate>(0xBA81EF8Du);
  VmCommandRegisterTyped<console_setpos>(0xF1F8A206u);
  VmCommandRegister(0xB5A1E3C9u, VmCommandKind::Direct, MessageClearCommand);
  VmCommandRegister(0xA2743878u, VmCommandKind::Direct, MessageOpenCommand);
  VmCommandRegister(0x979D1F16u, VmCommandKind::Direct, MessageCloseCommand);
  VmCommandRegisterTyped<message_instant_on>(0x30FA2A29u);
  VmCommandRegisterTyped<message_instant_off>(0x5C9ED743u);
  VmCommandRegisterTyped<message_is_open>(0x5B87A41Du);
  VmCommandRegisterTyped<console_x>(0x0E42730Du);
  VmCommandRegisterTyped<console_y>(0x934D927Bu);
  VmCommandRegisterTyped<console_rel_x>(0x5131E234u);
  VmCommandRegisterTyped<console_rel_y>(0xCC3E0342u);
  VmCommandRegisterTyped<console_font_size>(0x82FD765Bu);
  VmCommandRegisterTyped<console_skip_newline>(0x0542E1B7u);
  VmCommandRegisterTyped<history_record_off>(0xD4066E31u);
  VmCommandRegisterTyped<history_record_on>(0x4133D7A9u);
  VmCommandRegisterTyped<message_page_text>(0x05EA6E4Du);
  VmCommandRegisterTyped<msgvoice_male>(0xDF9F7749u);
  VmCommandRegisterTyped<msgvoice_mute>(0xACCF4004u);
  // The message output's voice blocks.
  VmCommandRegisterTyped<msgvoice_count>(0xB0CE081Au);
  VmCommandRegisterTyped<msgvoice_name>(0x25D92502u);
  VmCommandRegisterTyped<msgvoice_name2>(0xBBF35806u);
  VmCommandRegisterTyped<msgvoice_top>(0x507F22C6u);
  VmCommandRegisterTyped<msgvoice_height>(0x824D124Fu);
  // The history.
  VmCommandRegister(0x59180BBBu, VmCommandKind::Direct, HistoryReplayCommand);
  // Direct commands are passed as a function taking (int argc, int discard), while typed ones,
  // such as history_prev(int pos), are template arguments with ordinary parameters. A function has
  // to be registered in the way that matches its signature.
  VmCommandRegister(0x307F28BCu, VmCommandKind::Direct, HistoryReplayInstantCommand);
  VmCommandRegisterTyped<history_count_windows>(0x88B4B26Cu);
  VmCommandRegisterTyped<history_count_pages>(0x3F401BBDu);
  VmCommandRegisterTyped<history_back>(0x2CB1BC41u);
  VmCommandRegisterTyped<history_prev>(0x6621F84Du);
  VmCommandRegisterTyped<history_next>(0x728876A3u);
  VmCommandRegisterTyped<history_prev_window>(0x0C6D0129u);
  VmCommandRegisterTyped<history_next_window>(0x6E080825u);
  VmCommandRegisterTyped<history_keep_last>(0x8D8D8817u);
}

// Plain assignments into the shared hook table, so a second call stores the same three pointers
// again.
void TextInstallVmHooks() {
  TVmHooks& h = VmHooks();
  h.message_text = MessageTextAppend;
  h.message_output = MessageOutput;
  h.message_code = MessageControlCode;
}

void TextStateResetAll() {
  FontCacheStateReset();
  TextDrawStateReset();
  ConsoleStateReset();
  MessageStateResetAll();
  // Needed besides MessageStateResetAll, which drops the pending text but leaves the voice entries
  // and their count.
  MessageVoiceClear();
  HistoryReplayReset();
  HistoryClear();
  // The rule is separate from the stored entries, so it is set explicitly; page walks without a
  // rule of their own then use Pause.
  HistoryRuleSet(THistoryRule::Pause);
}
