/*
 * Builds a GtkWindow around a given content widget from the window settings, reports its close
 * requests, focus changes, moves, resizes and destruction to the window-event sink, and answers
 * size, position, monitor and state queries in physical pixels. The window object and each signal
 * handler hold separate heap copies of one shared pointer to Parts, so a running handler keeps
 * that record alive even if the window object is deleted meanwhile. The destructor clears alive
 * before disconnecting. Once the destroy signal has set destroyed, every method except the monitor
 * lists and the cursor lookup returns an error. create_window makes the web view first, hands its
 * widget to the window, then loads the page and shows the window if asked.
 */
#include "runtime/gtk/window.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>
#include <utility>
#include <variant>

#include "runtime/gtk/webview.h"

namespace runtime::gtk {

// What the signal handlers need; they hold it while they run.
struct GtkNativeWindow::Parts {
  std::string label;
  // Holds the address of the request's sink, which therefore must outlive this window.
  core::WindowEventSink* sink = nullptr;
  // The destructor clears this first, so a handler still on the stack reports nothing further.
  bool alive = true;
  // Set by the destroy signal. The destructor then does not destroy the widget again, and the
  // operations return window_gone_text.
  bool destroyed = false;
  bool maximizable = true;
  bool minimizable = true;
  // set_size sets this on a mapped window and the next configure event clears it, so content_size
  // reports the requested size before GTK has applied it.
  std::optional<std::pair<int, int>> pending_size;  // asked for, not yet configured
  // Starts all zero, so the first configure event with a nonzero position or size reports moved or
  // resized.
  GdkRectangle last_configure{0, 0, 0, 0};
};

namespace {

using Parts = GtkNativeWindow::Parts;
using core::Monitor;
using core::PhysicalPosition;
using core::PhysicalSize;

constexpr std::string_view window_gone_text = "the window has been destroyed";

// Negative lengths clamp to zero before scaling: -5 at scale 2 gives 0, while 800 at scale 2 gives
// 1600.
std::uint32_t physical_length(int length, int scale) {
  return static_cast<std::uint32_t>(std::max(0, length) * scale);
}

PhysicalSize physical_size(int width, int height, int scale) {
  return {physical_length(width, scale), physical_length(height, scale)};
}

// Positions keep their sign: (-100, 20) at scale 2 gives (-200, 40).
PhysicalPosition physical_position(int x, int y, int scale) { return {x * scale, y * scale}; }

// Rounds to whole physical pixels first, then back to GDK pixels. For 100.4 at scale 2 that gives
// 201 physical, then 100.5, which lround takes to 101. At scale 1 this is plain rounding.
int gdk_length(double logical, int scale) {
  const double physical = std::round(logical * scale);
  return static_cast<int>(std::lround(physical / scale));
}

// Copies the shared pointer out of the connection data, so the handler holds its own reference
// while it runs.
std::shared_ptr<Parts> parts_of(gpointer data) { return *static_cast<std::shared_ptr<Parts>*>(data); }

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  const auto parts = parts_of(data);
  if (!parts->alive) return FALSE;
  // FALSE lets GTK go on to destroy the window. TRUE, returned when the sink refuses, stops that
  // and leaves the window as it is.
  return parts->sink->close_requested(parts->label) ? FALSE : TRUE;
}

void on_destroy(GtkWidget*, gpointer data) {
  const auto parts = parts_of(data);
  // Reports the destruction once and only while the owner exists.
  if (!parts->alive || parts->destroyed) return;
  parts->destroyed = true;
  parts->sink->window_event(parts->label, core::WindowEvent::Kind::destroyed);
}

gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
  const auto parts = parts_of(data);
  if (parts->alive) parts->sink->window_event(parts->label, core::WindowEvent::Kind::focused);
  // FALSE lets any other handlers of the event run too.
  return FALSE;
}

gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
  const auto parts = parts_of(data);
  if (parts->alive) parts->sink->window_event(parts->label, core::WindowEvent::Kind::unfocused);
  return FALSE;
}

gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
  const auto parts = parts_of(data);
  if (!parts->alive) return FALSE;
  // A configure event means GTK has applied any requested size, so content_size reads the real
  // size again.
  parts->pending_size.reset();
  const GdkRectangle before = parts->last_configure;
  parts->last_configure = {event->x, event->y, event->width, event->height};
  // Compares against the previous event, so a pure resize reports only resized.
  if (before.x != event->x || before.y != event->y) {
    parts->sink->window_event(parts->label, core::WindowEvent::Kind::moved);
  }
  // alive is checked again because the moved report runs sink code, which may have deleted the
  // window object. parts stays valid through the local copy.
  if (parts->alive && (before.width != event->width || before.height != event->height)) {
    parts->sink->window_event(parts->label, core::WindowEvent::Kind::resized);
  }
  return FALSE;
}

void on_realize(GtkWidget* widget, gpointer data) {
  const auto parts = parts_of(data);
  // When both are allowed, the window manager defaults stay untouched.
  if (parts->maximizable && parts->minimizable) return;
  int functions = GDK_FUNC_ALL;
  // With only maximizable false, the mask is GDK_FUNC_ALL | GDK_FUNC_MAXIMIZE, which means every
  // function but maximize.
  if (!parts->maximizable) functions |= GDK_FUNC_MAXIMIZE;
  if (!parts->minimizable) functions |= GDK_FUNC_MINIMIZE;
  // With GDK_FUNC_ALL set, the other flags name the functions left out.
  gdk_window_set_functions(gtk_widget_get_window(widget), static_cast<GdkWMFunction>(functions));
}

// Destroy notifier for a connection. It frees that handler's heap copy of the shared pointer when
// the handler is disconnected or the window is finalized.
void free_parts(gpointer data, GClosure*) { delete static_cast<std::shared_ptr<Parts>*>(data); }

template <class Handler>
gulong connect(gpointer instance, const char* signal, Handler handler, const std::shared_ptr<Parts>& parts) {
  return g_signal_connect_data(instance, signal, G_CALLBACK(handler), new std::shared_ptr<Parts>(parts),
                               free_parts, GConnectFlags{});
}

// Case-insensitive substring test: "Adwaita-Dark" counts as dark, and a null name does not.
bool name_says_dark(const char* theme_name) {
  if (!theme_name) return false;
  std::string lower(theme_name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.find("dark") != std::string::npos;
}

}  // namespace

Monitor monitor_record(GdkMonitor* monitor) {
  Monitor record;
  // A null model leaves the name at the record's default.
  if (const char* model = gdk_monitor_get_model(monitor)) record.name = model;
  const int scale = gdk_monitor_get_scale_factor(monitor);
  GdkRectangle geometry;
  gdk_monitor_get_geometry(monitor, &geometry);
  GdkRectangle work_area;
  gdk_monitor_get_workarea(monitor, &work_area);
  record.size = physical_size(geometry.width, geometry.height, scale);
  record.position = physical_position(geometry.x, geometry.y, scale);
  record.work_area = {physical_position(work_area.x, work_area.y, scale),
                      physical_size(work_area.width, work_area.height, scale)};
  // A scale that is not positive is reported as 1.0.
  record.scale_factor = scale > 0 ? static_cast<double>(scale) : 1.0;
  return record;
}

