/*
 * Checks an image file by its first 16 bytes, without decoding it.
 */
#include "ui/controls/PictureButton.h"

#include <string>

#include "common/RuntimeError.h"
#include "platform/File.h"

Picture LoadPicture(const Text& path) {
  std::string h(16, '\0');
  try {
    platform::File file(path, OpenMode::Input);
    // A shorter file shrinks the header, so the size test below keeps byte(9) in range.
    h.resize(file.Read(h.data(), h.size()));
  } catch (const RuntimeError&) {
    Raise(Err::FileNotFound);
  }
  auto byte = [&](size_t i) { return static_cast<unsigned char>(h[i]); };
  Picture p{path};
  if (h.size() >= 10 && (h.starts_with("GIF87a") || h.starts_with("GIF89a"))) {
    // Low byte first: bytes 0x40, 0x01 give 64 + 256 = 320.
    p.width = byte(6) | (byte(7) << 8);
    p.height = byte(8) | (byte(9) << 8);
  } else if (!(h.starts_with("\xFF\xD8\xFF") || h.starts_with("\x89PNG") || h.starts_with("BM"))) {
    Raise(Err::InvalidPicture);
  }
  return p;
}
