/*
 * Implements the Window and WebView handles over shared records of the native objects. Actions go
 * through act, which calls the native window at once on the loop thread and otherwise posts the
 * call and reports only whether it was queued. Queries go through ask and the loop's await, so
 * their result is the native answer or an error. Each native call first checks that the record
 * still holds its native object.
 */
#include "runtime/core/window.h"

#include <utility>

#include "runtime/core/app_state.h"

namespace runtime::core {

namespace {

constexpr std::string_view window_gone_text = "the window no longer exists";

// An action: at once on the loop thread, otherwise queued and not awaited.
template <class Op>
Status act(const AppControl& app, const std::shared_ptr<detail::WindowRecord>& record, Op op) {
  auto& state = app.internals();
  if (state.is_loop_thread()) {
    if (!record->native) return unexpected(std::string(window_gone_text));
    return op(*record->native);
  }
  // The task owns a copy of the record, so it stays valid until the task runs; if the native
  // window is gone by then, the action is skipped and its status dropped.
  const bool posted = state.post([record, op] {
    if (record->native) (void)op(*record->native);
  });
  if (!posted) return unexpected(std::string(detail::loop_gone_text));
  // Off the loop thread, success only means the action was queued.
  return {};
}

// A query: answered on the loop thread; awaited from elsewhere.
template <class R, class Op>
R ask(const AppControl& app, const std::shared_ptr<detail::WindowRecord>& record, Op op) {
  return app.internals().await_on_loop<R>([record, op]() -> R {
    if (!record->native) return unexpected(std::string(window_gone_text));
    return op(*record->native);
  });
}

}  // namespace

Window::Window(AppControl app, std::shared_ptr<detail::WindowRecord> record)
    : app_(std::move(app)), record_(std::move(record)) {}

const std::string& Window::label() const { return record_->label; }

std::vector<WebView> Window::webviews() const {
  std::vector<WebView> views;
  // Labels whose web view the application no longer finds are skipped, so the list can be shorter
  // than the record's labels.
  for (const auto& label : record_->webview_labels) {
    if (auto view = app_.get_webview(label)) views.push_back(std::move(*view));
  }
  return views;
}

Expected<std::optional<Monitor>, std::string> Window::current_monitor() const {
  using R = Expected<std::optional<Monitor>, std::string>;
  return ask<R>(app_, record_, [](NativeWindow& w) { return w.current_monitor(); });
}

Expected<PhysicalSize, std::string> Window::outer_size() const {
  using R = Expected<PhysicalSize, std::string>;
  return ask<R>(app_, record_, [](NativeWindow& w) { return w.outer_size(); });
}

Status Window::set_size(LogicalSize size) const {
  return act(app_, record_, [size](NativeWindow& w) { return w.set_size(size); });
}

Status Window::center() const {
  return act(app_, record_, [](NativeWindow& w) { return w.center(); });
}

Status Window::unminimize() const {
  return act(app_, record_, [](NativeWindow& w) { return w.unminimize(); });
}

Status Window::show() const {
  return act(app_, record_, [](NativeWindow& w) { return w.show(); });
}

Status Window::set_focus() const {
  return act(app_, record_, [](NativeWindow& w) { return w.set_focus(); });
}

Status Window::hide() const {
  return act(app_, record_, [](NativeWindow& w) { return w.hide(); });
}

WebView::WebView(AppControl app, std::shared_ptr<detail::WebViewRecord> record)
    : app_(std::move(app)), record_(std::move(record)) {}

const std::string& WebView::label() const { return record_->label; }

// Looked up by label on each call, so a window that has since gone gives none.
std::optional<Window> WebView::window() const { return app_.get_window(record_->window_label); }

Expected<std::string, std::string> WebView::url() const {
  using R = Expected<std::string, std::string>;
  auto record = record_;
  return app_.internals().await_on_loop<R>([record]() -> R {
    if (!record->native) return unexpected(std::string("the web view no longer exists"));
    return record->native->url();
  });
}

}  // namespace runtime::core
