/*
 * Routes a collision query on two shapes, each given as a kind number and an untyped datum, to the
 * routine written for that pair. Four query families share one pattern: a general entry switches
 * on kind A, then a per-kind function switches on kind B and calls the pair test. Model-sphere
 * tests exist in one order only, so a sphere-model query is turned round first and its outcome
 * turned back where it depends on the order. Results travel through the caller's record, and the
 * return value is the pair test's or, after an exchange, 1 or 0. No state is kept between calls.
 */
#include "physics/collision/collision_detect.h"

#include "core/report.h"

namespace {
// Ends a dispatch whose kind matched no case. Since it is declared noreturn, the callers can
// finish without a return value after their switch; this holds only as long as fatal_report never
// comes back. Each caller passes its own code, so the report shows which family and which side, A
// or B, had the bad kind.
[[noreturn]] void unknown_kind(const char* code, const char* message) {
  fatal_report("game system", "command line (inline)", code, message);
}

// The cast checks nothing: the kind number is the only evidence of what the datum points to, so
// call this only once the kind is known to be model.
const static_model_list* model_of(const void* datum) { return static_cast<const static_model_list*>(datum); }
// A sphere's datum is just a pointer to its radius. The dispatchers read through it without a null
// test, so it must point to a live float.
const float* radius_of(const void* datum) { return static_cast<const float*>(datum); }

// The sphere-model pair run as model-sphere: the records' bodies exchanged
// and, on a touch, the normal turned and the materials exchanged back.
std::uint32_t detect_swapped(const float* radius_a, const static_model_list* b, collision_result* r,
                             const collision_setup* s) {
  // Working on a copy carries the record's other fields into the test and leaves the caller's
  // record untouched when there is no touch.
  collision_result local = *r;
  local.movement_a = r->movement_b;
  local.movement_b = r->movement_a;
  if (!detect_modell_sphere(b, *radius_a, &local, s)) return 0;
  r->time = local.time;
  // The test saw the model as body A, so its normal is reversed for a caller whose body A is the
  // sphere: (0, 1, 0) is stored as (0, -1, 0). The movements need no exchange back, because r kept
  // its own order throughout.
  r->normal = vector{-local.normal.x, -local.normal.y, -local.normal.z};
  r->plane_value = local.plane_value;
  r->material_a = local.material_b;
  r->material_b = local.material_a;
  return 1;
}

// Sphere-model form of a step test. The test is a template argument, so stepping in and stepping
// out share this one exchange. Only the time is handed back, as it does not depend on which body
// is called A; on a 0 result r stays as it was.
template <std::uint32_t (*test)(const static_model_list*, float, step_result*, const collision_setup*)>
std::uint32_t step_swapped(const float* radius_a, const static_model_list* b, step_result* r,
                           const collision_setup* s) {
  // The values are filled in by position, so this line depends on the order of the members in
  // step_result. The incoming time is passed along too, so the test starts with the same value as
  // in the unswapped order.
  step_result local{r->movement_b, r->movement_a, r->time};
  if (!test(b, *radius_a, &local, s)) return 0;
  r->time = local.time;
  return 1;
}
}  // namespace

// Body A is already known to be a model here, so both cases match the argument order of the pair
// tests and r can be passed straight through.
std::uint32_t collision_detect_modell(const static_model_list* a, std::uint32_t kind_b, const void* datum_b,
                                      collision_result* r, const collision_setup* s) {
  switch (kind_b) {
    case collision_kind::model: return detect_modell_modell(a, model_of(datum_b), r, s);
    case collision_kind::sphere: return detect_modell_sphere(a, *radius_of(datum_b), r, s);
  }
  unknown_kind("E5207", "collision_detect(modell): Nem kiertekelheto a B excluder kezelo tipusa !");
}

std::uint32_t collision_detect_sphere(const float* radius_a, std::uint32_t kind_b, const void* datum_b,
                                      collision_result* r, const collision_setup* s) {
  switch (kind_b) {
    // The one case here that needs the exchange. Calling detect_modell_sphere directly with r
    // would pair each body with the other's movement.
    case collision_kind::model: return detect_swapped(radius_a, model_of(datum_b), r, s);
    case collision_kind::sphere: return detect_sphere_sphere(*radius_a, *radius_of(datum_b), r, s);
  }
  unknown_kind("E5208", "collision_detect(sphere): Nem kiertekelheto a B excluder kezelo tipusa !");
}

// Kind A is settled before kind B is looked at, so if both are unknown the report is E5206, about
// A. For a sphere A and a model B the path is collision_detect_sphere, then detect_swapped, then
// detect_modell_sphere.
std::uint32_t collision_detect(std::uint32_t kind_a, const void* datum_a, std::uint32_t kind_b, const void* datum_b,
                               collision_result* r, const collision_setup* s) {
  switch (kind_a) {
    case collision_kind::model: return collision_detect_modell(model_of(datum_a), kind_b, datum_b, r, s);
    case collision_kind::sphere: return collision_detect_sphere(radius_of(datum_a), kind_b, datum_b, r, s);
  }
  unknown_kind("E5206", "collision_detect(generaly): Nem kiertekelheto az A excluder kezelo tipusa !");
}

std::uint32_t collision_detect_in_moment_modell(const static_model_list* a, const vector* place_a,
                                                std::uint32_t kind_b, const void* datum_b, const vector* place_b,
                                                const collision_setup* s) {
  switch (kind_b) {
    case collision_kind::model: return in_moment_modell_modell(a, place_a, model_of(datum_b), place_b, s);
    case collision_kind::sphere: return in_moment_modell_sphere(a, place_a, *radius_of(datum_b), place_b, s);
  }
  unknown_kind("E5210", "collision_detect_in_moment(modell): Nem kiertekelheto a B excluder kezelo tipusa !");
}

