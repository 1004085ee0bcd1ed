// The resources of the built vorn-desktop.exe, read back the way Windows
// reads them: the icon group, the application manifest and the version block.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/win32/text.h"

namespace {

// A path of the build host as Wine's drive Z: shows it.
std::wstring host_path(std::string path) {
  // A POSIX path gets Wine's Z: drive in front and backslashes, so "/src/icons/icon.ico" becomes
  // "Z:\src\icons\icon.ico"; any other path only has its slashes turned.
  if (!path.empty() && path.front() == '/') path = "Z:" + path;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return runtime::win32::to_wide(path);
}

std::vector<std::uint8_t> read_file(const std::string& path) {
  std::ifstream in(std::filesystem::path(host_path(path)), std::ios::binary);
  // A file that fails to open yields an empty vector rather than an error, so callers check the
  // size before indexing.
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::uint32_t u32(const std::uint8_t* p) {
  // Little-endian read; p[3] is widened first because shifting a promoted int by 24 can reach the
  // sign bit. Bytes 10 00 00 00 give 16.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint32_t big_endian_u32(const std::uint8_t* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}
std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// One node of a version block: its key and its children's nodes.
struct VersionNode {
  std::wstring key;
  std::vector<VersionNode> children;
};

// Rounds up to the next multiple of four, as version nodes are laid out: 37 gives 40, 40 stays 40.
std::size_t align4(std::size_t offset) { return (offset + 3) & ~std::size_t{3}; }

// Parses one node starting at at: a 6-byte header of length, value length and a text flag, then a
// NUL-terminated UTF-16 key, padding, the value, then child nodes until the node's end.
VersionNode read_version_node(const std::vector<std::uint8_t>& block, std::size_t at, std::size_t end) {
  VersionNode node;
  const std::size_t length = u16(&block[at]);
  const std::size_t value_length = u16(&block[at + 2]);
  const bool text = u16(&block[at + 4]) == 1;
  // Clamping to the parent's end keeps a child whose length overstates its size from reading past
  // the parent.
  const std::size_t node_end = std::min(at + length, end);
  std::size_t offset = at + 6;
  // Stops at the terminator or one byte before the node's end, so the last u16 read stays inside
  // the node.
  while (offset + 1 < node_end && u16(&block[offset]) != 0) {
    node.key.push_back(static_cast<wchar_t>(u16(&block[offset])));
    offset += 2;
  }
  // Skips the key's terminator and padding, then the value, whose length counts UTF-16 characters
  // when text is set and bytes otherwise. For the root key "VS_VERSION_INFO" (15 characters): 6 +
  // 30 = 36, plus 2 is 38, aligned to 40, plus a 52-byte binary value gives 92.
  offset = align4(offset + 2) + (text ? 2 * value_length : value_length);
  for (offset = align4(offset); offset + 6 <= node_end; offset = align4(offset + u16(&block[offset]))) {
    // A child of length zero would not move offset forward, so it ends the list.
    if (u16(&block[offset]) == 0) break;
    node.children.push_back(read_version_node(block, offset, node_end));
  }
  return node;
}

std::vector<std::wstring> keys(const VersionNode& node) {
  std::vector<std::wstring> out;
  for (const auto& child : node.children) out.push_back(child.key);
  return out;
}

BOOL CALLBACK collect_name(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR out) {
  // Integer resource IDs arrive as MAKEINTRESOURCE values, so the pointer's value is the ID
  // itself; a string name would show up as an address and fail the comparisons with {32512} or
  // {1}.
  reinterpret_cast<std::vector<ULONG_PTR>*>(out)->push_back(reinterpret_cast<ULONG_PTR>(name));
  return TRUE;
}
BOOL CALLBACK collect_language(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR out) {
  reinterpret_cast<std::vector<WORD>*>(out)->push_back(language);
  return TRUE;
}

struct Resources : testing::Test {
  std::wstring exe = host_path(VORN_DESKTOP_EXE);
  HMODULE module = nullptr;

  void SetUp() override {
    // Mapping as a data file gives access to the resources without running any of the executable's
    // code.
    module = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr) << GetLastError();
  }
  void TearDown() override {
    if (module != nullptr) FreeLibrary(module);
  }

  std::vector<ULONG_PTR> names(LPCWSTR type) {
    std::vector<ULONG_PTR> out;
    EnumResourceNamesW(module, type, collect_name, reinterpret_cast<LONG_PTR>(&out));
    return out;
  }
  std::vector<WORD> languages(LPCWSTR type, LPCWSTR name) {
    std::vector<WORD> out;
    EnumResourceLanguagesW(module, type, name, collect_language, reinterpret_cast<LONG_PTR>(&out));
    return out;
  }
  std::vector<std::uint8_t> load(LPCWSTR type, LPCWSTR name, WORD language) {
    HRSRC found = FindResourceExW(module, type, name, language);
    if (found == nullptr) return {};
    const auto* data = static_cast<const std::uint8_t*>(LockResource(LoadResource(module, found)));
    // The data points into the mapped module, so it is copied here before TearDown frees the
    // module; a missing resource gives an empty vector.
    return std::vector<std::uint8_t>(data, data + SizeofResource(module, found));
  }
};

TEST_F(Resources, IconGroup32512InEnglishWithTheSixPngImagesOfIconIco) {
  ASSERT_EQ(names(RT_GROUP_ICON), std::vector<ULONG_PTR>{32512});
  EXPECT_EQ(languages(RT_GROUP_ICON, MAKEINTRESOURCEW(32512)), std::vector<WORD>{1033});
  const auto group = load(RT_GROUP_ICON, MAKEINTRESOURCEW(32512), 1033);
  ASSERT_GE(group.size(), 6u);
  // The group header is 6 bytes (reserved, type, count) followed by count entries of 14 bytes,
  // hence the exact size check.
  ASSERT_EQ(u16(&group[2]), 1);  // icons
  const std::uint16_t count = u16(&group[4]);
  ASSERT_EQ(count, 6);
  ASSERT_EQ(group.size(), 6u + 14u * count);

  // icon.ico: the same six images, in the same order.
  const auto ico = read_file(VORN_SOURCE_DIR "/icons/icon.ico");
  // icon.ico has the same 6-byte header but 16-byte directory entries, which carry a file offset
  // instead of a resource ID.
  ASSERT_GE(ico.size(), 6u + 16u * count);
  ASSERT_EQ(u16(&ico[4]), count);
  const int sizes[] = {32, 16, 24, 48, 64, 256};
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* entry = &group[6 + 14 * i];
    // A width or height byte of 0 means 256 in icon directories.
    EXPECT_EQ(entry[0] == 0 ? 256 : entry[0], sizes[i]) << i;
    EXPECT_EQ(entry[1] == 0 ? 256 : entry[1], sizes[i]) << i;
    EXPECT_EQ(u16(entry + 6), 32) << i;  // bits per pixel
    // Bytes 12 and 13 of a group entry hold the RT_ICON ID of the image; bytes 8 to 11 hold its
    // size.
    const auto image = load(RT_ICON, MAKEINTRESOURCEW(u16(entry + 12)), 1033);
    ASSERT_EQ(image.size(), u32(entry + 8)) << i;
    ASSERT_GE(image.size(), 24u);
    EXPECT_EQ(std::memcmp(image.data(), "\x89PNG\r\n\x1a\n", 8), 0) << i;
    // The width sits at bytes 16 to 19: after the 8-byte signature come the IHDR chunk's 4-byte
    // length and 4-byte type.
    EXPECT_EQ(big_endian_u32(&image[16]), static_cast<std::uint32_t>(sizes[i])) << i;  // IHDR width
    const std::uint8_t* ico_entry = &ico[6 + 16 * i];
    const std::uint32_t offset = u32(ico_entry + 12);
    const std::uint32_t size = u32(ico_entry + 8);
    ASSERT_LE(offset + size, ico.size());
    EXPECT_EQ(image, std::vector<std::uint8_t>(ico.begin() + std::ptrdiff_t{offset},
                                               ico.begin() + std::ptrdiff_t{offset + size}))
        << i;
  }
}

TEST_F(Resources, ManifestDependsOnCommonControls6AndDeclaresNothingElse) {
  ASSERT_EQ(names(RT_MANIFEST), std::vector<ULONG_PTR>{1});
  const auto data = load(RT_MANIFEST, MAKEINTRESOURCEW(1), 1033);
  const std::string manifest(data.begin(), data.end());
  auto count = [&manifest](const std::string& text) {
    std::size_t n = 0;
    // Searching again from at + 1 counts every occurrence, overlapping ones too. Matching is by
    // substring, so "dpiAware" would also be found inside "dpiAwareness".
    for (auto at = manifest.find(text); at != std::string::npos; at = manifest.find(text, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("<dependency>"), 1u);
  EXPECT_EQ(count("<assemblyIdentity"), 1u);
  for (const char* attribute :
       {"type=\"win32\"", "name=\"Microsoft.Windows.Common-Controls\"", "version=\"6.0.0.0\"",
        "processorArchitecture=\"*\"", "publicKeyToken=\"6595b64144ccf1df\"", "language=\"*\""}) {
    EXPECT_EQ(count(attribute), 1u) << attribute;
  }
  for (const char* absent : {"dpiAware", "dpiAwareness", "supportedOS", "requestedExecutionLevel",
                             "trustInfo", "compatibility", "application"}) {
    EXPECT_EQ(count(absent), 0u) << absent;
  }
}

TEST_F(Resources, VersionBlock) {
  ASSERT_EQ(names(RT_VERSION), std::vector<ULONG_PTR>{1});
  DWORD handle = 0;
  // handle is only an output that nothing else uses.
  const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &handle);
  ASSERT_GT(size, 0u);
  std::vector<std::uint8_t> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, size, block.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  // The MS word holds major in its high half and minor in its low half, so 0x00000001 is 0.1; the
  // LS word holds the next two parts.
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00000001u);  // 0.1
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00000000u);  // .0.0
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00000001u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0x00000000u);
  EXPECT_EQ(fixed->dwFileFlagsMask, 0x3Fu);
  EXPECT_EQ(fixed->dwFileFlags, 0u);
  EXPECT_EQ(fixed->dwFileOS, 0x40004u);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
  EXPECT_EQ(fixed->dwFileSubtype, 0u);

  WORD* translation = nullptr;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                             reinterpret_cast<void**>(&translation), &length));
  // One translation pair: language 0, then code page 1200.
  ASSERT_EQ(length, 4u);
  EXPECT_EQ(translation[0], 0x0000);
  EXPECT_EQ(translation[1], 1200);

  struct Expected {
    const wchar_t* name;
    std::string value;
  };
  const Expected strings[] = {
      {L"CompanyName", VORN_COMPANY_NAME},  {L"FileDescription", "Horalis - 교사용"},
      {L"ProductName", "Horalis - 교사용"}, {L"FileVersion", "0.1.0"},
      {L"ProductVersion", "0.1.0"},
  };
  for (const auto& s : strings) {
    wchar_t* text = nullptr;
    // The table name "000004b0" is the same pair in hex: language 0000 followed by 04b0, which is
    // 1200.
    const std::wstring key = std::wstring(L"\\StringFileInfo\\000004b0\\") + s.name;
    ASSERT_TRUE(VerQueryValueW(block.data(), key.c_str(), reinterpret_cast<void**>(&text), &length))
        << runtime::win32::to_utf8(s.name);
    EXPECT_EQ(runtime::win32::to_utf8(text), s.value) << runtime::win32::to_utf8(s.name);
  }
}

TEST_F(Resources, VersionBlockHasOneStringTableWithTheFiveStringsOnly) {
  ASSERT_EQ(languages(RT_VERSION, MAKEINTRESOURCEW(1)), std::vector<WORD>{1033});
  const auto block = load(RT_VERSION, MAKEINTRESOURCEW(1), 1033);
  ASSERT_GE(block.size(), 6u);
  // Reads the raw resource with read_version_node instead of VerQueryValueW, so keys beyond the
  // five expected ones would also appear.
  const VersionNode root = read_version_node(block, 0, block.size());
  EXPECT_EQ(root.key, L"VS_VERSION_INFO");
  ASSERT_EQ(keys(root), (std::vector<std::wstring>{L"StringFileInfo", L"VarFileInfo"}));
  ASSERT_EQ(keys(root.children[0]), std::vector<std::wstring>{L"000004b0"});
  EXPECT_EQ(keys(root.children[0].children[0]),
            (std::vector<std::wstring>{L"CompanyName", L"FileDescription", L"FileVersion", L"ProductName",
                                       L"ProductVersion"}));
  EXPECT_EQ(keys(root.children[1]), std::vector<std::wstring>{L"Translation"});
}

}  // namespace
