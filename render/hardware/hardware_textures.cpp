/*
 * Draws the software engine's finished polygons as textured triangle fans through Glide or OpenGL,
 * and keeps the hook table through which both reach texture data and lights. Each draw gets the
 * texture's fields from the hooks, makes the texture current, sets blending and depth, then sends
 * the vertices; a lit face is sent a second time in a flat colour that multiplies the frame. Glide
 * receives projected screen coordinates scaled to the display, while OpenGL receives camera
 * coordinates and projects them itself. Both draws put depth writes and texturing back on at the
 * end, because the next draw counts on them.
 */
#include "render/hardware/hardware_textures.h"

#include <algorithm>

#include "platform/glide_link.h"
#include "render/engine.h"
#include "render/hardware/hardengine_control.h"
#include "render/render_hooks.h"

namespace {

// Sixteen in each 5-bit channel; widened by 8 it is 128, the same grey as grey_source.
const std::uint16_t grey_texel = 0x4210;
const std::uint8_t grey_source[3] = {128, 128, 128};
glide_texture default_glide = glide_one_texel(&grey_texel);
opengl_texture default_opengl = {};

void default_size(texture*, std::int32_t* x, std::int32_t* y) {
  *x = 1;
  *y = 1;
}
const std::uint16_t* default_pixels(texture*) { return &grey_texel; }
const std::uint8_t* default_source(texture*) { return grey_source; }
std::int32_t default_enabled(texture*) { return 1; }
void default_multipliers(texture*, float out[3]) { out[0] = out[1] = out[2] = 1.0f; }
// Until the hook is filled, all textures share this one record.
glide_texture* default_glide_fields(texture*) { return &default_glide; }
opengl_texture* default_opengl_fields(texture*) { return &default_opengl; }
void default_light(polygon_record* polygon, float out[3]) {
  engine__hooks().get_face_base_light(out, polygon->ambient);
}

constexpr hardware_texture_hooks defaults = {default_size,         default_pixels,        default_source,
                                             default_enabled,      default_multipliers,   default_glide_fields,
                                             default_opengl_fields, default_light};
// No entry is ever null, since it starts from defaults and the setter skips null ones; the draws
// therefore call entries without a test.
hardware_texture_hooks hooks = defaults;

texture* texture_of(polygon_record* polygon) { return polygon->face_texture; }

// A face of four corners clipped by five planes keeps at most nine.
constexpr std::int32_t glide_polygon_vertices = 32;

float clamp01(float value) { return value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value; }

// The polygon's flat light as used by both passes: each channel x 0.375.
void flat_light(polygon_record* polygon, float out[3]) {
  hooks.polygon_light(polygon, out);
  // The light pass blends as 2 x colour x frame, so a light of 1.0 becomes 0.375 and scales the
  // frame by 0.75. Light of 8/3 or more is clamped to 1 and doubles the frame.
  for (int i = 0; i < 3; ++i) out[i] = clamp01(out[i] * 0.375f);
}

// A count of 5 gives the triangles (4,0,1), (4,1,2) and (4,2,3); a count below 3 draws nothing.
void glide_fan(const GrVertex* vertices, std::int32_t count) {
  // Around the last vertex.
  for (std::int32_t k = 0; k + 2 < count; ++k) gr.grDrawTriangle(&vertices[count - 1], &vertices[k], &vertices[k + 1]);
}

}  // namespace

void hardware__set_texture_hooks(const hardware_texture_hooks* h) {
  if (h == nullptr) return;
  if (h->get_size) hooks.get_size = h->get_size;
  if (h->get_pixels) hooks.get_pixels = h->get_pixels;
  if (h->get_source_data) hooks.get_source_data = h->get_source_data;
  if (h->is_enabled) hooks.is_enabled = h->is_enabled;
  if (h->get_color_multipliers) hooks.get_color_multipliers = h->get_color_multipliers;
  if (h->glide_fields) hooks.glide_fields = h->glide_fields;
  if (h->opengl_fields) hooks.opengl_fields = h->opengl_fields;
  if (h->polygon_light) hooks.polygon_light = h->polygon_light;
}

void hardware__reset_texture_hooks() { hooks = defaults; }
const hardware_texture_hooks& hardware__texture_hooks() { return hooks; }

