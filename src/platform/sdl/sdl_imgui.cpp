// Font atlas and draw-list rendering shared by the ImGui layers of the SDL backend.
#include "platform/sdl/sdl_imgui.h"

#include "platform/fs.h"

ImFont* SdlImGuiAddFont(ImFontAtlas* atlas, std::initializer_list<const char*> paths, float size,
                        const ImWchar* ranges) {
  // The order is a preference: a path that is missing or fails to load falls through to the next.
  // The file test comes first because ImGui's loader can assert on a file it cannot open.
  for (const char* path : paths)
    if (FsIsFile(path))
      if (ImFont* font = atlas->AddFontFromFileTTF(path, size, nullptr, ranges)) return font;
  return nullptr;
}

SDL_Texture* SdlImGuiFontTexture(SDL_Renderer* renderer, ImFontAtlas* atlas) {
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  atlas->GetTexDataAsRGBA32(&pixels, &w, &h);
  if (!pixels) return nullptr;
  // ABGR8888 names a packed 32-bit value. On a little-endian machine its bytes lie in memory as R,
  // G, B, A, the order GetTexDataAsRGBA32 writes.
  SDL_Texture* tex = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, w, h);
  if (!tex) return nullptr;
  SDL_UpdateTexture(tex, nullptr, pixels, w * 4);
  // Without blending, the transparent texels around a glyph would be drawn as solid ones.
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  atlas->SetTexID(static_cast<ImTextureID>(tex));
  return tex;
}

void SdlImGuiRender(SDL_Renderer* renderer, ImDrawData* data, bool framebuffer_scale) {
  if (!data || data->CmdListsCount == 0) return;
  SDL_Rect old_clip;
  SDL_bool had_clip = SDL_RenderIsClipEnabled(renderer);
  // Clip rectangles are in units of the current scale, so the old one is read before the scale
  // changes and set again only once the scale is back.
  SDL_RenderGetClipRect(renderer, &old_clip);
  float old_sx = 1, old_sy = 1;
  if (framebuffer_scale) {
    SDL_RenderGetScale(renderer, &old_sx, &old_sy);
    SDL_RenderSetScale(renderer, data->FramebufferScale.x, data->FramebufferScale.y);
  }
  const ImVec2 origin = data->DisplayPos;
  const int stride = static_cast<int>(sizeof(ImDrawVert));
  for (int n = 0; n < data->CmdListsCount; ++n) {
    const ImDrawList* list = data->CmdLists[n];
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      if (cmd.UserCallback) {
        cmd.UserCallback(list, &cmd);
        continue;
      }
      SDL_Rect clip{static_cast<int>(cmd.ClipRect.x - origin.x), static_cast<int>(cmd.ClipRect.y - origin.y),
                    static_cast<int>(cmd.ClipRect.z - cmd.ClipRect.x), static_cast<int>(cmd.ClipRect.w - cmd.ClipRect.y)};
      if (clip.w <= 0 || clip.h <= 0) continue;
      SDL_RenderSetClipRect(renderer, &clip);
      // A command's indices count from VtxOffset, so the vertex pointer moves there and the count
      // shrinks by as much: of 100 vertices with an offset of 40, 60 remain.
      const ImDrawVert* v = list->VtxBuffer.Data + cmd.VtxOffset;
      SDL_RenderGeometryRaw(renderer, static_cast<SDL_Texture*>(cmd.GetTexID()), &v->pos.x, stride,
                            reinterpret_cast<const SDL_Color*>(&v->col), stride, &v->uv.x, stride,
                            list->VtxBuffer.Size - static_cast<int>(cmd.VtxOffset),
                            list->IdxBuffer.Data + cmd.IdxOffset, static_cast<int>(cmd.ElemCount),
                            static_cast<int>(sizeof(ImDrawIdx)));
    }
  }
  if (framebuffer_scale) SDL_RenderSetScale(renderer, old_sx, old_sy);
  SDL_RenderSetClipRect(renderer, had_clip ? &old_clip : nullptr);
}
