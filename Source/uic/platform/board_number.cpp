/*
 * Keeps one small number in a text file under the install root: a read that cannot open the file
 * creates it with 0, and both functions return VAT_ID_FILE_ERROR when it cannot be opened for
 * writing.
 */
#include "platform/board_number.h"

#include "platform/install_root.h"
#include "platform/trace.h"

#include <cstdio>
#include <unistd.h>

namespace {

constexpr const char* VAT_ID_FORMAT = "vat_id = %hhu\n";

bool write_number(FILE* f, std::uint8_t number)
{
    // fflush must come before the fsync, which sees only what has left the stdio buffer.
    const bool ok = std::fprintf(f, VAT_ID_FORMAT, number) > 0 && std::fflush(f) == 0;
    ::fsync(::fileno(f));
    return ok;
}

}  // namespace

std::uint8_t read_vat_id()
{
    const RootPath path(VAT_ID_FILE_PATH);
    std::uint8_t number = 0;
    if (FILE* f = std::fopen(path.c_str(), "r+")) {
        // A number too large for a byte reads as 255, which start-up refuses.
        unsigned value = 0;
        // Text that does not match leaves the number 0, so an empty file reads as board 0.
        if (std::fscanf(f, "vat_id = %u", &value) == 1)
            number = static_cast<std::uint8_t>(value > 255 ? 255 : value);
        std::fclose(f);
        return number;
    }
    FILE* f = std::fopen(path.c_str(), "w+");
    if (f == nullptr) {
        debug_printf("ERROR! VAT_ID_FILE: fopen failed.");
        return VAT_ID_FILE_ERROR;
    }
    write_number(f, 0);
    std::fclose(f);
    return 0;
}

std::uint8_t write_vat_id(std::uint8_t board_number)
{
    FILE* f = std::fopen(RootPath(VAT_ID_FILE_PATH).c_str(), "w");
    if (f == nullptr) {
        debug_printf("ERROR! VAT_ID_FILE: fopen failed.");
        return VAT_ID_FILE_ERROR;
    }
    write_number(f, board_number);
    std::fclose(f);
    return board_number;
}
