/*
 * Builds a WebKit web view with its own user content manager. Page scripts, with the bridge key
 * spliced in, are injected at document start in the top frame, and a script message handler with
 * replies lets the page call the application. Three signal handlers, for script messages, load
 * changes and URI changes, share one Parts record through heap copies of a shared_ptr. Each
 * message becomes a bridge::PageCall sent to the window's event sink, with a responder that
 * answers on the loop thread. Load events become page-load reports, and page_uri follows the
 * committed page. The destructor clears alive before disconnecting.
 */
#include "runtime/gtk/webview.h"

#include <utility>

#include "runtime/bridge/bridge_key.h"
#include "runtime/json/json.h"
#include "runtime/script/page_scripts.h"
#include "runtime/url/url.h"

namespace runtime::gtk {

// What the signal handlers need; they hold it while they run, so it outlives
// a web view that is released from inside one of them.
struct GtkNativeWebView::Parts {
  // Both labels are set from the request's settings.label.
  std::string label;
  std::string window_label;
  // Not owned; it points at the request's event sink, which has to outlive the view.
  core::WindowEventSink* sink = nullptr;
  std::shared_ptr<LoopQueue> queue;
  // Holds no reference of its own; the view is owned by GtkNativeWebView.
  WebKitWebView* view = nullptr;
  // The address of the page the view shows. WebKit's own URI already names a
  // navigation's target while the previous page still runs and can call.
  std::string page_uri;
  // Cleared by the destructor; handlers still running on this record then return without
  // reporting.
  bool alive = true;
};

namespace {

using bridge::Reply;
using nlohmann::json;
using Parts = GtkNativeWebView::Parts;

// A page call's pending reply. Answered, and released, on the loop thread;
// released without an answer, the engine gets no value from us.
class PendingReply {
 public:
  // Takes references to the reply and the JavaScript context, so both outlive the signal handler
  // that hands them over.
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context, std::shared_ptr<LoopQueue> queue)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(JSC_CONTEXT(g_object_ref(context))),
        queue_(std::move(queue)) {}

  ~PendingReply() {
    auto* reply = reply_;
    auto* context = context_;
    // Raw pointers are captured because the posted release may run after this object is gone.
    auto release = [reply, context] {
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    };
    // Off the loop thread, and with the loop gone, the two are left as they are.
    if (queue_->is_loop_thread()) {
      release();
    } else {
      (void)queue_->post(release);
    }
  }

  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  const std::shared_ptr<LoopQueue>& queue() const { return queue_; }

