#include "runtime/script/page_scripts.h"

#include <array>

namespace runtime::script {

namespace {
// Placeholder until the page script API lands.
constexpr std::array<std::string_view, 3> scripts = {"", "", ""};
}  // namespace

std::span<const std::string_view> page_scripts() { return scripts; }

}  // namespace runtime::script
