# The subsystem order of the libraries, lowest first: a library links and
# includes only those before it. Folders and their libraries, in step.
set(vesk_library_folders
  core schedule platform render physics shell
  elements/logic elements/world elements/generators
  creatures player release)
set(vesk_library_order
  vesk_core vesk_schedule vesk_platform vesk_render vesk_physics vesk_shell
  vesk_elements_logic vesk_elements_world vesk_generators
  vesk_creatures vesk_player)
