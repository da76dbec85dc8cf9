/*
 * Gathers the escape sequences for a frame in `pending_` and sends them to the console in one
 * write at `flush`. Clear and draw go through the encoder, which tracks what the console shows;
 * cursor codes are appended directly. A failed write makes the encoder forget its state, because
 * part of the output may be lost.
 */
#include "tui/terminal/ansi_backend.hpp"

#include <string_view>

#include "output/ansi_encoder.hpp"
#include "system/io.hpp"

namespace tui {
namespace {

constexpr std::string_view BEGIN_SYNC = "\x1b[?2026h";
constexpr std::string_view END_SYNC = "\x1b[?2026l";

}  // namespace

AnsiBackend::AnsiBackend(ConsoleHandle output, ConsoleHandle size_source, LineFeeds line_feeds)
    : output_(output),
      size_source_(size_source),
      encoder_(std::make_unique<detail::AnsiEncoder>(line_feeds == LineFeeds::KeepColumn)) {
  // Reserving twice the threshold lets a frame near SYNC_THRESHOLD grow without reallocating.
  pending_.reserve(2 * SYNC_THRESHOLD);
}

AnsiBackend::~AnsiBackend() = default;

IoResult<Size> AnsiBackend::size() {
  return detail::window_size(size_source_);
}

void AnsiBackend::resize(Size size) {
  encoder_->set_screen_size(size);
}

IoResult<> AnsiBackend::clear() {
  encoder_->erase_screen(pending_);
  return {};
}

IoResult<> AnsiBackend::draw(std::span<const CellUpdate> updates) {
  encoder_->draw(updates, pending_);
  return {};
}

IoResult<> AnsiBackend::hide_cursor() {
  pending_ += "\x1b[?25l";
  return {};
}

IoResult<> AnsiBackend::show_cursor() {
  pending_ += "\x1b[?25h";
  return {};
}

IoResult<> AnsiBackend::flush() {
  if (pending_.empty()) {
    return {};
  }
  // Only output longer than SYNC_THRESHOLD is bracketed by the begin and end marks for
  // synchronized updates. A console that honours them shows such a frame at once rather than part
  // way.
  if (pending_.size() > SYNC_THRESHOLD) {
    pending_.insert(0, BEGIN_SYNC);
    pending_ += END_SYNC;
  }
  const IoResult<> written = detail::write_all(output_, pending_);
  if (written) {
    bytes_written_ += pending_.size();
  } else {
    // Some of the bytes may have arrived and some not.
    encoder_->forget();
  }
  // The buffer is emptied on failure too, so a failed frame is never sent again.
  pending_.clear();
  return written;
}

}  // namespace tui
