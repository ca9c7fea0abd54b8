#include "platform/gui/bitmaps.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <wx/log.h>
#include <wx/module.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>

#include "platform/gui/embedded_bitmaps.h"

namespace {

const EmbeddedBitmap* Find(const wxString& name) {
  const wxScopedCharBuffer utf8 = name.utf8_str();
  const EmbeddedBitmap* begin = kEmbeddedBitmaps;
  const EmbeddedBitmap* end = kEmbeddedBitmaps + kEmbeddedBitmapCount;
  const EmbeddedBitmap* it = std::lower_bound(
      begin, end, utf8.data(), [](const EmbeddedBitmap& e, const char* n) { return std::strcmp(e.name, n) < 0; });
  return it != end && std::strcmp(it->name, utf8.data()) == 0 ? it : nullptr;
}

// A missing picture takes the size of the resource whose name shares the
// longest start with it, when they share at least the family ("IDR_TAB_").
wxSize FallbackSize(const wxString& name) {
  const wxScopedCharBuffer utf8 = name.utf8_str();
  const char* wanted = utf8.data();
  size_t best = 0;
  wxSize size(16, 16);
  for (size_t i = 0; i < kEmbeddedBitmapCount; ++i) {
    const char* known = kEmbeddedBitmaps[i].name;
    size_t n = 0;
    while (known[n] != '\0' && known[n] == wanted[n]) ++n;
    if (n > best && std::count(wanted, wanted + n, '_') >= 2) {
      best = n;
      size = wxSize(kEmbeddedBitmaps[i].width, kEmbeddedBitmaps[i].height);
    }
  }
  return size;
}

wxImage Blank(const wxSize& size) {
  wxImage image(size.x, size.y, true);
  image.InitAlpha();
  std::memset(image.GetAlpha(), 0, static_cast<size_t>(size.x) * size.y);
  return image;
}

// Decoded pictures by name, each held once, as the toolkit's bitmap: every
// user shares it (bitmaps copy their data before anything draws into them),
// and no decoded image stays beside it. GUI thread only; emptied when the
// toolkit ends, as bitmaps belong to it.
std::map<wxString, wxBitmap>& Cache() {
  static std::map<wxString, wxBitmap> cache;
  return cache;
}

class CacheModule : public wxModule {
 public:
  bool OnInit() override { return true; }
  void OnExit() override { Cache().clear(); }

 private:
  wxDECLARE_DYNAMIC_CLASS(CacheModule);
};

wxIMPLEMENT_DYNAMIC_CLASS(CacheModule, wxModule);

// Unpacks the runs into rows of rowstride bytes; false unless they cover the
// picture exactly and end with the data. Width, height and buffer are checked
// by the caller.
template <std::size_t kChannels>
bool UnpackRuns(const EmbeddedBitmap& entry, unsigned char* pixels, std::size_t rowstride) {
  const std::size_t width = static_cast<std::size_t>(entry.width);
  const unsigned char* in = entry.data;
  const unsigned char* const end = entry.data + entry.size;
  unsigned char* row = pixels;
  std::size_t x = 0;
  std::size_t left = width * static_cast<std::size_t>(entry.height);
  while (left > 0) {
    if (in == end) return false;
    const unsigned head = *in++;
    const bool repeat = (head & 0x80) != 0;
    std::size_t count = (head & 0x7F) + 1;
    if (count > left || static_cast<std::size_t>(end - in) < (repeat ? 1 : count) * kChannels) return false;
    left -= count;
    // A repeated pixel is written four at a time, from a copy that the
    // writes cannot alias.
    unsigned char four[4 * kChannels];
    if (repeat) {
      for (std::size_t i = 0; i < 4; ++i) std::memcpy(four + i * kChannels, in, kChannels);
    }
    while (count > 0) {  // the run's piece in this row
      const std::size_t n = std::min(count, width - x);
      unsigned char* out = row + x * kChannels;
      if (repeat) {
        std::size_t i = 0;
        for (; i + 4 <= n; i += 4) std::memcpy(out + i * kChannels, four, sizeof four);
        for (; i < n; ++i) std::memcpy(out + i * kChannels, four, kChannels);
      } else {
        std::memcpy(out, in, n * kChannels);
        in += n * kChannels;
      }
      count -= n;
      x += n;
      if (x == width) row += rowstride, x = 0;
    }
    if (repeat) in += kChannels;
  }
  return in == end;
}

}  // namespace

wxBitmap DecodeEmbeddedBitmap(const EmbeddedBitmap& entry) {
  if (entry.width <= 0 || entry.height <= 0 || (entry.data == nullptr && entry.size != 0)) return wxBitmap();
  // A run covers at most 128 pixels: a size no data could fill is not
  // allocated at all.
  const std::size_t channels = entry.alpha ? 4 : 3;
  const std::uint64_t area = static_cast<std::uint64_t>(entry.width) * static_cast<std::uint64_t>(entry.height);
  if ((area + 127) / 128 > entry.size / (1 + channels)) return wxBitmap();
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, entry.alpha, 8, entry.width, entry.height);
  if (pixbuf == nullptr) return wxBitmap();
  unsigned char* pixels = gdk_pixbuf_get_pixels(pixbuf);
  const std::size_t rowstride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf));
  const bool ok = entry.alpha ? UnpackRuns<4>(entry, pixels, rowstride) : UnpackRuns<3>(entry, pixels, rowstride);
  if (!ok) {
    g_object_unref(pixbuf);
    return wxBitmap();
  }
  return wxBitmap(pixbuf);  // takes the pixbuf over
}

wxBitmap LoadResourceBitmap(const wxString& name) {
  auto& cache = Cache();
  const auto cached = cache.find(name);
  if (cached != cache.end()) return cached->second;

  wxBitmap bitmap;
  if (const EmbeddedBitmap* entry = Find(name)) {
    bitmap = DecodeEmbeddedBitmap(*entry);
    if (!bitmap.IsOk()) wxLogError("Bitmap resource \"%s\" cannot be decoded.", name);
  } else {
    wxLogWarning("Bitmap resource \"%s\" is missing.", name);
  }
  if (!bitmap.IsOk()) bitmap = wxBitmap(Blank(FallbackSize(name)));
  cache.emplace(name, bitmap);  // also remembers that the name was reported
  return bitmap;
}

// Rarely asked for (pictures that are rescaled): taken back from the bitmap.
wxImage LoadResourceImage(const wxString& name) { return LoadResourceBitmap(name).ConvertToImage(); }

wxIcon LoadResourceIcon(const wxString& name) {
  wxIcon icon;
  icon.CopyFromBitmap(LoadResourceBitmap(name));
  return icon;
}

bool HasResourceBitmap(const wxString& name) { return Find(name) != nullptr; }

std::vector<wxString> ResourceBitmapNames() {
  std::vector<wxString> names;
  names.reserve(kEmbeddedBitmapCount);
  for (size_t i = 0; i < kEmbeddedBitmapCount; ++i) names.push_back(wxString::FromUTF8(kEmbeddedBitmaps[i].name));
  return names;
}
