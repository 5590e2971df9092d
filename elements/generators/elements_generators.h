// The registration of the generators' and effects' element types in the core's
// element type table; the programs' list of registrations calls it after the world
// elements' registration. Game thread, at start.
#pragma once

void elements_generators_register();
