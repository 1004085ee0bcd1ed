// One call of page script over the script bridge, and the responder through
// which it is answered, refused, or released without an answer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace runtime::bridge {

using Bytes = std::vector<std::uint8_t>;

// The arguments of a call: parsed JSON, or a raw byte payload.
using CallArgs = std::variant<nlohmann::json, Bytes>;

// What reaches the page: a value, or a refusal whose text the page's call fails with.
struct Reply {
  enum class Kind { answer, refusal } kind = Kind::answer;
  nlohmann::json value;  // the answer, or the refusal text as a JSON string
};

// Answers a call at most once. Destroying or releasing it unanswered sends
// nothing: the page's call stays pending. Answering may happen on any thread;
// the sink is responsible for getting the reply to the page.
class Responder {
 public:
  using Sink = std::function<void(Reply)>;

  Responder() = default;
  explicit Responder(Sink sink);
  Responder(Responder&&) noexcept = default;
  Responder& operator=(Responder&&) noexcept = default;
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;
  ~Responder() = default;

  void answer(nlohmann::json value);
  void refuse(std::string text);
  void release();
  bool pending() const { return static_cast<bool>(sink_); }

 private:
  Sink sink_;
};

struct PageCall {
  std::string command;  // the command key as sent
  CallArgs args;
  std::string page_url;  // the calling page's URL as the engine reports it
  std::string window_label;
  std::string webview_label;
  std::string bridge_key;  // as sent by the page
  Responder responder;
};

}  // namespace runtime::bridge
