// The console's owner as a versus or watch session's event source and
// signals see it: the console session in all but Ctrl+Z and SIGTSTP, which
// do nothing. Such a session has no shell to stop to; and a player stopped
// in a match would leave the opponent facing a frozen side.
#pragma once

#include "tui/terminal/console_owner.hpp"
#include "tui/terminal/console_session.hpp"

namespace hosted {

class ShellLessOwner final : public tui::ConsoleOwner {
 public:
  explicit ShellLessOwner(tui::ConsoleSession& console) : console_(console) {}

  [[nodiscard]] tui::ConsoleHandles handles() const override { return console_.handles(); }
  void keyboard_protocol_answered() override { console_.keyboard_protocol_answered(); }
  void device_attributes_answered() noexcept override { console_.device_attributes_answered(); }
  void suspend() override {}

 private:
  tui::ConsoleSession& console_;
};

}  // namespace hosted
