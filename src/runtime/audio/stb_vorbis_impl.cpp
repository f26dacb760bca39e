// The one compiled copy of the stb_vorbis decoder: the web page's Vorbis reader, and the tests'
// independent check of the music the asset generator writes. The desktop game decodes Ogg with
// libvorbisfile (sound_file.cpp).
#include <stb_vorbis.h>
