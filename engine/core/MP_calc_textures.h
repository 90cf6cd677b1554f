#pragma once
// The engine's table of effect textures.
//
// The application's texture loader fills slots while no operator runs;
// operators only read them through the getters and skip their texture work
// when a slot's pointer is null. The table owns the pixel data: every pointer
// in it comes from malloc and is released with free.
//
// The state of a slot is spread over six parallel arrays. An empty slot has a
// null pointer and sizes -1; after a release its type is -1 and its item size
// 0, which is also the state at program start.

#include <array>
#include <cstdint>

#define MP_MAX_TEXTURES 1024

extern std::array<void *, MP_MAX_TEXTURES> MP_texturePointer;
extern std::array<int, MP_MAX_TEXTURES> MP_textureSizeX;
extern std::array<int, MP_MAX_TEXTURES> MP_textureSizeY;
extern std::array<int, MP_MAX_TEXTURES> MP_textureTyp;      // the loader's kind of texture
extern std::array<int, MP_MAX_TEXTURES> MP_textureItemsize; // bytes per texel: 3 = 8-bit RGB, 6 = 16-bit RGB
extern std::array<int, MP_MAX_TEXTURES> MP_textureNeeded;   // an operator definition refers to the slot

// Marks every slot empty and not needed without releasing anything; type and
// item size are kept. For engine start, before any slot holds data.
void MP_UI_InitTexturesData();

// Slots outside 0..1023 are ignored; the getter answers 0 for them.
void MP_UI_SetTextureNeeded(int slot, int needed);
int MP_UI_GetTextureNeeded(int slot);

// Releases the slot, then allocates w x h x itemSize uninitialised bytes and
// records w, h, type and item size. When the request is impossible (a size
// not positive or a byte count beyond the address space) or the heap refuses
// it, the slot stays empty with sizes -1, type -1 and item size 0. Slots
// outside 0..1023 are ignored.
void MP_UI_AllocTextureData(int slot, int w, int h, int itemSize, int type);

// Hands data obtained with malloc to the slot, which owns it from then on, and
// records w, h and the item size; the type is kept. Data the slot held before
// is not released: the caller frees it first. For a slot outside 0..1023
// nothing happens and data stays the caller's.
void MP_UI_SetTextureData(int slot, int w, int h, void *data, int itemSize);

// Releases a slot's data: pointer null, sizes -1, type -1, item size 0. An
// empty slot, or one outside 0..1023, is left as it is.
void MP_UI_FreeTextureData(int slot);

// Releases the data of every slot: pointers null, sizes -1; types, item
// sizes and needed flags are kept.
void MP_UI_FreeTexturesData();

// The slot's data (null when empty or outside 0..1023) and its recorded
// values (-1 outside 0..1023).
void *MP_UI_GetTexturePointer(int slot);
int MP_UI_GetTextureSizeX(int slot);
int MP_UI_GetTextureSizeY(int slot);
int MP_UI_GetTextureTyp(int slot);
int MP_UI_GetTextureItemsize(int slot);

// Bytes held by the table: SizeX x SizeY x Itemsize summed over the slots
// that hold data.
double MP_UI_GetTextureMemory();

// --- Reading a texture family -------------------------------------------------
// An operator picks one slot of a family of `count + 1` consecutive slots by a
// slider and reads its texels in the layout the family is loaded in. A slot
// filled with another layout (an add-on's file in place of the program's, a
// changed texture table) would be read past its end, so the operator reads a
// slot only through MP_GetTextureView, which answers "no texture" for it.

// Slot base + int(count x s + 0.05) of the slider s held to 0..1
// (MP_SliderFraction): base .. base + count.
int MP_ChooseTextureSlot(int base, int count, float slider);

// The texels of one slot as an operator reads them.
struct MP_TextureView
{
    const void *data = nullptr;
    int width = 0;
    int height = 0;
    int itemSize = 0; // bytes per texel: 3 = 8-bit RGB, 6 = 16-bit RGB

    explicit operator bool() const { return data != nullptr; }
    const uint16_t *Texels16() const { return static_cast<const uint16_t *>(data); }
    const uint8_t *Texels8() const { return static_cast<const uint8_t *>(data); }
};

// The slot's texels when it holds data of item size itemSize with positive
// sizes and, where width or height is above 0, exactly that width or height;
// otherwise an empty view (the operator then returns -1).
MP_TextureView MP_GetTextureView(int slot, int itemSize, int width = 0, int height = 0);
