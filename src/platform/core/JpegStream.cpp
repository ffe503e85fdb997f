#include "platform/core/JpegStream.h"

#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE declared first
#include <jerror.h>
#include <jpeglib.h>

namespace {

// The JPEG library reports a fatal error by calling error_exit, which must not return: it
// jumps back to decode() below. Everything between setjmp and that jump is plain C data
// owned by the library, so nothing of C++ is skipped.
struct Watch {
    jpeg_error_mgr manager;
    std::jmp_buf fatal;
    bool cutShort;
};

[[noreturn]] void onFatal(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<Watch*>(info->err)->fatal, 1);
}

void onMessage(j_common_ptr info, int level)
{
    // Level -1 is a warning about damaged data; the rest are trace messages.
    if (level != -1)
        return;
    const int code = info->err->msg_code;
    if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER)
        reinterpret_cast<Watch*>(info->err)->cutShort = true;
}

bool decode(const unsigned char* data, unsigned long size, int maxDimension)
{
    jpeg_decompress_struct info;
    Watch watch{};
    info.err = jpeg_std_error(&watch.manager);
    watch.manager.error_exit = onFatal;
    watch.manager.emit_message = onMessage;
    if (setjmp(watch.fatal)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, size);
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK
        || info.image_width > JDIMENSION(maxDimension) || info.image_height > JDIMENSION(maxDimension)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Every coefficient is still decoded at an eighth of the size; only the pixel work shrinks.
    info.scale_num = 1;
    info.scale_denom = 8;
    info.dct_method = JDCT_IFAST;
    info.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&info);
    JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                              info.output_width * info.output_components, 1);
    while (info.output_scanline < info.output_height && !watch.cutShort)
        jpeg_read_scanlines(&info, row, 1);
    if (!watch.cutShort)
        jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return !watch.cutShort;
}

} // namespace

namespace JpegStream {

bool looksLikeJpeg(const QByteArray& bytes)
{
    return bytes.startsWith(QByteArrayView("\xFF\xD8", 2));
}

bool decodesCompletely(const QByteArray& bytes, int maxDimension)
{
    if (!looksLikeJpeg(bytes))
        return false;
    return decode(reinterpret_cast<const unsigned char*>(bytes.constData()),
                  static_cast<unsigned long>(bytes.size()), maxDimension);
}

} // namespace JpegStream
