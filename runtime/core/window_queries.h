// Read-only questions about a window, for the window command set: its state
// flags, title, sizes, positions, scale factor and theme, and the monitors it
// can see. A backend answers them by also deriving its native windows from
// NativeWindowQueries; a window without it answers unsupported_text.
// The questions run on the event-loop thread (awaited from elsewhere).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/context/window_settings.h"
#include "runtime/core/geometry.h"
#include "runtime/core/window.h"
#include "runtime/support/expected.h"

namespace runtime::core {

inline constexpr std::string_view unsupported_text = "unsupported on this platform";

struct WindowFacts {
  std::string title;
  bool visible = false;
  bool focused = false;
  bool minimized = false;
  bool maximized = false;
  bool fullscreen = false;
  bool decorated = true;
  bool resizable = true;
  bool closable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool always_on_top = false;
  bool enabled = true;
  PhysicalSize inner_size;
  PhysicalSize outer_size;  // with frame and title bar
  PhysicalPosition inner_position;
  PhysicalPosition outer_position;
  double scale_factor = 1.0;
  context::Theme theme = context::Theme::light;
};

class NativeWindowQueries {
 public:
  virtual ~NativeWindowQueries() = default;
  virtual Expected<WindowFacts, std::string> facts() const = 0;
  virtual Expected<std::vector<Monitor>, std::string> available_monitors() const = 0;
  virtual Expected<std::optional<Monitor>, std::string> primary_monitor() const = 0;
  // The mouse cursor, in physical pixels of the virtual screen.
  virtual Expected<PhysicalPoint, std::string> cursor_position() const = 0;
};

Expected<WindowFacts, std::string> window_facts(const Window& window);
Expected<std::vector<Monitor>, std::string> available_monitors(const Window& window);
Expected<std::optional<Monitor>, std::string> primary_monitor(const Window& window);
Expected<PhysicalPoint, std::string> cursor_position(const Window& window);

}  // namespace runtime::core
