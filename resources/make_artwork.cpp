// Draws every bitmap of the program from code and writes them as PNG files
// (to look at) and as one C++ source that embeds them as runs of pixels (the
// format is described in platform/gui/embedded_bitmaps.h), so the artwork is
// reproducible from the repository and needs no display to build.
//
//   make_artwork <output.cpp> <png folder>
//
// Shapes are signed distance functions (negative inside, in pixels); a pixel
// is covered by clamp(0.5 - d) of its area, which anti-aliases every edge.
#include <wx/image.h>
#include <wx/init.h>
#include <wx/mstream.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Rgb {
  double r, g, b;
};

Rgb Mix(Rgb a, Rgb b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// ---------------------------------------------------------------------------
// Palette.
const Rgb kWhite{255, 255, 255};
const Rgb kPanelGrey{235, 235, 235};
const Rgb kFrameLine{188, 194, 202};
const Rgb kBrandDark{18, 58, 112};
const Rgb kBrand{28, 86, 150};
const Rgb kTeal{0, 150, 170};
const Rgb kTask{76, 141, 214};
const Rgb kTaskSelect{245, 160, 40};
const Rgb kLegendBg{255, 255, 225};
const Rgb kGridLine{226, 228, 232};
const Rgb kBlockLine{200, 205, 212};
const Rgb kGreen{46, 160, 67};
const Rgb kRed{214, 69, 65};
const Rgb kAmber{243, 156, 18};
const Rgb kSyncBlue{0, 90, 200};

// ---------------------------------------------------------------------------
// Distance functions.
using Sdf = std::function<double(double, double)>;
using Paint = std::function<Rgb(double, double)>;

Paint Solid(Rgb c) {
  return [c](double, double) { return c; };
}

Sdf Box(double x0, double y0, double x1, double y1, double radius = 0) {
  return [=](double x, double y) {
    const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    const double hx = (x1 - x0) / 2 - radius, hy = (y1 - y0) / 2 - radius;
    const double qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
    const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
    return outside + std::min(std::max(qx, qy), 0.0) - radius;
  };
}

// A box of half sizes (hx, hy) around (cx, cy), turned by angle radians.
Sdf TurnedBox(double cx, double cy, double hx, double hy, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  return [=](double x, double y) {
    const double dx = x - cx, dy = y - cy;
    const double u = std::fabs(c * dx + s * dy) - hx, v = std::fabs(-s * dx + c * dy) - hy;
    return std::hypot(std::max(u, 0.0), std::max(v, 0.0)) + std::min(std::max(u, v), 0.0);
  };
}

Sdf Circle(double cx, double cy, double r) {
  return [=](double x, double y) { return std::hypot(x - cx, y - cy) - r; };
}

Sdf Ring(double cx, double cy, double r, double thickness) {
  return [=](double x, double y) { return std::fabs(std::hypot(x - cx, y - cy) - r) - thickness / 2; };
}

// A stroke from a to b with round ends.
Sdf Segment(double ax, double ay, double bx, double by, double thickness) {
  return [=](double x, double y) {
    const double px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    const double len2 = dx * dx + dy * dy;
    const double t = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(px - dx * t, py - dy * t) - thickness / 2;
  };
}

Sdf Polyline(const std::vector<std::pair<double, double>>& points, double thickness) {
  std::vector<Sdf> parts;
  for (size_t i = 1; i < points.size(); ++i) {
    parts.push_back(Segment(points[i - 1].first, points[i - 1].second, points[i].first,
                            points[i].second, thickness));
  }
  return [parts](double x, double y) {
    double d = 1e9;
    for (const auto& p : parts) d = std::min(d, p(x, y));
    return d;
  };
}

// Exact distance to a closed polygon (even-odd inside test).
Sdf Polygon(std::vector<std::pair<double, double>> v) {
  return [v](double x, double y) {
    double d = 1e18;
    bool inside = false;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
      const double ex = v[j].first - v[i].first, ey = v[j].second - v[i].second;
      const double wx = x - v[i].first, wy = y - v[i].second;
      const double t = std::clamp((wx * ex + wy * ey) / (ex * ex + ey * ey), 0.0, 1.0);
      d = std::min(d, std::hypot(wx - ex * t, wy - ey * t));
      if ((v[i].second > y) != (v[j].second > y) &&
          x < ex * (y - v[i].second) / ey + v[i].first) {
        inside = !inside;
      }
    }
    return inside ? -d : d;
  };
}

// The part of a ring between two angles (radians, y down, clockwise).
Sdf Arc(double cx, double cy, double r, double thickness, double from, double to) {
  const Sdf ring = Ring(cx, cy, r, thickness);
  const double mid = (from + to) / 2, half = (to - from) / 2;
  return [=](double x, double y) {
    double a = std::atan2(y - cy, x - cx) - mid;
    while (a > kPi) a -= 2 * kPi;
    while (a < -kPi) a += 2 * kPi;
    if (std::fabs(a) <= half) return ring(x, y);
    // Beyond the ends: distance to the nearer round end.
    const double e1x = cx + r * std::cos(from), e1y = cy + r * std::sin(from);
    const double e2x = cx + r * std::cos(to), e2y = cy + r * std::sin(to);
    return std::min(std::hypot(x - e1x, y - e1y), std::hypot(x - e2x, y - e2y)) - thickness / 2;
  };
}

