#include "program_entry.hpp"

#include <cstdlib>
#include <source_location>
#include <string>

#include "panic/panic.hpp"

namespace program_entry {
namespace {

// An exception that escaped, or std::terminate, is reported like a panic.
void report_as_panic(const char* message) {
  panic::run_hook({message, std::source_location::current()});
}

[[noreturn]] void on_terminate() {
  report_as_panic("std::terminate was called");
  std::_Exit(EXIT_PANIC);
}

}  // namespace

std::unique_ptr<asio::io_context> build_runtime() {
  try {
    return std::make_unique<asio::io_context>(1);
  } catch (const std::exception& error) {
    panic::panic(std::string("Failed building the Runtime: ") + error.what());
  }
}

int reporting_panics(const std::function<int()>& body) {
  std::set_terminate(on_terminate);
  try {
    return body();
  } catch (const panic::Panic&) {
    return EXIT_PANIC;  // the panic hook has reported it
  } catch (const std::exception& error) {
    report_as_panic(error.what());
    return EXIT_PANIC;
  }
}

}  // namespace program_entry
