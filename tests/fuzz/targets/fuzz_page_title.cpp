// The page-title reader against arbitrary pages and Content-Type headers: no fault whatever
// the bytes, charset names or markup, and the title never holds a NUL character, which the
// browser control keeps for its own error and blank states.
//
// Input: the Content-Type header up to the first line feed, then the page's bytes.

#include "FuzzCheck.h"

#include "remote/core/PageTitle.h"

#include <QGuiApplication>

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // The HTML reader lays out text, which wants the font system of a GUI application.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int args = 1;
    static char name[] = "fuzz_page_title";
    static char* arg[] = {name, nullptr};
    (void)argc;
    (void)argv;
    // Lives until the process ends: libFuzzer leaves through exit(), and the application
    // cannot be torn down from an exit handler.
    new QGuiApplication(args, arg);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype newline = input.indexOf('\n');
    const QByteArray contentType = newline < 0 ? QByteArray() : input.left(newline);
    const QByteArray body = newline < 0 ? input : input.mid(newline + 1);

    const QString title = PageTitle::read(body, contentType);
    FUZZ_CHECK(!title.contains(QChar(u'\0')));
    const QString text = PageTitle::decode(body, contentType);
    // A page never decodes to nothing, but for a byte order mark alone, which is no text.
    const bool bom = body.startsWith("\xEF\xBB\xBF") || body.startsWith("\xFF\xFE") || body.startsWith("\xFE\xFF")
        || body.startsWith(QByteArray("\0\0\xFE\xFF", 4));
    FUZZ_CHECK(body.isEmpty() || !text.isEmpty() || bom || !contentType.isEmpty());
    return 0;
}
