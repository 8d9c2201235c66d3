// The terminal sequences of the extended keys, and some that are no key: for the tests and the
// fuzzer of the key decoder.
#pragma once

#include <string_view>

#include "console/keys.h"

namespace qcar::testing {

/// A terminal sequence and the key it is.
struct KeySequence {
  std::string_view bytes;
  Scan scan;
};

/// Every sequence the decoder knows, with its key.
inline constexpr KeySequence kKeySequences[] = {
    // xterm, normal cursor keys
    {"\x1b[A", Scan::Up}, {"\x1b[B", Scan::Down}, {"\x1b[C", Scan::Right},
    {"\x1b[D", Scan::Left}, {"\x1b[H", Scan::Home}, {"\x1b[F", Scan::End},
    // xterm, application cursor keys and F1-F4
    {"\x1bOA", Scan::Up}, {"\x1bOB", Scan::Down}, {"\x1bOC", Scan::Right},
    {"\x1bOD", Scan::Left}, {"\x1bOH", Scan::Home}, {"\x1bOF", Scan::End},
    {"\x1bOP", Scan::F1}, {"\x1bOQ", Scan::F2}, {"\x1bOR", Scan::F3}, {"\x1bOS", Scan::F4},
    // VT220 editing keys
    {"\x1b[1~", Scan::Home}, {"\x1b[2~", Scan::Ins}, {"\x1b[3~", Scan::Del},
    {"\x1b[4~", Scan::End}, {"\x1b[5~", Scan::PgUp}, {"\x1b[6~", Scan::PgDn},
    {"\x1b[7~", Scan::Home}, {"\x1b[8~", Scan::End},
    // VT220 function keys
    {"\x1b[11~", Scan::F1}, {"\x1b[12~", Scan::F2}, {"\x1b[13~", Scan::F3},
    {"\x1b[14~", Scan::F4}, {"\x1b[15~", Scan::F5}, {"\x1b[17~", Scan::F6},
    {"\x1b[18~", Scan::F7}, {"\x1b[19~", Scan::F8}, {"\x1b[20~", Scan::F9},
    {"\x1b[21~", Scan::F10}, {"\x1b[23~", Scan::F11}, {"\x1b[24~", Scan::F12},
    // xterm's F1-F4 as CSI, which it sends with a modifier
    {"\x1b[P", Scan::F1}, {"\x1b[Q", Scan::F2}, {"\x1b[R", Scan::F3}, {"\x1b[S", Scan::F4},
    // the Linux console's F1-F5, SyncTERM's F5
    {"\x1b[[A", Scan::F1}, {"\x1b[[B", Scan::F2}, {"\x1b[[C", Scan::F3}, {"\x1b[[D", Scan::F4},
    {"\x1b[[E", Scan::F5}, {"\x1bOt", Scan::F5},
    // BBS terminals
    {"\x1b[K", Scan::End}, {"\x1b[V", Scan::PgUp}, {"\x1b[U", Scan::PgDn},
    {"\x1b[@", Scan::Ins},
    // held modifiers give the plain key
    {"\x1b[1;5A", Scan::Up}, {"\x1b[1;2D", Scan::Left}, {"\x1b[1;3H", Scan::Home},
    {"\x1b[5;5~", Scan::PgUp}, {"\x1b[3;2~", Scan::Del}, {"\x1b[1;2P", Scan::F1},
    {"\x1b[1;2Q", Scan::F2}, {"\x1b[1;6R", Scan::F3}, {"\x1b[1;2S", Scan::F4},
    {"\x1b[24;6~", Scan::F12}, {"\x1bO5A", Scan::Up}, {"\x1bO2P", Scan::F1},
    // rxvt: shifted and Ctrl arrows, shifted and Ctrl editing keys
    {"\x1b[a", Scan::Up}, {"\x1b[b", Scan::Down}, {"\x1b[c", Scan::Right},
    {"\x1b[d", Scan::Left}, {"\x1bOa", Scan::Up}, {"\x1bOb", Scan::Down},
    {"\x1bOc", Scan::Right}, {"\x1bOd", Scan::Left}, {"\x1b[2^", Scan::Ins},
    {"\x1b[3$", Scan::Del}, {"\x1b[5@", Scan::PgUp}, {"\x1b[11^", Scan::F1},
    // Shift-Tab
    {"\x1b[Z", Scan::ShiftTab},
};

/// Sequences that are no key, which the decoder drops whole.
inline constexpr std::string_view kNoKeySequences[] = {
    "\x1b[99~",          // no such key
    "\x1b[12;40R",       // a cursor position report, not F3
    "\x1b[?1;2c",        // a device attributes report
    "\x1b[?1;2$y",       // a mode report: its $ is no rxvt key's end
    "\x1b[1;2$y",
    "\x1b[200~",         // start of a bracketed paste
    "\x1b[I",            // focus in
    "\x1b[97;5u",        // a key in the kitty protocol
    "\x1b[1:2A",         // sub-parameters
    "\x1b[<0;10;5M",     // a mouse report
    "\x1bOz",            // unknown SS3
    "\x1bOq",            // the keypad's 1 in application mode, which nobody asks for
    "\x1b[[Z",           // beyond the Linux console's F5
};

}  // namespace qcar::testing
