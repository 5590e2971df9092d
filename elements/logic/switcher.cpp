/*
 * Drives one connect point as an on/off output. Both loaders clear the old links before linking
 * the new names, and each switching sends a plain text word to whatever is linked at that moment.
 */
#include "elements/logic/switcher.h"

#include "elements/logic/element_frame.h"

void switcher::init() { output.init(&empty_connect_handler); }

void switcher::release() { disconnect(); }

void switcher::disconnect() {
  output.disconnect_all();
  output.reset();
}

int switcher::load(const char* names) {
  // The old targets go even when the new names fail.
  disconnect();
  return element_link_targets(&output, names, nullptr);
}

int switcher::load_relative(connect_point* element_chunk_point, const char* names) {
  disconnect();
  return element_link_targets(&output, names, element_chunk_point);
}

void switcher::on() { element_send_text(&output, "on"); }

void switcher::off() { element_send_text(&output, "off"); }