Sdf Union(std::vector<Sdf> parts) {
  return [parts](double x, double y) {
    double d = 1e9;
    for (const auto& p : parts) d = std::min(d, p(x, y));
    return d;
  };
}

Sdf Subtract(Sdf a, Sdf b) {
  return [a, b](double x, double y) { return std::max(a(x, y), -b(x, y)); };
}

Sdf Intersect(Sdf a, Sdf b) {
  return [a, b](double x, double y) { return std::max(a(x, y), b(x, y)); };
}

// ---------------------------------------------------------------------------
// A picture being drawn: straight RGB with coverage alpha.
class Canvas {
 public:
  Canvas(int w, int h, Rgb fill, double alpha = 1.0)
      : w_(w), h_(h), rgb_(static_cast<size_t>(w) * h, fill), alpha_(static_cast<size_t>(w) * h, alpha) {}

  int width() const { return w_; }
  int height() const { return h_; }

  // Paints every pixel: background laid by a function of the pixel centre.
  void Fill(const Paint& paint) {
    for (int y = 0; y < h_; ++y) {
      for (int x = 0; x < w_; ++x) {
        rgb_[Index(x, y)] = paint(x + 0.5, y + 0.5);
        alpha_[Index(x, y)] = 1.0;
      }
    }
  }

  void Draw(const Sdf& shape, const Paint& paint, double opacity = 1.0) {
    for (int y = 0; y < h_; ++y) {
      for (int x = 0; x < w_; ++x) {
        const double px = x + 0.5, py = y + 0.5;
        const double cover = std::clamp(0.5 - shape(px, py), 0.0, 1.0) * opacity;
        if (cover <= 0) continue;
        Blend(x, y, paint(px, py), cover);
      }
    }
  }

  void Draw(const Sdf& shape, Rgb colour, double opacity = 1.0) { Draw(shape, Solid(colour), opacity); }

  void Set(int x, int y, Rgb c) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    rgb_[Index(x, y)] = c;
    alpha_[Index(x, y)] = 1.0;
  }

  wxImage ToImage() const {
    wxImage image(w_, h_);
    const bool opaque = std::all_of(alpha_.begin(), alpha_.end(), [](double a) { return a >= 1.0; });
    if (!opaque) image.InitAlpha();
    for (int y = 0; y < h_; ++y) {
      for (int x = 0; x < w_; ++x) {
        const Rgb c = rgb_[Index(x, y)];
        image.SetRGB(x, y, Byte(c.r), Byte(c.g), Byte(c.b));
        if (!opaque) image.SetAlpha(x, y, Byte(alpha_[Index(x, y)] * 255));
      }
    }
    return image;
  }

 private:
  size_t Index(int x, int y) const { return static_cast<size_t>(y) * w_ + x; }

  static unsigned char Byte(double v) {
    return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0, 255.0)));
  }

  void Blend(int x, int y, Rgb c, double cover) {
    const size_t i = Index(x, y);
    const double a0 = alpha_[i];
    const double a = cover + a0 * (1 - cover);
    if (a <= 0) return;
    const Rgb old = rgb_[i];
    rgb_[i] = {(c.r * cover + old.r * a0 * (1 - cover)) / a, (c.g * cover + old.g * a0 * (1 - cover)) / a,
               (c.b * cover + old.b * a0 * (1 - cover)) / a};
    alpha_[i] = a;
  }

  int w_, h_;
  std::vector<Rgb> rgb_;
  std::vector<double> alpha_;
};

// ---------------------------------------------------------------------------
// The strip that runs above the page: status, sync button, top border and the
// schedule dialog's button strip all sit on it. 38 pixels high.
Rgb StripColour(double y) {
  if (y < 1) return {196, 202, 210};
  if (y >= 37) return {214, 219, 226};
  return Mix({252, 252, 253}, {233, 237, 242}, (y - 1) / 36);
}

Canvas Strip(int width) {
  Canvas c(width, 38, kWhite);
  c.Fill([](double, double y) { return StripColour(y); });
  return c;
}

// Frame shading outside the page: distance 0 is the frame line.
Rgb FrameColour(int distance) {
  switch (distance) {
    case -1: return kWhite;
    case 0: return kFrameLine;
    case 1: return {220, 222, 225};
    case 2: return {228, 229, 230};
    default: return kPanelGrey;
  }
}

// ---------------------------------------------------------------------------
// Tabs: 120 x 80, caption on the left (drawn by the widget), icon on the right.
enum class TabLook { kOut, kOver, kDown };

