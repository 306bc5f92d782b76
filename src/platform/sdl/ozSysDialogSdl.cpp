#include <SDL.h>

bool oz_sdl_message_box(const char* caption, const char* text, bool stop_icon) {
    Uint32 flags = stop_icon ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    return SDL_ShowSimpleMessageBox(flags, caption ? caption : "", text ? text : "", nullptr) == 0;
}
