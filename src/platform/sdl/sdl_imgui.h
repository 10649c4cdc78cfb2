// What the two Dear ImGui users of the SDL backend share (the menu bar and status layer in
// sdl_ui.cpp, the dialogs in sdl_dialogs.cpp, each with its own context): loading a Japanese
// font into a font atlas, making the atlas's texture on the SDL renderer, and drawing ImGui's
// draw lists through SDL_RenderGeometryRaw. SDL backend only.
#pragma once
#include <SDL2/SDL.h>
#include <imgui.h>

#include <initializer_list>

// Adds the first of `paths` that is a file and loads, at `size` pixels with `ranges` (which
// must outlive the atlas). Null when none does.
ImFont* SdlImGuiAddFont(ImFontAtlas* atlas, std::initializer_list<const char*> paths, float size,
                        const ImWchar* ranges);

// Builds the atlas, uploads it as a texture of `renderer` and makes that the atlas's texture
// id. Null when the atlas or the texture cannot be made; the caller destroys the texture.
SDL_Texture* SdlImGuiFontTexture(SDL_Renderer* renderer, ImFontAtlas* atlas);

// Draws `data` on `renderer`, clipped per command, and gives the renderer's clip rectangle
// back afterwards. With `framebuffer_scale` the renderer's scale is set to the draw data's
// framebuffer scale for the drawing and given back as well.
void SdlImGuiRender(SDL_Renderer* renderer, ImDrawData* data, bool framebuffer_scale);
