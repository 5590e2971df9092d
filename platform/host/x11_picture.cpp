/*
 * Draws surfaces into an X window by converting them pixel by pixel into an XImage in this process
 * and sending that to the server. Opening reads the window's visual once and prepares either
 * channel shifts and widths or a table of 256 colour-map pixels, and each put converts through the
 * one that applies. The image is kept between puts and rebuilt when the surface size changes.
 * Closing frees the image, the graphics context and the record, while the display and the window
 * stay SDL's.
 */
#include "platform/host/x11_picture.h"

#include <SDL.h>

#if defined(VESK_HAVE_X11)

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstdlib>

struct host_x11_picture {
  Display* display;
  Window window;
  Visual* visual;
  int depth;
  GC gc;
  XImage* image;
  int true_colour;
  // True colour: the place and width of each channel in a pixel.
  int shift[3];
  int bits[3];
  // A colour map: the pixel of each 3-3-2 colour.
  unsigned long cube[256];
};

namespace {

// Finds the lowest set bit of a mask and the length of the run of ones from there: 0xF800 gives
// shift 11 and 5 bits.
void channel_of(unsigned long mask, int* shift, int* bits) {
  *shift = 0;
  *bits = 0;
  // Without a set bit the first loop would find no end; the 0 bits left here make pixel_of skip
  // the channel.
  if (mask == 0) return;
  while (((mask >> *shift) & 1u) == 0) ++*shift;
  while (((mask >> (*shift + *bits)) & 1u) != 0) ++*bits;
}

unsigned long pixel_of(const host_x11_picture* p, std::uint32_t rgb) {
  const std::uint32_t c[3] = {(rgb >> 16) & 0xFFu, (rgb >> 8) & 0xFFu, rgb & 0xFFu};
  // The index takes the top three bits of red and green and the top two of blue: 0xFF8040 gives
  // 0xE0 | 0x10 | 1 = 0xF1.
  if (!p->true_colour) return p->cube[(c[0] & 0xE0u) | ((c[1] >> 3) & 0x1Cu) | (c[2] >> 6)];
  unsigned long v = 0;
  for (int i = 0; i < 3; ++i) {
    if (p->bits[i] == 0) continue;
    // A narrow channel loses its low bits and a wide one is shifted up: 0xFF becomes 31 in 5 bits
    // and 1020 in 10 bits.
    const unsigned long channel = p->bits[i] >= 8 ? c[i] << (p->bits[i] - 8) : c[i] >> (8 - p->bits[i]);
    v |= channel << p->shift[i];
  }
  return v;
}

}  // namespace

host_x11_picture* host_x11_picture_open(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes)) return nullptr;
  // Zeroed memory leaves image null, which makes the first put create one.
  auto* p = static_cast<host_x11_picture*>(std::calloc(1, sizeof(host_x11_picture)));
  if (p == nullptr) return nullptr;
  p->display = info.info.x11.display;
  p->window = info.info.x11.window;
  p->visual = attributes.visual;
  p->depth = attributes.depth;
  p->gc = XCreateGC(p->display, p->window, 0, nullptr);
  const int kind = attributes.visual->c_class;
  p->true_colour = kind == TrueColor || kind == DirectColor;
  if (p->true_colour) {
    channel_of(attributes.visual->red_mask, &p->shift[0], &p->bits[0]);
    channel_of(attributes.visual->green_mask, &p->shift[1], &p->bits[1]);
    channel_of(attributes.visual->blue_mask, &p->shift[2], &p->bits[2]);
  } else {
    // The default colour map is the one that the display shows when no window
    // manager installs a window's own: the window takes it, and the cube's
    // colours are shared cells of it.
    const int screen = DefaultScreen(p->display);
    Colormap map = attributes.colormap;
    if (attributes.visual == DefaultVisual(p->display, screen)) {
      map = DefaultColormap(p->display, screen);
      XSetWindowColormap(p->display, p->window, map);
    }
    const unsigned long black = BlackPixel(p->display, screen);
    for (int i = 0; i < 256; ++i) {
      XColor colour{};
      // Spreads the three bits over the full 16-bit range: level 7 gives 65535 and level 3 gives
      // 28086.
      colour.red = static_cast<unsigned short>(((i >> 5) & 7) * 65535 / 7);
      colour.green = static_cast<unsigned short>(((i >> 2) & 7) * 65535 / 7);
      colour.blue = static_cast<unsigned short>((i & 3) * 65535 / 3);
      colour.flags = DoRed | DoGreen | DoBlue;
      // A colour that cannot be allocated becomes black, so each index still yields a valid pixel.
      p->cube[i] = XAllocColor(p->display, map, &colour) ? colour.pixel : black;
    }
  }
  return p;
}

