// Our own Glide 2 library for machines without a Voodoo card: the entries
// that the program calls, with the published Glide 2 behaviour they need,
// drawn with OpenGL 1.1 into a window of its own (the card's display) over
// an X connection of its own. The frame buffer reads back as 16-bit 5:6:5,
// the depth buffer takes the vertices' ooz, and the texture memory is two
// texture units of 2 MB each, into which downloads copy the texels. The
// entries the program never calls do nothing.
//
// Threads: the card is opened and closed by one thread (the program's window
// thread) and drawn by another (its game thread), never both at once. The GL
// context is current on no thread after grSstWinOpen and is made current on
// the thread that draws; a context still current on the drawing thread when
// the card closes is released by GLX when that thread next binds one.
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/glide_api.h"

// State calls mostly just write the global card record, and a draw turns that record into GL
// state: make_current binds the context, apply_state sets GL and returns a triangle_setup, and
// vertex converts each corner with it. Texels travel in two steps, since a download only fills a
// unit's memory and marks overlapping cached textures dirty, and texture_for uploads them at the
// next draw that needs them. A swap saves the frame before showing it, which is what front buffer
// reads are served from. The entries are exported with C linkage so that they keep their plain
// names.
#define VESK_GLIDE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr FxU32 tmu_memory_size = 0x200000;  // 2 MB per texture unit
// Sizes the unit array and bounds the unit index in every entry that takes one and uses it.
constexpr int tmu_count = 2;

struct tmu_state {
  // Starts zeroed; assigning a fresh tmu_state, as grGlideInit does, also wipes the texels.
  std::vector<FxU8> memory = std::vector<FxU8>(tmu_memory_size);
  // The texture that grTexSource chose.
  FxU32 source_address = 0;
  // A copy of the caller's record. Its data pointer is not used at draw time, because the texels
  // are taken from memory at source_address.
  GrTexInfo source = {};
  // Until grTexSource sets this, texture_unit answers null and triangles are drawn without a
  // texture.
  int has_source = 0;
  int combine_local = 1;  // 1: the unit gives its own texture, 0: the other unit's
  // Kept per unit as in Glide, whereas GL keeps them per texture object, so texture_for applies
  // them again at each bind.
  GLint clamp_s = GL_REPEAT, clamp_t = GL_REPEAT;
  GLint min_filter = GL_NEAREST, mag_filter = GL_NEAREST;
};

// A GL texture made from texture memory; dirty when a download overlaps it.
struct cached_texture {
  int tmu;
  FxU32 address;
  // Bytes of the largest level only, the one that is uploaded; grTexDownloadMipMap tests its
  // overlap against this range.
  FxU32 size;
  GrLOD_t lod;
  GrAspectRatio_t aspect;
  GrTextureFormat_t format;
  // Part of the key: the same texels are held once as RGB and once as RGBA when both uses occur.
  int with_alpha;
  GLuint name;
  int dirty;
};

// The display, window, colormap and visual survive a close and are reused by the next open; the
// context and the texture names do not. Nothing here is locked, so the rule that two threads do
// not use the card at once is what protects it.
struct card_state {
  Display* display = nullptr;
  Window window = 0;
  Colormap colormap = 0;
  XVisualInfo* visual = nullptr;
  GLXContext context = nullptr;
  int open = 0;
  int width = 0, height = 0;
  GrColorFormat_t color_format = GR_COLORFORMAT_ARGB;
  GrOriginLocation_t origin = GR_ORIGIN_UPPER_LEFT;
  std::vector<FxU16> front;  // the last swapped frame, 5:6:5, top row first

  tmu_state tmus[tmu_count];
  // The names belong to the current context, so the list is emptied on every close and no name is
  // carried into the next context.
  std::vector<cached_texture> textures;

  // Combine and blend state.
  GrCombineFunction_t color_function = GR_COMBINE_FUNCTION_SCALE_OTHER;
  GrCombineLocal_t color_local = GR_COMBINE_LOCAL_ITERATED;
  GrCombineOther_t color_other = GR_COMBINE_OTHER_ITERATED;
  GrCombineFunction_t alpha_function = GR_COMBINE_FUNCTION_SCALE_OTHER;
  GrCombineLocal_t alpha_local = GR_COMBINE_LOCAL_ITERATED;
  GrCombineOther_t alpha_other = GR_COMBINE_OTHER_ITERATED;
  // Stored undecoded; apply_state splits it by color_format at each draw.
  GrColor_t constant = 0;
  GrAlphaBlendFnc_t blend_source = GR_BLEND_ONE, blend_destination = GR_BLEND_ZERO;
  GrCmpFnc_t alpha_test = GR_CMP_ALWAYS;
  GrAlpha_t alpha_reference = 0;
  GrDepthBufferMode_t depth_mode = GR_DEPTHBUFFER_DISABLE;
  GrCmpFnc_t depth_function = GR_CMP_LESS;
  // Off at the start, so neither drawing nor clearing changes the depth buffer until grDepthMask
  // turns it on.
  FxBool depth_mask = 0;
  // In the units of ooz, 0 to 65535, and added to it before scaling.
  FxI16 depth_bias = 0;
  FxBool color_mask = 1;
  int clip[4] = {0, 0, 0, 0};
};

card_state card;

int resolution_size(GrScreenResolution_t resolution, int* width, int* height) {
  // Indexed directly by the resolution value, so the order of the rows is fixed: row 7 is 640 by
  // 480, row 8 is 800 by 600.
  static const int sizes[][2] = {{320, 200}, {320, 240}, {400, 256}, {512, 384}, {640, 200}, {640, 350},
                                 {640, 400}, {640, 480}, {800, 600}, {960, 720}, {856, 480}, {512, 256},
                                 {1024, 768}, {1280, 1024}, {1600, 1200}, {400, 300}};
  // An unknown resolution leaves both outputs as they were, and grSstWinOpen then fails.
  if (resolution < 0 || resolution >= static_cast<int>(sizeof sizes / sizeof sizes[0])) return 0;
  *width = sizes[resolution][0];
  *height = sizes[resolution][1];
  return 1;
}

