// The MPEG audio polyphase window; see polyphase_window.cpp for its origin.
#pragma once

const int POLYPHASE_TAPS = 512;
extern const float POLYPHASE_WINDOW[POLYPHASE_TAPS];
