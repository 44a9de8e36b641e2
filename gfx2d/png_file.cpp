#include "gfx2d/png_file.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>

#include "core/text_encoding.h"
#include "files/file_record.h"
#include "files/text_file_io.h"
#include "platform/host_file.h"

namespace corvane {

namespace {

// Hostile files declare huge chunks and pictures in a few bytes: the reader allows no
// chunk more than this, keeps no more than this many ancillary chunks, and refuses a
// picture whose rows the file cannot hold (deflate expands at most about 1032:1).
constexpr png_alloc_size_t kPngChunkStorageMax = 8 * 1024 * 1024;
constexpr png_uint_32 kPngChunkCacheMax = 1000;
constexpr png_uint_32 kPngSideMax = 1000000;
constexpr std::uint64_t kDeflateMaxExpansion = 1032;

// The reader state: one PNG file open for reading at a time.
FileRecord* readerFile = nullptr;
png_structp readerPng = nullptr;
png_infop readerInfo = nullptr;

// The functions that arm libpng's jump buffer hold nothing but trivially destroyed
// locals, so that a longjmp out of libpng skips no destructor.

bool ReadHeaderGuarded(png_structp png, png_infop info, std::uint64_t& storedBytes) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    // The rows as the file stores them, a filter byte each (all passes of an
    // interlaced picture together are no smaller).
    storedBytes = (static_cast<std::uint64_t>(png_get_rowbytes(png, info)) + 1) * png_get_image_height(png, info);
    const int colourType = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_expand(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_expand(png);
    if (depth == 16) png_set_strip_16(png);
    if (depth < 8) png_set_packing(png);
    // png_read_image fills every row through all passes only when asked to.
    if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return true;
}

bool ReadImageGuarded(png_structp png, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    return true;
}

// What a write needs released after libpng has given up on it.
struct PngWriteJob {
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_colorp palette = nullptr;
    png_bytepp rows = nullptr;
};

void AppendToBytes(png_structp png, png_bytep data, png_size_t length) {
    bool failed = false;
    try {
        static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
    } catch (const std::bad_alloc&) {
        failed = true;
    }
    if (failed) png_error(png, "Write Error");  // outside the handler: it does not return
}

bool WriteGuarded(PngWriteJob& job, std::string* bytes, const std::uint8_t* pixels, std::uint32_t width,
                  std::uint32_t height) {
    if (setjmp(png_jmpbuf(job.png))) return false;
    png_set_write_fn(job.png, bytes, AppendToBytes, PngFlushCallback);
    png_set_IHDR(job.png, job.info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    job.palette = static_cast<png_colorp>(png_malloc(job.png, 256 * sizeof(png_color)));
    std::memset(job.palette, 0, 256 * sizeof(png_color));
    png_set_PLTE(job.png, job.info, job.palette, 256);
    png_write_info(job.png, job.info);
    png_set_packing(job.png);
    png_set_bgr(job.png);
    job.rows = static_cast<png_bytepp>(png_malloc(job.png, static_cast<png_alloc_size_t>(height) * sizeof(png_bytep)));
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    // libpng transforms a copy of each row; the caller's pixels are only read.
    png_bytep base = const_cast<png_bytep>(pixels);
    for (std::uint32_t i = 0; i < height; ++i) job.rows[i] = base + i * rowBytes;
    png_write_image(job.png, job.rows);
    png_write_end(job.png, nullptr);
    return true;
}

}  // namespace

void ClosePngReader() {
    if (readerPng) {
        png_destroy_read_struct(&readerPng, readerInfo ? &readerInfo : nullptr, nullptr);
        readerPng = nullptr;
        readerInfo = nullptr;
    }
    if (readerFile) {
        readerFile->Close();
        delete readerFile;
        readerFile = nullptr;
    }
}

void PngReadCallback(png_structp png, png_bytep destination, png_size_t length) {
    if (length == 0) return;
    FileRecord* file = static_cast<FileRecord*>(png_get_io_ptr(png));
    // A short read would leave libpng decoding bytes that never came from the file.
    if (file == nullptr || length > std::numeric_limits<std::uint32_t>::max() ||
        !file->Read(destination, static_cast<std::uint32_t>(length)))
        png_error(png, "Read Error");
}

std::int32_t OpenPngFile(const char* fileName, std::uint32_t& width, std::uint32_t& height,
                         std::uint32_t& bytesPerRow, std::uint32_t& channels) {
    ClosePngReader();
    if (fileName == nullptr) return 0;
    readerFile = new (std::nothrow) FileRecord;
    if (readerFile == nullptr) return 0;
    if (!readerFile->OpenForReading(fileName)) {
        ClosePngReader();
        return 0;
    }
    readerPng = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (readerPng) readerInfo = png_create_info_struct(readerPng);
    if (!readerPng || !readerInfo) {
        ClosePngReader();
        return 0;
    }
    png_set_read_fn(readerPng, readerFile, PngReadCallback);
    // No chunk may make libpng hold more than a few megabytes, whatever it declares.
    png_set_chunk_malloc_max(readerPng, kPngChunkStorageMax);
    png_set_chunk_cache_max(readerPng, kPngChunkCacheMax);
    png_set_user_limits(readerPng, kPngSideMax, kPngSideMax);
    // Chunks the reader has no use for are skipped unread instead of being held whole.
    static const png_byte kSkipped[] = "tEXt\0zTXt\0iTXt\0iCCP\0sPLT\0eXIf\0pCAL\0sCAL\0hIST\0";
    png_set_keep_unknown_chunks(readerPng, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(readerPng, PNG_HANDLE_CHUNK_NEVER, kSkipped, static_cast<int>(sizeof kSkipped / 5));
    std::uint64_t storedBytes = 0;
    if (!ReadHeaderGuarded(readerPng, readerInfo, storedBytes)) {
        ClosePngReader();
        return 0;
    }

    const std::uint32_t ch = png_get_channels(readerPng, readerInfo);
    const int depth = png_get_bit_depth(readerPng, readerInfo);
    const int colourType = png_get_color_type(readerPng, readerInfo);
    const std::uint32_t w = png_get_image_width(readerPng, readerInfo);
    const std::uint32_t h = png_get_image_height(readerPng, readerInfo);
    const std::uint64_t rowBytes = png_get_rowbytes(readerPng, readerInfo);
    bool ok = true;
    if (ch != 1 && ch != 3 && ch != 4) {
        ok = false;  // grey with alpha, also grey with tRNS after the expansion
    } else if (depth != 8) {
        std::printf("File %s has bit depth %d.\n", Utf8FromWindows1252(fileName).c_str(), depth);
        std::puts("Only bit depth of 8 is supported.");
        ok = false;
    } else if (colourType != PNG_COLOR_TYPE_GRAY && colourType != PNG_COLOR_TYPE_RGB &&
               colourType != PNG_COLOR_TYPE_RGB_ALPHA) {
        std::printf("File %s has unsupported color type.\n", Utf8FromWindows1252(fileName).c_str());
        std::puts("Types GRAY, RGB and RGB_ALPHA are supported.");
        ok = false;
    } else if (h == 0) {
        ok = false;
    } else if (!RgbaImageSizeFits(w, h) || rowBytes != static_cast<std::uint64_t>(w) * ch ||
               rowBytes * h > static_cast<std::uint64_t>(kMaxRgbaImageBytes)) {
        ok = false;  // larger than any picture the runtime can hold
    } else if (storedBytes > static_cast<std::uint64_t>(readerFile->size) * kDeflateMaxExpansion) {
        ok = false;  // more rows than the file's bytes can inflate to: refused before they are allocated
    }
    if (!ok) {
        ClosePngReader();
        return 0;
    }
    width = w;
    height = h;
    bytesPerRow = static_cast<std::uint32_t>(rowBytes);
    channels = ch;
    return 1;
}

std::int32_t ReadPngRows(std::uint8_t* buffer, std::uint8_t** rowPointers) {
    if (!readerPng || !readerInfo) return 0;
    const std::uint32_t h = png_get_image_height(readerPng, readerInfo);
    const std::size_t rowBytes = png_get_rowbytes(readerPng, readerInfo);
    for (std::uint32_t i = 0; i < h; ++i) rowPointers[i] = buffer + i * rowBytes;
    return ReadImageGuarded(readerPng, rowPointers) ? 1 : 0;
}

std::uint32_t LoadPngImage(RgbaImage& image, const char* fileName, std::int32_t colourKey) {
    std::uint32_t w = 0, h = 0, rowBytes = 0, ch = 0;
    if (!OpenPngFile(fileName, w, h, rowBytes, ch)) return 0;
    std::unique_ptr<std::uint8_t*[]> rows(new (std::nothrow) std::uint8_t*[h]);
    // Not cleared: libpng writes every byte, and a short file fails before use.
    std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(rowBytes) * h]);
    if (!rows || !buffer || !ReadPngRows(buffer.get(), rows.get()) ||
        !PrepareRgbaImage(image, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h))) {
        ClosePngReader();
        return 0;
    }
    for (std::uint32_t y = 0; y < h; ++y) {
        const std::uint8_t* src = rows[y];
        std::uint8_t* out = image.pixels.get() + static_cast<std::size_t>(y) * w * 4;
        for (std::uint32_t x = 0; x < w; ++x, src += ch, out += 4) {
            if (ch == 4) {
                std::memcpy(out, src, 4);
            } else if (ch == 3) {
                if (MatchesColourKey(src[0], src[1], src[2], colourKey)) continue;  // stays 0, 0, 0, 0
                out[0] = src[0];
                out[1] = src[1];
                out[2] = src[2];
                out[3] = 255;
            } else {
                out[0] = out[1] = out[2] = src[0];
                out[3] = 255;
            }
        }
    }
    ClosePngReader();
    return 1;
}

