// IniSettingsStore: the settings in an INI file, $XDG_CONFIG_HOME/Orvane/Teltrace.ini
// (~/.config/... when the variable is unset), one key per setting in the group [Teltrace].
// Reading a corrupt or unreadable file keeps the defaults, moves the file aside to
// "<name>.bad" at once and warns once on standard error. Saving replaces the
// file atomically (temporary file and rename), so a crash never leaves half a file. A path
// naming a device, pipe or folder is left alone: defaults are used and nothing is saved.
#pragma once

#include <memory>
#include <string>

#include "core/interfaces/SettingsStore.h"

typedef struct _GKeyFile GKeyFile;

namespace teltrace {

class IniSettingsStore : public SettingsStore {
  public:
    explicit IniSettingsStore(std::string path = DefaultPath());
    ~IniSettingsStore() override;

    static std::string DefaultPath();
    const std::string& Path() const { return path_; }

    OpenResult open() override;
    std::optional<int32_t> readInt(std::string_view name) override;
    std::optional<double> readDouble(std::string_view name) override;
    std::optional<std::string> readText(std::string_view name, size_t maxLength) override;
    std::optional<PlacementBytes> readRecord(std::string_view name) override;
    void refused(std::string_view name, std::string_view problem) override;
    void writeInt(std::string_view name, int32_t value) override;
    void writeDouble(std::string_view name, double value) override;
    void writeText(std::string_view name, std::string_view value) override;
    void writeRecord(std::string_view name, const PlacementBytes& value) override;
    bool save() override;

  private:
    void Warn(const std::string& message) const;

    std::string path_;
    GKeyFile* keys_;
};

}  // namespace teltrace