Canvas TabBackground(TabLook look) {
  Canvas c(120, 80, kPanelGrey);
  switch (look) {
    case TabLook::kOut:
      c.Fill([](double, double y) { return y >= 79 ? Rgb{222, 222, 222} : kPanelGrey; });
      break;
    case TabLook::kOver:
      c.Fill([](double, double y) {
        return y >= 79 ? Rgb{214, 220, 228} : Mix({248, 250, 252}, {236, 241, 247}, y / 79);
      });
      break;
    case TabLook::kDown:
      // The accent stands on the page side, clear of the caption.
      c.Fill([](double x, double y) {
        if (x >= 116) return kBrand;
        if (y >= 79 || y < 1) return Rgb{222, 226, 232};
        return kWhite;
      });
      break;
  }
  return c;
}

Rgb TabIconColour(TabLook look) {
  switch (look) {
    case TabLook::kOut: return {150, 152, 156};
    case TabLook::kOver: return {60, 120, 190};
    case TabLook::kDown: return kBrand;
  }
  return kBrand;
}

constexpr double kTabIconX = 92, kTabIconY = 40;

void TabClock(Canvas& c, Rgb ink, Rgb) {
  c.Draw(Ring(kTabIconX, kTabIconY, 13, 2.6), ink);
  c.Draw(Segment(kTabIconX, kTabIconY, kTabIconX, kTabIconY - 9, 2.4), ink);
  c.Draw(Segment(kTabIconX, kTabIconY, kTabIconX + 6.5, kTabIconY + 4, 2.4), ink);
  for (int k = 0; k < 12; k += 3) {
    const double a = k * kPi / 6;
    c.Draw(Segment(kTabIconX + 9 * std::cos(a), kTabIconY + 9 * std::sin(a),
                   kTabIconX + 10.5 * std::cos(a), kTabIconY + 10.5 * std::sin(a), 1.4),
           ink);
  }
}

void TabGear(Canvas& c, Rgb ink, Rgb) {
  std::vector<Sdf> parts{Circle(kTabIconX, kTabIconY, 10)};
  for (int k = 0; k < 8; ++k) {
    const double a = k * kPi / 4;
    parts.push_back(TurnedBox(kTabIconX + 11.5 * std::cos(a), kTabIconY + 11.5 * std::sin(a), 3.2, 2.6, a));
  }
  c.Draw(Subtract(Union(parts), Circle(kTabIconX, kTabIconY, 4.5)), ink);
}

void TabSliders(Canvas& c, Rgb ink, Rgb paper) {
  const double knob[3] = {81, 99, 88};
  for (int k = 0; k < 3; ++k) {
    const double y = kTabIconY - 10 + 10 * k;
    c.Draw(Segment(kTabIconX - 14, y, kTabIconX + 14, y, 2.2), ink);
    c.Draw(Circle(knob[k], y, 4.2), ink);
    c.Draw(Circle(knob[k], y, 2.0), paper);
  }
}

void TabFolder(Canvas& c, Rgb ink, Rgb paper) {
  c.Draw(Union({Box(kTabIconX - 15, kTabIconY - 11, kTabIconX - 2, kTabIconY - 4, 2),
                Box(kTabIconX - 15, kTabIconY - 7, kTabIconX + 15, kTabIconY + 13, 2.5)}),
         ink);
  c.Draw(Polygon({{kTabIconX - 4, kTabIconY - 2}, {kTabIconX + 6, kTabIconY + 3.5}, {kTabIconX - 4, kTabIconY + 9}}),
         paper);
}

Rgb TabPaper(TabLook look) {
  switch (look) {
    case TabLook::kOut: return kPanelGrey;
    case TabLook::kOver: return {242, 246, 250};
    case TabLook::kDown: return kWhite;
  }
  return kWhite;
}

Canvas Tab(TabLook look, void (*icon)(Canvas&, Rgb, Rgb)) {
  Canvas c = TabBackground(look);
  icon(c, TabIconColour(look), TabPaper(look));
  return c;
}

// ---------------------------------------------------------------------------
// Status pictures: 235 x 38 strip with a 22 pixel badge left of the text.
constexpr double kBadgeX = 24, kBadgeY = 19;

Sdf PlugShape(double cx, double cy) {
  return Union({Box(cx - 4.5, cy - 3, cx + 4.5, cy + 3.5, 1.5), Segment(cx - 2.2, cy - 7, cx - 2.2, cy - 3, 1.6),
                Segment(cx + 2.2, cy - 7, cx + 2.2, cy - 3, 1.6), Segment(cx, cy + 3, cx, cy + 7.5, 1.8)});
}