void glide_set_texture_draw(polygon_record* polygon, std::int32_t additive, float transparency, std::int32_t depth,
                            std::int32_t lit) {
  const glide_interface& engine = hardengine_control.glide;
  if (!engine.on) return;
  texture* t = texture_of(polygon);
  glide_texture* fields = hooks.glide_fields(t);
  // The pixel pointer is renewed at each draw and before glide_use_texture, which is handed the
  // Glide fields and not the texture itself.
  fields->pixels = hooks.get_pixels(t);
  glide_use_texture(fields, engine.on);
  const glide_texture_block* block = fields->card_block;
  // An opaque face overwrites the frame. Otherwise the alpha comes from the vertices: additive 1
  // adds the weighted colour to the frame, other values mix the two by alpha.
  if (transparency == 0.0f && additive == 0) {
    gr.grAlphaCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_CONSTANT,
                      GR_COMBINE_OTHER_CONSTANT, 0);
    gr.grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ONE, GR_BLEND_ZERO);
  } else {
    gr.grAlphaCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_CONSTANT,
                      GR_COMBINE_OTHER_ITERATED, 0);
    gr.grAlphaBlendFunction(GR_BLEND_SRC_ALPHA, additive == 1 ? GR_BLEND_ONE : GR_BLEND_ONE_MINUS_SRC_ALPHA,
                            GR_BLEND_ONE, GR_BLEND_ZERO);
  }
  GrTexInfo descriptor = glide_texture_descriptor(fields);
  const GrChipID_t tmu = block->tmu;
  gr.grTexSource(tmu, block->start, GR_MIPMAPLEVELMASK_BOTH, &descriptor);
  // The unit that holds the texture outputs its texel and the other passes its input through, so
  // the texel arrives whichever of the two units it was placed on.
  gr.guTexCombineFunction(tmu, GR_TEXTURECOMBINE_DECAL);
  gr.guTexCombineFunction(tmu == GR_TMU0 ? GR_TMU1 : GR_TMU0, GR_TEXTURECOMBINE_OTHER);
  if (hooks.is_enabled(t) == 1) {
    gr.grTexClampMode(tmu, GR_TEXTURECLAMP_WRAP, GR_TEXTURECLAMP_WRAP);
  } else {
    gr.grTexClampMode(tmu, GR_TEXTURECLAMP_CLAMP, GR_TEXTURECLAMP_CLAMP);
  }

  std::int32_t x_size = 1, y_size = 1;
  hooks.get_size(t, &x_size, &y_size);
  // Glide counts texture coordinates to 256 along the longer side. For 128 x 64 texels the scale
  // is 2, so u = 128 becomes 256 and v = 64 becomes 128.
  const float st_scale = 256.0f / static_cast<float>(std::max(x_size, y_size));
  // The software engine's pixel i covers i - 0.5 .. i + 0.5 of the light
  // map's coordinates (its polygons are clipped at -0.5 and at width - 0.5):
  // that range spans the display, so that the faces cover the whole frame and
  // sit where the light map's texels do. Each axis by its own scale, as the
  // light map's tiles (the height is the display's aspect, truncated).
  const float scale_x = glide_engine.display_width / static_cast<float>(engine.light_map_width);
  // With a 640 x 480 display and a 256 x 192 light map both scales are 2.5: a screen_x of -0.5
  // lands on 0 and 255.5 lands on 640.
  const float scale_y = glide_engine.display_height / static_cast<float>(engine.light_map_height);
  const bool transparent = transparency != 0.0f;
  // Glide's vertex alpha runs 0..255: a transparency of 0.25 gives 191.25.
  const float alpha = transparent ? (1.0f - transparency) * 255.0f : 255.0f;
  // Additive does not count here: an additive face with transparency 0 and depth 1 still writes
  // its depth.
  const bool depth_writes = !transparent && depth == 1;

  const std::int32_t count = static_cast<std::int32_t>(polygon->vertex_end - polygon->vertex_begin);
  GrVertex vertices[glide_polygon_vertices];
  // Guards the fixed array on the stack; vertices past the limit would be left out.
  const std::int32_t n = std::min(count, glide_polygon_vertices);
  for (std::int32_t i = 0; i < n; ++i) {
    const polygon_vertex& p = polygon->vertex_begin[i];
    float u = p.u, v = p.v;
    engine__hooks().transform_coordinates(&u, &v, t);
    GrVertex& g = vertices[i];
    g = GrVertex{};
    g.x = (p.screen_x + 0.5f) * scale_x;
    g.y = (p.screen_y + 0.5f) * scale_y;
    // Needs a camera_z other than 0. A camera_z of 4 gives oow 1 and ooz 65535, and farther points
    // get smaller values; without depth the vertex takes that same 65535.
    g.oow = 4.0f / p.camera_z;
    g.ooz = depth == 1 ? g.oow * 65535.0f : 65535.0f;
    g.a = alpha;
    // Glide interpolates s/w and t/w, so both are multiplied by the same oow as the vertex for the
    // texture to follow the perspective.
    g.tmuvtx[tmu].sow = u * g.oow * st_scale;
    g.tmuvtx[tmu].tow = v * g.oow * st_scale;
  }
  // A lit face holds its depth back in the first pass, so that the second is tested against what
  // lay there before and not against the face itself.
  if (!depth_writes || lit == 1) gr.grDepthMask(0);
  glide_fan(vertices, n);
  if (lit == 1) {
    gr.grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_CONSTANT,
                      GR_COMBINE_OTHER_CONSTANT, 0);
    float c[3];
    flat_light(polygon, c);
    // Red goes in the low byte and blue in the third. The clamp in flat_light keeps a channel from
    // spilling into its neighbour: 0.375 x 255 is cut to 95, or 0x5F.
    const GrColor_t constant = (static_cast<GrColor_t>(c[2] * 255.0f) << 16) |
                               (static_cast<GrColor_t>(c[1] * 255.0f) << 8) | static_cast<GrColor_t>(c[0] * 255.0f);
    gr.grConstantColorValue(constant);
    gr.grAlphaCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_CONSTANT,
                      GR_COMBINE_OTHER_CONSTANT, 0);
    gr.grAlphaBlendFunction(GR_BLEND_DST_COLOR, GR_BLEND_SRC_COLOR, GR_BLEND_ONE, GR_BLEND_ZERO);
    if (depth_writes) gr.grDepthMask(1);
    glide_fan(vertices, n);
  }
  if (!depth_writes) gr.grDepthMask(1);
  // The first pass does not set the colour combine itself, so without this the next face would be
  // drawn in the flat constant colour instead of its texture.
  if (lit == 1) {
    gr.grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_CONSTANT,
                      GR_COMBINE_OTHER_TEXTURE, 0);
    gr.grConstantColorValue(0);
  }
}

