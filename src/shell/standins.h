// Services of areas that are not built yet, each behind its final name with the smallest
// working behaviour. When an area lands it declares the function in its own header, and the
// line here and its body in standins.cpp go (a second definition fails to link, loudly).
#pragma once

// Script clock: the fast-mode flag (the Ctrl-key skip passes only text already read).
void FastModeSet(int flag);  // stores it and writes FastModeFlg_AR
int FastModeGet();
// Full screen: the fit mode of the full-screen picture.
void SetFitMode(int mode);
// Joystick: 0 or 1 one device, 2 both, anything else off.
void JoystickSetDevice(int device);
// Menu: shows item id ticked or not.
void MenuCheckItem(int id, bool checked);
// Sound: re-applies a new user volume to the playing streams.
void SoundRescaleSlots(int volume);
void SoundRescaleVoice(int volume);
void SoundRescaleMusic(int volume);
// Console: the text speed set by the control code 's' (-1 none).
int TextSpeedOverride();
