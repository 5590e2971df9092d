// The Glide 2 interface as the program uses it: the types, records and
// constant values of the published Glide 2 reference, written here for the
// link table and for our own Glide library (glide/). It holds no code.
#pragma once

#include <cstdint>

using FxU8 = std::uint8_t;
using FxI8 = std::int8_t;
using FxU16 = std::uint16_t;
using FxI16 = std::int16_t;
using FxU32 = std::uint32_t;
using FxI32 = std::int32_t;
using FxBool = std::int32_t;
using FxFloat = float;

using GrColor_t = FxU32;
using GrAlpha_t = FxU8;
using GrMipMapId_t = FxU32;
using GrFog_t = FxU8;
using GrChipID_t = FxI32;
using GrCombineFunction_t = FxI32;
using GrCombineFactor_t = FxI32;
using GrCombineLocal_t = FxI32;
using GrCombineOther_t = FxI32;
using GrAlphaSource_t = FxI32;
using GrColorCombineFnc_t = FxI32;
using GrAlphaBlendFnc_t = FxI32;
using GrAspectRatio_t = FxI32;
using GrBuffer_t = FxI32;
using GrChromakeyMode_t = FxI32;
using GrCmpFnc_t = FxI32;
using GrColorFormat_t = FxI32;
using GrCullMode_t = FxI32;
using GrDepthBufferMode_t = FxI32;
using GrDitherMode_t = FxI32;
using GrFogMode_t = FxI32;
using GrLock_t = FxI32;
using GrLfbWriteMode_t = FxI32;
using GrLfbSrcFmt_t = FxI32;
using GrLOD_t = FxI32;
using GrMipMapMode_t = FxI32;
using GrOriginLocation_t = FxI32;
using GrScreenRefresh_t = FxI32;
using GrScreenResolution_t = FxI32;
using GrTextureClampMode_t = FxI32;
using GrTextureCombineFnc_t = FxI32;
using GrTextureFilterMode_t = FxI32;
using GrTextureFormat_t = FxI32;
using GrTexTable_t = FxU32;
using GrNCCTable_t = FxU32;
using GrTexBaseRange_t = FxU32;
using GrHint_t = FxU32;

// Sizes tmuvtx and tmuConfig, so another value would move fields and change the size of records
// that the Glide library reads or fills by address.
constexpr int GLIDE_NUM_TMU = 3;
constexpr int MAX_NUM_SST = 4;
// A fog table is passed as a bare pointer without a length, so it must hold this many GrFog_t
// entries.
constexpr int GR_FOG_TABLE_SIZE = 64;

// Values divided by w run linearly across the screen, and the card divides by oow per pixel to get
// them back: s = 128 at w = 4 is stored as sow 32 and oow 0.25, and 32 / 0.25 is 128 again.
struct GrTmuVertex {
  float sow;  // s over w
  float tow;  // t over w
  float oow;  // 1 / w
};

// The library reads vertices by address, so the order of the fields is fixed: nine floats, then
// three per texture unit, 72 bytes in all with tmuvtx at byte 36.
struct GrVertex {
  float x, y, z;  // screen position (z is not used)
  float r, g, b;  // 0 .. 255
  // Nearer points get larger values (z = 1 gives 65535, z = 100 gives 655.35), so a test on it
  // that keeps the nearest pixel needs a greater compare, not a less one.
  float ooz;  // 65535 / z, the depth buffer's value
  float a;  // 0 .. 255
  float oow;  // 1 / w
  GrTmuVertex tmuvtx[GLIDE_NUM_TMU];
};

struct GrTexInfo {
  GrLOD_t smallLod;
  // LOD codes fall as the texture grows, so this is numerically at most smallLod: a full chain
  // from 256 down to 1 has largeLod 0 and smallLod 8.
  GrLOD_t largeLod;
  GrAspectRatio_t aspectRatio;
  GrTextureFormat_t format;
  void* data;
};

