// Message boxes. Texts are CP932 (converted to UTF-8 at the edge). Answers queued with
// PlatformBoxQueueAnswer are used first, on either backend, without showing anything; this is
// how tests and unattended runs answer boxes. Every box shown is also recorded and printed to
// stderr. Headless and fixed-frame runs without a queued answer answer as a patient user: the
// default button, except that a Retry/Cancel box gets Cancel. A window draws the box itself.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct PlatformBoxRecord {
  std::string text;     // UTF-8
  std::string caption;  // UTF-8
  uint32_t style = 0;
  int answer = 0;
};

int PlatformMessageBox(const char* text_cp932, const char* caption_cp932, uint32_t style);
// True in a run nobody answers: headless, on the virtual clock (a fixed number of frames) or
// driven by an input script.
bool PlatformBoxNobodyAnswers();
// As PlatformMessageBox, except that in a run nobody answers (and with no queued answer) the
// box is answered with unattended_answer: for a question whose patient answer would repeat it
// for ever.
int PlatformMessageBoxUnattended(const char* text_cp932, const char* caption_cp932, uint32_t style,
                                 int unattended_answer);

void PlatformBoxQueueAnswer(int button);
void PlatformBoxClearAnswers();
const std::vector<PlatformBoxRecord>& PlatformBoxRecords();
void PlatformBoxClearRecords();
// The answer a patient user gives to a box of this style.
int PlatformBoxDefaultAnswer(uint32_t style);
// The answer of a box that nothing could show: No, Cancel or Abort (OK for an OK box), so that
// nothing is done that nobody agreed to.
int PlatformBoxNegativeAnswer(uint32_t style);
