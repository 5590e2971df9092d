// The release switch: 1 in vesk_release, 0 in vesk. Each program's own small
// object defines it; the libraries are the same for both programs.
#pragma once

extern const int vesk_release_build;
