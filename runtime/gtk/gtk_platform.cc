/*
 * Builds the GTK platform: the returned factory prepares GDK and the program name, initialises
 * GTK, and then assembles the loop, windows, menus, tray, notifications and command-set
 * registration into a core::Platform. Helpers read the executable path through /proc and turn the
 * context's default icon into GTK's default window icon.
 */
#include "runtime/gtk/gtk_platform.h"

#include <gtk/gtk.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "runtime/commands/command_sets.h"
#include "runtime/gtk/event_loop.h"
#include "runtime/gtk/notifications.h"
#include "runtime/gtk/tray.h"
#include "runtime/gtk/window.h"

namespace runtime::gtk {

namespace {

Expected<std::string, core::OsError> current_exe() {
  std::vector<char> buffer(4096);
  for (;;) {
    // readlink writes no terminator and truncates silently, so a result that fills the buffer is
    // retried with twice the size: 4096, then 8192, and so on.
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return unexpected(core::os_error_from_errno(errno));
    if (static_cast<std::size_t>(length) < buffer.size())
      return std::string(buffer.data(), static_cast<std::size_t>(length));
    buffer.resize(buffer.size() * 2);
  }
}

void set_default_window_icon(const std::optional<context::IconImage>& icon) {
  if (!icon || icon->width == 0 || icon->height == 0 ||
      icon->rgba.size() != std::size_t{icon->width} * icon->height * 4) {
    return;
  }
  GBytes* pixels = g_bytes_new(icon->rgba.data(), icon->rgba.size());
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon->width),
                                static_cast<int>(icon->height), static_cast<int>(icon->width * 4));
  g_bytes_unref(pixels);
  gtk_window_set_default_icon(pixbuf);
  g_object_unref(pixbuf);
}

}  // namespace

core::PlatformFactory gtk_platform() {
  return []() -> Expected<core::Platform, std::string> {
    // The tray needs an X11 system tray; other displays only as a fallback.
    gdk_set_allowed_backends("x11,*");
    // A program name that is already set is kept; otherwise the executable's base name is used.
    if (!g_get_prgname()) {
      if (auto exe = current_exe()) {
        gchar* name = g_path_get_basename(exe->c_str());
        g_set_prgname(name);
        g_free(name);
      }
    }
    if (!gtk_init_check(nullptr, nullptr)) {
      const char* display = gdk_get_display_arg_name();
      if (!display) display = g_getenv("DISPLAY");
      if (!display || !*display) return unexpected(std::string("cannot open display (DISPLAY is not set)"));
      return unexpected(std::string("cannot open display: ") + display);
    }
    core::Platform platform;
    auto loop = std::make_unique<GtkEventLoop>();
    // The window system takes the loop's queue before the loop is moved into the platform, after
    // which the local pointer is empty.
    platform.windows = std::make_unique<GtkWindowSystem>(loop->queue());
    platform.loop = std::move(loop);
    platform.menus = std::make_unique<GtkMenuSystem>();
    platform.trays = std::make_unique<GtkTraySystem>();
    platform.toasts = std::make_unique<LibnotifyToasts>();
    platform.current_exe = current_exe;
    platform.register_command_sets = [](const core::AppControl& app, bridge::CommandSetRegistry& registry) {
      // The default icon is set when the command sets are registered, so windows created
      // afterwards get it.
      set_default_window_icon(app.context().default_icon);
      return commands::register_builtin_command_sets(app, registry);
    };
    return platform;
  };
}

}  // namespace runtime::gtk
