// A WebKitGTK web view with the page script API and the script bridge: the
// page scripts are injected into the top frame at document start (the run's
// key put into the API script), page calls arrive through the reply-capable
// script message handler and go to the window-event sink with the labels of
// this web view and the URL of the page it shows (not that of a navigation
// still on its way), and page loads are reported in their two phases.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "runtime/core/window.h"
#include "runtime/gtk/event_loop.h"

namespace runtime::gtk {

class GtkNativeWebView : public core::NativeWebView {
 public:
  // Creates the web view for window `request.settings.label`; it loads nothing yet.
  GtkNativeWebView(const core::WindowRequest& request, std::shared_ptr<LoopQueue> queue);
  ~GtkNativeWebView() override;
  GtkNativeWebView(const GtkNativeWebView&) = delete;
  GtkNativeWebView& operator=(const GtkNativeWebView&) = delete;

  GtkWidget* widget() const { return GTK_WIDGET(view_); }
  void load(const std::string& uri);

  Expected<std::string, std::string> url() const override;

  struct Parts;

 private:
  WebKitWebView* view_;
  WebKitUserContentManager* manager_;
  std::shared_ptr<Parts> parts_;
  gulong message_handler_ = 0;
  gulong load_handler_ = 0;
  gulong uri_handler_ = 0;
};

}  // namespace runtime::gtk
