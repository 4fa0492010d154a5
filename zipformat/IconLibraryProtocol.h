#pragma once
// The icon library's entry points, in C types only, so that the library and
// the program that loads it need not share a compiler's or Qt's idea of a
// class: bytes go in as a pointer and a length, and come back through the
// caller's function. MantoleIconLibraryVersion tells the loader which form
// of these entries the library has; another number is refused.

#include <cstddef>

namespace iconlib {

inline constexpr int kInterfaceVersion = 2;

// Gives the bytes made to the caller, who copies them before it returns.
using TakeBytes = void (*)(void *context, const unsigned char *bytes, size_t size);

using VersionEntry = int (*)();
// An .ico file, or any picture Qt reads, made into an icon group (the
// resource the executable carries); nothing is given when it holds none.
using GroupEntry = void (*)(const unsigned char *bytes, size_t size, TakeBytes take, void *context);
// Whether an .ico file holds a picture that can be drawn at 32 pixels.
using TestEntry = int (*)(const unsigned char *bytes, size_t size);

} // namespace iconlib