void PngWriteCallback(png_structp png, png_bytep data, png_size_t length) {
    if (length == 0) return;
    FileRecord* file = static_cast<FileRecord*>(png_get_io_ptr(png));
    if (file == nullptr || file->handle == host::kNoFile) return;
    // A failed write (a full disk) is an error of the whole write, not a success.
    if (length > std::numeric_limits<std::uint32_t>::max() ||
        !host::WriteFile(file->handle, data, static_cast<std::uint32_t>(length), nullptr))
        png_error(png, "Write Error");
}

void PngFlushCallback(png_structp) {}

std::int32_t WritePngFile(const char* fileName, const std::uint8_t* pixels, std::uint32_t width,
                          std::uint32_t height) {
    if (fileName == nullptr || *fileName == '\0' || (pixels == nullptr && width != 0 && height != 0)) return 0;
    PngWriteJob job;
    job.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!job.png) return 0;
    job.info = png_create_info_struct(job.png);
    if (!job.info) {
        png_destroy_write_struct(&job.png, nullptr);
        return 0;
    }
    // The file is made in memory, then written beside the old one and renamed over
    // it: a failed write (a full disk) keeps the old picture.
    std::string bytes;
    const bool ok = WriteGuarded(job, &bytes, pixels, width, height);
    png_free(job.png, job.rows);
    png_free(job.png, job.palette);
    png_destroy_write_struct(&job.png, &job.info);
    return ok && ReplaceFileContents(fileName, bytes, WriteNotice::Reported) ? 1 : 0;
}

}  // namespace corvane
