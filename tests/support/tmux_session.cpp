/*
 * Runs a private tmux server for each object, named by the process id and the object's address so
 * that live sessions in this and other test processes use different sockets. Every command goes
 * through tmux() with -L and that socket, and the destructor kills the server. Reading the screen
 * splits capture-pane output into rows, and wait_for_text polls it.
 */
#include "tmux_session.hpp"

#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "shell_command.hpp"
#include "shows_text.hpp"
#include "wait_until.hpp"

namespace testing_support {

TmuxSession::TmuxSession(const std::string& command, int width, int height)
    : socket_("rallix-test-" + std::to_string(getpid()) + "-" +
              std::to_string(reinterpret_cast<std::uintptr_t>(this))) {
  // No user configuration, and a plain terminal type the program must cope with.
  tmux("-f /dev/null new-session -d -x " + std::to_string(width) + " -y " + std::to_string(height) +
       " " + shell_quote(command));
  // remain-on-exit keeps the pane and its last screen after the command ends, so tests can still
  // read what it printed.
  tmux("set-option -g remain-on-exit on");
}

TmuxSession::~TmuxSession() {
  // Calls the shell directly with all output discarded, so a server that has already gone away
  // only produces a silent failure.
  std::system(("tmux -L " + socket_ + " kill-server >/dev/null 2>&1").c_str());
}

std::string TmuxSession::tmux(const std::string& arguments) const {
  return run_command("tmux -L " + socket_ + " " + arguments);
}

void TmuxSession::send_keys(const std::string& keys, bool literal) const {
  tmux(std::string("send-keys ") + (literal ? "-l " : "") + keys);
}

std::vector<std::string> TmuxSession::screen(bool colors) const {
  std::istringstream text(tmux(std::string("capture-pane -p") + (colors ? " -e" : "")));
  std::vector<std::string> rows;
  for (std::string row; std::getline(text, row);) {
    rows.push_back(row);
  }
  return rows;
}

std::string TmuxSession::display(const std::string& format) const {
  std::string value = tmux("display-message -p " + shell_quote(format));
  // display-message ends its value with a newline; stripping it lets the value compare as bare
  // text, e.g. "1" rather than "1\n".
  while (!value.empty() && value.back() == '\n') {
    value.pop_back();
  }
  return value;
}

void TmuxSession::resize(int width, int height) const {
  tmux("resize-window -x " + std::to_string(width) + " -y " + std::to_string(height));
}

bool TmuxSession::wait_for_text(const std::string& text, std::chrono::milliseconds limit) const {
  return wait_until([&] { return shows_text(screen(), text); }, limit);
}

}  // namespace testing_support