// The colour of a Glide colour value in the chosen format, each 0..255.
void decode_color(GrColor_t value, int* r, int* g, int* b, int* a) {
  // The byte order depends on the format given at grSstWinOpen. For example 0xFF804020 read as
  // ARGB is a 255, r 128, g 64, b 32, while as ABGR it is a 255, b 128, g 64, r 32.
  const int b0 = value & 0xFF, b1 = (value >> 8) & 0xFF, b2 = (value >> 16) & 0xFF, b3 = (value >> 24) & 0xFF;
  switch (card.color_format) {
    case GR_COLORFORMAT_ABGR: *r = b0; *g = b1; *b = b2; *a = b3; break;
    case GR_COLORFORMAT_RGBA: *a = b0; *b = b1; *g = b2; *r = b3; break;
    case GR_COLORFORMAT_BGRA: *a = b0; *r = b1; *g = b2; *b = b3; break;
    default: *b = b0; *g = b1; *r = b2; *a = b3; break;  // ARGB
  }
}

GLenum compare_of(GrCmpFnc_t function) {
  // The position in the table is the Glide comparison value; a value outside 0 to 7 passes
  // everything instead of reading past the table.
  static const GLenum map[8] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
  return function >= 0 && function < 8 ? map[function] : GL_ALWAYS;
}

GLenum blend_of(GrAlphaBlendFnc_t factor, int source) {
  switch (factor) {
    case GR_BLEND_ZERO: return GL_ZERO;
    case GR_BLEND_SRC_ALPHA: return GL_SRC_ALPHA;
    // One Glide value has two meanings: as a source factor it is the destination's colour, as a
    // destination factor the source's. Case 6 is the same with the inverted colours.
    case 2: return source ? GL_DST_COLOR : GL_SRC_COLOR;
    case GR_BLEND_DST_ALPHA: return GL_DST_ALPHA;
    case GR_BLEND_ONE: return GL_ONE;
    case GR_BLEND_ONE_MINUS_SRC_ALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case 6: return source ? GL_ONE_MINUS_DST_COLOR : GL_ONE_MINUS_SRC_COLOR;
    case GR_BLEND_ONE_MINUS_DST_ALPHA: return GL_ONE_MINUS_DST_ALPHA;
    default: return GL_ONE;
  }
}

// Texel sizes of a level of detail and aspect: the larger side is 256 >> lod.
void texture_size(GrLOD_t lod, GrAspectRatio_t aspect, int* width, int* height) {
  // Clamped to 0..8, so the larger side stays between 256 and 1.
  const int large = 256 >> (lod < 0 ? 0 : lod > 8 ? 8 : lod);
  // The distance from the square aspect is the number of halvings of the smaller side. Two steps
  // below GR_ASPECT_1x1 at lod 2 gives 64 by 16; two steps above gives 16 by 64.
  const int ratio_shift = aspect < GR_ASPECT_1x1 ? GR_ASPECT_1x1 - aspect : aspect - GR_ASPECT_1x1;
  int small = large >> ratio_shift;
  // Long thin textures run out of halvings at the small levels: a side of 2 shifted by 3 would be
  // 0.
  if (small < 1) small = 1;
  *width = aspect <= GR_ASPECT_1x1 ? large : small;
  *height = aspect <= GR_ASPECT_1x1 ? small : large;
}

// Format values from 8 up hold two bytes per texel, those below hold one.
int texel_bytes(GrTextureFormat_t format) { return format >= 8 ? 2 : 1; }

// The bytes of the levels large .. small of a texture, each level 8-byte aligned.
FxU32 memory_required(GrLOD_t small_lod, GrLOD_t large_lod, GrAspectRatio_t aspect, GrTextureFormat_t format) {
  FxU32 total = 0;
  // A larger lod number is a smaller level, so the walk goes up from large_lod and includes both
  // ends. If small_lod is below large_lod, the total is 0.
  for (GrLOD_t lod = large_lod; lod <= small_lod; ++lod) {
    int w = 0, h = 0;
    texture_size(lod, aspect, &w, &h);
    // Rounded up to 8 bytes: the square one-byte levels of 4, 2 and 1 texels a side take 16, 8 and
    // 8 bytes, 32 together.
    total += (static_cast<FxU32>(w * h * texel_bytes(format)) + 7u) & ~7u;
  }
  return total;
}

// Makes the card's context current on the calling thread.
int make_current() {
  // This makes the entries that draw, clear or swap do nothing while the card is closed.
  if (!card.open) return 0;
  // The usual case on the drawing thread, which binds the context once and then passes here
  // without another GLX bind.
  if (glXGetCurrentContext() == card.context) return 1;
  return glXMakeCurrent(card.display, card.window, card.context) ? 1 : 0;
}

