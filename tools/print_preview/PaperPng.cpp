#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Preview.h"

namespace virn::preview {

namespace {

constexpr double InchesPerMetre = 1 / 0.0254;

// libpng reports errors by longjmp back into the writer; everything the
// writer owns is set up before the jump point and released after it.
bool WriteRows(png_structp png, png_infop info, const Paper& paper, std::vector<uint8_t>& row) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, static_cast<png_uint_32>(paper.SheetWidth()),
               static_cast<png_uint_32>(paper.Height()), 1, PNG_COLOR_TYPE_GRAY,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_pHYs(png, info, static_cast<png_uint_32>(paper.DpiX() * InchesPerMetre + 0.5),
               static_cast<png_uint_32>(paper.DpiY() * InchesPerMetre + 0.5),
               PNG_RESOLUTION_METER);
  png_write_info(png, info);
  png_set_invert_mono(png);  // ink is 1 in the paper, black is 0 in the PNG
  for (int y = 0; y < paper.Height(); ++y) {
    paper.PackedRow(y, row.data());
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

bool WritePaperPng(const Paper& paper, const std::string& path, std::string& error) {
  if (paper.SheetWidth() <= 0 || paper.Height() <= 0) {
    error = "no paper to write";
    return false;
  }
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    error = std::strerror(errno);
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  std::vector<uint8_t> row(paper.RowBytes());
  bool ok = false;
  if (png && info) {
    png_init_io(png, file);
    ok = WriteRows(png, info, paper, row);
  }
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  if (std::fclose(file) != 0) ok = false;
  if (!ok) error = "cannot write the PNG";
  return ok;
}

}  // namespace virn::preview