Canvas Status(const std::string& kind) {
  Canvas c = Strip(235);
  if (kind == "CONNECTED") {
    c.Draw(Circle(kBadgeX, kBadgeY, 11), kGreen);
    c.Draw(PlugShape(kBadgeX, kBadgeY), kWhite);
  } else if (kind == "DISCONNECTED") {
    c.Draw(Circle(kBadgeX, kBadgeY, 11), Rgb{146, 152, 160});
    c.Draw(PlugShape(kBadgeX, kBadgeY), kWhite);
    c.Draw(Segment(kBadgeX - 7, kBadgeY + 7, kBadgeX + 7, kBadgeY - 7, 3.6), Rgb{146, 152, 160});
    c.Draw(Segment(kBadgeX - 7, kBadgeY + 7, kBadgeX + 7, kBadgeY - 7, 1.8), kWhite);
  } else if (kind == "WARNING") {
    const Sdf tri = Polygon({{kBadgeX, kBadgeY - 10.5}, {kBadgeX + 12, kBadgeY + 9.5}, {kBadgeX - 12, kBadgeY + 9.5}});
    c.Draw([tri](double x, double y) { return tri(x, y) - 1.2; }, kAmber);
    c.Draw(Segment(kBadgeX, kBadgeY - 4.5, kBadgeX, kBadgeY + 2.5, 2.6), kWhite);
    c.Draw(Circle(kBadgeX, kBadgeY + 6.3, 1.5), kWhite);
  } else if (kind == "TICK") {
    c.Draw(Circle(kBadgeX, kBadgeY, 11), kGreen);
    c.Draw(Polyline({{kBadgeX - 5.5, kBadgeY + 0.5}, {kBadgeX - 1.5, kBadgeY + 4.5}, {kBadgeX + 5.5, kBadgeY - 4}}, 2.8),
           kWhite);
  }
  return c;
}

// ---------------------------------------------------------------------------
// Sync button: 38 high, wide enough for the longest caption in any language
// (the widget shows only its left part); caption at x 44.
constexpr int kSyncWidth = 640;

Canvas Sync(TabLook look) {
  Canvas c(kSyncWidth, 38, kWhite);
  double shift = 0;
  Rgb ink = kSyncBlue;
  switch (look) {
    case TabLook::kOut:
      c.Fill([](double, double y) { return StripColour(y); });
      break;
    case TabLook::kOver:
      c.Fill([](double, double y) {
        if (y < 1 || y >= 37) return StripColour(y);
        return Mix({255, 255, 255}, {220, 233, 249}, (y - 1) / 36);
      });
      ink = {30, 120, 230};
      break;
    case TabLook::kDown:
      c.Fill([](double, double y) {
        if (y < 1 || y >= 37) return StripColour(y);
        return Mix({208, 222, 241}, {236, 242, 250}, (y - 1) / 36);
      });
      shift = 1;
      ink = {0, 70, 165};
      break;
  }
  c.Draw(Box(0, 6, 1, 32), Rgb{204, 210, 218});
  const double cx = 24 + shift, cy = 19 + shift, r = 8.5;
  // Two arcs chasing each other, each with an arrow head at its leading end.
  for (int k = 0; k < 2; ++k) {
    const double from = k * kPi + 0.35, to = k * kPi + kPi - 0.35;
    c.Draw(Arc(cx, cy, r, 2.6, from, to), ink);
    const double hx = cx + r * std::cos(to), hy = cy + r * std::sin(to);
    const double tx = -std::sin(to), ty = std::cos(to);  // direction of travel
    const double nx = std::cos(to), ny = std::sin(to);
    c.Draw(Polygon({{hx + tx * 4.5, hy + ty * 4.5}, {hx + nx * 4.2, hy + ny * 4.2}, {hx - nx * 4.2, hy - ny * 4.2}}), ink);
  }
  return c;
}

// ---------------------------------------------------------------------------
// Schedule dialog buttons: 200 x 38 on the strip, badge left of the caption
// (caption at x 40).
Canvas ScheduleButton(bool tick, TabLook look) {
  Canvas c = Strip(200);
  Rgb disc = tick ? kGreen : kRed;
  double shift = 0;
  if (look == TabLook::kOver) {
    c.Fill([](double, double y) {
      if (y < 1 || y >= 37) return StripColour(y);
      return Mix({255, 255, 255}, {238, 243, 249}, (y - 1) / 36);
    });
    c.Draw(Circle(20, 19, 13), disc, 0.18);
    disc = Mix(disc, kWhite, 0.15);
  } else if (look == TabLook::kDown) {
    disc = Mix(disc, {0, 0, 0}, 0.2);
    shift = 1;
  }
  const double cx = 20 + shift, cy = 19 + shift;
  c.Draw(Circle(cx, cy, 10.5), disc);
  if (tick) {
    c.Draw(Polyline({{cx - 5, cy + 0.5}, {cx - 1.5, cy + 4}, {cx + 5, cy - 3.5}}, 2.8), kWhite);
  } else {
    c.Draw(Segment(cx - 4, cy - 4, cx + 4, cy + 4, 2.8), kWhite);
    c.Draw(Segment(cx - 4, cy + 4, cx + 4, cy - 4, 2.8), kWhite);
  }
  return c;
}