void glide_set_texture_draw_opaque(polygon_record* polygon) { glide_set_texture_draw(polygon, 0, 0.0f, 1, 0); }

// For a record that owns no object yet: the mark is cleared without deleting anything, and
// opengl_use_texture makes the object at first use.
void opengl_build_texture(texture* t) { hooks.opengl_fields(t)->has_object = 0; }

void opengl_free_texture(texture* t) {
  opengl_texture* fields = hooks.opengl_fields(t);
  // The name belongs to the GL context, so this must run while that context is current. Clearing
  // the mark afterwards makes a second call harmless.
  if (fields->has_object) gl.glDeleteTextures(1, &fields->name);
  fields->has_object = 0;
}

void opengl_use_texture(texture* t) {
  opengl_texture* fields = hooks.opengl_fields(t);
  if (fields->has_object) {
    gl.glBindTexture(GL_TEXTURE_2D, fields->name);
    return;
  }
  gl.glGenTextures(1, &fields->name);
  fields->has_object = 1;
  gl.glBindTexture(GL_TEXTURE_2D, fields->name);
  float multipliers[3];
  hooks.get_color_multipliers(t, multipliers);
  // The scales act during the upload, so the multipliers become part of the stored texels; changed
  // multipliers show only after the object is freed and made again. The scales also stay set for
  // later uploads.
  gl.glPixelTransferf(GL_RED_SCALE, multipliers[0]);
  gl.glPixelTransferf(GL_GREEN_SCALE, multipliers[1]);
  gl.glPixelTransferf(GL_BLUE_SCALE, multipliers[2]);
  const GLfloat wrap = static_cast<GLfloat>(hooks.is_enabled(t) ? GL_REPEAT : GL_CLAMP);
  gl.glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  gl.glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  gl.glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLfloat>(GL_LINEAR));
  // Only level 0 is uploaded. GL's default minifying filter expects mipmaps and would leave the
  // texture incomplete.
  gl.glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLfloat>(GL_NEAREST));
  std::int32_t x_size = 1, y_size = 1;
  hooks.get_size(t, &x_size, &y_size);
  gl.glTexImage2D(GL_TEXTURE_2D, 0, 3, x_size, y_size, 0, GL_RGB, GL_UNSIGNED_BYTE, hooks.get_source_data(t));
}

