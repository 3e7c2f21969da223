// Writes a USB stick's folder of upgrade images:
//
//   fryer_stick FOLDER [--menu-from BOARD_ROOT] [--menu-name NAME]
//               [--damage KIND | --empty KIND] [--without KIND]...
//               [--ui-size N] [--board-size N] [--size KIND=N]... [--seed N] [--no-marker]
//               [--gateway AGENT] [--gateway-config AGENT] [--package NAME]
//
// KIND: uib uic uix (UI program images), sib vib fib iob (board firmware),
// oqs ocd (oil-quality sensor), menu. AGENT: vask aws generic hivemq (the
// gateway's agent archive and configuration archive); NAME: the file name
// of a firmware-manager package ("varnostel-....tar").

#include "stick/stick_maker.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

namespace {

// Returns 2 so that main can end with it directly: 2 stands for a bad command line, 1 for a stick
// that could not be written.
int usage()
{
    std::fprintf(stderr,
                 "usage: fryer_stick FOLDER [--menu-from BOARD_ROOT] [--menu-name NAME]\n"
                 "                   [--damage KIND | --empty KIND] [--without KIND]...\n"
                 "                   [--ui-size N] [--board-size N] [--size KIND=N]... [--seed N] [--no-marker]\n"
                 "                   [--gateway AGENT] [--gateway-config AGENT] [--package NAME]\n"
                 "KIND: uib uic uix sib vib fib iob oqs ocd menu\n"
                 "AGENT: vask aws generic hivemq\n");
    return 2;
}

// Takes the whole text or nothing: empty text, trailing characters and values above 32 bits are
// refused and leave value as it was. Base 0 lets the prefix choose the base, so 16, 0x10 and 020
// all mean sixteen.
bool number(const char* text, std::uint32_t& value)
{
    char* end = nullptr;
    const unsigned long v = std::strtoul(text, &end, 0);
    if (end == text || *end != '\0' || v > 0xFFFFFFFFul)
        return false;
    value = static_cast<std::uint32_t>(v);
    return true;
}

// Reports an unknown key itself; the caller still has to check for null and stop.
const simstick::StickImageInfo* kind(const char* key)
{
    const simstick::StickImageInfo* i = simstick::find_image(key);
    if (i == nullptr)
        std::fprintf(stderr, "fryer_stick: unknown image kind \"%s\"\n", key);
    return i;
}

}  // namespace

int main(int argc, char** argv)
{
    // The folder must come first; an argument that starts with a dash there is taken for a
    // misplaced option.
    if (argc < 2 || argv[1][0] == '-')
        return usage();
    const std::string folder = argv[1];
    simstick::StickOptions o;
    for (int a = 2; a < argc; ++a) {
        const std::string opt = argv[a];
        const char* value = a + 1 < argc ? argv[a + 1] : nullptr;
        // The one option without a value, so it is handled before the step over the value;
        // otherwise it would swallow the next option.
        if (opt == "--no-marker") {
            o.marker = false;
            continue;
        }
        if (value == nullptr)
            return usage();
        ++a;
        if (opt == "--menu-from") {
            o.menu_board_root = value;
        } else if (opt == "--menu-name") {
            o.menu_name = value;
        } else if (opt == "--damage" || opt == "--empty" || opt == "--without") {
            // There is a single fault, so a later --damage or --empty replaces an earlier one,
            // while --without adds up.
            const simstick::StickImageInfo* i = kind(value);
            if (i == nullptr)
                return usage();
            if (opt == "--without")
                o.left_out.push_back(i->image);
            else
                o.fault = {i->image, opt == "--damage" ? simstick::Fault::Corrupt : simstick::Fault::Empty};
        } else if (opt == "--ui-size" || opt == "--board-size" || opt == "--seed") {
            std::uint32_t& target = opt == "--ui-size" ? o.ui_program_size
                                    : opt == "--seed"  ? o.seed
                                                       : o.board_image_size;
            if (!number(value, target))
                return usage();
        } else if (opt == "--gateway" || opt == "--gateway-config") {
            const std::string agent = value;
            // The name goes unchanged into the archive's file name, so only the four listed agents
            // pass.
            if (agent != "vask" && agent != "aws" && agent != "generic" && agent != "hivemq")
                return usage();
            if (opt == "--gateway") {
                o.gateway_firmware = simstick::GatewayFirmwareOptions{};
                o.gateway_firmware->agent = agent;
            } else {
                o.gateway_config = simstick::GatewayConfigOptions{};
                o.gateway_config->agent = agent;
            }
        } else if (opt == "--package") {
            o.package = simstick::PackageOptions{};
            o.package->name = value;
        } else if (opt == "--size") {
            const char* eq = std::strchr(value, '=');
            std::uint32_t n = 0;
            // For sib=4096 the key is sib and the number starts after the equals sign. Without an
            // equals sign the image stays null, and the test below stops before it uses eq.
            // write_stick looks these sizes up for the board and sensor images only.
            const simstick::StickImageInfo* i = eq != nullptr ? kind(std::string(value, eq).c_str()) : nullptr;
            if (i == nullptr || !number(eq + 1, n))
                return usage();
            o.sizes[i->image] = n;
        } else {
            return usage();
        }
    }
    try {
        const simstick::StickContents c = simstick::write_stick(folder, o);
        // The size shown is that of the undamaged image, not of the file: hex text is longer, and
        // an emptied file still shows its image's bytes.
        for (const auto& [image, name] : c.files)
            std::printf("%-5s %-14s %zu image bytes\n", simstick::info(image).key, name.c_str(), c.images.at(image).size());
        for (const auto& [name, bytes] : c.archives)
            std::printf("      %-30s %zu bytes\n", name.c_str(), bytes.size());
        if (o.fault)
            std::printf("%s %s\n", o.fault->second == simstick::Fault::Empty ? "empty:" : "damaged:",
                        simstick::info(o.fault->first).key);
    } catch (const std::exception& e) {
        // write_stick and its helpers report failure by throwing; files written before that stay
        // in the folder.
        std::fprintf(stderr, "fryer_stick: %s\n", e.what());
        return 1;
    }
    return 0;
}
