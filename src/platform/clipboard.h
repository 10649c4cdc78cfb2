// The system clipboard as UTF-8 text. Headless keeps it in memory; tests can make it fail.
#pragma once
#include <string>

bool PlatformClipboardSet(const std::string& utf8);
bool PlatformClipboardGet(std::string* utf8);
// Headless only: makes the next clipboard operations fail (true) or work again (false).
void PlatformClipboardSetFailing(bool failing);
