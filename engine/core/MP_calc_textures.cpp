#include "engine/core/MP_calc_textures.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/kernelthreads.h"

#include <cstddef>
#include <cstdlib>
#include <limits>

namespace {

constexpr std::array<int, MP_MAX_TEXTURES> filledWith(int value)
{
    std::array<int, MP_MAX_TEXTURES> values{};
    values.fill(value);
    return values;
}

bool isSlot(int slot)
{
    return slot >= 0 && slot < MP_MAX_TEXTURES;
}

void markReleased(int slot)
{
    MP_texturePointer[slot] = nullptr;
    MP_textureSizeX[slot] = -1;
    MP_textureSizeY[slot] = -1;
    MP_textureTyp[slot] = -1;
    MP_textureItemsize[slot] = 0;
}

// w * h * itemSize in bytes. False when a size is not positive or the product
// does not fit: texture sizes come from add-on files, and a product that
// wrapped would record a large texture over a small buffer.
bool textureBytes(int w, int h, int itemSize, size_t *bytes)
{
    if (w <= 0 || h <= 0 || itemSize <= 0)
        return false;
    const size_t row = static_cast<size_t>(w) * static_cast<size_t>(itemSize);
    if (row > std::numeric_limits<size_t>::max() / static_cast<size_t>(h))
        return false;
    *bytes = row * static_cast<size_t>(h);
    return true;
}

} // namespace

constinit std::array<void *, MP_MAX_TEXTURES> MP_texturePointer{};
constinit std::array<int, MP_MAX_TEXTURES> MP_textureSizeX = filledWith(-1);
constinit std::array<int, MP_MAX_TEXTURES> MP_textureSizeY = filledWith(-1);
constinit std::array<int, MP_MAX_TEXTURES> MP_textureTyp = filledWith(-1);
constinit std::array<int, MP_MAX_TEXTURES> MP_textureItemsize{};
constinit std::array<int, MP_MAX_TEXTURES> MP_textureNeeded{};

void MP_UI_InitTexturesData()
{
    CEngineLocker lock;
    for (int slot = 0; slot < MP_MAX_TEXTURES; ++slot) {
        // The table owns its data: an engine started a second time without
        // a release in between frees what the first start loaded.
        std::free(MP_texturePointer[slot]);
        MP_texturePointer[slot] = nullptr;
        MP_textureNeeded[slot] = 0;
        MP_textureSizeX[slot] = -1;
        MP_textureSizeY[slot] = -1;
    }
}

void MP_UI_SetTextureNeeded(int slot, int needed)
{
    if (isSlot(slot))
        MP_textureNeeded[slot] = needed;
}

int MP_UI_GetTextureNeeded(int slot)
{
    return isSlot(slot) ? MP_textureNeeded[slot] : 0;
}

// The slots change only under the engine lock: texture operators read them
// for their whole run while holding it, and the loader refills them on the
// GUI thread while an operator may be running on a worker.
void MP_UI_AllocTextureData(int slot, int w, int h, int itemSize, int type)
{
    if (!isSlot(slot))
        return;
    CEngineLocker lock;
    MP_UI_FreeTextureData(slot);

    size_t bytes = 0;
    void *data = textureBytes(w, h, itemSize, &bytes) ? MP_Malloc(bytes) : nullptr;
    if (!data) {
        // Also for a slot that was empty already: readers see one failure state.
        markReleased(slot);
        return;
    }
    MP_texturePointer[slot] = data;
    MP_textureSizeX[slot] = w;
    MP_textureSizeY[slot] = h;
    MP_textureTyp[slot] = type;
    MP_textureItemsize[slot] = itemSize;
}

void MP_UI_SetTextureData(int slot, int w, int h, void *data, int itemSize)
{
    if (!isSlot(slot))
        return;
    CEngineLocker lock;
    MP_texturePointer[slot] = data;
    MP_textureSizeX[slot] = w;
    MP_textureSizeY[slot] = h;
    MP_textureItemsize[slot] = itemSize;
}

void MP_UI_FreeTextureData(int slot)
{
    if (!isSlot(slot))
        return;
    CEngineLocker lock;
    if (!MP_texturePointer[slot])
        return;
    std::free(MP_texturePointer[slot]);
    markReleased(slot);
}

void MP_UI_FreeTexturesData()
{
    CEngineLocker lock;
    for (int slot = 0; slot < MP_MAX_TEXTURES; ++slot) {
        std::free(MP_texturePointer[slot]);
        MP_texturePointer[slot] = nullptr;
        MP_textureSizeX[slot] = -1;
        MP_textureSizeY[slot] = -1;
    }
}

void *MP_UI_GetTexturePointer(int slot)
{
    return isSlot(slot) ? MP_texturePointer[slot] : nullptr;
}

int MP_UI_GetTextureSizeX(int slot)
{
    return isSlot(slot) ? MP_textureSizeX[slot] : -1;
}

int MP_UI_GetTextureSizeY(int slot)
{
    return isSlot(slot) ? MP_textureSizeY[slot] : -1;
}

int MP_UI_GetTextureTyp(int slot)
{
    return isSlot(slot) ? MP_textureTyp[slot] : -1;
}

int MP_UI_GetTextureItemsize(int slot)
{
    return isSlot(slot) ? MP_textureItemsize[slot] : -1;
}

double MP_UI_GetTextureMemory()
{
    // In 64 bits: a few large textures already exceed 4 GiB. Sizes handed in
    // through MP_UI_SetTextureData are the caller's word, so a slot with a
    // size that is not positive counts nothing and the sum saturates rather
    // than wraps.
    const size_t limit = std::numeric_limits<size_t>::max();
    size_t total = 0;
    for (int slot = 0; slot < MP_MAX_TEXTURES; ++slot) {
        const int w = MP_textureSizeX[slot];
        const int h = MP_textureSizeY[slot];
        const int itemSize = MP_textureItemsize[slot];
        if (!MP_texturePointer[slot] || w <= 0 || h <= 0 || itemSize <= 0)
            continue;
        size_t bytes = 0;
        if (!textureBytes(w, h, itemSize, &bytes) || bytes > limit - total)
            return static_cast<double>(limit);
        total += bytes;
    }
    return static_cast<double>(total);
}

int MP_ChooseTextureSlot(int base, int count, float slider)
{
    return base + static_cast<int>(static_cast<float>(count) * MP_SliderFraction(slider) + 0.05f);
}

MP_TextureView MP_GetTextureView(int slot, int itemSize, int width, int height)
{
    MP_TextureView view;
    const void *data = MP_UI_GetTexturePointer(slot);
    const int w = MP_UI_GetTextureSizeX(slot);
    const int h = MP_UI_GetTextureSizeY(slot);
    if (!data || w <= 0 || h <= 0 || MP_UI_GetTextureItemsize(slot) != itemSize)
        return view;
    if ((width > 0 && w != width) || (height > 0 && h != height))
        return view;
    view.data = data;
    view.width = w;
    view.height = h;
    view.itemSize = itemSize;
    return view;
}
