/*
 * Finds the application's windows, tray icon and tray menu by walking GTK's list of toplevels by
 * title or widget type, then reads or drives them. Windows are handled through Xlib attributes and
 * a WM_DELETE_WINDOW client message, menus through item activation, and the web view through
 * WebKit loads and script calls. start() posts a step into the default main context. pump_until()
 * then iterates that context, woken by a 10 ms timeout source, until a condition holds;
 * load_page() and run_script() use it to wait for their asynchronous results while the application
 * keeps handling events. Each lookup walks the toplevel list afresh, so nothing is cached between
 * calls.
 */
#include "runtime/gtk/probe.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <utility>

namespace runtime::gtk::probe {

namespace {

// Keeps the last toplevel whose title matches exactly, not the first, and a window without a title
// never matches; only the list itself is freed afterwards, not the windows in it.
GtkWindow* find_toplevel(std::string_view title) {
  GtkWindow* found = nullptr;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* it = toplevels; it; it = it->next) {
    auto* window = GTK_WINDOW(it->data);
    const char* window_title = gtk_window_get_title(window);
    if (window_title && title == window_title) found = window;
  }
  g_list_free(toplevels);
  return found;
}

// Only a web view that is the window's direct child counts; a web view nested inside a box or
// another container gives null.
WebKitWebView* find_webview(std::string_view title) {
  GtkWindow* window = find_toplevel(title);
  if (!window) return nullptr;
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(window));
  return child && WEBKIT_IS_WEB_VIEW(child) ? WEBKIT_WEB_VIEW(child) : nullptr;
}

// Looks for a toplevel whose child is a GtkMenu attached to no widget, which is how the tray menu
// built in tray.cc sits; when several match, the last one wins.
GtkWidget* find_detached_menu() {
  GtkWidget* found = nullptr;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* it = toplevels; it; it = it->next) {
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(it->data));
    if (child && GTK_IS_MENU(child) && !gtk_menu_get_attach_widget(GTK_MENU(child))) found = child;
  }
  g_list_free(toplevels);
  return found;
}

}  // namespace

// The step is moved to the heap, and the destroy notify deletes it once the source is removed;
// returning G_SOURCE_REMOVE after the first call makes the step run exactly once.
void start(std::function<void()> step) {
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(step)),
      [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// The deadline is in monotonic microseconds; for example, a 10 s timeout adds 10,000,000. done()
// is checked before the first iteration, so a condition that is already true returns without
// running the loop.
bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const gint64 deadline =
      g_get_monotonic_time() + std::chrono::duration_cast<std::chrono::microseconds>(timeout).count();
  // A tick, so that a blocking iteration wakes up to look again.
  const guint tick = g_timeout_add(
      10, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  // A blocking iteration would otherwise sleep until some unrelated event arrives; the tick bounds
  // that sleep, so the deadline is noticed within about 10 ms of passing.
  bool result = done();
  while (!result && g_get_monotonic_time() < deadline) {
    g_main_context_iteration(nullptr, TRUE);
    result = done();
  }
  // The tick is removed on every path, so repeated calls leave no timeout sources behind.
  g_source_remove(tick);
  return result;
}

// A condition that is never true ends only at the deadline, so the loop runs for the whole
// duration.
void pump_for(std::chrono::milliseconds duration) {
  (void)pump_until([] { return false; }, duration);
}

// Gives exists=false when no window has the title. Gives exists=true with zero geometry when the
// window is unrealized, not on X11, or its attributes cannot be read.
WindowState window_state(std::string_view title) {
  WindowState state;
  GtkWindow* window = find_toplevel(title);
  if (!window) return state;
  state.exists = true;
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  if (!gdk_window || !GDK_IS_X11_WINDOW(gdk_window)) return state;
  Display* display = gdk_x11_display_get_xdisplay(gdk_window_get_display(gdk_window));
  const Window xid = gdk_x11_window_get_xid(gdk_window);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, xid, &attributes)) return state;
  // IsViewable holds only when the window and all its ancestors are mapped.
  state.viewable = attributes.map_state == IsViewable;
  state.width = attributes.width;
  state.height = attributes.height;
  Window child = 0;
  // Translating the window's (0,0) into root coordinates gives the on-screen position even after a
  // window manager has reparented the window into a frame.
  XTranslateCoordinates(display, xid, attributes.root, 0, 0, &state.x, &state.y, &child);
  return state;
}

// Returns true once the message is sent, not once the window is closed; the application reacts
// only when the main loop next runs.
bool request_close(std::string_view title) {
  GtkWindow* window = find_toplevel(title);
  GdkWindow* gdk_window = window ? gtk_widget_get_window(GTK_WIDGET(window)) : nullptr;
  if (!gdk_window || !GDK_IS_X11_WINDOW(gdk_window)) return false;
  Display* display = gdk_x11_display_get_xdisplay(gdk_window_get_display(gdk_window));
  const Window xid = gdk_x11_window_get_xid(gdk_window);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = xid;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  // The message follows the WM_PROTOCOLS layout: the protocol atom goes in the first word and a
  // timestamp in the second.
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With no event mask, the event goes to the client that created the window, which is this
  // process.
  XSendEvent(display, xid, False, NoEventMask, &event);
  // The flush pushes the message to the server now, since there may be no loop iteration before
  // the caller waits.
  XFlush(display);
  return true;
}

