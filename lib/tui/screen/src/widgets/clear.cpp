/*
 * Blanks its whole area through Buffer::blank.
 */
#include "tui/widgets/clear.hpp"

namespace tui {

void Clear::render(Rect area, Buffer& buffer) const {
  buffer.blank(area);
}

}  // namespace tui
