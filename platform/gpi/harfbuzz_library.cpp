// HarfBuzz, loaded when the first stretch of text needs shaping.  Text of
// one glyph a character (all of Latin, Greek, Cyrillic without marks, box
// drawing) never does, and the library with what it pulls in (GLib,
// Graphite, PCRE) costs a start a fair part of its loading, relocation and
// pages.  So the program is not linked against it: each function of it that
// shaping calls is defined here and finds the library's own on its first
// call.  These definitions are hidden (see CMakeLists.txt): nothing loaded
// later binds to them.  A call of a function not listed here fails to link.
#include "platform/gpi/harfbuzz_library.h"

#include <dlfcn.h>
#include <hb-ft.h>
#include <hb.h>

namespace {

constexpr const char* kLibrary = "libharfbuzz.so.0";

void* Library() {
    static void* const handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    return handle;
}

template <class Function>
Function* Find(const char* name) {
    void* library = Library();
    return library ? reinterpret_cast<Function*>(dlsym(library, name)) : nullptr;
}

}  // namespace

bool gpi::ShaperLoaded() { return Library() != nullptr; }

// The library's function of this name, looked up once.  Shaping asks
// ShaperLoaded() first, so without the library these are never called.
#define FORWARD(result, name, params, args)                    \
    extern "C" result name params {                            \
        static auto* const real = Find<decltype(name)>(#name); \
        return real args;                                      \
    }

FORWARD(hb_face_t*, hb_ft_face_create_referenced, (FT_Face face), (face))
FORWARD(void, hb_face_destroy, (hb_face_t * face), (face))
FORWARD(hb_font_t*, hb_font_create, (hb_face_t * face), (face))
FORWARD(void, hb_font_set_scale, (hb_font_t * font, int x, int y), (font, x, y))
FORWARD(hb_buffer_t*, hb_buffer_create, (void), ())
FORWARD(void, hb_buffer_clear_contents, (hb_buffer_t * buffer), (buffer))
FORWARD(void, hb_buffer_add_utf8,
        (hb_buffer_t * buffer, const char* text, int length, unsigned int itemOffset, int itemLength),
        (buffer, text, length, itemOffset, itemLength))
FORWARD(void, hb_buffer_guess_segment_properties, (hb_buffer_t * buffer), (buffer))
FORWARD(void, hb_shape, (hb_font_t * font, hb_buffer_t* buffer, const hb_feature_t* features, unsigned int count),
        (font, buffer, features, count))
FORWARD(hb_glyph_info_t*, hb_buffer_get_glyph_infos, (hb_buffer_t * buffer, unsigned int* length), (buffer, length))
FORWARD(hb_glyph_position_t*, hb_buffer_get_glyph_positions, (hb_buffer_t * buffer, unsigned int* length),
        (buffer, length))
