#include "client/answer_limit.hpp"

namespace dovrel::client {

std::string_view FitAnswer(std::size_t kept, std::string_view piece) {
  if (kept >= kMaxAnswerBytes) return {};
  std::size_t room = kMaxAnswerBytes - kept;
  if (piece.size() <= room) return piece;
  // Back over continuation bytes (10xxxxxx) so no character is split.
  while (room > 0 && (static_cast<unsigned char>(piece[room]) & 0xC0) == 0x80) --room;
  return piece.substr(0, room);
}

}  // namespace dovrel::client