// ---------------------------------------------------------------------------
// Banner: 660 x 120. A coloured band with the recorder emblem on top; the
// texts (drawn by the widget at x 32 and 182, y 60 to 105) sit on the light
// part below.
Canvas Banner() {
  Canvas c(660, 120, kWhite);
  constexpr double kBand = 52;
  c.Fill([=](double x, double y) {
    if (y < kBand) return Mix(Mix(kBrandDark, Rgb{0, 118, 146}, x / 660), Rgb{8, 30, 64}, 0.25 * y / kBand);
    if (y < kBand + 2) return Rgb{0, 168, 186};
    if (y >= 119) return Rgb{205, 210, 218};
    return Mix(kWhite, {236, 240, 245}, (y - kBand - 2) / (119 - kBand - 2));
  });
  const Sdf band = Box(-10, -10, 670, kBand);
  // Soft diagonal light bands across the coloured part.
  for (int k = 0; k < 6; ++k) {
    const double x0 = 90 + 95 * k;
    c.Draw(Intersect(TurnedBox(x0, 26, 14 + 6 * (k % 3), 80, 0.5), band), kWhite, 0.05);
  }
  // Two waves, like a signal trace.
  std::vector<std::pair<double, double>> wave1, wave2;
  for (double x = -4; x <= 664; x += 4) {
    wave1.emplace_back(x, 32 + 7 * std::sin(x / 38.0));
    wave2.emplace_back(x, 36 + 5 * std::sin(x / 27.0 + 1.3));
  }
  c.Draw(Intersect(Polyline(wave1, 1.6), band), Rgb{120, 220, 235}, 0.45);
  c.Draw(Intersect(Polyline(wave2, 1.1), band), kWhite, 0.25);
  // The recorder emblem: body, lens and recording light.
  c.Draw(Box(556, 9, 632, 45, 7), Rgb{8, 30, 64}, 0.35);
  c.Draw(Box(554, 7, 630, 43, 7), Rgb{246, 249, 252});
  c.Draw(Box(566, 3, 586, 9, 2), Rgb{246, 249, 252});
  c.Draw(Circle(580, 25, 12.5), kBrandDark);
  c.Draw(Circle(580, 25, 8.5), Rgb{0, 132, 160});
  c.Draw(Circle(580, 25, 4), Rgb{10, 40, 80});
  c.Draw(Circle(577, 22, 2), kWhite, 0.85);
  c.Draw(Circle(614, 17, 4.2), Rgb{222, 45, 45});
  c.Draw(Box(604, 28, 622, 31, 1.5), Rgb{170, 180, 195});
  c.Draw(Box(604, 34, 622, 37, 1.5), Rgb{170, 180, 195});
  return c;
}

// ---------------------------------------------------------------------------
// Small pictures.
Canvas MessageInfo() {
  Canvas c(32, 32, kWhite);
  c.Draw(Circle(16, 16, 15), Rgb{33, 118, 199});
  c.Draw(Circle(16, 9.5, 2.3), kWhite);
  c.Draw(Segment(16, 14.5, 16, 24, 3.6), kWhite);
  return c;
}

Canvas WindowIcon() {
  Canvas c(32, 32, kWhite, 0.0);
  c.Draw(Box(1, 1, 31, 31, 6), [](double x, double y) { return Mix(kBrand, kTeal, (x + y) / 64); });
  c.Draw(Box(5, 10, 27, 26, 3), kWhite);
  c.Draw(Circle(14, 18, 6), kBrandDark);
  c.Draw(Circle(14, 18, 3), Rgb{0, 150, 180});
  c.Draw(Circle(23, 14, 2.2), Rgb{222, 45, 45});
  return c;
}

// ---------------------------------------------------------------------------
// Week grid pictures. Kinds 0 single, 1 start, 2 middle, 3 end; the bar runs
// from x 4 to 96 and is cut by the cell edges where the task goes on.
enum SlotKind { kSingle, kStart, kMiddle, kEnd };

Canvas Slot(int height, int kind, bool select, bool edge) {
  Canvas c(100, height, kWhite);
  c.Fill([=](double x, double y) {
    if (y < 1) return edge ? kBlockLine : Rgb{238, 240, 243};
    if (x >= 99) return kGridLine;
    return kWhite;
  });
  if (kind < 0) return c;
  const double inset = height >= 60 ? 3 : 2;
  const double radius = height >= 60 ? 6 : 4;
  const double top = (kind == kSingle || kind == kStart) ? inset : -radius - 2;
  const double bottom = (kind == kSingle || kind == kEnd) ? height - inset : height + radius + 2;
  const Rgb base = select ? kTaskSelect : kTask;
  // Flat, so the trigger icons drawn over it match at their corners.
  c.Draw(Box(4, top, 96, bottom, radius), base);
  if (kind == kSingle || kind == kStart) {
    c.Draw(Intersect(Box(4, top, 96, bottom, radius), Box(0, top, 100, top + 1)), kWhite, 0.35);
  }
  return c;
}

// Trigger glyphs on a w x h badge. Voice: a source with sound waves;
// vibration: a zigzag; motion: two chevrons; PIR: a warm spot with rays;
// external in: an arrow into a bar; auxiliary out: an arrow out of a bar.
enum Trigger { kVox, kVib, kMotion, kPir, kExtIn, kExtOut, kTriggerCount };

