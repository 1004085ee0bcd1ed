// Windows: a GtkWindow per window settings, holding one web view, with the
// window operations and read-only queries in physical pixels (GDK's
// application pixels times the scale factor), and the close request, focus,
// move, resize and destruction reported to the window-event sink. A close
// request that a hook refuses leaves the window as it is.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/core/window.h"
#include "runtime/core/window_queries.h"
#include "runtime/gtk/event_loop.h"

namespace runtime::gtk {

// What the runtime reports of a monitor, in physical pixels.
core::Monitor monitor_record(GdkMonitor* monitor);

class GtkNativeWindow : public core::NativeWindow, public core::NativeWindowQueries {
 public:
  GtkNativeWindow(const core::WindowRequest& request, GtkWidget* content);
  ~GtkNativeWindow() override;
  GtkNativeWindow(const GtkNativeWindow&) = delete;
  GtkNativeWindow& operator=(const GtkNativeWindow&) = delete;

  Expected<std::optional<core::Monitor>, std::string> current_monitor() const override;
  Expected<core::PhysicalSize, std::string> outer_size() const override;
  Status set_size(core::LogicalSize size) override;
  Status center() override;
  Status unminimize() override;
  Status show() override;
  Status set_focus() override;
  Status hide() override;

  Expected<core::WindowFacts, std::string> facts() const override;
  Expected<std::vector<core::Monitor>, std::string> available_monitors() const override;
  Expected<std::optional<core::Monitor>, std::string> primary_monitor() const override;
  Expected<core::PhysicalPoint, std::string> cursor_position() const override;

  struct Parts;

 private:
  GdkMonitor* monitor() const;
  // The content size that the window has or will take, in GDK pixels.
  void content_size(int& width, int& height) const;

  GtkWindow* window_;
  std::shared_ptr<Parts> parts_;
  std::vector<gulong> handlers_;
};

class GtkWindowSystem : public core::WindowSystem {
 public:
  explicit GtkWindowSystem(std::shared_ptr<LoopQueue> queue) : queue_(std::move(queue)) {}
  Expected<core::CreatedWindow, std::string> create_window(const core::WindowRequest& request) override;

 private:
  std::shared_ptr<LoopQueue> queue_;
};

}  // namespace runtime::gtk
