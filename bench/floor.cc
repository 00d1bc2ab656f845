// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// The floor a filter of this kind cannot beat: for each input in turn it opens the input and creates
// its output, reads the input in 256-byte blocks to the end and writes a given number of bytes in
// 256-byte blocks, spread over the reads as a filter's output would be, closes both, and does nothing
// else.
//
// usage: floor INPUT OUTPUT INPUT_BYTES OUTPUT_BYTES [INPUT OUTPUT INPUT_BYTES OUTPUT_BYTES ...]
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

// One input and its output; false when a call fails.
static bool Filter(const char* input, const char* output, long long inputBytes, long long outputBytes) {
  int in = open(input, O_RDONLY);
  int out = open(output, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (in < 0 || out < 0) return false;
  const long long inputSize = inputBytes > 0 ? inputBytes : 1;
  const long long total = outputBytes;

  unsigned char block[256] = {0};
  long long readSoFar = 0;
  long long written = 0;
  for (;;) {
    ssize_t got = read(in, block, sizeof block);
    if (got <= 0) break;
    readSoFar += got;
    // Write whole blocks while the output owed for the input read so far fills one.
    long long owed = total * readSoFar / inputSize;
    while (owed - written >= 256) {
      if (write(out, block, 256) != 256) return false;
      written += 256;
    }
  }
  while (written < total) {
    long long n = total - written < 256 ? total - written : 256;
    if (write(out, block, n) != n) return false;
    written += n;
  }
  close(in);
  return close(out) == 0;
}

int main(int argc, char** argv) {
  if (argc < 5 || (argc - 1) % 4 != 0) return 2;
  for (int i = 1; i < argc; i += 4) {
    if (!Filter(argv[i], argv[i + 1], atoll(argv[i + 2]), atoll(argv[i + 3]))) return 1;
  }
  return 0;
}
