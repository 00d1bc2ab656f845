#include "engine/substitute.h"

namespace kond {

bool IsWordChar(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

Counter SubstituteLine(const DefineTable& table, LineBuffer& line) {
  Counter length = line.length;
  Counter replaced = 0;
  for (Counter k = 1; k <= table.count; ++k) {
    if (ReplaceWholeWord(line.data, &length, LineBuffer::capacity, table, k)) {
      replaced = k;
      break;
    }
  }
  line.length = static_cast<uint8_t>(length);
  return replaced;
}

}  // namespace kond
