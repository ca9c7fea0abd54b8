// The table of PNG pictures compiled into the program (generated at build
// time by resources/make_artwork.cpp), sorted by name.
#pragma once

#include <cstddef>

struct EmbeddedBitmap {
  const char* name;
  const unsigned char* data;  // PNG bytes
  std::size_t size;
  int width;
  int height;
};

extern const EmbeddedBitmap kEmbeddedBitmaps[];
extern const std::size_t kEmbeddedBitmapCount;
