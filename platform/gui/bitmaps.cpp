#include "platform/gui/bitmaps.h"

#include <X11/Xutil.h>
#include <cairo-xlib.h>
#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <wx/graphics.h>
#include <wx/log.h>
#include <wx/module.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <vector>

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

namespace {

// Rows of 32-bit words, 8 bits each of red, green and blue from the
// pixbuf's rows [first, first + count).
void ConvertRows(GdkPixbuf* pixbuf, int first, int count, std::uint32_t* out, std::size_t outStride) {
  const int width = gdk_pixbuf_get_width(pixbuf);
  const std::size_t rowstride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf));
  const guchar* in = gdk_pixbuf_read_pixels(pixbuf) + static_cast<std::size_t>(first) * rowstride;
  for (int row = 0; row < count; ++row, in += rowstride, out += outStride) {
    const guchar* p = in;
    for (int col = 0; col < width; ++col, p += 3) {
      out[col] = 0xFF000000u | static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
    }
  }
}

// A pixmap like the target (an X drawable) holding the picture, its pixels
// sent over the X connection a few rows at a time; nullptr where the
// target's pixels are laid out otherwise.
cairo_surface_t* PixmapOf(cairo_surface_t* target, GdkPixbuf* pixbuf) {
  const int width = gdk_pixbuf_get_width(pixbuf);
  const int height = gdk_pixbuf_get_height(pixbuf);
  cairo_surface_t* pixmap = cairo_surface_create_similar(target, CAIRO_CONTENT_COLOR, width, height);
  const bool xlib = cairo_surface_status(pixmap) == CAIRO_STATUS_SUCCESS &&
                    cairo_surface_get_type(pixmap) == CAIRO_SURFACE_TYPE_XLIB;
  const Visual* visual = xlib ? cairo_xlib_surface_get_visual(pixmap) : nullptr;
  if (!xlib || cairo_xlib_surface_get_depth(pixmap) != 24 ||
      (visual != nullptr && (visual->red_mask != 0xFF0000 || visual->green_mask != 0xFF00 || visual->blue_mask != 0xFF))) {
    cairo_surface_destroy(pixmap);
    return nullptr;
  }
  const int rows = std::max(1, std::min(height, 4096 / width));
  std::vector<std::uint32_t> strip(static_cast<std::size_t>(width) * static_cast<std::size_t>(rows));
  Display* display = cairo_xlib_surface_get_display(pixmap);
  const Drawable drawable = cairo_xlib_surface_get_drawable(pixmap);
  XImage* ximage = XCreateImage(display, nullptr, 24, ZPixmap, 0, reinterpret_cast<char*>(strip.data()), width, rows,
                                32, width * 4);
  if (ximage == nullptr) {
    cairo_surface_destroy(pixmap);
    return nullptr;
  }
  // The words are in this machine's order; Xlib swaps them where the
  // server's differs.
  const std::uint32_t one = 1;
  ximage->byte_order = *reinterpret_cast<const unsigned char*>(&one) == 1 ? LSBFirst : MSBFirst;
  ximage->red_mask = 0xFF0000;
  ximage->green_mask = 0xFF00;
  ximage->blue_mask = 0xFF;
  cairo_surface_flush(pixmap);
  GC gc = XCreateGC(display, drawable, 0, nullptr);
  for (int first = 0; first < height; first += rows) {
    const int count = std::min(rows, height - first);
    ConvertRows(pixbuf, first, count, strip.data(), static_cast<std::size_t>(width));
    XPutImage(display, drawable, gc, ximage, 0, 0, 0, first, static_cast<unsigned>(width), static_cast<unsigned>(count));
  }
  XFreeGC(display, gc);
  ximage->data = nullptr;  // the strip's
  XDestroyImage(ximage);
  cairo_surface_mark_dirty(pixmap);
  return pixmap;
}

// The picture's pixmap on the target's X server, made at its first drawing
// and kept with its pixels: every later drawing is a copy on the server.
// A new reference; nullptr as for PixmapOf, or where the target is no X
// drawable or is scaled.
cairo_surface_t* ServerPixmap(cairo_surface_t* target, GdkPixbuf* pixbuf) {
  static const char kKey[] = "brelvo-server-pixmap";
  if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_XLIB) return nullptr;
  double scaleX = 1.0;
  double scaleY = 1.0;
  cairo_surface_get_device_scale(target, &scaleX, &scaleY);
  if (scaleX != 1.0 || scaleY != 1.0) return nullptr;
  auto* kept = static_cast<cairo_surface_t*>(g_object_get_data(G_OBJECT(pixbuf), kKey));
  if (kept != nullptr && cairo_xlib_surface_get_display(kept) == cairo_xlib_surface_get_display(target) &&
      cairo_xlib_surface_get_screen(kept) == cairo_xlib_surface_get_screen(target)) {
    return cairo_surface_reference(kept);
  }
  cairo_surface_t* pixmap = PixmapOf(target, pixbuf);
  if (pixmap != nullptr && kept == nullptr) {
    g_object_set_data_full(G_OBJECT(pixbuf), kKey, cairo_surface_reference(pixmap),
                           [](gpointer surface) { cairo_surface_destroy(static_cast<cairo_surface_t*>(surface)); });
  }
  return pixmap;
}

// The picture as an image surface, for targets that are no X drawable.
cairo_surface_t* ImageOf(GdkPixbuf* pixbuf) {
  cairo_surface_t* image =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf));
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(image);
    return nullptr;
  }
  cairo_surface_flush(image);
  ConvertRows(pixbuf, 0, gdk_pixbuf_get_height(pixbuf),
              reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(image)),
              static_cast<std::size_t>(cairo_image_surface_get_stride(image)) / 4);
  cairo_surface_mark_dirty(image);
  return image;
}

}  // namespace

void DrawOpaqueBitmap(wxDC& dc, const wxBitmap& bitmap, int x, int y) {
  if (!bitmap.IsOk()) return;
  wxGraphicsContext* context = dc.GetGraphicsContext();
  cairo_t* cr = context != nullptr ? static_cast<cairo_t*>(context->GetNativeContext()) : nullptr;
  // Anything but a plain opaque picture on a left-to-right context is the
  // toolkit's to draw.
  GdkPixbuf* pixbuf = cr != nullptr && bitmap.GetMask() == nullptr && bitmap.GetScaleFactor() == 1.0 &&
                              dc.GetLayoutDirection() != wxLayout_RightToLeft
                          ? bitmap.GetPixbuf()
                          : nullptr;
  cairo_surface_t* source = nullptr;
  if (pixbuf != nullptr && !gdk_pixbuf_get_has_alpha(pixbuf) && gdk_pixbuf_get_n_channels(pixbuf) == 3 &&
      gdk_pixbuf_get_bits_per_sample(pixbuf) == 8) {
    source = ServerPixmap(cairo_get_target(cr), pixbuf);
    if (source == nullptr) source = ImageOf(pixbuf);
  }
  if (source == nullptr) {
    dc.DrawBitmap(bitmap, x, y, false);
    return;
  }
  cairo_save(cr);
  cairo_set_source_surface(cr, source, x, y);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(source);
  dc.CalcBoundingBox(x, y);
  dc.CalcBoundingBox(x + bitmap.GetWidth(), y + bitmap.GetHeight());
}
