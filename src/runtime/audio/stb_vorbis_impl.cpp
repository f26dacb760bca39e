// The one compiled copy of the stb_vorbis decoder: the tests' independent check of the music the
// asset generator writes, and the page's Vorbis reader only where its build found no libvorbis
// sources. The game decodes Ogg with libvorbisfile (sound_file.cpp).
#include <stb_vorbis.h>
