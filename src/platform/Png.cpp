// Page screenshots as RGB PNG files through libpng.
#include "platform/Png.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/EgaPalette.h"

namespace virn {

namespace {

// Converts one page of colour indices to RGB bytes, then has libpng encode them row by row into a
// newly created file. The job structure carries the file, the libpng handles and the buffers
// through all steps. A libpng error stores its message in the job and jumps back into the encoding
// function, which then reports failure. Cleanup runs on success and failure alike once the file is
// open.
struct PngErrorText {
  std::string Text;
};

// libpng requires that an error handler does not return, hence the jump. The message is copied
// first.
void OnPngError(png_structp png, png_const_charp message) {
  static_cast<PngErrorText*>(png_get_error_ptr(png))->Text = message;
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// Everything libpng touches across its longjmp lives here, outside the
// function that calls setjmp.
struct PngJob {
  std::FILE* File = nullptr;
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  PngErrorText Error;
  std::vector<uint8_t> Rgb;
  std::vector<png_bytep> Rows;
};

bool EncodePng(PngJob& job) {
  // Gives 0 when set and 1 when the error handler jumps here. The jump target is valid only while
  // this function is running.
  if (setjmp(png_jmpbuf(job.Png))) return false;
  png_init_io(job.Png, job.File);
  png_set_IHDR(job.Png, job.Info, ScreenWidth, ScreenHeight, 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(job.Png, job.Info);
  png_write_image(job.Png, job.Rows.data());
  png_write_end(job.Png, nullptr);
  return true;
}

}  // namespace

bool WritePagePng(const Surface& surface, int page, const std::string& path, std::string& error) {
  // Checked before the file is opened, so a bad page number leaves an existing file alone.
  if (page < 0 || page >= PageCount) {
    error = "no page " + std::to_string(page);
    return false;
  }
  PngJob job;
  job.Rgb.resize(size_t(ScreenWidth) * ScreenHeight * 3);
  const uint8_t* pixels = surface.PageData(page);
  for (size_t i = 0; i < size_t(ScreenWidth) * ScreenHeight; ++i) {
    // The remainder keeps the index inside the palette. Index 6 gives 0xAA5500, stored as AA, 55,
    // 00.
    const uint32_t rgb = EgaPalette[pixels[i] % EgaColourCount];
    job.Rgb[3 * i] = uint8_t(rgb >> 16);
    job.Rgb[3 * i + 1] = uint8_t(rgb >> 8);
    job.Rgb[3 * i + 2] = uint8_t(rgb);
  }
  // The row pointers point into Rgb, which must not be resized after this.
  for (int y = 0; y < ScreenHeight; ++y) job.Rows.push_back(&job.Rgb[size_t(y) * ScreenWidth * 3]);

  job.File = std::fopen(path.c_str(), "wb");
  if (!job.File) {
    error = "cannot create " + path + ": " + std::strerror(errno);
    return false;
  }
  job.Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &job.Error, OnPngError, OnPngWarning);
  if (job.Png) job.Info = png_create_info_struct(job.Png);
  bool ok = job.Png && job.Info && EncodePng(job);
  if (!ok && job.Error.Text.empty()) job.Error.Text = "out of memory";
  png_destroy_write_struct(job.Png ? &job.Png : nullptr, job.Info ? &job.Info : nullptr);
  // Closing flushes buffered data, so a full disk may show up only here. An earlier error keeps
  // its own message.
  if (std::fclose(job.File) != 0 && ok) {
    ok = false;
    job.Error.Text = std::strerror(errno);
  }
  if (!ok) {
    error = "cannot write " + path + ": " + job.Error.Text;
    std::remove(path.c_str());
  }
  return ok;
}

}  // namespace virn
