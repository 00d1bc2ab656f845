// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// The floor a filter of this kind cannot beat: it reads its input in 256-byte blocks to the end and
// writes a given number of bytes in 256-byte blocks, spread over the reads as a filter's output would
// be, and does nothing else.
//
// usage: floor INPUT OUTPUT INPUT_BYTES OUTPUT_BYTES
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  int in = open(argv[1], O_RDONLY);
  int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (in < 0 || out < 0) return 1;
  const long long inputSize = atoll(argv[3]) > 0 ? atoll(argv[3]) : 1;
  const long long total = atoll(argv[4]);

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
      if (write(out, block, 256) != 256) return 1;
      written += 256;
    }
  }
  while (written < total) {
    long long n = total - written < 256 ? total - written : 256;
    if (write(out, block, n) != n) return 1;
    written += n;
  }
  close(in);
  return close(out) == 0 ? 0 : 1;
}
