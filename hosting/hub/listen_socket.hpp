// The server's listening socket: a Unix seq-packet socket at a path in a
// folder that serve-ssh gives the server's account.
#pragma once

#include <expected>
#include <string>

namespace hub {

// Binds and listens at `path` and returns the socket. A socket left at the
// path by a server that no longer runs is removed first; a server that
// still listens there, or anything but a socket, is an error. The socket
// is made readable and writable by its owner and group (0660).
std::expected<int, std::string> listen_at(const std::string& path);

}  // namespace hub
