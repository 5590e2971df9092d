/*
 * Answers an identify request with fixed labels and makes any other command fatal, with one code
 * for points and another for owner callbacks. Neither function returns a value after fatal_report.
 */
#include "core/connect.h"
#include "core/messages.h"
#include "core/report.h"

std::int32_t empty_connect_handler(connect_point*, command* cmd) {
  if (command_int(cmd, 0) == msg_identify) {
    report_identify(command_ptr<char>(cmd, 1), "system", "connect", "");
    return 0;
  }
  fatal_report("system", "connect", "E5203", "Ures kapcsolat kezelo fuggvenyt hivtak !");
}

std::int32_t empty_owner_handler(void*, command* cmd) {
  if (command_int(cmd, 0) == msg_identify) {
    report_identify(command_ptr<char>(cmd, 1), "system", "connect", "");
    return 0;
  }
  fatal_report("system", "connect", "E5204", "Ures kapcsolat kezelo fuggvenyt hivtak (direct kapcsolat) !");
}
