// How long a test waits for real work before it calls the work hung: decoding, encoding, an
// export, a pre-render, a process or an X server starting, a socket link, the import of a real
// clip or file. It is a guard against a hang, never a timing: the slowest machine CI may run on
// (one busy core, a sanitizer build) must never meet it, and CI's own time limit bounds the run
// as a whole. Waits for a pure UI reaction to an event may stay short.
#pragma once

#include <chrono>

inline constexpr std::chrono::milliseconds kHangGuard = std::chrono::minutes(10);
inline constexpr int kHangGuardMs = int(kHangGuard.count());
