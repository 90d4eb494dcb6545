#include "platform/LibJpegDecoder.h"

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

#include <jpeglib.h>

namespace teltrace {

namespace {

constexpr int kRgbBytes = 3;
constexpr int kCorruptDataWarning = -1;  // libjpeg's message level for damaged data
constexpr uint32_t kOpaque = 0xFF000000u;

// Everything a decode touches lives here, on the heap: a long jump back from the library then
// leaves no local object half-changed or undestroyed.
struct Decoding {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    std::jmp_buf failed{};
    RasterImage image;
    std::vector<uint8_t> row;
};

Decoding& Of(j_common_ptr info) {
    return *static_cast<Decoding*>(info->client_data);
}

[[noreturn]] void OnError(j_common_ptr info) {
    std::longjmp(Of(info).failed, 1);
}

void OnMessage(j_common_ptr info, int level) {
    if (level == kCorruptDataWarning) std::longjmp(Of(info).failed, 1);
}

}  // namespace

std::optional<RasterImage> LibJpegDecoder::Decode(std::span<const uint8_t> bytes) {
    if (bytes.empty()) return std::nullopt;
    const auto d = std::make_unique<Decoding>();
    d->info.err = jpeg_std_error(&d->errors);
    d->errors.error_exit = OnError;
    d->errors.emit_message = OnMessage;
    if (setjmp(d->failed)) {
        jpeg_destroy_decompress(&d->info);
        return std::nullopt;
    }
    jpeg_create_decompress(&d->info);
    d->info.client_data = d.get();
    jpeg_mem_src(&d->info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&d->info, TRUE);
    d->info.out_color_space = JCS_RGB;
    jpeg_calc_output_dimensions(&d->info);
    const uint64_t width = d->info.output_width;
    const uint64_t height = d->info.output_height;
    if (width == 0 || height == 0 || width * height > kMaxImagePixels) {
        jpeg_destroy_decompress(&d->info);
        return std::nullopt;
    }
    jpeg_start_decompress(&d->info);
    if (d->info.output_components != kRgbBytes) {
        jpeg_destroy_decompress(&d->info);
        return std::nullopt;
    }
    d->image.width = static_cast<int>(width);
    d->image.height = static_cast<int>(height);
    d->image.pixels.resize(width * height);
    d->row.resize(width * kRgbBytes);
    while (d->info.output_scanline < d->info.output_height) {
        uint32_t* out = d->image.pixels.data() + uint64_t{d->info.output_scanline} * width;
        JSAMPROW rows[1] = {d->row.data()};
        jpeg_read_scanlines(&d->info, rows, 1);
        for (uint64_t x = 0; x < width; ++x) {
            const uint8_t* rgb = d->row.data() + x * kRgbBytes;
            out[x] = kOpaque | uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2];
        }
    }
    jpeg_finish_decompress(&d->info);
    jpeg_destroy_decompress(&d->info);
    return std::move(d->image);
}

}  // namespace teltrace
