/*
 * Keeps animation records in singly linked lists, with one template body per operation serving
 * several record types. A list is a pointer to its head: add pushes a zeroed record there, destroy
 * pops it, and destroy_list pops until none is left. next_element walks a list with a counter
 * owned by the caller. Per-type limits stop both the walk and the bulk release on overlong lists,
 * and failures are reported under the caller's name.
 */
#include <cstdio>
#include <cstring>

#include "core/report.h"
#include "creatures/animation/animation_records.h"

namespace {

void report_kind(const char* caller, const char* before, const char* kind, const char* after) {
  char text[200];
  std::snprintf(text, sizeof text, "%s%s%s", before, kind, after);
  library_report(caller, text);
}

}  // namespace

template <class Record>
Record* animation_chain_class::add(Record** list, const char* caller) {
  using kind = animation_record_kind<Record>;
  if (list == nullptr) {
    library_report(caller, "list paraméter null");
    return nullptr;
  }
  auto* record = static_cast<Record*>(structure_alloc(sizeof(Record), kind::name));
  if (record == nullptr) {
    report_kind(caller, "animation_chain_class::add ", kind::name, " memória foglalás sikertelen");
    return nullptr;
  }
  // The zeroing also leaves the heads of child lists null, which the loader relies on when it
  // passes them straight to add.
  std::memset(static_cast<void*>(record), 0, sizeof(Record));
  record->next = *list;
  *list = record;
  return record;
}

template <class Record>
int animation_chain_class::destroy(Record** list, const char* caller) {
  using kind = animation_record_kind<Record>;
  if (list == nullptr) {
    report_kind(caller, "animation_chain_class::destroy: a törlendö", kind::name, " pointer null");
    return 0;
  }
  if (*list == nullptr) {
    report_kind(caller, "animation_chain_class::destroy: a törlendö", kind::name, " pointere null");
    return 0;
  }
  // The next pointer is read before the free, as the record is gone afterwards. Lists hanging from
  // the record are not walked here, so destroy them first.
  Record* head = *list;
  *list = head->next;
  structure_free(head);
  return 1;
}

template <class Record>
int animation_chain_class::destroy_list(Record** list, const char* caller) {
  using kind = animation_record_kind<Record>;
  if (list == nullptr) {
    report_kind(caller, "animation_chain_class::destroy_list: a törlendö", kind::name, " pointer null");
    return 0;
  }
  if (*list == nullptr) {
    report_kind(caller, "animation_chain_class::destroy_list: a törlendö", kind::name, " pointere null");
    return 0;
  }
  for (std::int32_t freed = 0; *list != nullptr; ++freed) {
    // With a limit of 3, a list of 3 is emptied and gives 1; a fourth record would stay in *list
    // and give 0.
    if (freed == kind::limit) {
      char text[200];
      std::snprintf(text, sizeof text, "animation_chain_class::next_element: %s lánc túllépte a megengedettet, max: %d",
                    kind::name, kind::limit);
      library_report(caller, text);
      return 0;
    }
    destroy(list, caller);
  }
  return 1;
}

template <class Record>
int animation_chain_class::next_element(Record** cursor, std::int32_t* counter, const char* caller) {
  using kind = animation_record_kind<Record>;
  if (cursor == nullptr || *cursor == nullptr) {
    report_kind(caller, "animation_chain_class::next_element: az elérendö", kind::name, " pointer null");
    return 0;
  }
  *cursor = (*cursor)->next;
  // The caller sets the counter to 0 before the walk. Stepping past the last record still returns
  // 1 below the limit, so test the cursor for null too.
  ++*counter;
  if (*counter >= kind::limit) {
    char text[200];
    std::snprintf(text, sizeof text, "animation_chain_class::next_element: %s lánc túllépte a megengedettet, max: %d",
                  kind::name, kind::limit);
    library_report(caller, text);
    return 0;
  }
  return 1;
}

// The template bodies are visible only in this source file, so a new record type needs a line
// below or its callers will not link.
#define VESK_ANIMATION_CHAIN_KIND(Record)                                                 \
  template Record* animation_chain_class::add<Record>(Record**, const char*);             \
  template int animation_chain_class::destroy<Record>(Record**, const char*);             \
  template int animation_chain_class::destroy_list<Record>(Record**, const char*);        \
  template int animation_chain_class::next_element<Record>(Record**, std::int32_t*, const char*);
VESK_ANIMATION_CHAIN_KIND(animation_model_class)
VESK_ANIMATION_CHAIN_KIND(animation_bone_class)
VESK_ANIMATION_CHAIN_KIND(animation_motion_class)
VESK_ANIMATION_CHAIN_KIND(animation_keyframe_class)
VESK_ANIMATION_CHAIN_KIND(animation_bone_position_class)
VESK_ANIMATION_CHAIN_KIND(animation_matrix_operation_class)
#undef VESK_ANIMATION_CHAIN_KIND