void host_x11_picture_put(host_x11_picture* p, const SDL_Surface* surface) {
  // The rows below are read as 32-bit words with red in bits 16 to 23, so a surface of another
  // format is left undrawn.
  if (p == nullptr || surface == nullptr || surface->format->format != SDL_PIXELFORMAT_RGB888) return;
  const int width = surface->w, height = surface->h;
  if (p->image != nullptr && (p->image->width != width || p->image->height != height)) {
    XDestroyImage(p->image);
    p->image = nullptr;
  }
  if (p->image == nullptr) {
    p->image = XCreateImage(p->display, p->visual, static_cast<unsigned>(p->depth), ZPixmap, 0, nullptr,
                            static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
    if (p->image == nullptr) return;
    // The image is created without data because Xlib works out bytes_per_line, and the buffer size
    // depends on it. The buffer comes from malloc since XDestroyImage frees it together with the
    // image.
    p->image->data = static_cast<char*>(std::malloc(static_cast<std::size_t>(p->image->bytes_per_line) * height));
    if (p->image->data == nullptr) {
      XDestroyImage(p->image);
      p->image = nullptr;
      return;
    }
  }
  XImage* image = p->image;
  // The common little-endian layouts are written byte by byte; XPutPixel handles the remaining
  // ones at the cost of a call per pixel.
  const bool lsb = image->byte_order == LSBFirst;
  for (int y = 0; y < height; ++y) {
    const auto* from = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(surface->pixels) +
                                                              static_cast<std::ptrdiff_t>(y) * surface->pitch);
    auto* row = reinterpret_cast<std::uint8_t*>(image->data) + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line;
    for (int x = 0; x < width; ++x) {
      const unsigned long v = pixel_of(p, from[x]);
      if (image->bits_per_pixel == 8) {
        row[x] = static_cast<std::uint8_t>(v);
      } else if (lsb && image->bits_per_pixel == 16) {
        row[2 * x] = static_cast<std::uint8_t>(v);
        row[2 * x + 1] = static_cast<std::uint8_t>(v >> 8);
      } else if (lsb && image->bits_per_pixel == 32) {
        for (int b = 0; b < 4; ++b) row[4 * x + b] = static_cast<std::uint8_t>(v >> (8 * b));
      } else {
        XPutPixel(image, x, y, v);
      }
    }
  }
  XPutImage(p->display, p->window, p->gc, image, 0, 0, 0, 0, static_cast<unsigned>(width),
            static_cast<unsigned>(height));
  // Requests wait in Xlib's output buffer; this sends the picture now without waiting for the
  // server to answer.
  XFlush(p->display);
}

void host_x11_picture_close(host_x11_picture* p) {
  if (p == nullptr) return;
  if (p->image != nullptr) XDestroyImage(p->image);
  XFreeGC(p->display, p->gc);
  std::free(p);
}

#else

host_x11_picture* host_x11_picture_open(SDL_Window*) { return nullptr; }
void host_x11_picture_put(host_x11_picture*, const SDL_Surface*) {}
void host_x11_picture_close(host_x11_picture*) {}

#endif
