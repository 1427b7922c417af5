// The one translation unit that compiles the OGG decoder (see ogg_decoder.h).
#define TB_OGG_DECODER_IMPLEMENTATION
#include "engine/backends/sdl/ogg_decoder.h"
