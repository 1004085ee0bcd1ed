// The program's artwork, drawn at any size: a white square with rounded corners
// carrying two green wave strokes that rise from lower left to upper right.
// render_icon is constexpr so that the embedded 32 x 32 image is computed by the
// compiler; the icon files are rendered at run time by the very same code.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace icons {

struct Rgb {
  std::uint8_t red, green, blue;
};

// The colour of the strokes.
inline constexpr Rgb stroke_green{10, 183, 126};
// A faint line along the square's edge, so it stands out on light backgrounds.
inline constexpr Rgb edge_grey{218, 226, 223};

namespace artwork {

// The drawing in unit coordinates: x to the right, y downwards, the canvas [0, 1]^2.
inline constexpr double square_radius = 0.22;  // corner radius of the white square
inline constexpr double edge_width = 0.008;    // at least one pixel
inline constexpr double stroke_width = 0.105;
inline constexpr double wave_left = 0.19;   // x where the strokes start
inline constexpr double wave_right = 0.81;  // x where they end
inline constexpr double wave_rise = 0.22;   // how much higher the right end is
inline constexpr double wave_amplitude = 0.075;
inline constexpr double wave_centres[2] = {0.375, 0.635};  // y of the strokes' midpoints
inline constexpr int wave_segments = 96;                   // polyline pieces per stroke

inline constexpr double pi = 3.14159265358979323846;

constexpr double clamp01(double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }

// Square root by Newton's method, descending from above; same bits at compile
// time and at run time.
constexpr double sqrt(double x) {
  if (x <= 0.0) return 0.0;
  double y = x > 1.0 ? x : 1.0;
  for (;;) {
    const double next = 0.5 * (y + x / y);
    if (!(next < y)) return y;
    y = next;
  }
}

// Sine by its Taylor series, for arguments in [-2 pi, 2 pi].
constexpr double sin(double x) {
  if (x > pi) x -= 2.0 * pi;
  if (x < -pi) x += 2.0 * pi;
  double term = x;
  double sum = x;
  for (int n = 1; n < 20; ++n) {
    term *= -x * x / (static_cast<double>(2 * n) * static_cast<double>(2 * n + 1));
    sum += term;
  }
  return sum;
}

struct Point {
  double x, y;
};

using Wave = std::array<Point, wave_segments + 1>;

constexpr Wave wave(double centre_y) {
  Wave points{};
  for (int i = 0; i <= wave_segments; ++i) {
    const double t = static_cast<double>(i) / wave_segments;
    points[static_cast<std::size_t>(i)] = {
        wave_left + (wave_right - wave_left) * t,
        centre_y + wave_rise * (0.5 - t) - wave_amplitude * sin(2.0 * pi * t),
    };
  }
  return points;
}

// Squared distance from p to the polyline, or more than reach^2 when p is
// farther than reach. The points are evenly spaced in x, so only the pieces
// within reach of p.x are looked at.
constexpr double distance_squared(const Wave& w, Point p, double reach) {
  const double step = (wave_right - wave_left) / wave_segments;
  const double lo = (p.x - reach - wave_left) / step;
  const double hi = (p.x + reach - wave_left) / step + 1.0;
  const int first = lo < 0.0 ? 0 : static_cast<int>(lo);
  const int last = hi > wave_segments ? wave_segments : (hi < 0.0 ? 0 : static_cast<int>(hi));
  double best = reach * reach * 4.0;
  for (int i = first; i < last; ++i) {
    const Point a = w[static_cast<std::size_t>(i)];
    const Point b = w[static_cast<std::size_t>(i) + 1];
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double t = clamp01(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy));
    const double ex = p.x - (a.x + t * dx);
    const double ey = p.y - (a.y + t * dy);
    const double d = ex * ex + ey * ey;
    if (d < best) best = d;
  }
  return best;
}

// Signed distance to the rounded square filling the canvas (negative inside).
constexpr double square_distance(Point p) {
  const double inner = 0.5 - square_radius;
  double qx = (p.x < 0.5 ? 0.5 - p.x : p.x - 0.5) - inner;
  double qy = (p.y < 0.5 ? 0.5 - p.y : p.y - 0.5) - inner;
  const double outside = sqrt((qx > 0 ? qx * qx : 0.0) + (qy > 0 ? qy * qy : 0.0));
  const double inside = qx > qy ? (qx < 0 ? qx : 0.0) : (qy < 0 ? qy : 0.0);
  return outside + inside - square_radius;
}

constexpr std::uint8_t to_byte(double v) { return static_cast<std::uint8_t>(clamp01(v) * 255.0 + 0.5); }

// The channel: white over the edge grey by the share inner, then the stroke
// green over that by the share ink.
constexpr std::uint8_t paint(std::uint8_t edge, std::uint8_t stroke, double inner, double ink) {
  const double base = edge + (255.0 - edge) * inner;
  return static_cast<std::uint8_t>(base + (stroke - base) * ink + 0.5);
}

}  // namespace artwork

// Renders the artwork at size x size pixels into rgba (size * size * 4 bytes):
// 8 bits per channel, red green blue alpha, straight alpha, rows top to bottom.
// Edges are antialiased by the distance of each pixel centre to the shape.
constexpr void render_icon(std::uint32_t size, std::span<std::uint8_t> rgba) {
  using namespace artwork;
  const double n = static_cast<double>(size);
  const Wave waves[2] = {wave(wave_centres[0]), wave(wave_centres[1])};
  const double half_width = stroke_width * n / 2.0;  // in pixels
  const double reach = (half_width + 1.0) / n;       // farther than this, no ink
  const double edge = edge_width * n > 1.0 ? edge_width * n : 1.0;
  std::size_t o = 0;
  for (std::uint32_t y = 0; y < size; ++y) {
    for (std::uint32_t x = 0; x < size; ++x) {
      const Point p{(static_cast<double>(x) + 0.5) / n, (static_cast<double>(y) + 0.5) / n};
      const double outline = square_distance(p) * n;  // in pixels, negative inside
      const double alpha = clamp01(0.5 - outline);
      const double inner = clamp01(0.5 - outline - edge);
      double ink = 0.0;
      for (const Wave& w : waves) {
        const double d2 = distance_squared(w, p, reach);
        if (d2 >= reach * reach) continue;
        const double cover = clamp01(half_width + 0.5 - sqrt(d2) * n);
        if (cover > ink) ink = cover;
      }
      rgba[o++] = paint(edge_grey.red, stroke_green.red, inner, ink);
      rgba[o++] = paint(edge_grey.green, stroke_green.green, inner, ink);
      rgba[o++] = paint(edge_grey.blue, stroke_green.blue, inner, ink);
      rgba[o++] = to_byte(alpha);
    }
  }
}

template <std::uint32_t Size>
constexpr std::array<std::uint8_t, std::size_t{Size} * Size * 4> render_icon_array() {
  std::array<std::uint8_t, std::size_t{Size} * Size * 4> rgba{};
  render_icon(Size, rgba);
  return rgba;
}

}  // namespace icons