// What grSstQueryHardware fills: the boards and, per board, its memory.
struct GrTMUConfig_t {
  FxI32 tmuRev;
  FxI32 tmuRam;  // megabytes
};
struct GrVoodooConfig_t {
  FxI32 fbRam;  // megabytes
  FxI32 fbiRev;
  FxI32 nTexelfx;  // texture units
  FxBool sliDetect;
  GrTMUConfig_t tmuConfig[GLIDE_NUM_TMU];
};
struct GrSstBoard_t {
  FxI32 type;  // GR_SSTTYPE_*
  GrVoodooConfig_t sstBoard;
  // Brings a board to 108 bytes (4 + 40 + 64) and so decides where the next element of SSTs
  // starts.
  FxU32 reserved[16];
};
// Filled by the library through a pointer; only the first num_sst elements of SSTs describe
// boards.
struct GrHwConfiguration {
  FxI32 num_sst;
  GrSstBoard_t SSTs[MAX_NUM_SST];
};

// Records that only entries the program never calls take.
struct GrSstPerfStats_t;
// Incomplete types are enough here, since the table's signatures need only pointers to them.
struct GrMipMapInfo;
struct GuNccTable;
struct GrLfbInfo_t;
struct GrState;
struct Gu3dfInfo;

// All groups share one unnamed enum, and parameter types such as GrCmpFnc_t are plain integer
// aliases, so the compiler does not notice a constant from the wrong group.
enum : FxI32 {
  GR_SSTTYPE_VOODOO = 0,

  GR_TMU0 = 0,
  GR_TMU1 = 1,
  GR_TMU2 = 2,

  GR_BUFFER_FRONTBUFFER = 0,
  GR_BUFFER_BACKBUFFER = 1,

  // These codes follow neither size nor the order of the program's own resolution table: 640x480
  // is 7 here but index 0 there.
  GR_RESOLUTION_320x200 = 0,
  GR_RESOLUTION_320x240 = 1,
  GR_RESOLUTION_400x256 = 2,
  GR_RESOLUTION_512x384 = 3,
  GR_RESOLUTION_640x200 = 4,
  GR_RESOLUTION_640x350 = 5,
  GR_RESOLUTION_640x400 = 6,
  GR_RESOLUTION_640x480 = 7,
  GR_RESOLUTION_800x600 = 8,
  GR_RESOLUTION_960x720 = 9,
  GR_RESOLUTION_856x480 = 10,
  GR_RESOLUTION_512x256 = 11,
  GR_RESOLUTION_1024x768 = 12,
  GR_RESOLUTION_1280x1024 = 13,
  GR_RESOLUTION_1600x1200 = 14,
  GR_RESOLUTION_400x300 = 15,

  GR_REFRESH_60Hz = 0,

  GR_COLORFORMAT_ARGB = 0,
  // Names the bytes of a GrColor_t from the highest to the lowest, so pure red is 0x000000FF here
  // and 0x00FF0000 in ARGB.
  GR_COLORFORMAT_ABGR = 1,
  GR_COLORFORMAT_RGBA = 2,
  GR_COLORFORMAT_BGRA = 3,

  GR_ORIGIN_UPPER_LEFT = 0,
  GR_ORIGIN_LOWER_LEFT = 1,

  GR_DEPTHBUFFER_DISABLE = 0,
  GR_DEPTHBUFFER_ZBUFFER = 1,
  GR_DEPTHBUFFER_WBUFFER = 2,

  GR_CMP_NEVER = 0,
  // The codes are bit sets of less (1), equal (2) and greater (4): LEQUAL is 1 + 2 = 3 and ALWAYS
  // is 7.
  GR_CMP_LESS = 1,
  GR_CMP_EQUAL = 2,
  GR_CMP_LEQUAL = 3,
  GR_CMP_GREATER = 4,
  GR_CMP_NOTEQUAL = 5,
  GR_CMP_GEQUAL = 6,
  GR_CMP_ALWAYS = 7,

  GR_ALPHASOURCE_CC_ALPHA = 0,
  GR_ALPHASOURCE_ITERATED_ALPHA = 1,
  GR_ALPHASOURCE_TEXTURE_ALPHA = 2,
  GR_ALPHASOURCE_TEXTURE_ALPHA_TIMES_ITERATED_ALPHA = 3,