  // Loop thread only.
  void send(const Reply& reply) {
    // An answer of 3 is sent as {"ok":true,"value":3}, and an error as {"ok":false,"error":…}. The
    // replace handler turns invalid UTF-8 into replacement characters instead of throwing.
    const json envelope = reply.kind == Reply::Kind::answer ? json{{"ok", true}, {"value", reply.value}}
                                                            : json{{"ok", false}, {"error", reply.value}};
    const std::string text = envelope.dump(-1, ' ', false, json::error_handler_t::replace);
    JSCValue* value = jsc_value_new_from_json(context_, text.c_str());
    // If JavaScriptCore rejects the text, nothing is returned now; the reply gets no value until
    // it is released.
    if (!value) return;
    webkit_script_message_reply_return_value(reply_, value);
    g_object_unref(value);
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  std::shared_ptr<LoopQueue> queue_;
};

// Gives an empty string for a non-object, a missing property or a non-string property, so absence
// and empty text look alike here.
std::string string_property(JSCValue* message, const char* name) {
  if (!jsc_value_is_object(message)) return {};
  JSCValue* property = jsc_value_object_get_property(message, name);
  std::string text;
  if (property && jsc_value_is_string(property)) {
    char* chars = jsc_value_to_string(property);
    if (chars) text = chars;
    g_free(chars);
  }
  if (property) g_object_unref(property);
  return text;
}

bool has_string_property(JSCValue* message, const char* name) {
  if (!jsc_value_is_object(message)) return false;
  JSCValue* property = jsc_value_object_get_property(message, name);
  const bool is_string = property && jsc_value_is_string(property);
  if (property) g_object_unref(property);
  return is_string;
}

// A string "bytes" property takes precedence over "args", and its base64 is decoded, with every
// four characters giving up to three bytes. Otherwise "args" is parsed as JSON, and a missing or
// unparsable value becomes JSON null.
bridge::CallArgs call_args(JSCValue* message) {
  if (has_string_property(message, "bytes")) {
    const std::string encoded = string_property(message, "bytes");
    gsize length = 0;
    guchar* decoded = g_base64_decode(encoded.c_str(), &length);
    bridge::Bytes bytes(decoded, decoded + length);
    g_free(decoded);
    return bytes;
  }
  auto parsed = runtime::json::parse(string_property(message, "args"));
  if (!parsed) return json(nullptr);
  return std::move(*parsed);
}

gboolean on_script_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                           gpointer data) {
  // The local copy keeps Parts alive even if the sink releases the view during the call.
  const std::shared_ptr<Parts> parts = *static_cast<std::shared_ptr<Parts>*>(data);
  // Returning TRUE tells WebKit the reply comes later; on a dead view it never does, and releasing
  // it leaves the page without a value.
  if (!parts->alive) return TRUE;
  bridge::PageCall call;
  call.bridge_key = string_property(message, std::string(bridge::bridge_key_field).c_str());
  call.command = string_property(message, "cmd");
  call.args = call_args(message);
  // page_uri is used instead of WebKit's URI, so a call made during a navigation is attributed to
  // the page that sent it.
  call.page_url = parts->page_uri;
  call.window_label = parts->window_label;
  call.webview_label = parts->label;
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(message), parts->queue);
  call.responder = bridge::Responder([pending](Reply answer) {
    if (pending->queue()->is_loop_thread()) {
      pending->send(answer);
    } else {
      (void)pending->queue()->post([pending, answer = std::move(answer)] { pending->send(answer); });
    }
  });
  // From here only the responder holds the PendingReply, so dropping the responder unanswered
  // releases the reply.
  pending.reset();
  parts->sink->page_call(std::move(call));
  return TRUE;
}

// COMMITTED reports started and FINISHED reports finished; other events, such as STARTED and
// REDIRECTED, are ignored, as is a null URI.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  const std::shared_ptr<Parts> parts = *static_cast<std::shared_ptr<Parts>*>(data);
  if (!parts->alive) return;
  core::PageLoadPhase phase;
  if (event == WEBKIT_LOAD_COMMITTED) {
    phase = core::PageLoadPhase::started;
  } else if (event == WEBKIT_LOAD_FINISHED) {
    phase = core::PageLoadPhase::finished;
  } else {
    return;
  }
  const char* uri = webkit_web_view_get_uri(view);
  if (!uri) return;
  // At commit the new page is running, so it becomes the page that calls come from.
  if (event == WEBKIT_LOAD_COMMITTED) parts->page_uri = uri;
  parts->sink->page_load(parts->label, uri, phase);
}

// A change within the shown page (history API, fragment) keeps its origin; a
// URI of another origin belongs to a navigation that has not committed.
std::string origin_of(std::string_view uri) {
  // An unparsable URI gives "null", and on_uri_changed never matches "null", so two unparsable
  // URIs are never treated as one origin.
  auto parsed = url::Url::parse(uri);
  return parsed ? parsed->origin() : std::string("null");
}

void on_uri_changed(WebKitWebView* view, GParamSpec*, gpointer data) {
  const std::shared_ptr<Parts> parts = *static_cast<std::shared_ptr<Parts>*>(data);
  const char* uri = webkit_web_view_get_uri(view);
  // Before the first commit page_uri is empty and URI changes are ignored.
  if (!parts->alive || !uri || parts->page_uri.empty()) return;
  const std::string origin = origin_of(uri);
  if (origin != "null" && origin == origin_of(parts->page_uri)) parts->page_uri = uri;
}

