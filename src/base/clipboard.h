// Clipboard text operations behind the error boxes and the message-copy key. Texts are CP932.
// ClipboardSetText arms a one-shot append mode: the next ClipboardAddText appends its text to
// the clipboard's (when both together stay under 4,096 bytes) instead of replacing it.
#pragma once

int ClipboardSetText(const char* text);
int ClipboardAddText(const char* text);
bool ClipboardAppendArmed();
