// The file of frames that the writing floor writes back: each frame as its
// length in decimal and a line feed, then its bytes. Frames hold escape
// sequences and UTF-8 of any kind, so no byte can stand between them.
#pragma once

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

inline std::string frames_file_text(const std::vector<std::string_view>& frames) {
  std::string text;
  for (const std::string_view frame : frames) {
    text += std::to_string(frame.size());
    text += '\n';
    text += frame;
  }
  return text;
}

// The frames of a file's text, or nothing when it is cut short or malformed.
inline std::optional<std::vector<std::string>> parse_frames_file(std::string_view text) {
  std::vector<std::string> frames;
  while (!text.empty()) {
    std::size_t length = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
    if (error != std::errc{} || end == text.data() + text.size() || *end != '\n') {
      return std::nullopt;
    }
    text.remove_prefix(static_cast<std::size_t>(end - text.data()) + 1);
    if (text.size() < length) {
      return std::nullopt;
    }
    frames.emplace_back(text.substr(0, length));
    text.remove_prefix(length);
  }
  return frames;
}

}  // namespace bench
