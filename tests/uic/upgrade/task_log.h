#pragma once
// The upgrade task's calls into the rest of the program, recorded in order
// as short texts ("hmi 138", "seq 743", "transfer 0x0400", "writer 2",
// "config 0", "ack 13 0", "state 53", "wait 3000", ...), with the answers
// a test chooses for the menu library and the transfer's received images.

#include "upgrade/upgrade_files.h"
#include "upgrade/upgrade_task.h"

#include <cstdio>
#include <string>
#include <vector>

using Events = std::vector<std::string>;

// What the task did, in order. Waits below 100 ms (progress redraws) are
// left out.
struct TaskLog {
    static inline Events events;
    static inline std::uint16_t received = 0;
    static inline int load_menu_result = 0;
    static inline int default_menu_result = 1;
    static inline std::string selected;

    static void add(const char* fmt, unsigned a, int b = -1)
    {
        char text[48];
        if (b < 0)
            std::snprintf(text, sizeof text, fmt, a);
        else
            std::snprintf(text, sizeof text, fmt, a, b);
        events.emplace_back(text);
    }
    static void post_hmi(QSignal sig) { add("hmi %u", sig); }
    static void post_seq(QSignal sig) { add("seq %u", sig); }
    static void start_transfer(std::uint16_t pattern) { add("transfer %#06x", pattern); }
    static std::uint8_t image_received(std::uint8_t type) { return (received >> type) & 1u; }
    static void settings_writer(OsEventFlags flags) { add("writer %u", flags); }
    static void config_status(std::uint8_t value) { add("config %u", value); }
    static void complete_ack(std::uint8_t kind, std::uint8_t error) { add("ack %u %d", kind, error); }
    static int load_menu_file()
    {
        events.emplace_back("load menu");
        return load_menu_result;
    }
    static int make_default_menu()
    {
        events.emplace_back("default menu");
        return default_menu_result;
    }
    static int selected_menu_path(char* buffer, std::size_t size)
    {
        return std::snprintf(buffer, size, "%s", selected.c_str());
    }
    static void wait(int ms)
    {
        if (ms >= 100)
            add("wait %u", static_cast<unsigned>(ms));
    }
    static void state(std::uint32_t s) { add("state %u", s); }
};

inline constexpr UpgradeTaskServices kRecorded{
    TaskLog::post_hmi,       TaskLog::post_seq,     TaskLog::start_transfer, TaskLog::image_received,
    TaskLog::settings_writer, TaskLog::config_status, TaskLog::complete_ack,  TaskLog::load_menu_file,
    TaskLog::make_default_menu, TaskLog::selected_menu_path,
};

// Records the task's calls, waits and screen states from now on.
inline void record_task()
{
    TaskLog::events.clear();
    TaskLog::received = 0;
    TaskLog::load_menu_result = 0;
    TaskLog::default_menu_result = 1;
    TaskLog::selected.clear();
    SWUP_setUpgradeTaskServices(&kRecorded);
    swup_set_wait_hook(TaskLog::wait);
    swup_set_state_observer(TaskLog::state);
}

// Serves requests and returns what the task did meanwhile.
inline Events serve(OsEventFlags requests)
{
    TaskLog::events.clear();
    SWUP_serveRequests(requests);
    return TaskLog::events;
}
