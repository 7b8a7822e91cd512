#pragma once
// A borderless picture box used as a button: it shows an image loaded from a file and raises
// Click. It has no caption and no pressed look.
#include "ui/controls/Control.h"

// An image file that has been checked to be a picture.
struct Picture {
  Text path;
  int width = 0, height = 0;  // pixels; 0 when the format does not say cheaply
};

// Error 53 when the file cannot be read, 481 (Invalid picture) when it holds no GIF, JPEG, PNG
// or BMP image.
Picture LoadPicture(const Text& path);

class PictureButton : public Control {
 public:
  using Control::Control;
  void Accept(ControlVisitor& visitor) override { visitor.Visit(*this); }
  const Picture& Image() const { return picture_; }
  void Image(const Picture& picture) {
    picture_ = picture;
    Notify(Property::Picture);
  }
  void UserClick() { Fire(OnClick); }
  Handler OnClick;

 private:
  Picture picture_;
};