const Rgb kTriggerColour[kTriggerCount] = {
    {142, 68, 173}, {211, 84, 0}, {39, 150, 86}, {192, 57, 43}, {44, 62, 80}, {22, 140, 120}};

Canvas TriggerIcon(Trigger trigger, int w, int h, Rgb background) {
  Canvas c(w, h, background);
  c.Draw(Box(0, 0, w, h, 2.2), kTriggerColour[trigger]);
  const double s = std::min(w, h) * 0.9;  // glyph box
  const double ox = (w - s) / 2, oy = (h - s) / 2;
  auto X = [&](double u) { return ox + u * s; };
  auto Y = [&](double v) { return oy + v * s; };
  const double t = std::max(1.15, 0.12 * s);
  switch (trigger) {
    case kVox:
      c.Draw(Circle(X(0.28), Y(0.5), 0.13 * s + 0.3), kWhite);
      c.Draw(Arc(X(0.28), Y(0.5), 0.3 * s, t, -0.8, 0.8), kWhite);
      c.Draw(Arc(X(0.28), Y(0.5), 0.55 * s, t, -0.7, 0.7), kWhite);
      break;
    case kVib:
      c.Draw(Polyline({{X(0.08), Y(0.5)}, {X(0.28), Y(0.2)}, {X(0.5), Y(0.8)}, {X(0.72), Y(0.2)}, {X(0.92), Y(0.5)}}, t),
             kWhite);
      break;
    case kMotion:
      c.Draw(Polyline({{X(0.15), Y(0.2)}, {X(0.45), Y(0.5)}, {X(0.15), Y(0.8)}}, t), kWhite);
      c.Draw(Polyline({{X(0.5), Y(0.2)}, {X(0.8), Y(0.5)}, {X(0.5), Y(0.8)}}, t), kWhite);
      break;
    case kPir:
      c.Draw(Circle(X(0.5), Y(0.5), 0.15 * s + 0.2), kWhite);
      c.Draw(Arc(X(0.5), Y(0.5), 0.36 * s, t, -0.85, 0.85), kWhite);
      c.Draw(Arc(X(0.5), Y(0.5), 0.36 * s, t, kPi - 0.85, kPi + 0.85), kWhite);
      break;
    case kExtIn:
      c.Draw(Segment(X(0.85), Y(0.15), X(0.85), Y(0.85), t), kWhite);
      c.Draw(Segment(X(0.1), Y(0.5), X(0.5), Y(0.5), t), kWhite);
      c.Draw(Polygon({{X(0.72), Y(0.5)}, {X(0.42), Y(0.22)}, {X(0.42), Y(0.78)}}), kWhite);
      break;
    case kExtOut:
      c.Draw(Segment(X(0.15), Y(0.15), X(0.15), Y(0.85), t), kWhite);
      c.Draw(Segment(X(0.3), Y(0.5), X(0.65), Y(0.5), t), kWhite);
      c.Draw(Polygon({{X(0.92), Y(0.5)}, {X(0.6), Y(0.22)}, {X(0.6), Y(0.78)}}), kWhite);
      break;
    case kTriggerCount:
      break;
  }
  return c;
}

Canvas LegendTask() {
  Canvas c(95, 35, kLegendBg);
  c.Draw(Box(2, 3, 93, 32, 6), kTask);
  c.Draw(Intersect(Box(2, 3, 93, 32, 6), Box(0, 3, 95, 4)), kWhite, 0.35);
  return c;
}

Canvas TimeColumn() {
  Canvas c(80, 480, kWhite);
  c.Fill([](double x, double y) {
    const int iy = static_cast<int>(y);
    if (x >= 79) return kBlockLine;
    if (iy > 0 && iy % 60 == 0) return kBlockLine;
    if (iy % 20 == 0 && x >= 74) return kGridLine;
    return kWhite;
  });
  return c;
}

// ---------------------------------------------------------------------------
// Output.
struct Item {
  std::string name;
  Canvas canvas;
};

