#include "PictureButton.h"

#include <filesystem>
#include <fstream>
#include <string>

#include "RuntimeError.h"

Picture LoadPicture(const Text& path) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  if (!in) Raise(Err::FileNotFound);
  char head[16] = {};
  in.read(head, sizeof head);
  std::string h(head, static_cast<size_t>(in.gcount()));
  auto byte = [&](size_t i) { return static_cast<unsigned char>(h[i]); };
  Picture p{path};
  if (h.size() >= 10 && (h.starts_with("GIF87a") || h.starts_with("GIF89a"))) {
    p.width = byte(6) | (byte(7) << 8);
    p.height = byte(8) | (byte(9) << 8);
  } else if (!(h.starts_with("\xFF\xD8\xFF") || h.starts_with("\x89PNG") || h.starts_with("BM"))) {
    Raise(Err::InvalidPicture);
  }
  return p;
}