// The destroy notify for each connection's shared_ptr copy.
void free_parts(gpointer data, GClosure*) { delete static_cast<std::shared_ptr<Parts>*>(data); }

template <class Handler>
gulong connect(gpointer instance, const char* signal, Handler handler, const std::shared_ptr<Parts>& parts) {
  return g_signal_connect_data(instance, signal, G_CALLBACK(handler), new std::shared_ptr<Parts>(parts),
                               free_parts, GConnectFlags{});
}

}  // namespace

GtkNativeWebView::GtkNativeWebView(const core::WindowRequest& request, std::shared_ptr<LoopQueue> queue)
    : manager_(webkit_user_content_manager_new()), parts_(std::make_shared<Parts>()) {
  const auto& settings = request.settings;
  const std::string handler(script::message_handler_name);
  // Registered before the view exists, so the handler is in place when the first page script runs.
  webkit_user_content_manager_register_script_message_handler_with_reply(manager_, handler.c_str(), nullptr);
  for (const std::string_view source : request.page_scripts) {
    const std::string keyed = script::with_bridge_key(source, request.bridge_key);
    WebKitUserScript* script =
        webkit_user_script_new(keyed.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager_, script);
    webkit_user_script_unref(script);
  }

  // Sinking takes the new view's floating reference, so this object owns it until the destructor.
  view_ = WEBKIT_WEB_VIEW(
      g_object_ref_sink(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", manager_, "is-ephemeral",
                                     settings.incognito ? TRUE : FALSE, nullptr)));
  WebKitSettings* web_settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_enable_javascript(web_settings, settings.javascript_disabled ? FALSE : TRUE);
  // Developer extras stay off unless devtools is explicitly true.
  webkit_settings_set_enable_developer_extras(web_settings, settings.devtools.value_or(false) ? TRUE : FALSE);
  if (settings.user_agent) webkit_settings_set_user_agent(web_settings, settings.user_agent->c_str());
  if (settings.background_color) {
    const auto& c = *settings.background_color;
    // Channels go from 0–255 to 0–1; for example, 255 gives 1.0 and 128 gives about 0.502.
    const GdkRGBA color{c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0};
    webkit_web_view_set_background_color(view_, &color);
  }

  parts_->label = settings.label;
  parts_->window_label = settings.label;
  parts_->sink = &request.events;
  parts_->queue = std::move(queue);
  parts_->view = view_;
  // The "::" detail limits the signal to messages for this handler name. Handlers are connected
  // only after Parts is filled in.
  message_handler_ = connect(manager_, ("script-message-with-reply-received::" + handler).c_str(),
                             on_script_message, parts_);
  load_handler_ = connect(view_, "load-changed", on_load_changed, parts_);
  uri_handler_ = connect(view_, "notify::uri", on_uri_changed, parts_);
}

// alive is cleared first, and each disconnect frees that connection's shared_ptr copy before the
// handler is unregistered and the view and manager are released.
GtkNativeWebView::~GtkNativeWebView() {
  parts_->alive = false;
  g_signal_handler_disconnect(view_, load_handler_);
  g_signal_handler_disconnect(view_, uri_handler_);
  g_signal_handler_disconnect(manager_, message_handler_);
  const std::string handler(script::message_handler_name);
  webkit_user_content_manager_unregister_script_message_handler(manager_, handler.c_str());
  g_object_unref(view_);
  g_object_unref(manager_);
}

// Asynchronous; progress arrives through on_load_changed.
void GtkNativeWebView::load(const std::string& uri) { webkit_web_view_load_uri(view_, uri.c_str()); }

// WebKit's current URI, which during a navigation may already name the target page, unlike the
// page_uri that page calls report.
Expected<std::string, std::string> GtkNativeWebView::url() const {
  const char* uri = webkit_web_view_get_uri(view_);
  if (!uri) return unexpected(std::string("the web view has no page"));
  return std::string(uri);
}

}  // namespace runtime::gtk