// g_object_ref_sink gives this object its own reference. window_ therefore stays a valid pointer
// after the widget is destroyed, until the destructor's g_object_unref.
GtkNativeWindow::GtkNativeWindow(const core::WindowRequest& request, GtkWidget* content)
    : window_(GTK_WINDOW(g_object_ref_sink(gtk_window_new(GTK_WINDOW_TOPLEVEL)))),
      parts_(std::make_shared<Parts>()) {
  const auto& settings = request.settings;
  parts_->label = settings.label;
  parts_->sink = &request.events;
  parts_->maximizable = settings.maximizable;
  parts_->minimizable = settings.minimizable;

  gtk_window_set_title(window_, settings.title.c_str());
  // At scale 1, gdk_length just rounds, so a width of 800.6 gives 801.
  gtk_window_set_default_size(window_, gdk_length(settings.width, 1), gdk_length(settings.height, 1));
  GdkGeometry hints{};
  int hint_mask = 0;
  if (settings.min_width || settings.min_height) {
    // If only one minimum is set, the other is 0. An unset maximum becomes G_MAXINT, so only the
    // given bound limits the window.
    hints.min_width = settings.min_width ? gdk_length(*settings.min_width, 1) : 0;
    hints.min_height = settings.min_height ? gdk_length(*settings.min_height, 1) : 0;
    hint_mask |= GDK_HINT_MIN_SIZE;
  }
  if (settings.max_width || settings.max_height) {
    hints.max_width = settings.max_width ? gdk_length(*settings.max_width, 1) : G_MAXINT;
    hints.max_height = settings.max_height ? gdk_length(*settings.max_height, 1) : G_MAXINT;
    hint_mask |= GDK_HINT_MAX_SIZE;
  }
  if (hint_mask != 0)
    gtk_window_set_geometry_hints(window_, nullptr, &hints, static_cast<GdkWindowHints>(hint_mask));
  gtk_window_set_resizable(window_, settings.resizable);
  gtk_window_set_decorated(window_, settings.decorations);
  gtk_window_set_deletable(window_, settings.closable);
  gtk_window_set_keep_above(window_, settings.always_on_top);
  gtk_window_set_keep_below(window_, settings.always_on_bottom);
  gtk_window_set_skip_taskbar_hint(window_, settings.skip_taskbar);
  gtk_window_set_accept_focus(window_, settings.focusable);
  gtk_window_set_focus_on_map(window_, settings.focus);
  if (settings.visible_on_all_workspaces) gtk_window_stick(window_);
  if (settings.maximized) gtk_window_maximize(window_);
  if (settings.fullscreen) gtk_window_fullscreen(window_);
  // A position applies only when both coordinates are given. Otherwise the window is centered if
  // the settings ask for it.
  if (settings.x && settings.y) {
    gtk_window_move(window_, gdk_length(*settings.x, 1), gdk_length(*settings.y, 1));
  } else if (settings.center) {
    gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  }

  gtk_container_add(GTK_CONTAINER(window_), content);
  // Only the content is shown here. The window itself waits for show(), which create_window calls
  // when the settings ask.
  gtk_widget_show(content);

  handlers_.push_back(connect(window_, "delete-event", on_delete, parts_));
  handlers_.push_back(connect(window_, "destroy", on_destroy, parts_));
  handlers_.push_back(connect(window_, "focus-in-event", on_focus_in, parts_));
  handlers_.push_back(connect(window_, "focus-out-event", on_focus_out, parts_));
  handlers_.push_back(connect(window_, "configure-event", on_configure, parts_));
  // This connection must come before the gtk_widget_realize call below, or the maximize and
  // minimize limits would never be applied.
  handlers_.push_back(connect(window_, "realize", on_realize, parts_));
  // Realized at once, so that a hidden window has a monitor and a frame size.
  gtk_widget_realize(GTK_WIDGET(window_));
}

GtkNativeWindow::~GtkNativeWindow() {
  parts_->alive = false;
  // Each disconnect runs free_parts for its handler. Disconnecting before destroying also keeps
  // the destroy below from reaching the sink.
  for (const gulong handler : handlers_) g_signal_handler_disconnect(window_, handler);
  // A window already destroyed through the destroy signal is not destroyed twice.
  if (!parts_->destroyed) gtk_widget_destroy(GTK_WIDGET(window_));
  // Drops the reference taken by g_object_ref_sink in the constructor.
  g_object_unref(window_);
}

GdkMonitor* GtkNativeWindow::monitor() const {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  // The constructor realizes the window, so a GdkWindow normally exists. The window position is
  // only the fallback.
  if (GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(window_))) {
    return gdk_display_get_monitor_at_window(display, window);
  }
  int x = 0;
  int y = 0;
  gtk_window_get_position(window_, &x, &y);
  return gdk_display_get_monitor_at_point(display, x, y);
}

void GtkNativeWindow::content_size(int& width, int& height) const {
  // A size still pending from set_size wins until a configure event clears it, so a read right
  // after set_size gives the new size.
  if (parts_->pending_size) {
    width = parts_->pending_size->first;
    height = parts_->pending_size->second;
    return;
  }
  gtk_window_get_size(window_, &width, &height);
}

