/*
 * Makes the bridge key by filling 16 bytes from the platform's random source, falling back to
 * reading /dev/urandom, and Z85-encoding the result. It fails only when both sources fail.
 */
#include "runtime/bridge/bridge_key.h"

#ifdef _WIN32
#include <random>
#else
#include <sys/random.h>
#endif

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>

#include "runtime/support/z85.h"

namespace runtime::bridge {

namespace {

#ifdef _WIN32
// The C runtime's rand_s (RtlGenRandom) behind std::random_device.
bool fill_from_getrandom(std::array<std::uint8_t, 16>& bytes) {
  try {
    std::random_device device;
    // Each draw keeps only the low byte of the device's result, and any exception counts as
    // failure.
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(device());
    return true;
  } catch (...) {
    return false;
  }
}
#else
bool fill_from_getrandom(std::array<std::uint8_t, 16>& bytes) {
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    // With flags 0 the call blocks until the system pool is initialized. Partial reads are
    // continued and EINTR is retried.
    ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    filled += static_cast<std::size_t>(got);
  }
  return true;
}
#endif

bool fill_from_urandom(std::array<std::uint8_t, 16>& bytes) {
  std::ifstream urandom("/dev/urandom", std::ios::binary);
  urandom.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // False when the file cannot be opened or the read comes up short.
  return static_cast<bool>(urandom);
}

}  // namespace

Expected<std::string, std::string> make_bridge_key() {
  std::array<std::uint8_t, 16> bytes{};
  if (!fill_from_getrandom(bytes) && !fill_from_urandom(bytes)) {
    return unexpected(std::string("bridge key: the system's random source is not available"));
  }
  return support::z85_encode(bytes);
}

}  // namespace runtime::bridge
