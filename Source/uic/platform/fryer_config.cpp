/*
 * Loads the KEY=value lines of fryer.conf into one record and rewrites the file one key at a time.
 * readConfig clears g_config and hands each line to read_line; the getters then answer from that
 * record. replace_line_in_file checks a value, copies the file to a temporary one with the line
 * exchanged, and renames it over the original. A written string reaches the record only at the
 * next readConfig, while the two enumerations and the board count are set during the check.
 */
#include "platform/fryer_config.h"

#include "platform/bounded_string.h"
#include "platform/install_root.h"
#include "platform/trace.h"
#include "screens/settings/service/connectivity.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Indexed by FryerConfigKey, so the order must follow that enumeration. Keys absent from
// READ_ORDER, such as STOREID, can be written but are skipped on reading.
constexpr std::array<const char*, CFG_KEY_COUNT> KEYS = {
    "NONE=",           "SERIAL_NUMBER=", "PRODUCT_MODEL_NUMBER=", "NUMBER_OF_UI=", "LOCATION=",
    "NETWORK_MODE=",   "KEY_MGMT=",      "SSID=",                 "PSK=",          "APN=",
    "PROVIDER=",       "DIALIN=",        "SERVER_ADDRESS=",       "MQTT_PORT=",    "USERNAME=",
    "PASSWORD=",       "TIMEZONE=",      "NTP=",                  "DEVICE_TYPE=",  "STOREID=",
    "TCPPORTNO=",      "DHCP=",          "PUBLISH_STATE=",        "PRODUCT_NAME=", "CUSTOMER_NAME=",
    "MANUFACTURER_NAME=",
};

// The order in which a line is tried against the keys when reading.
constexpr std::array<FryerConfigKey, 17> READ_ORDER = {
    CFG_NETWORK_MODE, CFG_KEY_MGMT,    CFG_SERIAL_NUMBER, CFG_LOCATION, CFG_PRODUCT_MODEL_NUMBER, CFG_NUMBER_OF_UI,
    CFG_SSID,         CFG_PSK,         CFG_APN,           CFG_PROVIDER, CFG_DIALIN,               CFG_SERVER_ADDRESS,
    CFG_MQTT_PORT,    CFG_USERNAME,    CFG_PASSWORD,      CFG_TIMEZONE, CFG_NTP,
};

// The position is the stored code, so "WI-FI" gives 2; reordering would change what getNetworkMode
// returns. The match is case-sensitive.
constexpr std::array<const char*, 4> NETWORK_MODES = {"DISABLED", "ETHERNET", "WI-FI", "CELLULAR"};
constexpr std::array<const char*, 4> KEY_MGMTS = {"none", "wpa-psk", "wpa-none", "wpa-eap"};

constexpr int LINE_MAX_CHARS = 511;
constexpr unsigned long MQTT_PORT_MIN = 1023;
constexpr unsigned long MQTT_PORT_MAX = 65534;
constexpr size_t MQTT_PORT_MAX_DIGITS = 64;

FryerConfig g_config{};

bool is_secret(int index) { return index == CFG_PSK || index == CFG_PASSWORD; }

// Gives nullptr for a key without a text field. store_string does not test for that, so a new text
// key in READ_ORDER needs a case here too.
char* string_field(int index)
{
    switch (index) {
    case CFG_SERIAL_NUMBER: return g_config.serial_number;
    case CFG_PRODUCT_MODEL_NUMBER: return g_config.product_model_number;
    case CFG_LOCATION: return g_config.location;
    case CFG_SSID: return g_config.ssid;
    case CFG_PSK: return g_config.psk;
    case CFG_APN: return g_config.apn;
    case CFG_PROVIDER: return g_config.provider;
    case CFG_DIALIN: return g_config.dialin;
    case CFG_SERVER_ADDRESS: return g_config.server_address;
    case CFG_MQTT_PORT: return g_config.mqtt_port;
    case CFG_USERNAME: return g_config.username;
    case CFG_PASSWORD: return g_config.password;
    case CFG_TIMEZONE: return g_config.timezone;
    case CFG_NTP: return g_config.ntp;
    default: return nullptr;
    }
}

