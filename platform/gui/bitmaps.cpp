#include "platform/gui/bitmaps.h"

#include <wx/log.h>
#include <wx/module.h>
#include <wx/mstream.h>

#include <algorithm>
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

wxImage Decode(const EmbeddedBitmap& entry) {
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  wxMemoryInputStream stream(entry.data, entry.size);
  wxImage image;
  if (!image.LoadFile(stream, wxBITMAP_TYPE_PNG)) return wxImage();
  return image;
}

}  // namespace

wxBitmap LoadResourceBitmap(const wxString& name) {
  auto& cache = Cache();
  const auto cached = cache.find(name);
  if (cached != cache.end()) return cached->second;

  wxImage image;
  if (const EmbeddedBitmap* entry = Find(name)) {
    image = Decode(*entry);
    if (!image.IsOk()) wxLogError("Bitmap resource \"%s\" cannot be decoded.", name);
  } else {
    wxLogWarning("Bitmap resource \"%s\" is missing.", name);
  }
  if (!image.IsOk()) image = Blank(FallbackSize(name));
  const wxBitmap bitmap(image);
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