std::uint32_t collision_detect_in_moment_sphere(const float* radius_a, const vector* place_a, std::uint32_t kind_b,
                                                const void* datum_b, const vector* place_b,
                                                const collision_setup* s) {
  switch (kind_b) {
    // Exchanging the arguments is enough here, with no wrapper: there is no result record to turn
    // back. Each place must move together with its shape, so place_b goes with the model and
    // place_a with the radius.
    case collision_kind::model: return in_moment_modell_sphere(model_of(datum_b), place_b, *radius_a, place_a, s);
    // Two spheres are tested from radii and places alone; the setup is not passed on.
    case collision_kind::sphere: return in_moment_sphere_sphere(*radius_a, place_a, *radius_of(datum_b), place_b);
  }
  unknown_kind("E5211", "collision_detect_in_moment(sphere): Nem kiertekelheto a B excluder kezelo tipusa !");
}

// Takes a place for each body instead of a record with movements and time, so the return value is
// the whole answer.
std::uint32_t collision_detect_in_moment(std::uint32_t kind_a, const void* datum_a, const vector* place_a,
                                         std::uint32_t kind_b, const void* datum_b, const vector* place_b,
                                         const collision_setup* s) {
  switch (kind_a) {
    case collision_kind::model:
      return collision_detect_in_moment_modell(model_of(datum_a), place_a, kind_b, datum_b, place_b, s);
    case collision_kind::sphere:
      return collision_detect_in_moment_sphere(radius_of(datum_a), place_a, kind_b, datum_b, place_b, s);
  }
  unknown_kind("E5209", "collision_detect_in_moment(generaly): Nem kiertekelheto az A excluder kezelo tipusa !");
}

std::uint32_t step_in_detect_modell(const static_model_list* a, std::uint32_t kind_b, const void* datum_b,
                                    step_result* r, const collision_setup* s) {
  switch (kind_b) {
    case collision_kind::model: return step_in_modell_modell(a, model_of(datum_b), r, s);
    case collision_kind::sphere: return step_in_modell_sphere(a, *radius_of(datum_b), r, s);
  }
  unknown_kind("E5214", "step_in_detect(modell): Nem kiertekelheto a B test tipusa !");
}

std::uint32_t step_in_detect_sphere(const float* radius_a, std::uint32_t kind_b, const void* datum_b, step_result* r,
                                    const collision_setup* s) {
  switch (kind_b) {
    // Must name the same step test family as the sphere case below it; the signatures of the in
    // and out versions are alike, so the compiler would accept the wrong one.
    case collision_kind::model: return step_swapped<step_in_modell_sphere>(radius_a, model_of(datum_b), r, s);
    case collision_kind::sphere: return step_in_sphere_sphere(*radius_a, *radius_of(datum_b), r, s);
  }
  unknown_kind("E5213", "step_in_detect(sphere): Nem kiertekelheto a B test tipusa !");
}

// Same two-stage choice as collision_detect, but with the smaller step_result, which gives back no
// normal or materials through the swapped path.
std::uint32_t step_in_detect(std::uint32_t kind_a, const void* datum_a, std::uint32_t kind_b, const void* datum_b,
                             step_result* r, const collision_setup* s) {
  switch (kind_a) {
    case collision_kind::model: return step_in_detect_modell(model_of(datum_a), kind_b, datum_b, r, s);
    case collision_kind::sphere: return step_in_detect_sphere(radius_of(datum_a), kind_b, datum_b, r, s);
  }
  unknown_kind("E5212", "step_in_detect(generaly): Nem kiertekelheto az A test tipusa !");
}

std::uint32_t step_out_detect_modell(const static_model_list* a, std::uint32_t kind_b, const void* datum_b,
                                     step_result* r, const collision_setup* s) {
  switch (kind_b) {
    case collision_kind::model: return step_out_modell_modell(a, model_of(datum_b), r, s);
    case collision_kind::sphere: return step_out_modell_sphere(a, *radius_of(datum_b), r, s);
  }
  unknown_kind("E5217", "step_out_detect(modell): Nem kiertekelheto a B test tipusa !");
}

std::uint32_t step_out_detect_sphere(const float* radius_a, std::uint32_t kind_b, const void* datum_b,
                                     step_result* r, const collision_setup* s) {
  switch (kind_b) {
    // Here the swapped test is the step-out one, and r->time is overwritten only if it returns
    // nonzero.
    case collision_kind::model: return step_swapped<step_out_modell_sphere>(radius_a, model_of(datum_b), r, s);
    case collision_kind::sphere: return step_out_sphere_sphere(*radius_a, *radius_of(datum_b), r, s);
  }
  unknown_kind("E5216", "step_out_detect(sphere): Nem kiertekelheto a B test tipusa !");
}

// A new kind would need a case here and in the other three general entries, a per-kind function
// for each family, and a case in each existing switch on kind B; a missed one ends in unknown_kind
// at run time.
std::uint32_t step_out_detect(std::uint32_t kind_a, const void* datum_a, std::uint32_t kind_b, const void* datum_b,
                              step_result* r, const collision_setup* s) {
  switch (kind_a) {
    case collision_kind::model: return step_out_detect_modell(model_of(datum_a), kind_b, datum_b, r, s);
    case collision_kind::sphere: return step_out_detect_sphere(radius_of(datum_a), kind_b, datum_b, r, s);
  }
  unknown_kind("E5215", "step_out_detect(generaly): Nem kiertekelheto az A test tipusa !");
}
