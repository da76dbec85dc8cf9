// How the platform names the console's input and output: a descriptor on
// POSIX, a HANDLE on Windows.
#pragma once

namespace tui {

#if defined(_WIN32)
using ConsoleHandle = void*;
inline const ConsoleHandle NO_CONSOLE = nullptr;
#else
using ConsoleHandle = int;
inline constexpr ConsoleHandle NO_CONSOLE = -1;
#endif

// The console the game has taken over: its own input, where frames are
// written (standard output), and what its window's size is asked of. On
// POSIX the input and the screen are the terminal (standard input, or
// /dev/tty when that is not one); on Windows the console input and the
// console screen buffer.
struct ConsoleHandles {
  ConsoleHandle input = NO_CONSOLE;
  ConsoleHandle output = NO_CONSOLE;
  ConsoleHandle screen = NO_CONSOLE;
};

}  // namespace tui
