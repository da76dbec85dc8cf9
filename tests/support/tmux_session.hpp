// Drives a real tmux server for end-to-end tests: start a command in a pane
// of a given size, type keys, and read the screen as a person would see it.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace testing_support {

class TmuxSession {
 public:
  // Starts a private tmux server with one pane of `width` x `height` running
  // `command` under /bin/sh.
  TmuxSession(const std::string& command, int width, int height);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Sends tmux key names ("w", "Escape", "C-c", "Up") or, with `literal`, text as typed.
  void send_keys(const std::string& keys, bool literal = false) const;

  // The pane's rows as text; with `colors`, with the escape sequences of their styles.
  std::vector<std::string> screen(bool colors = false) const;

  // A tmux format evaluated for the pane, e.g. "#{alternate_on}".
  std::string display(const std::string& format) const;

  void resize(int width, int height) const;

  // Waits until some row of the screen contains `text`.
  bool wait_for_text(const std::string& text,
                     std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

 private:
  std::string tmux(const std::string& arguments) const;

  std::string socket_;
};

}  // namespace testing_support
