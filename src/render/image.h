#pragma once
// Framebuffer read-back and PNG files (screenshots, the render smoke test).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

namespace ts::render {

// RGBA8 pixels, top row first.
struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;

    glm::vec3 pixel(int x, int y) const;  // 0 … 1 per channel
    // Mean colour of the pixels in [x0, x1) × [y0, y1).
    glm::vec3 mean(int x0, int y0, int x1, int y1) const;
};

// Reads the current framebuffer (call before swapping buffers).
Image readFramebuffer(int width, int height);
bool writePng(const std::string& path, const Image& image);
// Reads a PNG back (tests); an empty image when the file cannot be read.
Image readPng(const std::string& path);
// A PNG's bytes in memory, and back (an empty image for bytes that are no PNG).
std::string encodePng(const Image& image);
Image decodePng(std::string_view bytes);

}  // namespace ts::render
