// The server holds a descriptor for each connection: its limit must fit
// the cap on connections.
#pragma once

#include <cstddef>
#include <expected>
#include <string>

namespace hub {

// The descriptors the server needs beside its connections: the standard
// ones, the listening socket, the reactor's, and a few spare.
inline constexpr std::size_t DESCRIPTORS_BESIDE_CONNECTIONS = 16;

// Raises the soft limit on open files to fit `connections`, up to the hard
// limit; an error when even that is too low.
std::expected<void, std::string> fit_descriptor_limit(std::size_t connections);

}  // namespace hub
