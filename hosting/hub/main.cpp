// rallix-hub: the match server. serve-ssh runs it as an account of its own
// before sshd; the hosted sessions connect to its socket. It logs one line
// per match to standard error, and a line when it starts and stops.
#include <asio/io_context.hpp>
#include <asio/signal_set.hpp>
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.hpp"
#include "descriptor_limit.hpp"
#include "exit_status.hpp"
#include "server.hpp"

namespace {

int fail(const std::string& why, int status) {
  std::fprintf(stderr, "rallix-hub: %s\n", why.c_str());
  return status;
}

int serve(const hub::CommandLine& line) {
  if (auto fits = hub::fit_descriptor_limit(line.server.max_connections); !fits) {
    return fail(fits.error(), EXIT_ERROR);
  }
  // A session that goes away mid-send is a failed send, not a signal.
  std::signal(SIGPIPE, SIG_IGN);
  asio::io_context io(1);
  hub::Server server(io, line.server, [](const std::string& text) {
    std::fprintf(stderr, "rallix-hub: %s\n", text.c_str());
  });
  if (auto listening = server.listen(line.socket_path); !listening) {
    return fail(listening.error(), EXIT_ERROR);
  }
  asio::signal_set signals(io, SIGTERM, SIGINT);
  signals.async_wait([&server](std::error_code error, int) {
    if (!error) {
      server.stop();
    }
  });
  std::fprintf(stderr, "rallix-hub: listening at %s\n", line.socket_path.c_str());
  io.run();
  std::fprintf(stderr, "rallix-hub: stopped\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const auto line = hub::parse_command_line(args);
  if (!line) {
    std::fprintf(stderr, "rallix-hub: %s\n%.*s", line.error().c_str(),
                 static_cast<int>(hub::USAGE.size()), hub::USAGE.data());
    return EXIT_USAGE;
  }
  if (line->help) {
    std::printf("%.*s", static_cast<int>(hub::USAGE.size()), hub::USAGE.data());
    return 0;
  }
  return serve(*line);
}