// The 8:8:8:8 pixels of the buffer converted to 5:6:5, top row first.
void read_buffer(GLenum buffer, int x, int y, int w, int h, FxU16* out, int out_stride_pixels) {
  std::vector<GLubyte> rgba(static_cast<std::size_t>(w) * h * 4);
  glReadBuffer(buffer);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // GL counts rows from the bottom, so the region's lowest row is asked for: on a screen 480 high,
  // y 10 and h 20 start at GL row 450.
  glReadPixels(x, card.height - y - h, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  for (int row = 0; row < h; ++row) {
    // The pixels arrive bottom row first; the last one read becomes the first one written.
    const GLubyte* source = &rgba[static_cast<std::size_t>(h - 1 - row) * w * 4];
    // The stride may be wider than w, and the pixels between rows are left untouched.
    FxU16* target = out + static_cast<std::size_t>(row) * out_stride_pixels;
    for (int i = 0; i < w; ++i) {
      const GLubyte* p = source + i * 4;
      // The low bits are dropped, not rounded: 255, 128, 8 becomes 31, 32, 1, which packs to
      // 0xFC01.
      target[i] = static_cast<FxU16>(((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3));
    }
  }
}

// The unit whose texture reaches the frame: unit 0's own, or the one it
// takes from unit 1.
const tmu_state* texture_unit(int* index) {
  *index = card.tmus[0].combine_local ? 0 : 1;
  // Only unit 0's combine setting decides; the setting stored for unit 1 has no effect here.
  const tmu_state& unit = card.tmus[*index];
  return unit.has_source ? &unit : nullptr;
}

GLuint texture_for(int tmu, const tmu_state& unit, int with_alpha) {
  const GrTexInfo& info = unit.source;
  // The same lod twice counts the largest level alone, which lies at the start of the downloaded
  // data.
  const FxU32 size = memory_required(info.largeLod, info.largeLod, info.aspectRatio, info.format);
  cached_texture* entry = nullptr;
  for (cached_texture& t : card.textures) {
    // Everything that changes how the bytes are read is in the key, so one address viewed in two
    // formats gets two GL textures. Clamp and filter are left out, as they are set below at every
    // bind.
    if (t.tmu == tmu && t.address == unit.source_address && t.lod == info.largeLod && t.aspect == info.aspectRatio &&
        t.format == info.format && t.with_alpha == with_alpha) {
      entry = &t;
      break;
    }
  }
  if (entry == nullptr) {
    // New entries start dirty, so the first use uploads. The push may move the vector's storage,
    // and for that reason the entry pointer is taken after it.
    card.textures.push_back({tmu, unit.source_address, size, info.largeLod, info.aspectRatio, info.format, with_alpha, 0, 1});
    entry = &card.textures.back();
    glGenTextures(1, &entry->name);
  }
  glBindTexture(GL_TEXTURE_2D, entry->name);
  if (entry->dirty) {
    int w = 0, h = 0;
    texture_size(info.largeLod, info.aspectRatio, &w, &h);
    // Filled with 255 first: formats without alpha stay opaque, and a level that does not fit in
    // the memory is drawn as plain white.
    std::vector<GLubyte> rgba(static_cast<std::size_t>(w) * h * 4, 255);
    const FxU8* memory = unit.memory.data() + unit.source_address;
    const bool fits = unit.source_address + size <= tmu_memory_size;
    for (int i = 0; fits && i < w * h; ++i) {
      GLubyte* p = &rgba[static_cast<std::size_t>(i) * 4];
      if (texel_bytes(info.format) == 2) {
        // Texels are stored low byte first and are put together by hand, so neither alignment nor
        // the host's byte order matters.
        FxU16 t = static_cast<FxU16>(memory[i * 2] | (memory[i * 2 + 1] << 8));
        if (info.format == GR_TEXFMT_RGB_565) {
          // Scaled so that the largest value reaches 255 exactly: 31 gives 255 and 16 gives 131.
          p[0] = static_cast<GLubyte>(((t >> 11) & 31) * 255 / 31);
          p[1] = static_cast<GLubyte>(((t >> 5) & 63) * 255 / 63);
          p[2] = static_cast<GLubyte>((t & 31) * 255 / 31);
        } else if (info.format == GR_TEXFMT_ARGB_4444) {
          // Times 17 spreads 0..15 over 0..255 exactly, as 15 * 17 = 255.
          p[3] = static_cast<GLubyte>(((t >> 12) & 15) * 17);
          p[0] = static_cast<GLubyte>(((t >> 8) & 15) * 17);
          p[1] = static_cast<GLubyte>(((t >> 4) & 15) * 17);
          p[2] = static_cast<GLubyte>((t & 15) * 17);
        } else {  // ARGB 1555 (and the other 16-bit formats read as it)
          p[3] = (t & 0x8000) ? 255 : 0;
          p[0] = static_cast<GLubyte>(((t >> 10) & 31) * 255 / 31);
          p[1] = static_cast<GLubyte>(((t >> 5) & 31) * 255 / 31);
          p[2] = static_cast<GLubyte>((t & 31) * 255 / 31);
        }
      } else {
        // One-byte formats are all read as an opaque grey.
        p[0] = p[1] = p[2] = memory[i];
      }
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // With GL_RGB the texture has no alpha, so GL_MODULATE passes the vertex alpha through
    // unchanged. Only level 0 is supplied, which is complete for GL because the filters used are
    // the ones without mipmaps.
    glTexImage2D(GL_TEXTURE_2D, 0, with_alpha ? GL_RGBA : GL_RGB, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    entry->dirty = 0;
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, unit.clamp_s);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, unit.clamp_t);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, unit.min_filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, unit.mag_filter);
  return entry->name;
}

// What a combine unit gives: 0 iterated, 1 texture, 2 constant (its "other"
// for the scale functions, its "local" for the local ones; zero is black).
int combine_source(GrCombineFunction_t function, GrCombineLocal_t local, GrCombineOther_t other) {
  // Code 3 is zero; vertex writes it as black or as alpha 0.
  if (function == GR_COMBINE_FUNCTION_ZERO) return 3;
  if (function == GR_COMBINE_FUNCTION_LOCAL || function == GR_COMBINE_FUNCTION_LOCAL_ALPHA) {
    return local == GR_COMBINE_LOCAL_CONSTANT ? 2 : 0;
  }
  // The other value is returned as the code itself, so this relies on iterated, texture and
  // constant being 0, 1 and 2.
  return other;
}

// The fixed-function state of one triangle; the per-vertex colour comes
// from vertex_color.
struct triangle_setup {
  // The codes of combine_source, with 3 for zero.
  int color_source, alpha_source;
  int textured;
  float texture_s, texture_t;  // Glide's 0..256 texel space to GL's 0..1
  // The constant colour, decoded once per draw instead of once per vertex.
  int cr, cg, cb, ca;
};

triangle_setup apply_state() {
  triangle_setup s{};
  s.color_source = combine_source(card.color_function, card.color_local, card.color_other);
  s.alpha_source = combine_source(card.alpha_function, card.alpha_local, card.alpha_other);
  decode_color(card.constant, &s.cr, &s.cg, &s.cb, &s.ca);
  int tmu = 0;
  // The texture is looked up when either colour or alpha asks for it. Without a chosen source the
  // triangle is drawn untextured, and a part that wanted the texture stays at 1.
  const tmu_state* unit = s.color_source == 1 || s.alpha_source == 1 ? texture_unit(&tmu) : nullptr;
  s.textured = unit != nullptr;
  if (s.textured) {
    glEnable(GL_TEXTURE_2D);
    texture_for(tmu, *unit, s.alpha_source == 1);
    int w = 0, h = 0;
    texture_size(unit->source.largeLod, unit->source.aspectRatio, &w, &h);
    const int large = w > h ? w : h;
    // Glide gives the larger side 256 units at every lod. A 256 by 128 texture gets 1/256 for s
    // and 1/128 for t, so t 128 reaches the far edge; a 64 by 64 one gets 1/256 for both.
    s.texture_s = static_cast<float>(large) / (256.0f * static_cast<float>(w));
    s.texture_t = static_cast<float>(large) / (256.0f * static_cast<float>(h));
    // Texture colour alone, or modulated by the vertex colour that carries
    // the constant or iterated part.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  } else {
    glDisable(GL_TEXTURE_2D);
  }
  // One and zero simply replace the destination, which is the same as no blending.
  if (card.blend_source == GR_BLEND_ONE && card.blend_destination == GR_BLEND_ZERO) {
    glDisable(GL_BLEND);
  } else {
    glEnable(GL_BLEND);
    glBlendFunc(blend_of(card.blend_source, 1), blend_of(card.blend_destination, 0));
  }
  if (card.alpha_test == GR_CMP_ALWAYS) {
    glDisable(GL_ALPHA_TEST);
  } else {
    glEnable(GL_ALPHA_TEST);
    // The reference is stored as 0..255 and GL wants 0..1, so 128 becomes about 0.502.
    glAlphaFunc(compare_of(card.alpha_test), card.alpha_reference / 255.0f);
  }
  if (card.depth_mode == GR_DEPTHBUFFER_DISABLE) {
    // In GL this also stops depth writes, whatever the depth mask says.
    glDisable(GL_DEPTH_TEST);
  } else {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(compare_of(card.depth_function));
  }
  // Both masks are set at every draw, which undoes what grBufferClear left in GL.
  glDepthMask(card.depth_mask ? GL_TRUE : GL_FALSE);
  const GLboolean rgb = card.color_mask ? GL_TRUE : GL_FALSE;
  glColorMask(rgb, rgb, rgb, GL_TRUE);
  return s;
}

// Runs between glBegin and glEnd, where GL allows only vertex calls, so all other state has to be
// set by apply_state beforehand.
void vertex(const triangle_setup& s, const GrVertex& v) {
  // A part that comes from the texture stays 1, and the modulation then yields the texel itself.
  float r = 1, g = 1, b = 1, a = 1;
  switch (s.color_source) {
    case 0: r = v.r / 255.0f; g = v.g / 255.0f; b = v.b / 255.0f; break;
    case 2: r = s.cr / 255.0f; g = s.cg / 255.0f; b = s.cb / 255.0f; break;
    case 3: r = g = b = 0; break;
    default: break;  // the texture's colour
  }
  switch (s.alpha_source) {
    case 0: a = v.a / 255.0f; break;
    case 2: a = s.ca / 255.0f; break;
    case 3: a = 0; break;
    default: break;
  }
  glColor4f(r, g, b, a);
  if (s.textured) {
    int tmu = 0;
    // Asked again for its index, so that the coordinates come from the same unit as the bound
    // texture.
    texture_unit(&tmu);
    const GrTmuVertex& t = v.tmuvtx[tmu];
    // s/w, t/w and 1/w, so that GL's division by q gives perspective-correct
    // texels across the screen-space triangle.
    glTexCoord4f(t.sow * s.texture_s, t.tow * s.texture_t, 0.0f, v.oow);
  }
  // Ends up in GL's depth range unchanged: ooz 13107 gives 0.2, z 0.6, and with the glOrtho of
  // grSstWinOpen a window depth of 0.2. That is the scale grBufferClear uses, so cleared and drawn
  // depths compare directly. The clamp keeps a biased vertex from being cut by the near or far
  // plane.
  float depth = (v.ooz + static_cast<float>(card.depth_bias)) / 65535.0f;
  if (depth < 0) depth = 0;
  if (depth > 1) depth = 1;
  // The projection has y growing downwards, so a lower-left origin is mirrored here.
  const float y = card.origin == GR_ORIGIN_UPPER_LEFT ? v.y : static_cast<float>(card.height) - v.y;
  glVertex3f(v.x, y, 1.0f - 2.0f * depth);
}

// Does nothing on a closed card, so the entries can call it without asking first.
void close_card() {
  if (!card.open) return;
  // GL calls need the context on this thread. When it is not current here, the names are left to
  // go with the context.
  if (glXGetCurrentContext() == card.context) {
    for (cached_texture& t : card.textures) glDeleteTextures(1, &t.name);
    glXMakeCurrent(card.display, None, nullptr);
  }
  card.textures.clear();
  glXDestroyContext(card.display, card.context);
  card.context = nullptr;
  // Unmapped, not destroyed: the next open resizes this window and maps it again.
  XUnmapWindow(card.display, card.window);
  XFlush(card.display);
  card.open = 0;
}

}  // namespace

VESK_GLIDE_EXPORT void grGlideGetVersion(char* version) {
  // Writes at most 80 bytes with the terminator, so the caller's buffer must hold that many.
  std::snprintf(version, 80, "Glide Version 2.43 (vesk stand-in over OpenGL 1.1)");
}

VESK_GLIDE_EXPORT void grGlideInit() {
  // Closed first, because replacing the units throws away the memory and the sources that drawing
  // uses.
  close_card();
  for (tmu_state& unit : card.tmus) {
    unit = tmu_state{};
  }
}

VESK_GLIDE_EXPORT void grGlideShutdown() { close_card(); }

// One board with two texture units of 2 MB, when an X display with GLX is
// there; otherwise none.
VESK_GLIDE_EXPORT FxBool grSstQueryHardware(GrHwConfiguration* hardware) {
  if (hardware == nullptr) return 0;
  // Cleared before the display is tried, so a failed query reports no boards.
  std::memset(hardware, 0, sizeof *hardware);
  // The connection is kept for grSstWinOpen, which opens one itself only when no query did so
  // before.
  if (card.display == nullptr) card.display = XOpenDisplay(nullptr);
  int error_base = 0, event_base = 0;
  if (card.display == nullptr || !glXQueryExtension(card.display, &error_base, &event_base)) return 0;
  hardware->num_sst = 1;
  hardware->SSTs[0].type = GR_SSTTYPE_VOODOO;
  hardware->SSTs[0].sstBoard.fbRam = 4;
  hardware->SSTs[0].sstBoard.nTexelfx = tmu_count;
  for (int i = 0; i < tmu_count; ++i) hardware->SSTs[0].sstBoard.tmuConfig[i].tmuRam = 2;
  return 1;
}

VESK_GLIDE_EXPORT FxBool grSstQueryBoards(GrHwConfiguration* hardware) { return grSstQueryHardware(hardware); }

VESK_GLIDE_EXPORT void grSstSelect(int) {}

VESK_GLIDE_EXPORT FxBool grSstWinOpen(FxU32, GrScreenResolution_t resolution, GrScreenRefresh_t,
                                      GrColorFormat_t color_format, GrOriginLocation_t origin, int, int) {
  // Opening an open card restarts it: the old context and its textures go, even if the new open
  // then fails.
  close_card();
  int width = 0, height = 0;
  if (!resolution_size(resolution, &width, &height)) return 0;
  if (card.display == nullptr) card.display = XOpenDisplay(nullptr);
  if (card.display == nullptr) return 0;
  if (card.visual == nullptr) {
    // These are minimum sizes, so a visual with 8 bits per colour is accepted as well; read_buffer
    // reduces it to 5:6:5.
    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 5, GLX_GREEN_SIZE, 6, GLX_BLUE_SIZE, 5,
                        GLX_DEPTH_SIZE, 16, None};
    card.visual = glXChooseVisual(card.display, DefaultScreen(card.display), attributes);
    if (card.visual == nullptr) return 0;
  }
  const Window root = RootWindow(card.display, card.visual->screen);
  if (card.window == 0) {
    // A window whose visual differs from its parent's needs a colormap of its own and a border
    // pixel, or X refuses to create it.
    card.colormap = XCreateColormap(card.display, root, card.visual->visual, AllocNone);
    XSetWindowAttributes set{};
    set.colormap = card.colormap;
    set.border_pixel = 0;
    card.window = XCreateWindow(card.display, root, 0, 0, width, height, 0, card.visual->depth, InputOutput,
                                card.visual->visual, CWColormap | CWBorderPixel, &set);
    XStoreName(card.display, card.window, "Voodoo (vesk Glide stand-in)");
  } else {
    XResizeWindow(card.display, card.window, width, height);
  }
  XMapWindow(card.display, card.window);
  XSync(card.display, False);
  // A new context at every open, shared with no other, so GL state and texture names start afresh.
  card.context = glXCreateContext(card.display, card.visual, nullptr, True);
  if (card.context == nullptr) return 0;
  // Set before make_current and close_card are called below, as both do nothing on a closed card.
  card.open = 1;
  card.width = width;
  card.height = height;
  card.color_format = color_format;
  card.origin = origin;
  // Black until the first swap, also for front buffer reads.
  card.front.assign(static_cast<std::size_t>(width) * height, 0);
  card.clip[0] = 0;
  card.clip[1] = 0;
  card.clip[2] = width;
  card.clip[3] = height;
  if (!make_current()) {
    close_card();
    return 0;
  }
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // One unit is one pixel with y 0 at the top, so Glide's screen coordinates go in as they are.
  glOrtho(0, width, height, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  // Dithering could make one colour read back as different values in neighbouring pixels.
  glDisable(GL_DITHER);
  // Stays enabled while the card is open; grClipWindow only moves the rectangle, which limits
  // clears as well as drawing.
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, width, height);
  glClearColor(0, 0, 0, 0);
  glClearDepth(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glFinish();
  // Current on no thread: the drawing thread takes it.
  glXMakeCurrent(card.display, None, nullptr);
  return 1;
}

VESK_GLIDE_EXPORT void grSstWinClose() { close_card(); }
// Keeps the last opened size after a close, and is 0 before the first open.
VESK_GLIDE_EXPORT FxU32 grSstScreenWidth() { return static_cast<FxU32>(card.width); }
VESK_GLIDE_EXPORT FxU32 grSstScreenHeight() { return static_cast<FxU32>(card.height); }
VESK_GLIDE_EXPORT void grSstIdle() {
  if (make_current()) glFinish();
}
VESK_GLIDE_EXPORT FxBool grSstIsBusy() { return 0; }
VESK_GLIDE_EXPORT void grErrorSetCallback(void (*)(const char*, FxBool)) {}

VESK_GLIDE_EXPORT void grBufferClear(GrColor_t color, GrAlpha_t alpha, FxU16 depth) {
  if (!make_current()) return;
  int r = 0, g = 0, b = 0, a = 0;
  decode_color(color, &r, &g, &b, &a);
  // Alpha comes from its own argument; the one decoded from the colour is not used.
  glClearColor(r / 255.0f, g / 255.0f, b / 255.0f, alpha / 255.0f);
  GLbitfield mask = card.color_mask ? GL_COLOR_BUFFER_BIT : 0;
  // Depth is cleared only when the buffer is in use and writable, as it would be for drawing.
  if (card.depth_mode != GR_DEPTHBUFFER_DISABLE && card.depth_mask) {
    glClearDepth(depth / 65535.0);
    // glClear obeys the GL mask, and grDepthMask only changes the record, so GL may still hold an
    // older setting.
    glDepthMask(GL_TRUE);
    mask |= GL_DEPTH_BUFFER_BIT;
  }
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClear(mask);
}

// Keeps the finished frame as the 5:6:5 front buffer, then shows it.
VESK_GLIDE_EXPORT void grBufferSwap(int) {
  if (!make_current()) return;
  // Read before the swap, because the back buffer's contents are undefined after it.
  read_buffer(GL_BACK, 0, 0, card.width, card.height, card.front.data(), card.width);
  glXSwapBuffers(card.display, card.window);
}

// grBufferSwap issues its swap before it returns, so there is no queue to count.
VESK_GLIDE_EXPORT int grBufferNumPending() { return 0; }
VESK_GLIDE_EXPORT void grRenderBuffer(GrBuffer_t) {}

VESK_GLIDE_EXPORT FxBool grLfbReadRegion(GrBuffer_t buffer, FxU32 x, FxU32 y, FxU32 width, FxU32 height,
                                         FxU32 stride, void* data) {
  // The stride is in bytes and must cover a row of 16-bit pixels: a width of 640 needs at least
  // 1280.
  if (!card.open || data == nullptr || x + width > static_cast<FxU32>(card.width) ||
      y + height > static_cast<FxU32>(card.height) || stride < width * 2) {
    return 0;
  }
  FxU16* out = static_cast<FxU16*>(data);
  const int stride_pixels = static_cast<int>(stride / 2);
  if (buffer == GR_BUFFER_FRONTBUFFER) {
    for (FxU32 row = 0; row < height; ++row) {
      // Served from the saved frame without any GL call, so this path does not take the context
      // from another thread.
      std::memcpy(out + static_cast<std::size_t>(row) * stride_pixels,
                  &card.front[static_cast<std::size_t>(y + row) * card.width + x], width * 2);
    }
    return 1;
  }
  if (buffer != GR_BUFFER_BACKBUFFER || !make_current()) return 0;
  read_buffer(GL_BACK, static_cast<int>(x), static_cast<int>(y), static_cast<int>(width), static_cast<int>(height),
              out, stride_pixels);
  return 1;
}

VESK_GLIDE_EXPORT void grDrawTriangle(const GrVertex* a, const GrVertex* b, const GrVertex* c) {
  if (!make_current()) return;
  // Must come before glBegin, since it binds textures and changes state.
  const triangle_setup s = apply_state();
  glBegin(GL_TRIANGLES);
  vertex(s, *a);
  vertex(s, *b);
  vertex(s, *c);
  glEnd();
}

VESK_GLIDE_EXPORT void grDrawPolygonVertexList(int count, const GrVertex* vertices) {
  if (!make_current() || count < 3) return;
  const triangle_setup s = apply_state();
  // The fan starts at the first vertex, which is right for convex polygons; four vertices give the
  // triangles 0 1 2 and 0 2 3.
  glBegin(GL_TRIANGLE_FAN);
  for (int i = 0; i < count; ++i) vertex(s, vertices[i]);
  glEnd();
}

VESK_GLIDE_EXPORT void grAlphaBlendFunction(GrAlphaBlendFnc_t rgb_source, GrAlphaBlendFnc_t rgb_destination,
                                            GrAlphaBlendFnc_t, GrAlphaBlendFnc_t) {
  card.blend_source = rgb_source;
  card.blend_destination = rgb_destination;
}

VESK_GLIDE_EXPORT void grAlphaCombine(GrCombineFunction_t function, GrCombineFactor_t, GrCombineLocal_t local,
                                      GrCombineOther_t other, FxBool) {
  card.alpha_function = function;
  card.alpha_local = local;
  card.alpha_other = other;
}

VESK_GLIDE_EXPORT void grColorCombine(GrCombineFunction_t function, GrCombineFactor_t, GrCombineLocal_t local,
                                      GrCombineOther_t other, FxBool) {
  card.color_function = function;
  card.color_local = local;
  card.color_other = other;
}

VESK_GLIDE_EXPORT void guAlphaSource(GrAlphaSource_t mode) {
  // With this function combine_source returns alpha_other, so the switch below alone decides the
  // source and alpha_local is not consulted.
  card.alpha_function = GR_COMBINE_FUNCTION_SCALE_OTHER;
  card.alpha_local = GR_COMBINE_LOCAL_CONSTANT;
  switch (mode) {
    case GR_ALPHASOURCE_CC_ALPHA: card.alpha_other = GR_COMBINE_OTHER_CONSTANT; break;
    case GR_ALPHASOURCE_ITERATED_ALPHA: card.alpha_other = GR_COMBINE_OTHER_ITERATED; break;
    default: card.alpha_other = GR_COMBINE_OTHER_TEXTURE; break;
  }
}

VESK_GLIDE_EXPORT void grAlphaTestFunction(GrCmpFnc_t function) { card.alpha_test = function; }
VESK_GLIDE_EXPORT void grAlphaTestReferenceValue(GrAlpha_t value) { card.alpha_reference = value; }
VESK_GLIDE_EXPORT void grConstantColorValue(GrColor_t value) { card.constant = value; }
VESK_GLIDE_EXPORT void grColorMask(FxBool rgb, FxBool) { card.color_mask = rgb; }
// Nothing to do: culling is disabled at open, so triangles of both windings are drawn.
VESK_GLIDE_EXPORT void grCullMode(GrCullMode_t) {}
VESK_GLIDE_EXPORT void grDepthBiasLevel(FxI16 level) { card.depth_bias = level; }
VESK_GLIDE_EXPORT void grDepthBufferFunction(GrCmpFnc_t function) { card.depth_function = function; }
VESK_GLIDE_EXPORT void grDepthBufferMode(GrDepthBufferMode_t mode) { card.depth_mode = mode; }
VESK_GLIDE_EXPORT void grDepthMask(FxBool mask) { card.depth_mask = mask; }

// The clip window in screen pixels, [min, max).
VESK_GLIDE_EXPORT void grClipWindow(FxU32 min_x, FxU32 min_y, FxU32 max_x, FxU32 max_y) {
  // The record is updated even with the card closed, but grSstWinOpen resets it to the full
  // screen.
  card.clip[0] = static_cast<int>(min_x);
  card.clip[1] = static_cast<int>(min_y);
  card.clip[2] = static_cast<int>(max_x);
  card.clip[3] = static_cast<int>(max_y);
  if (!make_current()) return;
  const int w = card.clip[2] - card.clip[0], h = card.clip[3] - card.clip[1];
  // Scissor rows count from the bottom: on a screen 480 high, rows 100 to 300 become y 180 with
  // height 200. A reversed range becomes an empty rectangle, as GL rejects negative sizes.
  glScissor(card.clip[0], card.height - card.clip[3], w > 0 ? w : 0, h > 0 ? h : 0);
}

VESK_GLIDE_EXPORT FxU32 grTexCalcMemRequired(GrLOD_t small_lod, GrLOD_t large_lod, GrAspectRatio_t aspect,
                                             GrTextureFormat_t format) {
  return memory_required(small_lod, large_lod, aspect, format);
}

VESK_GLIDE_EXPORT FxU32 grTexTextureMemRequired(FxU32, GrTexInfo* info) {
  return info == nullptr ? 0 : memory_required(info->smallLod, info->largeLod, info->aspectRatio, info->format);
}

VESK_GLIDE_EXPORT FxU32 grTexMinAddress(GrChipID_t) { return 0; }
VESK_GLIDE_EXPORT FxU32 grTexMaxAddress(GrChipID_t) { return tmu_memory_size; }

VESK_GLIDE_EXPORT void grTexSource(GrChipID_t tmu, FxU32 address, FxU32, GrTexInfo* info) {
  // An invalid unit or a null record keeps the previous source.
  if (tmu < 0 || tmu >= tmu_count || info == nullptr) return;
  card.tmus[tmu].source_address = address;
  // No upload here: the texels are converted at the next textured draw, so a download may come
  // before or after this call.
  card.tmus[tmu].source = *info;
  card.tmus[tmu].has_source = 1;
}

// Copies the levels' texels into the unit's memory; a download that would
// pass the end of the memory is refused.
VESK_GLIDE_EXPORT void grTexDownloadMipMap(GrChipID_t tmu, FxU32 address, FxU32, GrTexInfo* info) {
  if (tmu < 0 || tmu >= tmu_count || info == nullptr || info->data == nullptr) return;
  const FxU32 size = memory_required(info->smallLod, info->largeLod, info->aspectRatio, info->format);
  // Compared by subtraction, as address + size could wrap around; the first test keeps the
  // subtraction from going below zero.
  if (address > tmu_memory_size || size > tmu_memory_size - address) return;
  std::memcpy(card.tmus[tmu].memory.data() + address, info->data, size);
  for (cached_texture& t : card.textures) {
    // Two half-open ranges overlap: a download of 0x800 bytes at 0x1000 marks a texture at 0x1400
    // but not one at 0x1800. No GL call is made, so the context need not be current.
    if (t.tmu == tmu && t.address < address + size && address < t.address + t.size) t.dirty = 1;
  }
}

VESK_GLIDE_EXPORT void grTexClampMode(GrChipID_t tmu, GrTextureClampMode_t s, GrTextureClampMode_t t) {
  if (tmu < 0 || tmu >= tmu_count) return;
  // Takes effect when texture_for next binds this unit's texture.
  card.tmus[tmu].clamp_s = s == GR_TEXTURECLAMP_CLAMP ? GL_CLAMP : GL_REPEAT;
  card.tmus[tmu].clamp_t = t == GR_TEXTURECLAMP_CLAMP ? GL_CLAMP : GL_REPEAT;
}

VESK_GLIDE_EXPORT void grTexFilterMode(GrChipID_t tmu, GrTextureFilterMode_t minify, GrTextureFilterMode_t magnify) {
  if (tmu < 0 || tmu >= tmu_count) return;
  card.tmus[tmu].min_filter = minify == GR_TEXTUREFILTER_BILINEAR ? GL_LINEAR : GL_NEAREST;
  card.tmus[tmu].mag_filter = magnify == GR_TEXTUREFILTER_BILINEAR ? GL_LINEAR : GL_NEAREST;
}

// Ignored because only the largest level is uploaded.
VESK_GLIDE_EXPORT void grTexMipMapMode(GrChipID_t, GrMipMapMode_t, FxBool) {}

// A unit gives its own texture for the local functions, the upstream unit's
// for the others.
VESK_GLIDE_EXPORT void grTexCombine(GrChipID_t tmu, GrCombineFunction_t rgb_function, GrCombineFactor_t,
                                    GrCombineFunction_t, GrCombineFactor_t, FxBool, FxBool) {
  if (tmu < 0 || tmu >= tmu_count) return;
  card.tmus[tmu].combine_local =
      rgb_function == GR_COMBINE_FUNCTION_LOCAL || rgb_function == GR_COMBINE_FUNCTION_LOCAL_ALPHA;
}

VESK_GLIDE_EXPORT void grTexCombineFunction(GrChipID_t tmu, GrTextureCombineFnc_t function) {
  if (tmu < 0 || tmu >= tmu_count) return;
  // Every function but GR_TEXTURECOMBINE_OTHER counts as local, including those that would mix
  // both units.
  card.tmus[tmu].combine_local = function != GR_TEXTURECOMBINE_OTHER;
}

VESK_GLIDE_EXPORT void guTexCombineFunction(GrChipID_t tmu, GrTextureCombineFnc_t function) {
  grTexCombineFunction(tmu, function);
}

// The entries that the program does not call.
VESK_GLIDE_EXPORT void grDrawLine(const GrVertex*, const GrVertex*) {}
VESK_GLIDE_EXPORT void grDrawPlanarPolygon(int, const int*, const GrVertex*) {}
VESK_GLIDE_EXPORT void grDrawPlanarPolygonVertexList(int, const GrVertex*) {}
VESK_GLIDE_EXPORT void grDrawPoint(const GrVertex*) {}
VESK_GLIDE_EXPORT void grDrawPolygon(int, const int*, const GrVertex*) {}
VESK_GLIDE_EXPORT FxU32 grSstVideoLine() { return 0; }
VESK_GLIDE_EXPORT FxBool grSstVRetraceOn() { return 0; }
VESK_GLIDE_EXPORT FxBool grSstControl(FxU32) { return 0; }
// The origin stays the one given to grSstWinOpen.
VESK_GLIDE_EXPORT void grSstOrigin(GrOriginLocation_t) {}
VESK_GLIDE_EXPORT FxU32 grSstStatus() { return 0; }
VESK_GLIDE_EXPORT void grSstPerfStats(GrSstPerfStats_t*) {}
VESK_GLIDE_EXPORT void grSstResetPerfStats() {}
VESK_GLIDE_EXPORT void grResetTriStats() {}
VESK_GLIDE_EXPORT void grTriStats(FxU32*, FxU32*) {}
VESK_GLIDE_EXPORT void grAlphaControlsITRGBLighting(FxBool) {}
VESK_GLIDE_EXPORT void grChromakeyMode(GrChromakeyMode_t) {}
VESK_GLIDE_EXPORT void grChromakeyValue(GrColor_t) {}
// Leaves card.constant alone; grConstantColorValue is the entry that changes it.
VESK_GLIDE_EXPORT void grConstantColorValue4(float, float, float, float) {}
VESK_GLIDE_EXPORT void grDisableAllEffects() {}
VESK_GLIDE_EXPORT void grDitherMode(GrDitherMode_t) {}
VESK_GLIDE_EXPORT void grFogColorValue(GrColor_t) {}
VESK_GLIDE_EXPORT void grFogMode(GrFogMode_t) {}
VESK_GLIDE_EXPORT void grFogTable(const GrFog_t*) {}
VESK_GLIDE_EXPORT void grGammaCorrectionValue(float) {}
VESK_GLIDE_EXPORT void grSplash(float, float, float, float, FxU32) {}
VESK_GLIDE_EXPORT void grTexNCCTable(GrChipID_t, GrNCCTable_t) {}
VESK_GLIDE_EXPORT void grTexDetailControl(GrChipID_t, int, FxU8, float) {}
VESK_GLIDE_EXPORT void grTexLodBiasValue(GrChipID_t, float) {}
// Copies nothing: texture memory is filled by grTexDownloadMipMap alone.
VESK_GLIDE_EXPORT void grTexDownloadMipMapLevel(GrChipID_t, FxU32, GrLOD_t, GrLOD_t, GrAspectRatio_t, GrTextureFormat_t, FxU32, void*) {}
VESK_GLIDE_EXPORT void grTexDownloadMipMapLevelPartial(GrChipID_t, FxU32, GrLOD_t, GrLOD_t, GrAspectRatio_t, GrTextureFormat_t, FxU32, void*, int, int) {}
VESK_GLIDE_EXPORT void ConvertAndDownloadRle(GrChipID_t, FxU32, GrLOD_t, GrLOD_t, GrAspectRatio_t, GrTextureFormat_t, FxU32, FxU8*, FxI32, FxU32, FxU32, FxU32, FxU32, FxU32, FxU32, FxU16*) {}
VESK_GLIDE_EXPORT void grCheckForRoom(FxI32) {}
VESK_GLIDE_EXPORT void grTexDownloadTable(GrChipID_t, GrTexTable_t, void*) {}
VESK_GLIDE_EXPORT void grTexDownloadTablePartial(GrChipID_t, GrTexTable_t, void*, int, int) {}
VESK_GLIDE_EXPORT void grTexMultibase(GrChipID_t, FxBool) {}
VESK_GLIDE_EXPORT void grTexMultibaseAddress(GrChipID_t, GrTexBaseRange_t, FxU32, FxU32, GrTexInfo*) {}
VESK_GLIDE_EXPORT GrMipMapId_t guTexAllocateMemory(GrChipID_t, FxU8, int, int, GrTextureFormat_t, GrMipMapMode_t, GrLOD_t, GrLOD_t, GrAspectRatio_t, GrTextureClampMode_t, GrTextureClampMode_t, GrTextureFilterMode_t, GrTextureFilterMode_t, float, FxBool) { return 0; }
VESK_GLIDE_EXPORT FxBool guTexChangeAttributes(GrMipMapId_t, int, int, GrTextureFormat_t, GrMipMapMode_t, GrLOD_t, GrLOD_t, GrAspectRatio_t, GrTextureClampMode_t, GrTextureClampMode_t, GrTextureFilterMode_t, GrTextureFilterMode_t) { return 0; }
VESK_GLIDE_EXPORT GrMipMapId_t guTexGetCurrentMipMap(GrChipID_t) { return 0; }
// Null, in keeping with guTexAllocateMemory, which keeps no record of a mipmap.
VESK_GLIDE_EXPORT GrMipMapInfo* guTexGetMipMapInfo(GrMipMapId_t) { return nullptr; }
VESK_GLIDE_EXPORT FxU32 guTexMemQueryAvail(GrChipID_t) { return 0; }
VESK_GLIDE_EXPORT void guTexMemReset() {}
VESK_GLIDE_EXPORT void guTexDownloadMipMap(GrMipMapId_t, const void*, const GuNccTable*) {}
VESK_GLIDE_EXPORT void guTexDownloadMipMapLevel(GrMipMapId_t, GrLOD_t, const void**) {}
VESK_GLIDE_EXPORT void guTexSource(GrMipMapId_t) {}
// Answers failure and leaves the info record unfilled, so the caller gets no pointer to the frame
// buffer; reading goes through grLfbReadRegion.
VESK_GLIDE_EXPORT FxBool grLfbLock(GrLock_t, GrBuffer_t, GrLfbWriteMode_t, GrOriginLocation_t, FxBool, GrLfbInfo_t*) { return 0; }
VESK_GLIDE_EXPORT FxBool grLfbUnlock(GrLock_t, GrBuffer_t) { return 0; }
VESK_GLIDE_EXPORT void grLfbConstantAlpha(GrAlpha_t) {}
VESK_GLIDE_EXPORT void grLfbConstantDepth(FxU16) {}
VESK_GLIDE_EXPORT void grLfbWriteColorSwizzle(FxBool, FxBool) {}
VESK_GLIDE_EXPORT void grLfbWriteColorFormat(GrColorFormat_t) {}
VESK_GLIDE_EXPORT FxBool grLfbWriteRegion(GrBuffer_t, FxU32, FxU32, GrLfbSrcFmt_t, FxU32, FxU32, FxI32, void*) { return 0; }
VESK_GLIDE_EXPORT void grAADrawLine(const GrVertex*, const GrVertex*) {}
VESK_GLIDE_EXPORT void grAADrawPoint(const GrVertex*) {}
VESK_GLIDE_EXPORT void grAADrawPolygon(int, const int*, const GrVertex*) {}
VESK_GLIDE_EXPORT void grAADrawPolygonVertexList(int, const GrVertex*) {}
VESK_GLIDE_EXPORT void grAADrawTriangle(const GrVertex*, const GrVertex*, const GrVertex*, FxBool, FxBool, FxBool) {}
// Writes nothing, so the caller's record keeps whatever it held.
VESK_GLIDE_EXPORT void grGlideGetState(GrState*) {}
VESK_GLIDE_EXPORT void grGlideSetState(const GrState*) {}
VESK_GLIDE_EXPORT void grGlideShamelessPlug(FxBool) {}
VESK_GLIDE_EXPORT void grHints(GrHint_t, FxU32) {}
VESK_GLIDE_EXPORT void guAADrawTriangleWithClip(const GrVertex*, const GrVertex*, const GrVertex*) {}
VESK_GLIDE_EXPORT void guDrawTriangleWithClip(const GrVertex*, const GrVertex*, const GrVertex*) {}
VESK_GLIDE_EXPORT void guDrawPolygonVertexListWithClip(int, const GrVertex*) {}
VESK_GLIDE_EXPORT void guColorCombineFunction(GrColorCombineFnc_t) {}
VESK_GLIDE_EXPORT int guEncodeRLE16(void*, void*, FxU32, FxU32) { return 0; }
VESK_GLIDE_EXPORT FxU16* guTexCreateColorMipMap() { return nullptr; }
VESK_GLIDE_EXPORT float guFogTableIndexToW(int) { return 0; }
VESK_GLIDE_EXPORT void guFogGenerateExp(GrFog_t*, float) {}
VESK_GLIDE_EXPORT void guFogGenerateExp2(GrFog_t*, float) {}
VESK_GLIDE_EXPORT void guFogGenerateLinear(GrFog_t*, float, float) {}
VESK_GLIDE_EXPORT FxU32 guEndianSwapWords(FxU32) { return 0; }
VESK_GLIDE_EXPORT FxU16 guEndianSwapBytes(FxU16) { return 0; }
// Answers failure without touching the file or the info record.
VESK_GLIDE_EXPORT FxBool gu3dfGetInfo(const char*, Gu3dfInfo*) { return 0; }
VESK_GLIDE_EXPORT FxBool gu3dfLoad(const char*, Gu3dfInfo*) { return 0; }
