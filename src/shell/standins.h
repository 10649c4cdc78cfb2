// Services of areas that are not built yet, each behind its final name with the smallest
// working behaviour. When an area lands it declares the function in its own header, and the
// line here and its body in standins.cpp go (a second definition fails to link, loudly).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/window.h"
#include "script/event_hooks.h"

struct TObject;

// Development tools: recompiles an object whose script source is newer (development mode).
void LoadObject(const char* name);
// System file and save files.
int SaveFileLoad();
int SaveMessageFlag();
void SaveSoundRestore();
// Window and full-screen modes.
void SetFitMode(int mode);
void FullScreenReapply();
void FullScreenSet(int full_screen);
int FsMenuIsFullScreen();
void FsMenuSetFullScreen(int full_screen);
void WindowSetup(int width, int height, int development);
void SetReductionMode(int mode);
void SetDisplayModeRow(int row);
void SetDisplayModeWidth(int width);
void SetDisplayModeHeight(int height);
void SetFullScreenBits(int frequency, int bits);
void ScreenToWindowCallback();
void ScreenToFullCallback();
void FsMenuHeightInit();
// Main window handler and menu.
int MainWndHandler(TWindow window, uint32_t msg, uint64_t wparam, int64_t lparam);
void MenuRefresh();
void MenuCheckItem(int id, bool checked);
int IsFullScreen();
// System events: the event being handed to the scripts now (0 none).
int SysEventCurrent();
// Fonts and text.
void FontCachePrebuild();
void FontCachePrebuild2();
void FontCacheFlush();
void RemoveFont();
int TextSpeedOverride();  // the text speed set by the control code 's' (-1 none)
// Sound.
void SoundReset();
void SoundRescaleSlots(int volume);
void SoundRescaleVoice(int volume);
void SoundRescaleMusic(int volume);
void SoundApplyEnables();
// Window and full-screen modes used by the screen dialogs.
int SetTopmost(int flag);  // -1 only reads; answers the previous flag
int GetTopmost();
int GetFullScWide();
int GetRegWidth();
int GetRegHeight();
// Save files: a slot's title ("" when none), date text ("" when missing or damaged) and
// thumbnail (false when none; 24-bit rows padded to 4 bytes).
std::string SaveReadTitle(int slot);
std::string SaveReadDate(int slot);
bool SaveReadThumbnail(int slot, std::vector<uint8_t>* bgr, int* width, int* height);
// Switches the input method on while a text or file dialog is open.
void ImeEnable();
// Development tools and the debugger link.
void TitleTrace(const char* text);
void DebuggerConnect(const char* command_line);
