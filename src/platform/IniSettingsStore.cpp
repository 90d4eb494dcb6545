#include "platform/IniSettingsStore.h"

#include <glib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace teltrace {

namespace {

constexpr const char* kGroup = "Teltrace";

// A path that names something other than a file (a device such as /dev/null, a pipe, a
// folder) is neither read, moved aside nor replaced: as root a rename would move the device.
bool NamesSomethingElse(const std::string& path) {
    return g_file_test(path.c_str(), G_FILE_TEST_EXISTS) &&
           !g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR);
}

// The key name as a zero-terminated string.
std::string Key(std::string_view name) {
    return std::string(name);
}

}  // namespace

IniSettingsStore::IniSettingsStore(std::string path)
    : path_(std::move(path)), keys_(g_key_file_new()) {}

IniSettingsStore::~IniSettingsStore() {
    g_key_file_free(keys_);
}

std::string IniSettingsStore::DefaultPath() {
    std::string base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::string(home) + "/.config";
    } else {
        base = ".";
    }
    return base + "/Orvane/Teltrace.ini";
}

void IniSettingsStore::Warn(const std::string& message) const {
    std::fprintf(stderr, "teltrace: settings file %s: %s\n", path_.c_str(), message.c_str());
}

SettingsStore::OpenResult IniSettingsStore::open() {
    if (!g_file_test(path_.c_str(), G_FILE_TEST_EXISTS)) return OpenResult::Created;
    if (NamesSomethingElse(path_)) {
        Warn("is not a regular file; using the default settings, which are not saved there");
        return OpenResult::Unavailable;
    }
    g_autoptr(GError) error = nullptr;
    if (!g_key_file_load_from_file(keys_, path_.c_str(), G_KEY_FILE_NONE, &error)) {
        // Moved aside at once, so that the user's file survives whether or not this program
        // ever writes its settings (the runner never does).
        const std::string bad = path_ + ".bad";
        const std::string kept =
            std::rename(path_.c_str(), bad.c_str()) == 0
                ? "the file was kept as " + bad
                : "it could not be kept as " + bad + ": " + std::strerror(errno);
        Warn(std::string(error ? error->message : "cannot be read") +
             "; using the default settings (" + kept + ")");
        g_key_file_free(keys_);
        keys_ = g_key_file_new();
        return OpenResult::Unavailable;
    }
    return OpenResult::Existing;
}

std::optional<int32_t> IniSettingsStore::readInt(std::string_view name) {
    const std::string key = Key(name);
    if (!g_key_file_has_key(keys_, kGroup, key.c_str(), nullptr)) return std::nullopt;
    g_autoptr(GError) error = nullptr;
    const gint value = g_key_file_get_integer(keys_, kGroup, key.c_str(), &error);
    if (error) {
        Warn(key + " is not a whole number; keeping its default");
        return std::nullopt;
    }
    return static_cast<int32_t>(value);
}

std::optional<double> IniSettingsStore::readDouble(std::string_view name) {
    const std::string key = Key(name);
    if (!g_key_file_has_key(keys_, kGroup, key.c_str(), nullptr)) return std::nullopt;
    g_autoptr(GError) error = nullptr;
    const gdouble value = g_key_file_get_double(keys_, kGroup, key.c_str(), &error);
    if (error) {
        Warn(key + " is not a number; keeping its default");
        return std::nullopt;
    }
    return value;
}

std::optional<std::string> IniSettingsStore::readText(std::string_view name, size_t maxLength) {
    const std::string key = Key(name);
    if (!g_key_file_has_key(keys_, kGroup, key.c_str(), nullptr)) return std::nullopt;
    g_autoptr(GError) error = nullptr;
    gchar* value = g_key_file_get_string(keys_, kGroup, key.c_str(), &error);
    if (!value) {
        Warn(key + " cannot be read as text; keeping its default");
        return std::nullopt;
    }
    std::string text(value);
    g_free(value);
    if (text.size() > maxLength) {
        Warn(key + " is longer than " + std::to_string(maxLength) +
             " characters; keeping its default");
        return std::nullopt;
    }
    return text;
}

std::optional<PlacementBytes> IniSettingsStore::readRecord(std::string_view name) {
    const auto hex = readText(name, 2 * sizeof(PlacementBytes));
    if (!hex) return std::nullopt;
    PlacementBytes bytes{};
    bool ok = hex->size() == 2 * bytes.size();
    for (size_t i = 0; ok && i < bytes.size(); ++i) {
        const int high = g_ascii_xdigit_value((*hex)[2 * i]);
        const int low = g_ascii_xdigit_value((*hex)[2 * i + 1]);
        ok = high >= 0 && low >= 0;
        bytes[i] = static_cast<uint8_t>(high * 16 + low);
    }
    if (!ok) {
        Warn(std::string(name) + " is not 44 bytes of hex; keeping its default");
        return std::nullopt;
    }
    return bytes;
}

void IniSettingsStore::refused(std::string_view, std::string_view problem) {
    Warn(std::string(problem) + "; keeping its default");
}

void IniSettingsStore::writeInt(std::string_view name, int32_t value) {
    g_key_file_set_integer(keys_, kGroup, Key(name).c_str(), value);
}

void IniSettingsStore::writeDouble(std::string_view name, double value) {
    g_key_file_set_double(keys_, kGroup, Key(name).c_str(), value);
}

void IniSettingsStore::writeText(std::string_view name, std::string_view value) {
    g_key_file_set_string(keys_, kGroup, Key(name).c_str(), std::string(value).c_str());
}

void IniSettingsStore::writeRecord(std::string_view name, const PlacementBytes& value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (const uint8_t byte : value) {
        hex.push_back(kDigits[byte >> 4]);
        hex.push_back(kDigits[byte & 0xF]);
    }
    writeText(name, hex);
}

bool IniSettingsStore::save() {
    if (NamesSomethingElse(path_)) {
        Warn("is not a regular file; the settings are not saved");
        return false;
    }
    gchar* directory = g_path_get_dirname(path_.c_str());
    const bool haveDirectory = g_mkdir_with_parents(directory, 0700) == 0;
    g_free(directory);
    if (!haveDirectory) {
        Warn(std::string("cannot create its folder: ") + std::strerror(errno));
        return false;
    }
    g_autoptr(GError) error = nullptr;
    if (!g_key_file_save_to_file(keys_, path_.c_str(), &error)) {
        Warn(std::string("cannot be written: ") + (error ? error->message : "unknown error"));
        return false;
    }
    return true;
}

}  // namespace teltrace
