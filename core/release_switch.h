// The release switch: 0 in vesk, 1 in vesk_release. The program's entry sets
// it once at start, before the system environment starts any thread; the
// libraries read it where the two programs differ. Tests set it themselves.
#pragma once

void release_switch_set(int on);
// 1 when the release switch is set.
int release_build();
