// What the parts that watch the console tell its owner (tui::ConsoleSession):
// the event source, as it reads the terminal's answers to the start-up
// queries and the key that asks for a stop, and the signals, when a stop is
// asked for from outside. None of it is an input item: the owner acts on it
// at once.
#pragma once

#include "tui/terminal/console_handle.hpp"

namespace tui {

class ConsoleOwner {
 public:
  // The console's own input and window, for the event source to read.
  [[nodiscard]] virtual ConsoleHandles handles() const = 0;

  // The terminal answered that it speaks the kitty keyboard protocol.
  virtual void keyboard_protocol_answered() = 0;
  // The answer to the device attributes request, the last one the terminal
  // owes, has been read.
  virtual void device_attributes_answered() noexcept = 0;

  // Ctrl+Z was pressed, or SIGTSTP came: stop as a job would, giving the
  // console back meanwhile. Returns once the process continues (at once
  // where nobody could continue it).
  virtual void suspend() = 0;

 protected:
  ~ConsoleOwner() = default;
};

}  // namespace tui