std::vector<Item> AllPictures() {
  std::vector<Item> items;
  auto add = [&](std::string name, Canvas c) { items.push_back({std::move(name), std::move(c)}); };

  add("IDR_BANNER", Banner());
  add("IDR_MAINFRAME", WindowIcon());
  add("IDR_MBINFO", MessageInfo());
  {
    Canvas line(1, 1, {230, 231, 232});
    add("IDR_LINE", line);
  }

  // Page frame.
  {
    Canvas top = Strip(780);
    add("IDR_PAGE_BORDER_TOP", top);
    Canvas left(15, 100, kPanelGrey), right(15, 100, kPanelGrey), bottom(100, 15, kPanelGrey);
    Canvas bottomLeft(15, 15, kPanelGrey), bottomRight(15, 15, kPanelGrey);
    for (int y = 0; y < 100; ++y) {
      for (int x = 0; x < 15; ++x) {
        left.Set(x, y, FrameColour(13 - x));
        right.Set(x, y, FrameColour(x - 1));
      }
    }
    for (int y = 0; y < 15; ++y) {
      for (int x = 0; x < 100; ++x) bottom.Set(x, y, FrameColour(y - 1));
      for (int x = 0; x < 15; ++x) {
        bottomLeft.Set(x, y, FrameColour(std::max(13 - x, y - 1)));
        bottomRight.Set(x, y, FrameColour(std::max(x - 1, y - 1)));
      }
    }
    add("IDR_PAGE_BORDER_LEFT", left);
    add("IDR_PAGE_BORDER_RIGHT", right);
    add("IDR_PAGE_BORDER_BOTTOM", bottom);
    add("IDR_PAGE_BORDER_BOTTOM_LEFT", bottomLeft);
    add("IDR_PAGE_BORDER_BOTTOM_RIGHT", bottomRight);
  }

  // Tabs.
  struct TabArt {
    const char* name;
    void (*icon)(Canvas&, Rgb, Rgb);
  };
  const TabArt tabs[] = {{"TIME", TabClock}, {"SETTINGS", TabGear}, {"OPTION", TabSliders}, {"VID_FOLDER", TabFolder}};
  const std::pair<const char*, TabLook> looks[] = {
      {"OUT", TabLook::kOut}, {"OVER", TabLook::kOver}, {"DOWN", TabLook::kDown}};
  for (const auto& tab : tabs) {
    for (const auto& look : looks) {
      add(std::string("IDR_TAB_") + tab.name + "_" + look.first, Tab(look.second, tab.icon));
    }
  }

  for (const char* kind : {"CONNECTED", "DISCONNECTED", "WARNING", "TICK"}) {
    add(std::string("IDR_STATUS_") + kind, Status(kind));
  }
  for (const auto& look : looks) add(std::string("IDR_SYNC_") + look.first, Sync(look.second));
  for (const auto& look : looks) {
    add(std::string("IDR_SCHEDULE_BUTTON_TICK_") + look.first, ScheduleButton(true, look.second));
    add(std::string("IDR_SCHEDULE_BUTTON_CROSS_") + look.first, ScheduleButton(false, look.second));
  }

  // Week grid: 3-hour cells (100 x 60) and hourly cells (100 x 20) in an
  // edge form (first hour of a 3-hour block) and a centre form.
  const char* kinds[] = {"SINGLE", "START", "MIDDLE", "END"};
  for (int k = 0; k < 4; ++k) {
    add(std::string("IDR_SCHEDULE_I_SLOT_") + kinds[k], Slot(60, k, false, true));
    add(std::string("IDR_SCHEDULE_I_SLOT_") + kinds[k] + "_SELECT", Slot(60, k, true, true));
    for (int edge = 0; edge < 2; ++edge) {
      const char* form = edge ? "_EDGE" : "_CENTER";
      add(std::string("IDR_SCHEDULE_II_SLOT_") + kinds[k] + form, Slot(20, k, false, edge));
      add(std::string("IDR_SCHEDULE_II_SLOT_") + kinds[k] + "_SELECT" + form, Slot(20, k, true, edge));
    }
  }
  add("IDR_SCHEDULE_I_SLOT_EMPTY", Slot(60, -1, false, true));
  add("IDR_SCHEDULE_II_SLOT_EMPTY_EDGE", Slot(20, -1, false, true));
  add("IDR_SCHEDULE_II_SLOT_EMPTY_CENTER", Slot(20, -1, false, false));

  // Trigger icons: 11 x 11 on the 3-hour and hourly grids, 9 x 11 (the _V2
  // set) on the grid with external trigger in and auxiliary out; each in
  // the task's colour, the task's selected colour and the legend's colour.
  const char* triggers[kTriggerCount] = {"VOX", "VIB", "MOTION", "PIR", "EXT_IN", "EXT_OUT"};
  for (int t = 0; t < kTriggerCount; ++t) {
    const Trigger trigger = static_cast<Trigger>(t);
    const std::string name = triggers[t];
    if (t < kExtIn) {
      add("IDR_SCHEDULE_SLOT_CFG_" + name, TriggerIcon(trigger, 11, 11, kTask));
      add("IDR_SCHEDULE_SLOT_CFG_" + name + "_SELECT", TriggerIcon(trigger, 11, 11, kTaskSelect));
      add("IDR_SCHEDULE_REMARK_" + name, TriggerIcon(trigger, 11, 11, kLegendBg));
    }
    add("IDR_SCHEDULE_SLOT_CFG_" + name + "_V2", TriggerIcon(trigger, 9, 11, kTask));
    add("IDR_SCHEDULE_SLOT_CFG_" + name + "_V2_SELECT", TriggerIcon(trigger, 9, 11, kTaskSelect));
    add("IDR_SCHEDULE_REMARK_" + name + "_V2", TriggerIcon(trigger, 9, 11, kLegendBg));
  }
  add("IDR_SCHEDULE_REMARK_TASK", LegendTask());
  add("IDR_SCHEDULE_TIME_BG", TimeColumn());
  {
    Canvas line(4, 2, kBlockLine);
    add("IDR_SCHEDULE_LINE", line);
  }

  std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.name < b.name; });
  return items;
}

