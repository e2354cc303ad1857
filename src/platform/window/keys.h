// keys.h -- which key-downs make a keystroke: any key but a bare modifier or lock key, as
// on the PC, where Shift, Ctrl and Alt pressed alone put nothing in the keyboard buffer.
#pragma once

#include <SDL.h>

// Both the key (the layout's meaning) and the scancode (the key's place) are asked: a
// right-hand modifier may come with a layout's own key code (AltGr as SDLK_MODE, or a
// keysym SDL has no code for) while its scancode still says what it is.
constexpr bool isModifierScancode(SDL_Scancode code) {
    return (code >= SDL_SCANCODE_LCTRL && code <= SDL_SCANCODE_RGUI) || code == SDL_SCANCODE_MODE ||
           code == SDL_SCANCODE_CAPSLOCK || code == SDL_SCANCODE_NUMLOCKCLEAR || code == SDL_SCANCODE_SCROLLLOCK;
}

constexpr bool isModifierKey(SDL_Keycode key) {
    switch (key) {
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
        case SDLK_LCTRL:
        case SDLK_RCTRL:
        case SDLK_LALT:
        case SDLK_RALT:  // AltGr on most layouts
        case SDLK_LGUI:
        case SDLK_RGUI:  // the Super (Windows) keys
        case SDLK_MODE:  // AltGr where the layout calls it ISO_Level3_Shift / Mode_switch
        case SDLK_CAPSLOCK:
        case SDLK_NUMLOCKCLEAR:
        case SDLK_SCROLLLOCK:
            return true;
        default:
            return false;
    }
}

constexpr bool makesKeystroke(SDL_Keycode key, SDL_Scancode code) {
    return !isModifierKey(key) && !isModifierScancode(code);
}
