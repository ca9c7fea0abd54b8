// Small helpers shared by the fuzz targets.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

// A property that must hold: a broken one is a finding, reported as a crash.
#define FUZZ_CHECK(cond)                                                      \
  do {                                                                        \
    if (!(cond)) {                                                            \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                           \
    }                                                                         \
  } while (0)

// Descriptors open in this process, to see that none is left behind.
inline int open_descriptors() {
  int n = 0;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (const dirent* e = ::readdir(dir)) {
      if (e->d_name[0] != '.') ++n;
    }
    ::closedir(dir);
  }
  return n;
}

// A folder of the process's own under /tmp, made once.
inline std::string temp_folder(const char* name) {
  std::string pattern = std::string("/tmp/brelvo-fuzz-") + name + "-XXXXXX";
  const char* made = ::mkdtemp(pattern.data());
  FUZZ_CHECK(made != nullptr);
  return pattern;
}

}  // namespace fuzz
