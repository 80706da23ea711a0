/*
 * Draws eight vertical colour bars and compresses them with libjpeg into memory, returning the
 * bytes as a string. One pixel row is built and fed to the encoder for every scanline, so memory
 * use beyond the output grows with the width, not the height.
 */
#include "tools/camera-sim/fakecam/SnapshotPicture.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace fakecam {
namespace {

constexpr int kQuality = 80;  // JPEG quality cameras commonly use for snapshots
// The eight bars of a test chart, left to right (RGB).
constexpr unsigned char kBars[8][3] = {{235, 235, 235}, {235, 235, 16}, {16, 235, 235}, {16, 235, 16},
                                       {235, 16, 235},  {235, 16, 16},  {16, 16, 235},  {16, 16, 16}};

}  // namespace

std::string SnapshotJpeg(int width, int height) {
  if (width <= 0 || height <= 0) return {};
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, kQuality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<unsigned char> row(static_cast<size_t>(width) * 3);
  for (int x = 0; x < width; ++x) {
    // Since x stays below width, the index stays within 0 to 7: at width 640 pixels 0 to 79 take
    // bar 0, pixel 80 starts bar 1 and pixel 639 takes bar 7.
    const unsigned char* bar = kBars[x * 8 / width];
    for (int c = 0; c < 3; ++c) row[static_cast<size_t>(x) * 3 + static_cast<size_t>(c)] = bar[c];
  }
  JSAMPROW rows[1] = {row.data()};
  while (cinfo.next_scanline < cinfo.image_height) jpeg_write_scanlines(&cinfo, rows, 1);
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // The explicit size matters because JPEG data contains zero bytes. libjpeg allocated the buffer
  // and leaves freeing it to the caller, after this copy.
  std::string out(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return out;
}

}  // namespace fakecam
