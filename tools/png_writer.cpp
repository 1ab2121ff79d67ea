/*
 * Writes a kit::Image as an 8-bit RGBA PNG through libpng into a PartialFile, so the target name
 * appears only once the whole file is written and closed. writePngFile encodes the image row by
 * row into an open stream. writePng opens the partial file, closes it with a check, and commits
 * it.
 */
#include "tools/png_writer.h"

#include <png.h>

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tools/partial_file.h"

namespace tools {

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};

}  // namespace

namespace {

bool writePngFile(std::FILE* file, const kit::Image& image) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // One row buffer of four bytes per pixel, reused for every row.
  std::vector<png_byte> row(static_cast<std::size_t>(image.width()) * 4);
  // libpng reports errors by jumping back here; the structs are destroyed and the write counts as
  // failed.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width()), static_cast<png_uint_32>(image.height()), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const CColor c = image.pixel(x, y);
      const std::size_t i = static_cast<std::size_t>(x) * 4;
      row[i] = c.red;
      row[i + 1] = c.green;
      row[i + 2] = c.blue;
      row[i + 3] = c.alpha;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool writePng(const std::filesystem::path& path, const kit::Image& image) {
  vsthostcli::PartialFile partial(path);
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(partial.path().c_str(), "wb"));
  // On an early return, file is closed by its FileCloser first (it was declared later), and then
  // the PartialFile destructor removes the uncommitted partial file.
  if (!file || !writePngFile(file.get(), image)) return false;
  // A full disk shows only when the last buffer goes out.
  if (std::fclose(file.release()) != 0) return false;
  std::string error;
  // The rename's reason is dropped; the caller learns only false.
  return partial.commit(error);
}

}  // namespace tools
