/*
 * Hands the shell UI tests MainWndHandler as their message hook.
 */
#include "shell/main_window.h"
#include "shell_ui_fixture.h"

TMsgHook ShellUiTest::MainWndHandler_() { return MainWndHandler; }
