// make_icons <folder>: writes the bundle's icon files into <folder>.
// Run it on icons/ after changing the artwork, and commit the files.
#include <cstdio>
#include <fstream>
#include <string>

#include "icons/icon_files.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icons <folder>\n");
    return 2;
  }
  auto files = icons::make_icon_files();
  if (!files) {
    std::fprintf(stderr, "make_icons: %s\n", files.error().c_str());
    return 1;
  }
  for (const auto& file : *files) {
    const std::string path = std::string(argv[1]) + "/" + file.path;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.bytes.data()),
              static_cast<std::streamsize>(file.bytes.size()));
    out.close();
    if (!out) {
      std::fprintf(stderr, "make_icons: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
