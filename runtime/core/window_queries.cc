/*
 * Answers the read-only window questions by cross-casting the window's native object to
 * NativeWindowQueries on the loop thread and calling the matching query.
 */
#include "runtime/core/window_queries.h"

#include <memory>

#include "runtime/core/app_state.h"

namespace runtime::core {

namespace {

template <class T, class Op>
Expected<T, std::string> ask(const Window& window, Op op) {
  using R = Expected<T, std::string>;
  // The record is found again by the handle's label, so a window no longer known to the
  // application fails here without a trip to the loop.
  std::shared_ptr<detail::WindowRecord> record = window.app().internals().find_window(window.label());
  if (!record) return unexpected(std::string("the window no longer exists"));
  return window.app().internals().await_on_loop<R>([record, op]() -> R {
    if (!record->native) return unexpected(std::string("the window no longer exists"));
    // A cross-cast: the backend's window class must derive from NativeWindowQueries as well, or
    // the answer is the unsupported text.
    const auto* queries = dynamic_cast<const NativeWindowQueries*>(record->native.get());
    if (!queries) return unexpected(std::string(unsupported_text));
    return op(*queries);
  });
}

}  // namespace

Expected<WindowFacts, std::string> window_facts(const Window& window) {
  return ask<WindowFacts>(window, [](const NativeWindowQueries& q) { return q.facts(); });
}

Expected<std::vector<Monitor>, std::string> available_monitors(const Window& window) {
  return ask<std::vector<Monitor>>(window,
                                   [](const NativeWindowQueries& q) { return q.available_monitors(); });
}

Expected<std::optional<Monitor>, std::string> primary_monitor(const Window& window) {
  return ask<std::optional<Monitor>>(window,
                                     [](const NativeWindowQueries& q) { return q.primary_monitor(); });
}

Expected<PhysicalPoint, std::string> cursor_position(const Window& window) {
  return ask<PhysicalPoint>(window, [](const NativeWindowQueries& q) { return q.cursor_position(); });
}

}  // namespace runtime::core