Expected<std::optional<Monitor>, std::string> GtkNativeWindow::current_monitor() const {
  if (parts_->destroyed) return unexpected(std::string(window_gone_text));
  GdkMonitor* found = monitor();
  if (!found) return std::optional<Monitor>();
  return std::optional<Monitor>(monitor_record(found));
}

Expected<PhysicalSize, std::string> GtkNativeWindow::outer_size() const {
  if (parts_->destroyed) return unexpected(std::string(window_gone_text));
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
  int width = 0;
  int height = 0;
  content_size(width, height);
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(window_));
  // Frame extras are added only on a mapped window. Content of 800 by 600, frame extents of 802 by
  // 637 and a GdkWindow of 800 by 600 give 802 by 637, or 1604 by 1274 at scale 2.
  if (window && gtk_widget_get_mapped(GTK_WIDGET(window_))) {
    GdkRectangle frame;
    gdk_window_get_frame_extents(window, &frame);
    width += frame.width - gdk_window_get_width(window);
    height += frame.height - gdk_window_get_height(window);
  }
  return physical_size(width, height, scale);
}

Status GtkNativeWindow::set_size(core::LogicalSize size) {
  if (parts_->destroyed) return unexpected(std::string(window_gone_text));
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
  // The size is clamped to at least one GDK pixel, so 0.2 at scale 1 still asks for 1.
  const int width = std::max(1, gdk_length(size.width, scale));
  const int height = std::max(1, gdk_length(size.height, scale));
  gtk_window_resize(window_, width, height);
  // Only a mapped window records the pending size.
  if (gtk_widget_get_mapped(GTK_WIDGET(window_))) parts_->pending_size = std::make_pair(width, height);
  return {};
}

Status GtkNativeWindow::center() {
  if (parts_->destroyed) return unexpected(std::string(window_gone_text));
  GdkMonitor* found = monitor();
  if (!found) return unexpected(std::string("the window is on no monitor"));
  GdkRectangle area;
  gdk_monitor_get_workarea(found, &area);
  int width = 0;
  int height = 0;
  content_size(width, height);
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(window_));
  if (window && gtk_widget_get_mapped(GTK_WIDGET(window_))) {
    GdkRectangle frame;
    gdk_window_get_frame_extents(window, &frame);
    width += frame.width - gdk_window_get_width(window);
    height += frame.height - gdk_window_get_height(window);
  }
  // Centers the outer size in the work area with integer division. A work area at x 0, 1920 wide,
  // with an outer width of 802 gives x 559. A window wider than the area starts left of the area.
  gtk_window_move(window_, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
  return {};
}

Status GtkNativeWindow::unminimize() {
  if (parts_->destroyed) return unexpected(std::string(window_gone_text));
  gtk_window_deiconify(window_);
  return {};
}

Status GtkNativeWindow::show() {
  if (parts_->destroyed) return unexpected(std::string(window_gone_text));
  gtk_widget_show(GTK_WIDGET(window_));
  return {};
}

Status GtkNativeWindow::set_focus() {
  if (parts_->destroyed) return unexpected(std::string(window_gone_text));
  gtk_window_present(window_);
  return {};
}

Status GtkNativeWindow::hide() {
  if (parts_->destroyed) return unexpected(std::string(window_gone_text));
  gtk_widget_hide(GTK_WIDGET(window_));
  return {};
}

