// The text form of the running command's arguments, for the commands that write them to the
// debug log or show them in a box (the log command, the message-box commands).
#pragma once
#include <cstddef>

// The current command's first argc arguments, first to last, as one text ("%d ", "%f ", "%s ",
// "[INT_ARRAY] ", "[FIXED_ARRAY] ", "[STRING_ARRAY] "), cut on a character boundary to fit
// out_len - 1 bytes. Returns the length written.
size_t ArgsToText(char* out, size_t out_len, int argc);
