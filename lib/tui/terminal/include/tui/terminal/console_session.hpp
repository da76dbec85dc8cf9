// The console taken over for the game, and given back on every way out.
//
// One object owns the console's session. It takes the console into game
// mode (raw input, so that keys arrive one at a time, unechoed, Ctrl+C as a
// key; the alternate screen; the kitty keyboard protocol where the terminal
// speaks it), draws on it through the terminal object it holds, answers job
// control, and gives the console back. It is the only code that changes the
// console's modes, but for the ways out that cannot wait for it (a panic on
// any thread, a fatal signal, the console window closing on Windows): those
// run the same undos, in the same order, from process-wide plain data.
#pragma once

#include <cstdint>

#include "tui/terminal/console_handle.hpp"
#include "tui/terminal/console_owner.hpp"
#include "tui/terminal/terminal.hpp"

namespace tui {

class ConsoleSession;

// Sets the terminal up, once, at start-up: puts a hook that restores the
// console in front of the installed panic hook, enters game mode, asks the
// terminal what it speaks, and creates the terminal object on standard
// output. Any failure is a panic with the message
// "failed to initialize terminal: " and the error.
ConsoleSession init();

class ConsoleSession final : public ConsoleOwner {
 public:
  // A session on a console whose modes are someone else's (an in-memory
  // console, say): it draws through `terminal` and does all the rest but
  // change a mode; restore gives nothing back.
  explicit ConsoleSession(Terminal terminal);

  // Neither copied nor moved: the event source and the signals hold on to it.
  ConsoleSession(const ConsoleSession&) = delete;
  ConsoleSession& operator=(const ConsoleSession&) = delete;
  ConsoleSession(ConsoleSession&&) = delete;
  ConsoleSession& operator=(ConsoleSession&&) = delete;
  ~ConsoleSession() = default;

  // The terminal object, which draws the frames.
  Terminal& terminal() { return terminal_; }

  [[nodiscard]] ConsoleHandles handles() const override { return handles_; }

  // From then on keys arrive with their releases and modifiers told apart,
  // while the game has the alternate screen. Later answers change nothing.
  void keyboard_protocol_answered() override;
  // From then on giving the console back waits for no answer.
  void device_attributes_answered() noexcept override;

  // Gives the console back, stops as a job, and once continued takes the
  // console back and makes the next frame a full redraw: the shell wrote
  // over the screen meanwhile. Where no shell could continue the process
  // (in an orphaned process group, run straight under tmux or as an SSH
  // session's command) the kernel would drop the stop, so the console is
  // kept and nothing happens.
  void suspend() override;

  // Whether the process has continued from a stop since poll_continue last
  // said so: a loop that waits looks at this before it takes a tick.
  [[nodiscard]] bool continue_pending() const;
  // Called before each frame. After a continue that no suspend of ours
  // preceded (kill -STOP, then kill -CONT) it takes the console back as
  // suspend does, since every continue may follow a stop that could not be
  // caught. Says, once, whether the process continued since the last call,
  // by either road, so that the caller can start its clock afresh: no one
  // saw the game while it was stopped.
  bool poll_continue();

  // Gives the console back after a normal exit, once the terminal object
  // has shown the cursor: raw mode off (line input, echo and Ctrl+C on,
  // whatever they were before), then the normal screen. A failure is one
  // line on standard error; restore never throws and never ends the
  // program. While the input is still raw, answers to the start-up queries
  // still on their way are read and dropped, for up to 100 ms after the
  // queries went out; this delays no exit once they have come.
  void restore() noexcept;

 private:
  friend ConsoleSession init();
  enum class Modes : bool { Others, Ours };
  ConsoleSession(Terminal terminal, Modes modes, ConsoleHandles handles);

  // The second half of suspend.
  void take_back();

  Terminal terminal_;
  Modes modes_;
  ConsoleHandles handles_;
  std::uint32_t
      continues_taken_back_;          // the process's continues when it last took the console back
  std::uint32_t continues_reported_;  // and when poll_continue last said so
};

}  // namespace tui
