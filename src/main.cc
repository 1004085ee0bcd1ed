// The program's entry point.
#include <cstdio>

#include "config/app_context_builder.h"

int main() {
  auto context = config::run_context_builder({});
  if (!context) {
    std::fprintf(stderr, "%s\n", context.error().c_str());
    return 101;
  }
  return 0;
}
