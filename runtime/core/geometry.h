// Sizes, positions and monitors as the runtime and its backends exchange them.
// Physical values are device pixels; logical values are physical pixels
// divided by a scale factor.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace runtime::core {

struct PhysicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const PhysicalSize&, const PhysicalSize&) = default;
};

struct PhysicalPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const PhysicalPosition&, const PhysicalPosition&) = default;
};

struct LogicalSize {
  double width = 0.0;
  double height = 0.0;
  friend bool operator==(const LogicalSize&, const LogicalSize&) = default;
};

struct PhysicalRect {
  PhysicalPosition position;
  PhysicalSize size;
  friend bool operator==(const PhysicalRect&, const PhysicalRect&) = default;
};

// A point in physical pixels with fractions (cursor positions).
struct PhysicalPoint {
  double x = 0.0;
  double y = 0.0;
  friend bool operator==(const PhysicalPoint&, const PhysicalPoint&) = default;
};

struct Monitor {
  std::optional<std::string> name;
  PhysicalSize size;  // the whole display, not the work area
  PhysicalPosition position;
  PhysicalRect work_area;
  double scale_factor = 1.0;  // DPI / 96; always positive
};

}  // namespace runtime::core
