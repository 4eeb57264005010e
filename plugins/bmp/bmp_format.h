// The data BMP: bytes kept as the pixel area of a 1-bit Windows bitmap, optionally scrambled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct bmp_metrics {
    int32_t width = 0, height = 0, image_size = 0, bpp = 0;
    uint32_t data_offset = 0;
};

constexpr uint32_t BMP_SCRAMBLED = 23;

// A whole data BMP file for length > 0 bytes (empty on failure).
std::vector<unsigned char> bmp_build(const unsigned char* data, size_t length, uint32_t one_colour,
                                     uint32_t zero_colour, bool scramble);
// The stored bytes of a data BMP; false when the header does not describe them.
bool bmp_extract_data(const unsigned char* bytes, size_t size, std::string& data);
// Header values of the first 54 bytes; false for fewer.
bool bmp_info_memory(const unsigned char* bytes, size_t size, bmp_metrics& metrics);
// The eight numbers of bmp info: file size, image size field, width, height, colours, bits per
// pixel, bytes per pixel and the slack (image size field less the pixel bytes the header implies).
std::string bmp_info_text(const bmp_metrics& metrics, int64_t file_size);
// 0xRRGGBB <-> 0xBBGGRR; the high byte goes.
uint32_t bmp_swap_red_blue(uint32_t colour);
