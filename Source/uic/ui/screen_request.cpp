#include "ui/screen_request.h"

#include "platform/install_root.h"
#include "platform/trace.h"
#include "platform/unique_fd.h"
#include "ui/screen_ids.h"
#include "ui/screen_router.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<bool> g_enabled{false};
constexpr std::size_t kMaxDigits = 3;

// The screen id a request holds: digits, an optional line end, nothing else.
bool parse(const char* text, std::uint32_t& screen)
{
    std::uint32_t v = 0;
    std::size_t digits = 0;
    for (; text[digits] >= '0' && text[digits] <= '9'; ++digits) {
        if (digits == kMaxDigits) return false;
        v = v * 10 + static_cast<std::uint32_t>(text[digits] - '0');
    }
    const char* rest = text + digits;
    if (digits == 0 || (rest[0] != '\0' && std::strcmp(rest, "\n") != 0)) return false;
    screen = v;
    return true;
}

}  // namespace

void UI_ScreenRequestInit()
{
    const char* setting = std::getenv("UIC_SCREEN_REQUESTS");
    g_enabled.store(setting != nullptr && std::strcmp(setting, "1") == 0);
}

void UI_ScreenRequestPoll()
{
    if (!g_enabled.load()) return;
    const RootPath path(SCREEN_REQUEST_PATH);
    std::array<char, 8> text{};
    {
        const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
        if (fd.get() < 0) return;
        ssize_t n = 0;
        do {
            n = ::read(fd.get(), text.data(), text.size() - 1);
        } while (n < 0 && errno == EINTR);
        // A writer creates the file empty and then writes it (`echo 19 >`):
        // caught in between, the file is left for the next look, since
        // removing it would lose what is written next into it.
        if (n == 0) return;
        text[n > 0 ? static_cast<std::size_t>(n) : 0] = '\0';
    }
    ::unlink(path.c_str());
    std::uint32_t screen = 0;
    if (!parse(text.data(), screen) || !UI_IsScreenId(screen) || screen == SCREEN_NONE) {
        UIC_TRACE("screen request refused");
        return;
    }
    UI_SwitchScreen(screen);
}