void opengl_set_texture_draw(polygon_record* polygon, std::int32_t additive, float transparency, std::int32_t depth,
                             std::int32_t lit) {
  float near_distance = 0.0f, focus = 0.0f;
  // Only the answer is used here; frame_begin sets the projection under the same condition.
  if (!hardware_active_camera_view(&near_distance, &focus)) return;
  texture* t = texture_of(polygon);
  opengl_use_texture(t);
  bool depth_writes = true, blending = false;
  float alpha = 1.0f;
  if (transparency != 0.0f || additive == 1) {
    gl.glEnable(GL_BLEND);
    gl.glBlendFunc(GL_SRC_ALPHA, additive == 1 ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
    alpha = 1.0f - transparency;
    depth_writes = false;
    blending = true;
  }
  // With GL's default depth test (less), a first pass that wrote depth would make the light pass
  // fail at its own equal depth.
  if (lit == 1) depth_writes = false;
  if (depth == 0) {
    gl.glDisable(GL_DEPTH_TEST);
  } else if (!depth_writes) {
    gl.glDepthMask(GL_FALSE);
  }
  std::int32_t x_size = 1, y_size = 1;
  hooks.get_size(t, &x_size, &y_size);
  gl.glMatrixMode(GL_MODELVIEW);
  gl.glLoadIdentity();
  gl.glBegin(GL_TRIANGLE_FAN);
  for (const polygon_vertex* p = polygon->vertex_begin; p != polygon->vertex_end; ++p) {
    float u = p->u, v = p->v;
    engine__hooks().transform_coordinates(&u, &v, t);
    gl.glTexCoord2f(u / static_cast<float>(x_size), v / static_cast<float>(y_size));
    // Under the GL_DECAL mode set at switch-on an RGB texture replaces the vertex colour but keeps
    // its alpha, so only the alpha matters.
    if (blending) gl.glColor4f(1.0f, 1.0f, 1.0f, alpha);
    // GL looks down the negative z axis, while camera_z grows away from the viewer.
    gl.glVertex3f(p->camera_x, p->camera_y, -p->camera_z);
  }
  gl.glEnd();
  // The mask is back on before the light pass, which then writes the depth if the test is enabled.
  if (!depth_writes) gl.glDepthMask(GL_TRUE);
  if (lit == 1) {
    float c[3];
    flat_light(polygon, c);
    gl.glEnable(GL_BLEND);
    gl.glBlendFunc(GL_DST_COLOR, GL_SRC_COLOR);
    // With texturing left on, GL_DECAL would put the texel in place of the flat colour.
    gl.glDisable(GL_TEXTURE_2D);
    gl.glBegin(GL_TRIANGLE_FAN);
    for (const polygon_vertex* p = polygon->vertex_begin; p != polygon->vertex_end; ++p) {
      gl.glColor3f(c[0], c[1], c[2]);
      gl.glVertex3f(p->camera_x, p->camera_y, -p->camera_z);
    }
    gl.glEnd();
    gl.glEnable(GL_TEXTURE_2D);
    gl.glDisable(GL_BLEND);
  }
  if (blending) gl.glDisable(GL_BLEND);
  if (depth == 0 || !depth_writes) gl.glEnable(GL_DEPTH_TEST);
}

void opengl_set_texture_draw_opaque(polygon_record* polygon) { opengl_set_texture_draw(polygon, 0, 0.0f, 1, 0); }
