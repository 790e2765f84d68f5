// Compiled as game code with one header, LAYER_PROBE_HEADER, to show which headers the game
// can reach (see the layer_* tests in CMakeLists.txt).
#include LAYER_PROBE_HEADER
