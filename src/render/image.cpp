/*
 * Moves RGBA pixels between the GL framebuffer, PNG files and PNG bytes in memory. Images keep
 * their top row first, so the read-back turns GL's bottom-up rows over before anyone samples or
 * encodes them. The file and memory pairs both go through stb with four channels forced, and
 * failure shows as false, an empty string or an empty image.
 */
#include "render/image.h"

#include <cstdint>
#include <cstring>

#include <stb_image.h>
#include <stb_image_write.h>

#include "render/gl.h"

namespace ts::render {

// The coordinates must lie inside the image. With a width of 10, pixel (3, 2) starts at byte (2 *
// 10 + 3) * 4 = 92.
glm::vec3 Image::pixel(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                           static_cast<std::size_t>(x)) *
                          4;
    return glm::vec3(rgba[i], rgba[i + 1], rgba[i + 2]) / 255.0f;
}

glm::vec3 Image::mean(int x0, int y0, int x1, int y1) const {
    glm::dvec3 sum(0.0);
    long n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++n) sum += glm::dvec3(pixel(x, y));
    // An empty or reversed rectangle counts no pixels and gives black instead of dividing by zero.
    return n ? glm::vec3(sum / static_cast<double>(n)) : glm::vec3(0.0f);
}

Image readFramebuffer(int width, int height) {
    Image img;
    img.width = width;
    img.height = height;
    img.rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    // Rows arrive without padding, matching the width * 4 row size used below.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
    // GL's first row is the bottom one.
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> tmp(row);
    // Swaps rows from both ends inwards; with a height of 5, rows 0 and 4 then 1 and 3 trade
    // places and row 2 stays.
    for (int y = 0; y < height / 2; ++y) {
        auto* a = img.rgba.data() + static_cast<std::size_t>(y) * row;
        auto* b = img.rgba.data() + static_cast<std::size_t>(height - 1 - y) * row;
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
    // The window is opaque whatever the blending left in alpha.
    for (std::size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
    return img;
}

bool writePng(const std::string& path, const Image& image) {
    if (image.width <= 0 || image.height <= 0) return false;
    return stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(),
                          image.width * 4) != 0;
}

Image readPng(const std::string& path) {
    Image img;
    int channels = 0;
    unsigned char* data = stbi_load(path.c_str(), &img.width, &img.height, &channels, 4);
    // A fresh image, so no size stb may have written goes out without pixels.
    if (!data) return Image{};
    img.rgba.assign(data, data + static_cast<std::size_t>(img.width) *
                                     static_cast<std::size_t>(img.height) * 4);
    stbi_image_free(data);
    return img;
}

std::string encodePng(const Image& image) {
    std::string out;
    if (image.width <= 0 || image.height <= 0) return out;
    // stb may hand over the PNG in several pieces, so the callback appends each one.
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                       static_cast<std::size_t>(size));
        },
        &out, image.width, image.height, 4, image.rgba.data(), image.width * 4);
    return out;
}

Image decodePng(std::string_view bytes) {
    Image img;
    int channels = 0;
    // stb takes the length as an int, so longer input is refused before the cast.
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT32_MAX)) return img;
    unsigned char* data = stbi_load_from_memory(
        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()),
        &img.width, &img.height, &channels, 4);
    if (!data) return Image{};
    img.rgba.assign(data, data + static_cast<std::size_t>(img.width) *
                                     static_cast<std::size_t>(img.height) * 4);
    stbi_image_free(data);
    return img;
}

}  // namespace ts::render
