// The one compiled copy of the stb_vorbis decoder; every other file includes its declarations only.
#include <stb_vorbis.h>
