/*
 * A command set named "window" that acts on or reports about one window: the one named by a string
 * "label" argument, or else the calling window. Commands fall into three groups: member-function
 * actions, readers that pick one field from the window's facts, and four monitor and cursor
 * queries. Unknown names are rejected before any window lookup; each result is turned into JSON,
 * and errors become refusals with their text.
 */
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "runtime/commands/command_sets.h"
#include "runtime/core/window.h"
#include "runtime/core/window_queries.h"

namespace runtime::commands {

namespace {

using core::Window;
using core::WindowFacts;
using nlohmann::json;

json size_json(const core::PhysicalSize& size) { return {{"width", size.width}, {"height", size.height}}; }

json position_json(const core::PhysicalPosition& position) { return {{"x", position.x}, {"y", position.y}}; }

json monitor_json(const core::Monitor& monitor) {
  // A monitor without a name gives JSON null; the work area nests position and size, under
  // camelCase keys.
  return {{"name", monitor.name ? json(*monitor.name) : json(nullptr)},
          {"size", size_json(monitor.size)},
          {"position", position_json(monitor.position)},
          {"workArea",
           {{"position", position_json(monitor.work_area.position)},
            {"size", size_json(monitor.work_area.size)}}},
          {"scaleFactor", monitor.scale_factor}};
}

json optional_monitor_json(const std::optional<core::Monitor>& monitor) {
  return monitor ? monitor_json(*monitor) : json(nullptr);
}

// Answers with convert applied to the value, or refuses with the error string.
template <class T, class Convert>
void answer_or_refuse(bridge::Responder& responder, Expected<T, std::string> result, Convert convert) {
  if (result) {
    responder.answer(convert(*result));
  } else {
    responder.refuse(std::move(result).error());
  }
}

using FactReader = std::function<json(const WindowFacts&)>;

const std::map<std::string, FactReader, std::less<>>& fact_readers() {
  // Built once on first use; each entry turns the whole facts record into the one JSON value its
  // command asks for, and the theme gives "dark" for Theme::dark and "light" for any other value.
  static const std::map<std::string, FactReader, std::less<>> readers = {
      {"is_visible", [](const WindowFacts& f) { return json(f.visible); }},
      {"is_focused", [](const WindowFacts& f) { return json(f.focused); }},
      {"is_minimized", [](const WindowFacts& f) { return json(f.minimized); }},
      {"is_maximized", [](const WindowFacts& f) { return json(f.maximized); }},
      {"is_fullscreen", [](const WindowFacts& f) { return json(f.fullscreen); }},
      {"is_decorated", [](const WindowFacts& f) { return json(f.decorated); }},
      {"is_resizable", [](const WindowFacts& f) { return json(f.resizable); }},
      {"is_closable", [](const WindowFacts& f) { return json(f.closable); }},
      {"is_maximizable", [](const WindowFacts& f) { return json(f.maximizable); }},
      {"is_minimizable", [](const WindowFacts& f) { return json(f.minimizable); }},
      {"is_always_on_top", [](const WindowFacts& f) { return json(f.always_on_top); }},
      {"is_enabled", [](const WindowFacts& f) { return json(f.enabled); }},
      {"title", [](const WindowFacts& f) { return json(f.title); }},
      {"inner_size", [](const WindowFacts& f) { return size_json(f.inner_size); }},
      {"outer_size", [](const WindowFacts& f) { return size_json(f.outer_size); }},
      {"inner_position", [](const WindowFacts& f) { return position_json(f.inner_position); }},
      {"outer_position", [](const WindowFacts& f) { return position_json(f.outer_position); }},
      {"scale_factor", [](const WindowFacts& f) { return json(f.scale_factor); }},
      {"theme",
       [](const WindowFacts& f) { return json(f.theme == context::Theme::dark ? "dark" : "light"); }},
  };
  return readers;
}

// The window a call concerns: the one named by "label", or the calling window.
std::string target_label(const bridge::PageCall& call) {
  // A label that is not a string, or arguments that are bytes or not an object, fall back to the
  // calling window.
  if (const auto* args = std::get_if<json>(&call.args); args && args->is_object()) {
    if (auto it = args->find("label"); it != args->end()) {
      if (const auto* label = it->get_ptr<const std::string*>()) return *label;
    }
  }
  return call.window_label;
}

class WindowCommands : public bridge::CommandSet {
 public:
  explicit WindowCommands(core::AppControl app) : app_(std::move(app)) {}

  std::string_view name() const override { return "window"; }

  bool handle(std::string_view command, bridge::PageCall& call,
              const std::vector<bridge::CommandGrant>&) override {
    using Action = Status (Window::*)() const;
    // Each action is a const member of Window returning a Status; success answers null.
    static const std::map<std::string, Action, std::less<>> actions = {
        {"show", &Window::show},
        {"hide", &Window::hide},
        {"set_focus", &Window::set_focus},
        {"unminimize", &Window::unminimize},
    };
    const auto action = actions.find(command);
    const auto reader = fact_readers().find(command);
    const bool monitor_query = command == "current_monitor" || command == "primary_monitor" ||
                               command == "available_monitors" || command == "cursor_position";
    // Checked before the window lookup, so an unknown name yields "Command <name> not found"
    // rather than "window not found".
    if (action == actions.end() && reader == fact_readers().end() && !monitor_query) return false;

    const std::string label = target_label(call);
    auto window = app_.get_window(label);
    // A known command on a missing window is still handled: it is refused here and true is
    // returned.
    if (!window) {
      call.responder.refuse("window not found: " + label);
      return true;
    }
    auto& responder = call.responder;
    if (action != actions.end()) {
      // Calls the member through its pointer on the found window.
      if (auto done = ((*window).*(action->second))(); done) {
        responder.answer(nullptr);
      } else {
        responder.refuse(std::move(done).error());
      }
    } else if (reader != fact_readers().end()) {
      // All facts are read once, then the reader picks one; for "title" the answer is the window's
      // title string.
      answer_or_refuse(responder, core::window_facts(*window), reader->second);
    } else if (command == "current_monitor") {
      // current_monitor and primary_monitor answer null when no monitor is found.
      answer_or_refuse(responder, window->current_monitor(), optional_monitor_json);
    } else if (command == "primary_monitor") {
      answer_or_refuse(responder, core::primary_monitor(*window), optional_monitor_json);
    } else if (command == "available_monitors") {
      // Answers an array, empty when there are no monitors.
      answer_or_refuse(responder, core::available_monitors(*window),
                       [](const std::vector<core::Monitor>& all) {
                         json list = json::array();
                         for (const auto& monitor : all) list.push_back(monitor_json(monitor));
                         return list;
                       });
    } else {
      // Only cursor_position reaches this branch, as monitor_query names four commands and the
      // other three are handled above.
      answer_or_refuse(responder, core::cursor_position(*window), [](const core::PhysicalPoint& point) {
        return json{{"x", point.x}, {"y", point.y}};
      });
    }
    return true;
  }

 private:
  core::AppControl app_;
};

}  // namespace

std::unique_ptr<bridge::CommandSet> make_window_commands(core::AppControl app) {
  return std::make_unique<WindowCommands>(std::move(app));
}

}  // namespace runtime::commands
