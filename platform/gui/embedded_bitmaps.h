// The table of pictures compiled into the program (generated at build time by
// resources/make_artwork.cpp), sorted by name.
//
// A picture's data are runs over its pixels in row order (a run may go on into
// the next row), each pixel 3 bytes (R, G, B) or, with alpha, 4 (R, G, B, A).
// A run starts with one byte n: below 0x80, n + 1 literal pixels follow; from
// 0x80, one pixel follows that stands for n - 0x7F equal pixels. The runs
// cover every pixel exactly once. Flat artwork packs well this way and
// unpacks at memory speed, straight into the toolkit's bitmap.
#pragma once

#include <wx/bitmap.h>

#include <cstddef>

struct EmbeddedBitmap {
  const char* name;
  const unsigned char* data;  // the runs
  std::size_t size;
  int width;
  int height;
  bool alpha;
};

extern const EmbeddedBitmap kEmbeddedBitmaps[];
extern const std::size_t kEmbeddedBitmapCount;

// The entry's picture as the toolkit's bitmap; an invalid bitmap when the
// entry is damaged (a size or runs that do not match), never reading or
// writing past either buffer.
wxBitmap DecodeEmbeddedBitmap(const EmbeddedBitmap& entry);
