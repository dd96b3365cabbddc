// Shots whose pixels a kit test chooses, in place of one read back from the X
// server. Colours are given as cairo stores them: 0xAARRGGBB.
#pragma once

#include "kit/probe_kit.h"

#include <cstdint>
#include <vector>

inline void dropShot()
{
    if (g_shot)
        cairo_surface_destroy(g_shot);
    g_shot = nullptr;
}

inline void setPixel(int x, int y, uint32_t argb)
{
    unsigned char* data = cairo_image_surface_get_data(g_shot);
    *reinterpret_cast<uint32_t*>(data + y * cairo_image_surface_get_stride(g_shot) + x * 4) = argb;
}

// Replaces the current shot with a width x height one, its pixels given row by row.
inline void useShot(int width, int height, const std::vector<uint32_t>& argb)
{
    dropShot();
    g_shot = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            setPixel(x, y, argb[y * width + x]);
    cairo_surface_mark_dirty(g_shot);
}

// A shot read back at `scale` device pixels to a logical one: a
// (width * scale) x (height * scale) surface, its pixels given row by row in
// device pixels, with that device scale.
inline void useScaledShot(int width, int height, int scale, const std::vector<uint32_t>& argb)
{
    useShot(width * scale, height * scale, argb);
    cairo_surface_set_device_scale(g_shot, scale, scale);
}

// A width x height shot filled with `fill`.
inline void useShot(int width, int height, uint32_t fill)
{
    useShot(width, height, std::vector<uint32_t>(size_t(width) * height, fill));
}
