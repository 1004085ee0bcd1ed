/*
 * Responder methods that deliver at most one reply through the sink.
 */
#include "runtime/bridge/page_call.h"

#include <utility>

namespace runtime::bridge {

Responder::Responder(Sink sink) : sink_(std::move(sink)) {}

void Responder::answer(nlohmann::json value) {
  if (!sink_) return;
  // The sink is cleared before it is called, so any later or reentrant answer or refuse does
  // nothing.
  auto sink = std::exchange(sink_, nullptr);
  sink(Reply{Reply::Kind::answer, std::move(value)});
}

void Responder::refuse(std::string text) {
  if (!sink_) return;
  auto sink = std::exchange(sink_, nullptr);
  sink(Reply{Reply::Kind::refusal, nlohmann::json(std::move(text))});
}

void Responder::release() { sink_ = nullptr; }

}  // namespace runtime::bridge
