// The text area's entry points for start-up: the script commands of fonts, drawing, the
// console, the message output and the history, and the links of the message opcodes and the
// thread reset into the script machine.
#pragma once

// Registers the 46 text commands with the dispatcher.
void TextCommandsRegister();
// Installs the message opcodes (0840, 0841, 0842) and the thread reset of the fontout stacks
// into TVmHooks (the previous thread-reset function is still called). Safe to call again.
void TextInstallVmHooks();
// Back to the first state of the process: fonts, caches, console, messages, history (tests).
void TextStateResetAll();
