// Viewing a file in place: a file cut short while it is viewed reads as zeros past the cut
// instead of ending the program.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/MappedFile.h"
#include "tests/support/TempDir.h"

namespace {

TEST(MappedFile, ViewsAnyPartOfAFile) {
  TempDir dir;
  std::string bytes;
  for (int i = 0; i < 20000; ++i) bytes += static_cast<char>('a' + i % 26);
  Text name = dir.Write("f.txt", bytes);
  platform::MappedFile file;
  if (!file.Open(name)) GTEST_SKIP() << "this system reads files instead";
  const std::uint8_t* p = file.View(5000, 9000);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), 9000), bytes.substr(5000, 9000));
  p = file.View(4095, 2);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), 2), bytes.substr(4095, 2));
  EXPECT_FALSE(file.Cut());
}

TEST(MappedFile, FileCutShortReadsAsZeros) {
  TempDir dir;
  Text name = dir.Write("f.txt", std::string(5 * 4096, 'x'));
  platform::MappedFile file;
  if (!file.Open(name)) GTEST_SKIP() << "this system reads files instead";
  const std::uint8_t* p = file.View(0, 5 * 4096);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[100], 'x');
  std::error_code refused;
  std::filesystem::resize_file(dir.path() / "f.txt", 4096, refused);
#ifdef _WIN32
  // Windows keeps a viewed file whole.
  EXPECT_TRUE(refused);
  EXPECT_EQ(p[4 * 4096], 'x');
  EXPECT_FALSE(file.Cut());
#else
  ASSERT_FALSE(refused) << refused.message();
  EXPECT_EQ(p[3 * 4096 + 7], 0);
  EXPECT_EQ(p[4 * 4096], 0);
  EXPECT_TRUE(file.Cut());
#endif
  EXPECT_FALSE(platform::MappedFile().Open(dir.Name("missing.txt")));
  EXPECT_FALSE(platform::MappedFile().Open(FromUtf8(dir.path().string())));
}

}  // namespace