Expected<core::WindowFacts, std::string> GtkNativeWindow::facts() const {
  if (parts_->destroyed) return unexpected(std::string(window_gone_text));
  GtkWidget* widget = GTK_WIDGET(window_);
  const int scale = gtk_widget_get_scale_factor(widget);
  GdkWindow* window = gtk_widget_get_window(widget);
  // Without a GdkWindow the state is empty, so minimized, fullscreen and always_on_top read false.
  const GdkWindowState state = window ? gdk_window_get_state(window) : GdkWindowState{};
  core::WindowFacts facts;
  if (const char* title = gtk_window_get_title(window_)) facts.title = title;
  facts.visible = gtk_widget_get_visible(widget);
  facts.focused = gtk_window_is_active(window_);
  facts.minimized = (state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  facts.maximized = gtk_window_is_maximized(window_);
  facts.fullscreen = (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  facts.decorated = gtk_window_get_decorated(window_);
  facts.resizable = gtk_window_get_resizable(window_);
  facts.closable = gtk_window_get_deletable(window_);
  facts.maximizable = parts_->maximizable;
  facts.minimizable = parts_->minimizable;
  facts.always_on_top = (state & GDK_WINDOW_STATE_ABOVE) != 0;
  facts.enabled = gtk_widget_get_sensitive(widget);
  int width = 0;
  int height = 0;
  // inner_size follows content_size, so it includes a size still pending from set_size.
  content_size(width, height);
  facts.inner_size = physical_size(width, height, scale);
  if (auto outer = outer_size()) facts.outer_size = *outer;
  int x = 0;
  int y = 0;
  gtk_window_get_position(window_, &x, &y);
  facts.outer_position = physical_position(x, y, scale);
  // An unmapped window reports one position for both outer and inner. A mapped one takes the frame
  // corner and the content origin from GDK.
  facts.inner_position = facts.outer_position;
  if (window && gtk_widget_get_mapped(widget)) {
    GdkRectangle frame;
    gdk_window_get_frame_extents(window, &frame);
    facts.outer_position = physical_position(frame.x, frame.y, scale);
    gdk_window_get_origin(window, &x, &y);
    facts.inner_position = physical_position(x, y, scale);
  }
  facts.scale_factor = static_cast<double>(scale);
  gboolean prefer_dark = FALSE;
  char* theme_name = nullptr;
  // g_object_get returns a copy of the theme name, which is freed below.
  g_object_get(gtk_widget_get_settings(widget), "gtk-application-prefer-dark-theme", &prefer_dark,
               "gtk-theme-name", &theme_name, nullptr);
  // Dark when the application prefers a dark theme or the theme name contains "dark".
  facts.theme = prefer_dark || name_says_dark(theme_name) ? context::Theme::dark : context::Theme::light;
  g_free(theme_name);
  return facts;
}

// Unlike the operations above, this method does not check destroyed.
Expected<std::vector<Monitor>, std::string> GtkNativeWindow::available_monitors() const {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  std::vector<Monitor> monitors;
  const int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    // Null monitors are skipped, so the list can be shorter than count.
    if (GdkMonitor* monitor = gdk_display_get_monitor(display, i))
      monitors.push_back(monitor_record(monitor));
  }
  return monitors;
}

Expected<std::optional<Monitor>, std::string> GtkNativeWindow::primary_monitor() const {
  GdkMonitor* monitor = gdk_display_get_primary_monitor(gtk_widget_get_display(GTK_WIDGET(window_)));
  // Having no primary monitor is an empty result, not an error.
  if (!monitor) return std::optional<Monitor>();
  return std::optional<Monitor>(monitor_record(monitor));
}

Expected<core::PhysicalPoint, std::string> GtkNativeWindow::cursor_position() const {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  GdkSeat* seat = gdk_display_get_default_seat(display);
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return unexpected(std::string("no pointer device"));
  double x = 0;
  double y = 0;
  // The screen position in GDK pixels is scaled by this window's factor, not by that of the
  // monitor under the pointer.
  gdk_device_get_position_double(pointer, nullptr, &x, &y);
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
  return core::PhysicalPoint{x * scale, y * scale};
}

Expected<core::CreatedWindow, std::string> GtkWindowSystem::create_window(
    const core::WindowRequest& request) {
  // The web view comes first because the window takes its widget as content.
  auto webview = std::make_unique<GtkNativeWebView>(request, queue_);
  auto window = std::make_unique<GtkNativeWindow>(request, webview->widget());
  std::string uri = "about:blank";  // this runtime serves no pages of its own
  // Only a url::Url is loaded. Any other kind of settings.url leaves the view on about:blank.
  if (const auto* remote = std::get_if<url::Url>(&request.settings.url)) uri = std::string(remote->href());
  webview->load(uri);
  // The status is ignored because show fails only after the destroy signal, which cannot have
  // arrived yet.
  if (request.settings.visible) (void)window->show();
  return core::CreatedWindow{std::move(window), std::move(webview)};
}

}  // namespace runtime::gtk
