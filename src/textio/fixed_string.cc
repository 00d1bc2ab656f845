#include "textio/fixed_string.h"

namespace kond {

TextView Literal(const char* text) {
  Counter n = 0;
  while (text[n] != '\0') ++n;
  return TextView{text, n};
}

bool SameText(TextView a, TextView b) {
  if (a.length != b.length) return false;
  for (Counter i = 0; i < a.length; ++i) {
    if (a.data[i] != b.data[i]) return false;
  }
  return true;
}

}  // namespace kond
