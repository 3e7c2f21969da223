#pragma once
// Debian's Chromium, headless, driven through the Chrome DevTools protocol
// over its debugging pipe (JSON messages ended by a NUL byte: commands on the
// browser's descriptor 3, answers and events on its descriptor 4).

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <sys/types.h>

class HeadlessBrowser {
public:
    // profile: a new, empty folder for the browser's user data.
    explicit HeadlessBrowser(std::string profile);
    ~HeadlessBrowser();
    HeadlessBrowser(const HeadlessBrowser&) = delete;
    HeadlessBrowser& operator=(const HeadlessBrowser&) = delete;

    // The browser program found on this machine ("" when none).
    static std::string program();

    bool start();
    // Opens a page on the URL and attaches to it; later calls go to it.
    bool open(const std::string& url);
    // A command and its result ("result" of the answer); nothing on an error
    // answer, a closed pipe or after timeout_ms (as long as the tests wait
    // for anything else: a browser started beside a dozen others on a loaded
    // machine may take half a minute to answer its first command).
    std::optional<nlohmann::json> call(const std::string& method, const nlohmann::json& params = nlohmann::json::object(),
                                       int timeout_ms = 90000);
    // The value of a JavaScript expression evaluated in the page.
    std::optional<nlohmann::json> evaluate(const std::string& expression);
    // A left click at page coordinates: press, the button held hold_ms, release.
    bool click(double x, double y, int hold_ms);

    // What the browser wrote on its standard error (for failure messages).
    std::string log() const;

private:
    bool send(const nlohmann::json& message);
    std::optional<nlohmann::json> receive(int timeout_ms);

    std::string profile_;
    pid_t pid_ = -1;
    int to_browser_ = -1;
    int from_browser_ = -1;
    std::string pending_;
    int next_id_ = 1;
    std::string session_;
};
