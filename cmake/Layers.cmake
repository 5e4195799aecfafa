# The layers of src/, one folder and one library each, lowest first. VN_LAYER_<layer> names the
# layers that layer stands on: the only ones its files may include and its library links. gui and
# sound are siblings, as are present and gst: neither of a pair includes the other.
# This table is the one place the rule is written; the build links by it and the test
# `layer_includes` (cmake/CheckLayers.cmake) fails on any include it does not allow.
set(VN_LAYERS core services data gui sound jigsaw present gst app)

set(VN_LAYER_core)
set(VN_LAYER_services core)
set(VN_LAYER_data core services)
set(VN_LAYER_gui core services data)
set(VN_LAYER_sound core services data)
set(VN_LAYER_jigsaw core services data gui sound)
set(VN_LAYER_present core services data gui sound jigsaw)
set(VN_LAYER_gst core services data sound)
set(VN_LAYER_app core services data gui sound jigsaw present gst)

# vn_link_layers(<target> <layer>): links <target> to the library (vn_<name>) of every layer
# <layer> stands on.
function(vn_link_layers target layer)
  foreach(below IN LISTS VN_LAYER_${layer})
    target_link_libraries(${target} PUBLIC vn_${below})
  endforeach()
endfunction()
