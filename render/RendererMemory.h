// What a show leaves behind in memory once its OpenGL context is gone, given back to the
// system. A software renderer (Mesa's llvmpipe) stays loaded for the rest of the process
// with its compiler (LLVM): tens of MB of library pages that only a show runs. The
// allocator keeps the freed textures and framebuffers in its heaps.
#pragma once

#include <cstddef>

class CGL;

// After the show's context `gl` is released: drops the pages of the code and constants of the
// libraries loaded since the program started (the OpenGL driver and its compiler, Qt's
// plugins; the next use reads them again from the file cache), then gives the
// allocator's free memory back. Leaves the libraries alone while a context exists. Returns
// the bytes of library pages dropped.
std::size_t giveBackShowMemory(const CGL& gl);