// The tray icon's toplevel is matched by its GObject type name rather than by a type check. The
// returned tooltip string is a copy that is freed after being copied; no icon or no tooltip gives
// nullopt.
std::optional<std::string> tray_tooltip() {
  std::optional<std::string> tooltip;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* it = toplevels; it; it = it->next) {
    if (g_strcmp0(G_OBJECT_TYPE_NAME(it->data), "GtkTrayIcon") != 0) continue;
    if (gchar* text = gtk_widget_get_tooltip_text(GTK_WIDGET(it->data))) {
      tooltip = text;
      g_free(text);
    }
  }
  g_list_free(toplevels);
  return tooltip;
}

// Entries come in container order. Separators, and items without a label, keep empty text, and
// enabled reflects each widget's own sensitivity.
std::vector<MenuEntry> tray_menu() {
  std::vector<MenuEntry> entries;
  GtkWidget* menu = find_detached_menu();
  if (!menu) return entries;
  GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
  for (GList* it = children; it; it = it->next) {
    MenuEntry entry;
    entry.separator = GTK_IS_SEPARATOR_MENU_ITEM(it->data);
    entry.enabled = gtk_widget_get_sensitive(GTK_WIDGET(it->data));
    if (!entry.separator) {
      if (const char* label = gtk_menu_item_get_label(GTK_MENU_ITEM(it->data))) entry.text = label;
    }
    entries.push_back(std::move(entry));
  }
  g_list_free(children);
  return entries;
}

// Separators and insensitive items are never chosen, and when several items share the text the
// last one wins. Activation emits "activate" as a click does, so the menu's handler runs before
// this returns.
bool choose_tray_menu_item(std::string_view text) {
  GtkWidget* menu = find_detached_menu();
  if (!menu) return false;
  GtkWidget* chosen = nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
  for (GList* it = children; it; it = it->next) {
    if (GTK_IS_SEPARATOR_MENU_ITEM(it->data)) continue;
    const char* label = gtk_menu_item_get_label(GTK_MENU_ITEM(it->data));
    if (label && text == label && gtk_widget_get_sensitive(GTK_WIDGET(it->data)))
      chosen = GTK_WIDGET(it->data);
  }
  g_list_free(children);
  if (!chosen) return false;
  gtk_menu_item_activate(GTK_MENU_ITEM(chosen));
  return true;
}

// This is WebKit's current URI, which during a navigation can already name the target page.
std::optional<std::string> page_url(std::string_view title) {
  WebKitWebView* view = find_webview(title);
  if (!view) return std::nullopt;
  const char* uri = webkit_web_view_get_uri(view);
  return uri ? std::optional<std::string>(uri) : std::nullopt;
}

// Load lives on this stack frame, and the signal handler points at it, so the handler is
// disconnected before returning. Only a FINISHED event whose URI equals `url` exactly counts,
// which ignores the end of an earlier load.
bool load_page(std::string_view title, std::string_view html, std::string_view url) {
  WebKitWebView* view = find_webview(title);
  if (!view) return false;
  struct Load {
    std::string url;
    bool finished = false;
  } load{std::string(url)};
  const gulong handler = g_signal_connect(
      view, "load-changed", G_CALLBACK(+[](WebKitWebView* web_view, WebKitLoadEvent event, gpointer data) {
        auto* state = static_cast<Load*>(data);
        const char* uri = webkit_web_view_get_uri(web_view);
        if (event == WEBKIT_LOAD_FINISHED && uri && state->url == uri) {
          state->finished = true;
        }
      }),
      &load);
  // `url` becomes the page's base URI, giving it that origin and resolving its relative links.
  webkit_web_view_load_alternate_html(view, std::string(html).c_str(), load.url.c_str(), nullptr);
  const bool finished = pump_until([&load] { return load.finished; });
  g_signal_handler_disconnect(view, handler);
  return finished;
}

// Call is shared with the callback through its own heap shared_ptr. If the timeout returns first,
// Call stays alive until the callback arrives, and the script keeps running even though an error
// was already reported.
ScriptResult run_script(std::string_view title, std::string_view body, std::chrono::milliseconds timeout) {
  WebKitWebView* view = find_webview(title);
  if (!view) return {false, "no web view in a window of that title"};
  struct Call {
    bool done = false;
    ScriptResult result;
  };
  auto call = std::make_shared<Call>();
  const std::string text(body);
  // The body is passed with its length. The null arguments select no parameters, the default
  // script world, no source URI and no cancellable.
  webkit_web_view_call_async_javascript_function(
      view, text.c_str(), static_cast<gssize>(text.size()), nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* async, gpointer data) {
        auto* held = static_cast<std::shared_ptr<Call>*>(data);
        Call& state = **held;
        GError* error = nullptr;
        JSCValue* value =
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), async, &error);
        if (value) {
          // undefined has no JSON form, so it is reported as the text "undefined"; any other value
          // is given as compact JSON.
          gchar* json = jsc_value_is_undefined(value) ? nullptr : jsc_value_to_json(value, 0);
          state.result = {true, json ? json : "undefined"};
          g_free(json);
          g_object_unref(value);
        } else {
          state.result = {false, error && error->message ? error->message : "failed"};
        }
        if (error) g_error_free(error);
        state.done = true;
        // Drops the callback's reference, so Call is freed here if run_script has already
        // returned.
        delete held;
      },
      new std::shared_ptr<Call>(call));
  if (!pump_until([&call] { return call->done; }, timeout))
    return {false, "the script did not finish in time"};
  return call->result;
}

}  // namespace runtime::gtk::probe
