/*
 * Shows toast notifications through libnotify. A toast document is XML: read_toast_document takes
 * the title from the text element with id 1 and the body from the one with id 2. show parses the
 * document, initialises libnotify with the application id if that has not happened yet, attaches
 * the activation handler as the default action and shows the notification, then keeps its
 * reference in shown_ until the closed signal or the destructor releases it.
 */
#include "runtime/gtk/notifications.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <utility>

#include "runtime/commands/command_sets.h"

namespace runtime::gtk {

namespace {

void ignore_xml_error(void*, xmlErrorPtr) {}

std::string trimmed(std::string text) {
  // Only trailing whitespace is removed; libxml error messages end in a newline.
  while (!text.empty() &&
         (text.back() == ' ' || text.back() == '\n' || text.back() == '\r' || text.back() == '\t')) {
    text.pop_back();
  }
  return text;
}

std::string text_of(xmlNodePtr node) {
  // The text of all descendants, concatenated; a null result becomes the empty string.
  xmlChar* content = xmlNodeGetContent(node);
  std::string text = content ? reinterpret_cast<const char*>(content) : "";
  xmlFree(content);
  return text;
}

std::string attribute_of(xmlNodePtr node, const char* name) {
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  std::string text = value ? reinterpret_cast<const char*>(value) : "";
  xmlFree(value);
  return text;
}

// The "text" elements below `node`, in document order.
void collect_texts(xmlNodePtr node, std::vector<xmlNodePtr>& texts) {
  for (xmlNodePtr child = node->children; child; child = child->next) {
    // Only elements count, and the search does not descend into a text element.
    if (child->type != XML_ELEMENT_NODE) continue;
    if (xmlStrEqual(child->name, reinterpret_cast<const xmlChar*>("text"))) {
      texts.push_back(child);
    } else {
      collect_texts(child, texts);
    }
  }
}

struct Activation {
  // Allocated per notification and freed by the free function handed to libnotify with the action.
  core::ToastActivationHandler handler;
};

void on_default_action(NotifyNotification*, char*, gpointer data) {
  const auto* activation = static_cast<Activation*>(data);
  // A default-action activation carries no argument, hence nullopt.
  if (activation->handler) activation->handler(std::nullopt);
}

}  // namespace

Expected<ToastText, core::ToastError> read_toast_document(std::string_view document) {
  xmlParserCtxtPtr parser = xmlNewParserCtxt();
  if (!parser) return unexpected(core::ToastError{xml_load_error, "out of memory"});
  parser->sax->serror = ignore_xml_error;  // nothing goes to standard error
  xmlDocPtr doc = xmlCtxtReadMemory(parser, document.data(), static_cast<int>(document.size()), nullptr,
                                    "UTF-8", XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc) {
    const xmlError* error = xmlCtxtGetLastError(parser);
    std::string description =
        error && error->message ? trimmed(error->message) : "the document is not well-formed";
    xmlFreeParserCtxt(parser);
    return unexpected(core::ToastError{xml_load_error, std::move(description)});
  }
  xmlFreeParserCtxt(parser);

  ToastText text;
  std::vector<xmlNodePtr> texts;
  if (xmlNodePtr root = xmlDocGetRootElement(doc)) collect_texts(root, texts);
  // Each match overwrites the earlier one, so the last text with id 1 gives the title:
  // <toast><text id="1">Hi</text><text id="2">Later</text></toast> gives title Hi and body Later.
  // Texts with other ids are ignored, and a document without an id-2 text leaves the body unset.
  for (xmlNodePtr node : texts) {
    const std::string id = attribute_of(node, "id");
    if (id == "1") {
      text.title = text_of(node);
    } else if (id == "2") {
      text.body = text_of(node);
    }
  }
  xmlFreeDoc(doc);
  return text;
}

LibnotifyToasts::~LibnotifyToasts() {
  for (NotifyNotification* notification : shown_) {
    // Handlers are disconnected first so that closed cannot call back into an object being
    // destroyed.
    g_signal_handlers_disconnect_by_data(notification, this);
    g_object_unref(notification);
  }
}

void LibnotifyToasts::on_closed(NotifyNotification* notification, gpointer data) {
  auto* self = static_cast<LibnotifyToasts*>(data);
  // A notification not in the set has already been released, which keeps it from being
  // unreferenced twice.
  if (self->shown_.erase(notification) == 0) return;
  g_signal_handlers_disconnect_by_data(notification, self);
  g_object_unref(notification);
}

Expected<void, core::ToastError> LibnotifyToasts::show(std::string_view document, std::string_view app_id,
                                                       core::ToastActivationHandler on_activated) {
  auto text = read_toast_document(document);
  if (!text) return unexpected(std::move(text).error());
  const std::string name(app_id);
  // Initialisation happens once per process; later toasts reuse it, even with another app_id.
  if (!notify_is_initted() && !notify_init(name.c_str())) {
    return unexpected(core::ToastError{e_fail, "the notification library could not be initialised"});
  }
  NotifyNotification* notification =
      notify_notification_new(text->title.c_str(), text->body ? text->body->c_str() : nullptr, nullptr);
  notify_notification_set_app_name(notification, name.c_str());
  if (on_activated) {
    notify_notification_add_action(notification, "default", "창 열기", on_default_action,
                                   new Activation{std::move(on_activated)},
                                   [](gpointer data) { delete static_cast<Activation*>(data); });
  }
  GError* error = nullptr;
  if (!notify_notification_show(notification, &error)) {
    std::string message = error && error->message ? error->message : "";
    if (error) g_error_free(error);
    g_object_unref(notification);
    return unexpected(core::ToastError{e_fail, std::move(message)});
  }
  g_signal_connect(notification, "closed", G_CALLBACK(on_closed), this);
  // The set now holds the reference from creation; on_closed or the destructor drops it.
  shown_.insert(notification);
  return {};
}

std::unique_ptr<bridge::CommandSet> LibnotifyToasts::notification_commands(const core::AppControl& app) {
  return commands::make_notification_commands(app);
}

}  // namespace runtime::gtk