// This is the copy limit in store_string, so it must agree with the size of the field that
// string_field returns.
size_t string_field_size(int index) { return index == CFG_LOCATION ? CFG_LOCATION_LEN : CFG_STRING_LEN; }

// A known text gives its code; the empty value and anything else give 4.
template <size_t N>
std::uint32_t map_enumeration(const std::array<const char*, N>& names, std::string_view value, bool* known)
{
    for (size_t i = 0; i < N; ++i) {
        if (value == names[i]) {
            *known = true;
            debug_printf("%s %d Gateway board configured as %s", "checkParameterValid", __LINE__, names[i]);
            return static_cast<std::uint32_t>(i);
        }
    }
    *known = value.empty();
    // One past the last position in both tables, so it cannot be mistaken for a real code. An
    // empty value counts as known, which lets the writer clear the setting while refusing an
    // unlisted text.
    return 4;
}

// Text without leading digits gives 0, which both callers treat as out of range.
std::uint8_t decimal_byte(std::string_view value)
{
    const std::string text(value);
    return static_cast<std::uint8_t>(std::strtoul(text.c_str(), nullptr, 10));
}

void store_string(int index, std::string_view value)
{
    copy_cut(string_field(index), string_field_size(index), value);
}

void trace_value(int index, const char* value)
{
    switch (index) {
    case CFG_SERIAL_NUMBER: UIC_TRACE("serial number %s ", value); break;
    case CFG_LOCATION: UIC_TRACE("location %s ", value); break;
    case CFG_PRODUCT_MODEL_NUMBER: UIC_TRACE("modelNum %s ", value); break;
    case CFG_SSID: UIC_TRACE("ssid %s ", value); break;
    case CFG_APN: UIC_TRACE("apn %s ", value); break;
    case CFG_PROVIDER: UIC_TRACE("provider %s ", value); break;
    case CFG_DIALIN: UIC_TRACE("dialin %s ", value); break;
    case CFG_SERVER_ADDRESS: UIC_TRACE("serverAddress %s ", value); break;
    case CFG_MQTT_PORT: UIC_TRACE("mqttPort %s ", value); break;
    case CFG_USERNAME: UIC_TRACE("username %s ", value); break;
    case CFG_TIMEZONE: UIC_TRACE("timezone %s ", value); break;
    case CFG_NTP: UIC_TRACE("NTP %s ", value); break;
    default: break;  // PSK and PASSWORD never reach a trace
    }
}

// Returns true for the line of the NTP key.
bool read_line(std::string_view line)
{
    // Each name ends in "=", so none is the beginning of another and at most one key can match a
    // line.
    for (FryerConfigKey key : READ_ORDER) {
        const std::string_view name = KEYS[static_cast<size_t>(key)];
        if (!line.starts_with(name))
            continue;
        const std::string_view value = line.substr(name.size());
        bool known = false;
        switch (key) {
        case CFG_NETWORK_MODE:
            debug_printf("NETWORK_MODE found in fryer.conf\n");
            g_config.network_mode = map_enumeration(NETWORK_MODES, value, &known);
            break;
        case CFG_KEY_MGMT:
            g_config.key_mgmt = map_enumeration(KEY_MGMTS, value, &known);
            break;
        case CFG_NUMBER_OF_UI: {
            const std::uint8_t n = decimal_byte(value);
            // A count outside the range falls back to CFG_MAX_UI here, whereas the writer refuses
            // it.
            g_config.number_of_ui = (n >= 1 && n <= CFG_MAX_UI) ? n : CFG_MAX_UI;
            UIC_TRACE("numOfUIs %d ", g_config.number_of_ui);
            break;
        }
        default:
            store_string(key, value);
            // Traces the stored field, so the log shows what the record holds.
            trace_value(key, string_field(key));
            break;
        }
        return key == CFG_NTP;
    }
    // A line that matches no listed key is ignored.
    return false;
}

