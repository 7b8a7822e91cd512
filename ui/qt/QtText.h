#pragma once
// The program's texts and Qt's strings are both UTF-16: conversion is a copy.
#include <QString>

#include "common/Types.h"

inline QString ToQString(const Text& text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}
inline Text FromQString(const QString& s) {
  return Text(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size()));
}
// Places and sizes: 15 twips to a pixel (Qt scales pixels for high DPI).
inline int Pixels(Long twips) { return static_cast<int>((twips + 7) / 15); }
