#pragma once
// The value types the program is written in: 16-bit integers, 32-bit longs and 16-bit Booleans
// whose true is -1.
#include <cstdint>
#include <string>

using Integer = std::int16_t;
using Long = std::int32_t;
using Boolean = std::int16_t;

constexpr Boolean True = -1;
constexpr Boolean False = 0;

// Counted wide text: a NUL is an ordinary character.
using Text = std::u16string;

inline Boolean ToBoolean(bool b) { return b ? True : False; }