bool has_control_characters(const char* value)
{
    // Read as unsigned char, because with a signed char the bytes from 0x80 up, as in UTF-8 text,
    // would be negative and count as control characters.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(value); *p != '\0'; ++p) {
        if (*p < 0x20 || *p == 0x7F)
            return true;
    }
    return false;
}

// The line written, its line break included, is one the reader takes whole.
bool fits_one_line(const char* key, const char* value)
{
    // For "SSID=" the value may have 505 characters: 5 + 505 + 1 = 511.
    return std::strlen(key) + std::strlen(value) + 1 <= static_cast<std::size_t>(LINE_MAX_CHARS);
}

bool valid_mqtt_port(std::string_view value)
{
    if (value.empty() || value.size() > MQTT_PORT_MAX_DIGITS)
        return false;
    // Digits are checked first because strtoul itself would accept leading spaces and a sign.
    for (char c : value) {
        if (c < '0' || c > '9')
            return false;
    }
    const std::string digits(value);
    // strtoul sets errno on overflow but does not clear it, so an old error would otherwise reject
    // a good port.
    errno = 0;
    const unsigned long port = std::strtoul(digits.c_str(), nullptr, 10);
    return errno == 0 && port >= MQTT_PORT_MIN && port <= MQTT_PORT_MAX;
}

// The value checks of the writer; also keeps the record's enumerations and
// board count in step with what is written.
bool check_parameter_valid(int index, const char* value)
{
    const std::string_view v(value);
    bool known = false;
    switch (index) {
    case CFG_NUMBER_OF_UI: {
        const std::uint8_t n = decimal_byte(v);
        const bool ok = n >= 1 && n <= CFG_MAX_UI;
        g_config.number_of_ui = ok ? n : CFG_MAX_UI;
        return ok;
    }
    case CFG_NETWORK_MODE:
        g_config.network_mode = map_enumeration(NETWORK_MODES, v, &known);
        return known;
    case CFG_KEY_MGMT:
        g_config.key_mgmt = map_enumeration(KEY_MGMTS, v, &known);
        return known;
    case CFG_MQTT_PORT:
        if (!valid_mqtt_port(v))
            return false;
        UIC_TRACE("Mqtt port is configured as: %s", value);
        return true;
    default:
        return true;
    }
}

class File {
public:
    File(const char* path, const char* mode) : f_(std::fopen(path, mode)) {}
    explicit File(FILE* f) : f_(f) {}
    ~File()
    {
        if (f_ != nullptr)
            std::fclose(f_);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    FILE* get() const { return f_; }
    // Gives the result of fclose, which the destructor drops, and clears f_ so the stream is not
    // closed twice. Needs an open stream.
    int close()
    {
        const int rc = std::fclose(f_);
        f_ = nullptr;
        return rc;
    }

private:
    FILE* f_;
};

}  // namespace

const char* fryerConfigKey(int index)
{
    return (index >= 0 && index < CFG_KEY_COUNT) ? KEYS[static_cast<size_t>(index)] : nullptr;
}

// Returns 0 when the file was read and 1 when it could not be opened. The record is reset in both
// cases, so no old values remain.
int readConfig()
{
    File file(RootPath(FRYER_CONF_PATH).c_str(), "r");
    g_config = FryerConfig{};
    if (file.get() == nullptr) {
        UIC_TRACE("fryer.conf file not found....\n");
        return 1;
    }
    char buf[LINE_MAX_CHARS + 1];
    bool ntp_read = false;
    while (std::fgets(buf, sizeof buf, file.get()) != nullptr) {
        // Cuts at the first CR or LF, so lines ending in CR LF give the same value.
        buf[std::strcspn(buf, "\r\n")] = '\0';
        // read_line stands first so that it runs for each line; the other way round, everything
        // after the NTP line would be skipped.
        ntp_read = read_line(buf) || ntp_read;
    }
    // New keys are appended, so NTP may come before NETWORK_MODE: the status
    // needs both.
    if (ntp_read)
        gConnectivity_InitNtpStatus();
    return 0;
}

