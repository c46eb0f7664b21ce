// Terminfo's padding: a string such as vt100's clear, "\E[H\E[J$<50>", asks
// for 50 ms of delay after it, given as pad characters that take that long
// to send at the line's speed. The rules are tputs's: padding is needed only
// where the terminal has no XON/XOFF flow control and the line runs at
// padding_baud_rate or faster; padding marked mandatory ($<5/>) always is.
// The delay marks themselves never reach the terminal.
#pragma once

#include <string>
#include <string_view>

namespace vedadudu {

struct PaddingRules {
  bool has_xon_xoff = false;  // xon
  int padding_speed = 0;      // pb, in bits per second: 0 means never needed
  int line_speed = 0;         // the line's output speed in bits per second
  bool cannot_pad = false;    // npc: the terminal has no pad character
  char pad_byte = '\0';       // pad
};

// `s` with each $<..> delay mark replaced by the pad characters it needs
// under `rules`, or by nothing. A "$<" that is not a delay mark is text.
// A delay the terminal cannot be padded for (npc) is left out: the program
// does not stop drawing to sleep.
[[nodiscard]] std::string ApplyPadding(std::string_view s, const PaddingRules& rules);

}  // namespace vedadudu
