// Main window core: the window handle, the chain of up to 256 message hooks that the window
// procedure hands every message to, the message pump, and the family of message boxes every
// error, warning and question goes through. Texts are CP932.
#pragma once
#include <cstdint>

// The main window handle (0 = none). The platform has one window; its handle is 1.
using TWindow = uint32_t;
void MainWndSet(TWindow window);
TWindow MainWndGet();
const char* MainWndTitle();

// A message hook: non-zero claims the message.
using TMsgHook = int (*)(TWindow window, uint32_t msg, uint64_t wparam, int64_t lparam);
constexpr int kHookSlots = 256;

// The main window procedure: hands the message to every hook in slot order and ORs their
// answers; a message nobody claims goes to the default procedure.
int64_t MainClassWndProc(TWindow window, uint32_t msg, uint64_t wparam, int64_t lparam);
// What the default window procedure does (close destroys the window, destroy quits).
int64_t DefaultWndProc(TWindow window, uint32_t msg, uint64_t wparam, int64_t lparam);
void HookSetResult(int64_t value);
int HookAdd(TMsgHook hook);     // 0 appended; 1 already there or table full
int HookRemove(TMsgHook hook);  // 0 removed; 1 not there
int HookCount();
// Empties the queue; WM_QUIT ends the process with its code. Returns messages handled.
int PumpMessages();
// Message sources outside the window's queue (the debugger link, programs the runtime started
// that answer when they end), polled by every pump before the queue; each returns the number
// of messages it handled. Up to 8; 0 added, 1 already there or table full.
using TPumpSource = int (*)();
int PumpSourceAdd(TPumpSource source);
void PumpSourceRemove(TPumpSource source);
// Posts WM_QUIT with the code (what the system's quit message does).
void PostQuitMessage(int code);

using TBoxHook = void (*)();
void SetBoxHook(TBoxHook hook);
void SetExitHook(TBoxHook hook);
void SetModalHook(TBoxHook hook);
void CallBoxHook();
void CallModalHook();

// Boxes format their text printf-style into 1,024 bytes (longer texts are cut).
int ErrorBoxRetryCancel(const char* format, ...);  // Cancel does not return
int ErrorBox(const char* format, ...);
int WarningBox(const char* format, ...);
int NoticeBox(const char* format, ...);
int YesNoBox(const char* format, ...);  // 1 for Yes, else 0
// The same boxes with a text that is already final (never used as a format).
int ErrorBoxRetryCancelText(const char* text);
int ErrorBoxText(const char* text);
int WarningBoxText(const char* text);
int NoticeBoxText(const char* text);
int YesNoBoxText(const char* text);
// The modeless start-up notice shown while data folders are indexed. The only template is
// "NAMECACHE"; another name fails with -1.
int NameCacheDlgShow(TWindow owner, const char* template_name);
int NameCacheDlgClose();  // 0 when one was closed, 1 when none was open
bool NameCacheDlgIsOpen();
// Resets hooks and window state (tests).
void WindowCoreReset();
