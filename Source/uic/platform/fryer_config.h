#pragma once
// The gateway's network configuration file: "KEY=value" lines read into one
// record, and single lines replaced when the user or an upgrade changes one.

#include <cstdint>

inline constexpr const char* FRYER_CONF_PATH = "/opt/tobrix/can_app/config/fryer.conf";

enum FryerConfigKey : int {
    CFG_NONE = 0,
    CFG_SERIAL_NUMBER = 1,
    CFG_PRODUCT_MODEL_NUMBER = 2,
    CFG_NUMBER_OF_UI = 3,
    CFG_LOCATION = 4,
    CFG_NETWORK_MODE = 5,
    CFG_KEY_MGMT = 6,
    CFG_SSID = 7,
    CFG_PSK = 8,
    CFG_APN = 9,
    CFG_PROVIDER = 10,
    CFG_DIALIN = 11,
    CFG_SERVER_ADDRESS = 12,
    CFG_MQTT_PORT = 13,
    CFG_USERNAME = 14,
    CFG_PASSWORD = 15,
    CFG_TIMEZONE = 16,
    CFG_NTP = 17,
    CFG_DEVICE_TYPE = 18,
    CFG_STOREID = 19,
    CFG_TCPPORTNO = 20,
    CFG_DHCP = 21,
    CFG_PUBLISH_STATE = 22,
    CFG_PRODUCT_NAME = 23,
    CFG_CUSTOMER_NAME = 24,
    CFG_MANUFACTURER_NAME = 25,
    CFG_KEY_COUNT = 26,
};

enum NetworkMode : std::uint32_t {
    NETWORK_MODE_DISABLED = 0,
    NETWORK_MODE_ETHERNET = 1,
    NETWORK_MODE_WIFI = 2,
    NETWORK_MODE_CELLULAR = 3,
    NETWORK_MODE_NONE = 4,
};

enum KeyMgmt : std::uint32_t {
    KEY_MGMT_NONE = 0,
    KEY_MGMT_WPA_PSK = 1,
    KEY_MGMT_WPA_NONE = 2,
    KEY_MGMT_WPA_EAP = 3,
    KEY_MGMT_UNSET = 4,
};

inline constexpr int CFG_STRING_LEN = 64;
inline constexpr int CFG_LOCATION_LEN = 67;
inline constexpr std::uint8_t CFG_MAX_UI = 6;

struct FryerConfig {
    char serial_number[CFG_STRING_LEN];
    char product_model_number[CFG_STRING_LEN];
    char location[CFG_LOCATION_LEN];
    char ssid[CFG_STRING_LEN];
    char psk[CFG_STRING_LEN];
    char apn[CFG_STRING_LEN];
    char provider[CFG_STRING_LEN];
    char dialin[CFG_STRING_LEN];
    char server_address[CFG_STRING_LEN];
    char mqtt_port[CFG_STRING_LEN];
    char username[CFG_STRING_LEN];
    char password[CFG_STRING_LEN];
    char timezone[CFG_STRING_LEN];
    char ntp[CFG_STRING_LEN];
    std::uint8_t number_of_ui;
    std::uint32_t network_mode;
    std::uint32_t key_mgmt;
};

// The key text of an index ("SSID="), nullptr outside the table.
const char* fryerConfigKey(int index);

// 0 after reading the file, 1 when it does not exist.
int readConfig();
std::uint32_t getNetworkMode();
std::uint32_t getKeyMgmt();
std::uint8_t getNumberOfUI();
// The record's string for indexes 1, 2, 4 and 7..17; nullptr for any other.
const char* getConfigString(int index);

// Replaces (or appends) the line of one key. The new file is written next to
// the configuration file, synced and renamed over it. Returns 1 when the file
// now holds the value, 0 when the value was refused or the file could not be
// rewritten (the old file then stays as it was).
int replace_line_in_file(int index, const char* value);