std::uint32_t getNetworkMode() { return g_config.network_mode; }
std::uint32_t getKeyMgmt() { return g_config.key_mgmt; }
std::uint8_t getNumberOfUI() { return g_config.number_of_ui; }

// The pointer leads into g_config, so a later readConfig changes the text behind it.
const char* getConfigString(int index)
{
    if (index == CFG_NUMBER_OF_UI || index == CFG_NETWORK_MODE || index == CFG_KEY_MGMT)
        return nullptr;
    return string_field(index);
}

// Returns 1 when the file was replaced, else 0. The check that updates the record runs last of the
// three, so a value refused for its characters or length leaves the record alone.
int replace_line_in_file(int index, const char* value)
{
    const char* key = fryerConfigKey(index);
    if (key == nullptr || value == nullptr)
        return 0;
    const char* shown = is_secret(index) ? "***" : value;
    // A control character would end the line early, and a line longer than
    // the reader takes would be read on as a line of its own: either way the
    // value could inject another key.
    if (has_control_characters(value) || !fits_one_line(key, value) || !check_parameter_valid(index, value)) {
        UIC_TRACE("failed field %d value %s", index, shown);
        return 0;
    }

    const std::string conf = root_path(FRYER_CONF_PATH);
    // Placed in the same directory because rename cannot cross file systems.
    const std::string temp = conf.substr(0, conf.rfind('/') + 1) + "temp.txt";
    File in(conf.c_str(), "r");
    struct stat st{};
    if (in.get() == nullptr || ::fstat(::fileno(in.get()), &st) != 0) {
        UIC_TRACE("open file failed");
        return 0;
    }
    // The mask drops the file type bits, so a newly created file gets the permissions of
    // fryer.conf, less the umask. O_TRUNC empties a leftover temp.txt.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 07777);
    if (fd < 0) {
        UIC_TRACE("open file failed");
        return 0;
    }
    File out(::fdopen(fd, "w"));
    // A failed fdopen does not take over the descriptor, so it is closed by hand here; otherwise
    // File closes it.
    if (out.get() == nullptr) {
        ::close(fd);
        UIC_TRACE("open file failed");
        return 0;
    }
    UIC_TRACE("search = %s replace = %s%s", key, key, shown);

    bool replaced = false;
    bool ok = true;
    // Starts true so that an empty file gets no blank line before the appended key.
    bool last_ended = true;
    char* line = nullptr;
    size_t cap = 0;
    ssize_t len = 0;
    while ((len = ::getline(&line, &cap, in.get())) > 0) {
        last_ended = line[len - 1] == '\n';
        // Each line with this key is replaced, so duplicates all end up with the new value.
        if (std::string_view(line, static_cast<size_t>(len)).starts_with(key)) {
            ok = ok && std::fprintf(out.get(), "%s%s\n", key, value) > 0;
            replaced = true;
        } else {
            ok = ok && std::fwrite(line, 1, static_cast<size_t>(len), out.get()) == static_cast<size_t>(len);
        }
    }
    std::free(line);
    // If the file ends in "NTP=x" without a line break, one is written first; otherwise the new
    // key would become part of that value.
    if (!replaced)
        ok = ok && std::fprintf(out.get(), "%s%s%s\n", last_ended ? "" : "\n", key, value) > 0;
    // fflush hands the buffered text to the kernel and fsync to the disk. Both come before the
    // rename, so the real name does not point at unsaved data.
    ok = ok && std::fflush(out.get()) == 0 && ::fsync(::fileno(out.get())) == 0;
    // The close stands first so that it runs even after an earlier failure, and its own error
    // still counts.
    ok = out.close() == 0 && ok;
    // rename swaps the file in one step; until then fryer.conf is untouched, and a failure only
    // removes the temporary file.
    if (!ok || std::rename(temp.c_str(), conf.c_str()) != 0) {
        UIC_TRACE("rewrite of fryer.conf failed");
        std::remove(temp.c_str());
        return 0;
    }
    const std::string dir = conf.substr(0, conf.rfind('/') + 1);
    // Syncing the directory makes the rename itself last through a power loss. Failure here is not
    // reported, as the new file is already in place.
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return 1;
}
