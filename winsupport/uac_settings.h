// How the policy values of User Account Control read, one rule for the test kit and LAUNCHCK.
// Pure: no Windows header, so that the host tests use the same rule.
#ifndef LAUNCH_KIT_UAC_SETTINGS_H
#define LAUNCH_KIT_UAC_SETTINGS_H

#include <string>

namespace winsupport {

enum class Setting { On, Off, Unknown };

// EnableInstallerDetection, as read ("1", "0", "(none)" when not set). Not set, its default is
// unknown: "User Account Control settings and configuration" gives it as "Enabled (default for
// home edition only)" and "Disabled (default)" in one place and as "Enabled (default)" in
// another.
inline Setting InstallerDetection(const std::string &value) {
    return value == "(none)" ? Setting::Unknown : value == "0" ? Setting::Off : Setting::On;
}

// EnableLUA ("User Account Control settings and configuration"): 0 switches UAC off, and with it
// installer detection and registry virtualization; not set counts as on, its default.
inline Setting Uac(const std::string &value) {
    return value == "0" ? Setting::Off : Setting::On;
}

// EnableVirtualization ("Registry Virtualization"): 0 switches registry virtualization off;
// not set counts as on, its default.
inline Setting Virtualization(const std::string &value) {
    return value == "0" ? Setting::Off : Setting::On;
}

inline const char *SettingName(Setting setting) {
    return setting == Setting::On ? "on" : setting == Setting::Off ? "off" : "unknown";
}

} // namespace winsupport

#endif