  GR_BLEND_ZERO = 0,
  GR_BLEND_SRC_ALPHA = 1,
  GR_BLEND_SRC_COLOR = 2,
  // Shares its value with SRC_COLOR because the factor's side decides the meaning: 2 is the
  // destination colour as a source factor and the source colour as a destination factor. The pair
  // at 6 works the same way.
  GR_BLEND_DST_COLOR = 2,
  GR_BLEND_DST_ALPHA = 3,
  GR_BLEND_ONE = 4,
  GR_BLEND_ONE_MINUS_SRC_ALPHA = 5,
  GR_BLEND_ONE_MINUS_SRC_COLOR = 6,
  GR_BLEND_ONE_MINUS_DST_COLOR = 6,
  GR_BLEND_ONE_MINUS_DST_ALPHA = 7,

  GR_COMBINE_FUNCTION_ZERO = 0,
  GR_COMBINE_FUNCTION_NONE = 0,
  GR_COMBINE_FUNCTION_LOCAL = 1,
  GR_COMBINE_FUNCTION_LOCAL_ALPHA = 2,
  GR_COMBINE_FUNCTION_SCALE_OTHER = 3,
  // The same operation as SCALE_OTHER under a second name, so the two cannot be told apart in a
  // switch.
  GR_COMBINE_FUNCTION_BLEND_OTHER = 3,
  GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL = 4,

  GR_COMBINE_FACTOR_ZERO = 0,
  GR_COMBINE_FACTOR_NONE = 0,
  GR_COMBINE_FACTOR_LOCAL = 1,
  GR_COMBINE_FACTOR_OTHER_ALPHA = 2,
  GR_COMBINE_FACTOR_LOCAL_ALPHA = 3,
  GR_COMBINE_FACTOR_TEXTURE_ALPHA = 4,
  // Bit 3 stands for one minus the factor, which makes 8 the complement of ZERO.
  GR_COMBINE_FACTOR_ONE = 8,

  GR_COMBINE_LOCAL_ITERATED = 0,
  GR_COMBINE_LOCAL_CONSTANT = 1,
  GR_COMBINE_LOCAL_DEPTH = 2,

  GR_COMBINE_OTHER_ITERATED = 0,
  GR_COMBINE_OTHER_TEXTURE = 1,
  GR_COMBINE_OTHER_CONSTANT = 2,

  GR_TEXTURECOMBINE_ZERO = 0,
  GR_TEXTURECOMBINE_DECAL = 1,
  GR_TEXTURECOMBINE_OTHER = 2,

  GR_TEXTUREFILTER_POINT_SAMPLED = 0,
  GR_TEXTUREFILTER_BILINEAR = 1,

  GR_TEXTURECLAMP_WRAP = 0,
  GR_TEXTURECLAMP_CLAMP = 1,

  GR_MIPMAP_DISABLE = 0,

  // The longer side is 256 >> code, so code 3 is 32 texels.
  GR_LOD_256 = 0,
  GR_LOD_128 = 1,
  GR_LOD_64 = 2,
  GR_LOD_32 = 3,
  GR_LOD_16 = 4,
  GR_LOD_8 = 5,
  GR_LOD_4 = 6,
  GR_LOD_2 = 7,
  GR_LOD_1 = 8,

  // Width to height, with the LOD giving the longer side: 8x1 at GR_LOD_256 is 256 by 32, and 1x8
  // is 32 by 256.
  GR_ASPECT_8x1 = 0,
  GR_ASPECT_4x1 = 1,
  GR_ASPECT_2x1 = 2,
  GR_ASPECT_1x1 = 3,
  GR_ASPECT_1x2 = 4,
  GR_ASPECT_1x4 = 5,
  GR_ASPECT_1x8 = 6,

  // These three formats take two bytes per texel, so a square 256 level needs 131072 bytes.
  GR_TEXFMT_RGB_565 = 10,
  GR_TEXFMT_ARGB_1555 = 11,
  GR_TEXFMT_ARGB_4444 = 12,

  GR_MIPMAPLEVELMASK_EVEN = 1,
  GR_MIPMAPLEVELMASK_ODD = 2,
  // The union of the even and odd bits (1 | 2), for a texture whose levels all lie in one unit.
  GR_MIPMAPLEVELMASK_BOTH = 3,
};
