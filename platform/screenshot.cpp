// Screenshots: a raw file of red, green and blue bytes and a ".bif" text
// header that describes it.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/report.h"
#include "platform/pixelformat.h"
#include "platform/screen.h"
#include "platform/platform_hooks.h"

using screenshot_class = screen_class::screenshot_class;

// The engine fills s with its own screen, so s is not released here. The check comes before both
// writers: a missing buffer or a bad clip ends the program before either file is created or
// overwritten.
void screenshot_class::save(const char* name, const clip_description* clip) {
  engine_screen s{};
  software_engine.get_defined_screen(&s);
  save_check(&s, clip);
  save_bif(name, clip);
  save_raw(name, &s, clip);
}

void screenshot_class::save_check(const engine_screen* s, const clip_description* clip) {
  if (s->pixels == nullptr) {
    fatalerror("screen_class::screenshot_class::save_check: screen address is NULL");
  }
  const std::int32_t x0 = clip->left, x1 = clip->right, y0 = clip->top, y1 = clip->bottom;
  // Right and bottom are exclusive, so they may equal the screen size, while left and top must lie
  // on a real pixel. On a 640 x 480 screen the clip 0..640, 0..480 passes, but left = 640 fails.
  // Left equal to right also passes and gives a raw file with no bytes.
  const bool inside = 0 <= y0 && y0 < s->height && 0 <= y1 && y1 <= s->height && 0 <= x0 && x0 < s->width &&
                      0 <= x1 && x1 <= s->width;
  if (!inside) {
    char text[report_buffer_size];
    std::snprintf(text, sizeof text,
                  "clip has stuck out from screen: \nclip: (%d,%d) (%d,%d) \nscreen: (%d,%d) (%d,%d)", x0, y0, x1, y1, 0,
                  0, s->width, s->height);
    fatalerror(text);
  }
}

void screenshot_class::save_bif(const char* name, const clip_description* clip) {
  const std::string path = std::string(name) + ".bif";
  const char* base = name;
  // Keeps what follows the last slash of either kind, so the header names its raw file without a
  // folder and the pair can be moved together. The name "shots/a/pic" writes "shots/a/pic.bif",
  // which holds "filename pic.raw".
  for (const char* p = name; *p != '\0'; ++p) {
    if (*p == '/' || *p == '\\') base = p + 1;
  }
  const std::string raw_name = std::string(base) + ".raw";
  // Written with explicit CR LF: the header's line breaks are two bytes.
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    fatalerror_with_title("screen_class::screenshot_class::save_bif: cannot open", path.c_str());
  }
  // These values must agree with save_raw: no header bytes before the pixels, three channels in
  // the order red, green, blue, and no padding around a row. Left 10 and right 330 give width 320.
  std::fprintf(f,
               "BIF\r\nfilename %s\r\nwidth %d\r\nheight %d\r\nheader %d\r\nchannels %d\r\norder rgb\r\n"
               "leftpadding %d\r\nrightpadding %d",
               raw_name.c_str(), clip->right - clip->left, clip->bottom - clip->top, 0, 3, 0, 0);
  std::fclose(f);
}

void screenshot_class::save_raw(const char* name, const engine_screen* s, const clip_description* clip) {
  const std::string path = std::string(name) + ".raw";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    fatalerror_with_title("screen_class::screenshot_class::save_raw: cannot open", path.c_str());
  }
  // Rows go from top to bottom without gaps, so a 320 x 200 clip makes 192000 bytes.
  for (std::int32_t y = clip->top; y < clip->bottom; ++y) {
    for (std::int32_t x = clip->left; x < clip->right; ++x) {
      std::int32_t rgb[3];
      read_pixel(s, x, y, rgb);
      const unsigned char bytes[3] = {static_cast<unsigned char>(rgb[0]), static_cast<unsigned char>(rgb[1]),
                                      static_cast<unsigned char>(rgb[2])};
      std::fwrite(bytes, 1, 3, f);
    }
  }
  std::fclose(f);
}

void screenshot_class::read_pixel(const engine_screen* s, std::int32_t x, std::int32_t y, std::int32_t rgb[3]) {
  if (s->pixels == nullptr) {
    fatalerror("screen_class::screenshot_class::read_pixel: invalid screen address");
  }
  // Rows are stepped by bytes_per_row, which may be more than width times pixel size. With 4 bytes
  // a pixel and 2560 a row, x 3 and y 2 give 12 + 5120 = 5132. Widening before the multiplication
  // keeps large offsets from overflowing 32 bits.
  const std::uint8_t* at = s->pixels + static_cast<std::intptr_t>(s->bytes_per_pixel) * x +
                           static_cast<std::intptr_t>(s->bytes_per_row) * y;
  std::uint32_t value;
  if (s->bytes_per_pixel == 2) {
    // Copied instead of read through a cast pointer, so the address needs no alignment; widened to
    // 32 bits, the value then fits the same masks as a 4-byte pixel.
    std::uint16_t v16;
    std::memcpy(&v16, at, 2);
    value = v16;
  } else if (s->bytes_per_pixel == 4) {
    std::memcpy(&value, at, 4);
  } else {
    fatalerror_at("screen_class::screenshot_class::read_pixel: invalid pixelsize:", s->bytes_per_pixel);
  }
  const float r = pixelformat_class::calculate_brightness_multiplier(s->red_mask, 8);
  const float g = pixelformat_class::calculate_brightness_multiplier(s->green_mask, 8);
  const float b = pixelformat_class::calculate_brightness_multiplier(s->blue_mask, 8);
  // A zero divisor would give infinity or NaN below, and converting that to an integer is
  // undefined.
  if (r == 0.0f || g == 0.0f || b == 0.0f) {
    char text[report_buffer_size];
    std::snprintf(text, sizeof text,
                  "screen_class::screenshot_class::read_pixel:\n invalid multiplier: r:%.2f g:%.2f b:%.2f, screen: "
                  "r:%08x g:%08x b:%08x",
                  static_cast<double>(r), static_cast<double>(g), static_cast<double>(b), s->red_mask, s->green_mask,
                  s->blue_mask);
    fatalerror(text);
  }
  // The masked bits are not shifted down; the divisor removes both their position and their scale.
  // For mask f800, full red is 63488, so reaching 255 takes a divisor near 248.97. The cast drops
  // the fraction.
  rgb[0] = static_cast<std::int32_t>(static_cast<float>(value & s->red_mask) / r);
  rgb[1] = static_cast<std::int32_t>(static_cast<float>(value & s->green_mask) / g);
  rgb[2] = static_cast<std::int32_t>(static_cast<float>(value & s->blue_mask) / b);
}