// A picture's pixels as runs: equal pixels (two or more) as one repeated
// pixel, the others literally, at most 128 pixels a run.
std::vector<unsigned char> Runs(const wxImage& image) {
  const size_t channels = image.HasAlpha() ? 4 : 3;
  const size_t count = static_cast<size_t>(image.GetWidth()) * image.GetHeight();
  std::vector<unsigned char> pixels(count * channels);
  for (size_t i = 0; i < count; ++i) {
    std::copy_n(image.GetData() + i * 3, 3, pixels.data() + i * channels);
    if (channels == 4) pixels[i * 4 + 3] = image.GetAlpha()[i];
  }
  const auto same = [&](size_t a, size_t b) {
    return std::equal(pixels.begin() + a * channels, pixels.begin() + (a + 1) * channels,
                      pixels.begin() + b * channels);
  };
  constexpr size_t kLongest = 128;
  std::vector<unsigned char> runs;
  for (size_t i = 0; i < count;) {
    size_t n = 1;
    while (i + n < count && n < kLongest && same(i, i + n)) ++n;
    if (n >= 2) {
      runs.push_back(static_cast<unsigned char>(0x80 + n - 1));
      runs.insert(runs.end(), pixels.begin() + i * channels, pixels.begin() + (i + 1) * channels);
    } else {
      // Literal pixels up to where two equal ones start.
      while (i + n < count && n < kLongest && !(i + n + 1 < count && same(i + n, i + n + 1))) ++n;
      runs.push_back(static_cast<unsigned char>(n - 1));
      runs.insert(runs.end(), pixels.begin() + i * channels, pixels.begin() + (i + n) * channels);
    }
    i += n;
  }
  return runs;
}

bool WriteAll(const std::string& sourcePath, const std::string& pngFolder) {
  const std::vector<Item> items = AllPictures();
  std::string out;
  out += "// Generated by resources/make_artwork.cpp; do not edit.\n";
  out += "#include <cstddef>\n\n#include \"platform/gui/embedded_bitmaps.h\"\n\nnamespace {\n\n";
  std::string table;
  int index = 0;
  for (const auto& item : items) {
    wxMemoryOutputStream stream;
    if (!item.canvas.ToImage().SaveFile(stream, wxBITMAP_TYPE_PNG)) {
      std::fprintf(stderr, "cannot encode %s\n", item.name.c_str());
      return false;
    }
    std::vector<unsigned char> bytes(stream.GetLength());
    stream.CopyTo(bytes.data(), bytes.size());

    const std::string pngPath = pngFolder + "/" + item.name + ".png";
    if (FILE* f = std::fopen(pngPath.c_str(), "wb")) {
      const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
      std::fclose(f);
      if (!ok) return false;
    } else {
      std::fprintf(stderr, "cannot write %s\n", pngPath.c_str());
      return false;
    }

    // The program shows exactly what the PNG file holds: the runs are taken
    // from the file read back, which the toolkit may give as RGB, or RGB with
    // alpha, but never masked.
    wxMemoryInputStream png(bytes.data(), bytes.size());
    wxImage picture;
    if (!picture.LoadFile(png, wxBITMAP_TYPE_PNG) || picture.HasMask()) {
      std::fprintf(stderr, "cannot read back %s\n", item.name.c_str());
      return false;
    }
    const std::vector<unsigned char> runs = Runs(picture);

    char head[96];
    std::snprintf(head, sizeof head, "const unsigned char kData%d[] = {", index);
    out += head;
    for (size_t i = 0; i < runs.size(); ++i) {
      char b[8];
      std::snprintf(b, sizeof b, "%s%u,", i % 20 == 0 ? "\n  " : "", runs[i]);
      out += b;
    }
    out += "\n};\n";
    char row[256];
    std::snprintf(row, sizeof row, "    {\"%s\", kData%d, sizeof kData%d, %d, %d, %s},\n", item.name.c_str(), index,
                  index, picture.GetWidth(), picture.GetHeight(), picture.HasAlpha() ? "true" : "false");
    table += row;
    ++index;
  }
  out += "\n}  // namespace\n\nconst EmbeddedBitmap kEmbeddedBitmaps[] = {\n" + table + "};\n";
  out += "const std::size_t kEmbeddedBitmapCount = sizeof kEmbeddedBitmaps / sizeof kEmbeddedBitmaps[0];\n";

  // Write through a temporary so an interrupted run leaves no half file.
  const std::string tmp = sourcePath + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) {
    std::fprintf(stderr, "cannot write %s\n", tmp.c_str());
    return false;
  }
  const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  if (std::fclose(f) != 0 || !ok) return false;
  return std::rename(tmp.c_str(), sourcePath.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <output.cpp> <png folder>\n", argv[0]);
    return 2;
  }
  wxInitializer init;
  if (!init.IsOk()) {
    std::fprintf(stderr, "cannot initialise the toolkit's base library\n");
    return 1;
  }
  wxImage::AddHandler(new wxPNGHandler);
  return WriteAll(argv[1], argv[2]) ? 0 : 1;
}
