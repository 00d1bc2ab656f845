#include "engine/substitute.h"

namespace kond {

bool IsWordChar(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsWholeWordAt(const char* text, int32_t length, int32_t start, int32_t nameLength) {
  const int32_t behind = start + nameLength;
  if (start > 0 && IsWordChar(static_cast<unsigned char>(text[start - 1]))) return false;
  return behind >= length || !IsWordChar(static_cast<unsigned char>(text[behind]));
}

Counter SubstituteLine(const DefineTable& table, LineBuffer& line) {
  Counter at = 0;
  const Counter k = FindReplacingEntry(table.index, table.names, line.data, line.length, &at);
  if (k == 0) return 0;
  Counter length = line.length;
  ReplaceAt(line.data, &length, LineBuffer::capacity, table, k, at);
  line.length = static_cast<uint8_t>(length);
  return k;
}

}  // namespace kond
